// Writes the pictures and movies that the Windows build's pyxle-media is compared on with the
// Linux one: BMP at every depth and row padding, bottom-up and top-down, with a short colour
// table and run-length coded; PCX packed and planar; a DCX of three pages; FLI and FLC
// animations; AVI movies run-length coded (key and delta frames, with and without index and
// sound) and uncompressed. One file per line of the list printed on standard output.
// Usage: pyxle-media-fixtures DIR
#include "writers/AviWriter.h"
#include "writers/FlcWriter.h"
#include "writers/FlicFixtures.h"
#include "writers/PictureFixtures.h"
#include "writers/Rle8Writer.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An 8-bit BMP coded as BI_RLE8, of the colour indexes `values` (top row first).
Bytes RunLengthBmp(int width, int height, int seed) {
    picfix::Bmp bmp = picfix::MakeBmp(width, height, 8, seed);
    rle8::Picture picture(size_t(height), std::vector<uint8_t>(size_t(width), 0));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            picture[size_t(y)][size_t(x)] = uint8_t(bmp.values[size_t(y) * width + x] / 16 * 16);
    Bytes plain = bmp.Bytes(), coded = rle8::Encode(picture);
    // The headers and colour table of the plain file, then the codes in place of the rows.
    const size_t at = bmp::kOffBitsAt;
    uint32_t offBits =
        plain[at] | plain[at + 1] << 8 | plain[at + 2] << 16 | uint32_t(plain[at + 3]) << 24;
    Bytes out(plain.begin(), plain.begin() + offBits);
    out.insert(out.end(), coded.begin(), coded.end());
    picfix::Put32(out, bmp::kSizeAt, uint32_t(out.size()));
    picfix::Put32(out, bmp::kFileHeaderSize + bmp::kCompressionAt, 1 /* BI_RLE8 */);
    picfix::Put32(out, bmp::kFileHeaderSize + bmp::kSizeImageAt, uint32_t(coded.size()));
    return out;
}

// An uncompressed 8-bit movie ("DIB " frames, rows bottom-up and padded to 4 bytes).
Bytes UncompressedAvi(int32_t width, int32_t height, int frames) {
    avifix::Movie m;
    m.width = width;
    m.height = height;
    avifix::Stream video;
    video.handler = FourCC("DIB ");
    video.format = avifix::VideoFormat(width, height, 0 /* BI_RGB */);
    video.length = uint32_t(frames);
    m.streams.push_back(video);
    size_t stride = (size_t(width) + 3) / 4 * 4;
    for (int k = 0; k < frames; k++) {
        rle8::Picture p = avifix::MovingBar(width, height, k);
        Bytes rows(stride * size_t(height), 0);
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                rows[size_t(height - 1 - y) * stride + size_t(x)] = p[size_t(y)][size_t(x)];
        m.chunks.push_back({avi::ChunkId(0, avi::kUncompressedVideo), rows, true});
    }
    return avifix::Make(m);
}

Bytes RunLengthAvi(int32_t width, int32_t height, bool index, bool sound) {
    std::vector<rle8::Picture> pictures;
    for (int k = 0; k < 8; k++) pictures.push_back(avifix::MovingBar(width, height, k));
    avifix::Movie movie = avifix::RunLengthMovie(pictures, 4);
    movie.index = index;
    if (!index) movie.flags &= ~avi::kHasIndex;
    if (sound) avifix::AddSoundTrack(movie);
    return avifix::Make(movie);
}

std::vector<std::pair<std::string, Bytes>> Fixtures() {
    std::vector<std::pair<std::string, Bytes>> files;
    auto add = [&files](std::string name, Bytes bytes) {
        files.emplace_back(std::move(name), std::move(bytes));
    };
    for (int bits : {1, 4, 8, 16, 24})
        for (int width : {1, 5, 37, 64}) {
            add("bmp" + std::to_string(bits) + "-" + std::to_string(width) + "x23.bmp",
                picfix::MakeBmp(width, 23, bits, width + bits).Bytes());
        }
    picfix::Bmp topDown = picfix::MakeBmp(37, 23, 8, 2);
    topDown.topDown = true;
    add("bmp8-topdown.bmp", topDown.Bytes());
    picfix::Bmp shortTable = picfix::MakeBmp(37, 23, 8, 3);
    for (uint32_t& v : shortTable.values) v %= 100;
    shortTable.colors.resize(100);
    shortTable.clrUsed = 100;
    add("bmp8-100-colours.bmp", shortTable.Bytes());
    add("bmp8-rle.bmp", RunLengthBmp(45, 21, 4));

    add("pcx8-37x13.pcx", picfix::MakePcx(37, 13, 8, 1, 1).Bytes());
    add("pcx8-320x13.pcx", picfix::MakePcx(320, 13, 8, 1, 2).Bytes());
    add("pcx24-37x13.pcx", picfix::MakePcx(37, 13, 8, 3, 3).Bytes());
    add("pcx-planar1x4.pcx", picfix::MakePcx(45, 7, 1, 4, 6).Bytes());
    add("pcx-packed4.pcx", picfix::MakePcx(45, 7, 4, 1, 7).Bytes());
    add("pcx-mono.pcx", picfix::MakePcx(45, 7, 1, 1, 5).Bytes());
    add("pages.dcx", picfix::DcxBytes({picfix::MakePcx(41, 17, 8, 1, 1).Bytes(),
                                       picfix::MakePcx(41, 17, 8, 1, 2).Bytes(),
                                       picfix::MakePcx(41, 17, 8, 1, 3).Bytes()}));

    add("flc-37x23.flc",
        flc::WriteAnimation(flc::Kind::Flc, 37, 23, 60, flicfix::MakeAnimation(37, 23, 6, false)));
    add("fli-33x21.fli",
        flc::WriteAnimation(flc::Kind::Fli, 33, 21, 5, flicfix::MakeAnimation(33, 21, 6, true)));

    add("mrle-40x21.avi", RunLengthAvi(40, 21, true, false));
    add("mrle-33x21-no-index.avi", RunLengthAvi(33, 21, false, false));
    add("mrle-33x21-sound.avi", RunLengthAvi(33, 21, true, true));
    add("dib8-37x21.avi", UncompressedAvi(37, 21, 5));
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pyxle-media-fixtures DIR\n", stderr);
        return 2;
    }
    for (const auto& [name, bytes] : Fixtures()) {
        if (!flc::SaveFile(std::string(argv[1]) + "/" + name, bytes)) {
            std::fprintf(stderr, "pyxle-media-fixtures: cannot write %s/%s\n", argv[1],
                         name.c_str());
            return 1;
        }
        std::printf("%s\n", name.c_str());
    }
    return 0;
}
