// pyxle-art FOLDER: draws the saver's four animations and writes them into FOLDER as
// 116.flc (the star, 200 x 200, 12 frames), 118.flc (the planet, 100 x 100, 12 frames),
// 122.flc and 124.flc (one still frame of each, 90 x 90), at 60 ms a frame.
#include "tools/art/ArtPalette.h"
#include "tools/art/Figures.h"
#include "writers/FlcWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] = "usage: pyxle-art FOLDER\n"
                          "  draws the saver's four animations into FOLDER (which must exist)\n"
                          "  as 116.flc, 118.flc, 122.flc and 124.flc\n"
                          "  -h, --help   this text\n";

int Refuse(const std::string& problem) {
    std::fprintf(stderr, "pyxle-art: %s\n%s", problem.c_str(), kUsage);
    return 1;
}

constexpr uint32_t kDelayMs = 60;
constexpr int kLoopFrames = 12;

using Figure = std::vector<uint8_t> (*)(int size, double turn);

std::vector<flc::Picture> Frames(Figure figure, int size, int count, double firstTurn) {
    std::vector<flc::Picture> out;
    for (int k = 0; k < count; k++)
        out.push_back({figure(size, firstTurn + double(k) / count), art::Palette()});
    return out;
}

bool Save(const std::string& folder, const char* name, int size,
          const std::vector<flc::Picture>& frames) {
    std::string path = folder + "/" + name;
    if (flc::SaveFile(path, flc::WriteAnimation(flc::Kind::Flc, size, size, kDelayMs, frames)))
        return true;
    std::remove(path.c_str()); // nothing half written stays
    std::fprintf(stderr, "pyxle-art: %s: cannot be written\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> operands;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Refuse("unknown option \"" + a + "\"");
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 1) return Refuse("one FOLDER is needed");
    const std::string& folder = operands[0];
    bool ok = Save(folder, "116.flc", 200, Frames(art::DrawStar, 200, kLoopFrames, 0));
    ok = Save(folder, "118.flc", 100, Frames(art::DrawPlanet, 100, kLoopFrames, 0)) && ok;
    // The samples: each figure at a turn that shows it well.
    ok = Save(folder, "122.flc", 90, Frames(art::DrawStar, 90, 1, 0.12)) && ok;
    ok = Save(folder, "124.flc", 90, Frames(art::DrawPlanet, 90, 1, 0.6)) && ok;
    return ok ? 0 : 1;
}
