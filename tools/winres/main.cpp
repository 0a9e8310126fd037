// pyxle-winres: the saver's resources for the Windows build.
//   pyxle-winres FOLDER    writes FOLDER/Pyxle.rc and the icon and data files it names
// The script comes from the same table that the Linux build compiles in, so that the two
// builds carry the same dialogs, menu, icons, strings and animations. A file whose bytes are
// already what it would get is left as it is. Ends with 1, saying why, when an entry cannot be
// written or a file cannot be made.
#include "saver/resources.h"
#include "tools/winres/ResourceScript.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& bytes) {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), {}) == bytes) return true;
    old.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "pyxle-winres: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pyxle-winres FOLDER\n");
        return 1;
    }
    std::string folder = argv[1];
    size_t count = 0;
    const ResourceEntry* table = SaverResourceTable(&count);
    pyxle::winres::ResourceScript script;
    std::string problem;
    if (!pyxle::winres::MakeResourceScript(table, count, &script, &problem)) {
        std::fprintf(stderr, "pyxle-winres: %s\n", problem.c_str());
        return 1;
    }
    for (const pyxle::winres::ScriptFile& file : script.files)
        if (!Write(folder + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end())))
            return 1;
    return Write(folder + "/Pyxle.rc", script.text) ? 0 : 1;
}
