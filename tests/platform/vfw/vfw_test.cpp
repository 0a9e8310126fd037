// The video compression manager and its decompressors: run-length and uncompressed 8-bit
// pictures and uncompressed 16-, 24- and 32-bit ones into bottom-up and top-down 8-bit outputs,
// refused formats, and lying data that must stay inside the compressed bytes and the output
// picture.
#include "platform/vfw.h"
#include "platform/vfw_avcodec.h"
#include "writers/AviWriter.h"
#include "writers/Rle8Writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr DWORD kMrle = mmioFOURCC('M', 'R', 'L', 'E');
constexpr DWORD kDib = mmioFOURCC('D', 'I', 'B', ' ');

// A header with the whole colour table of an 8-bit picture.
struct Format {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    BITMAPINFOHEADER* get() { return &header; }
};

Format MakeFormat(int32_t width, int32_t height, DWORD compression, DWORD sizeImage = 0) {
    Format f;
    f.header.biSize = sizeof(BITMAPINFOHEADER);
    f.header.biWidth = width;
    f.header.biHeight = height;
    f.header.biPlanes = 1;
    f.header.biBitCount = 8;
    f.header.biCompression = compression;
    f.header.biSizeImage = sizeImage;
    for (int i = 0; i < 256; i++) f.colors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    return f;
}

int32_t Stride(int32_t width) {
    return (width + 3) & ~3;
}

// An output picture with guard bytes on both sides that no decompressor may touch.
struct Output {
    Output(int32_t width, int32_t height, uint8_t fill = 0xEE)
        : format(MakeFormat(width, height, BI_RGB)),
          bytes(size_t(Stride(width) * std::abs(height)) + 2 * kGuard, fill) {
        std::fill(bytes.begin(), bytes.begin() + kGuard, 0x5A);
        std::fill(bytes.end() - kGuard, bytes.end(), 0x5A);
    }
    uint8_t* bits() { return bytes.data() + kGuard; }
    // Pixel (x, y), y = 0 the top row.
    uint8_t At(int32_t x, int32_t y) {
        int32_t h = std::abs(format.header.biHeight);
        int32_t row = format.header.biHeight < 0 ? y : h - 1 - y;
        return bits()[row * Stride(format.header.biWidth) + x];
    }
    rle8::Picture Picture() {
        rle8::Picture p;
        for (int32_t y = 0; y < std::abs(format.header.biHeight); y++) {
            p.emplace_back();
            for (int32_t x = 0; x < format.header.biWidth; x++) p.back().push_back(At(x, y));
        }
        return p;
    }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; i++) {
            if (bytes[i] != 0x5A || bytes[bytes.size() - 1 - i] != 0x5A) return false;
        }
        return true;
    }
    static constexpr size_t kGuard = 64;
    Format format;
    std::vector<uint8_t> bytes;
};

rle8::Picture RandomPicture(int32_t width, int32_t height, unsigned seed, int colors = 6) {
    std::mt19937 random(seed);
    rle8::Picture p(size_t(height), std::vector<uint8_t>(size_t(width), 0));
    for (auto& row : p) {
        for (auto& v : row) v = uint8_t(random() % unsigned(colors)); // few colours: long runs
    }
    return p;
}

// Opens `handler`, begins towards `output`, decodes `data` (exactly its size), closes; what
// ICDecompress answered in `decoded`.
LRESULT Decode(DWORD handler, Format& input, std::vector<uint8_t> data, Output& output,
               DWORD* decoded = nullptr) {
    HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
    EXPECT_NE(hic, nullptr);
    if (!hic) return -1;
    input.header.biSizeImage = DWORD(data.size());
    LRESULT begun = ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(input.get()),
                                  UINT_PTR(output.format.get()));
    if (begun == ICERR_OK) {
        // A copy of exactly the data's size, so that ASan sees any read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size() ? data.size() : 1]);
        if (!data.empty()) std::memcpy(exact.get(), data.data(), data.size());
        DWORD result =
            ICDecompress(hic, 0, input.get(), exact.get(), output.format.get(), output.bits());
        if (decoded) *decoded = result;
        ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0);
    }
    ICClose(hic);
    return begun;
}

TEST(VfwTest, OpensTheDecompressorsOfThisMachineOnly) {
    for (DWORD handler : {kMrle, mmioFOURCC('m', 'r', 'l', 'e'), kDib, DWORD(0)}) {
        HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
        EXPECT_NE(hic, nullptr) << std::hex << handler;
        EXPECT_EQ(ICClose(hic), ICERR_OK);
    }
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('X', 'V', 'I', 'D'), ICMODE_FASTDECOMPRESS), nullptr);
    EXPECT_EQ(ICOpen(mmioFOURCC('a', 'u', 'd', 'c'), kMrle, ICMODE_FASTDECOMPRESS), nullptr);
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, kMrle, ICMODE_COMPRESS), nullptr);
}

TEST(VfwTest, RefusesOutputsItCannotMake) {
    struct Case {
        const char* what;
        DWORD handler;
        Format input;
        Format output;
    };
    Format deep = MakeFormat(8, 8, BI_RGB);
    deep.header.biBitCount = 24;
    Format oddHeader = MakeFormat(8, 8, BI_RGB);
    oddHeader.header.biSize = 4000;
    std::vector<Case> cases = {
        {"24-bit output", kMrle, MakeFormat(8, 8, BI_RLE8), deep},
        {"other width", kMrle, MakeFormat(8, 8, BI_RLE8), MakeFormat(9, 8, BI_RGB)},
        {"other height", kDib, MakeFormat(8, 8, BI_RGB), MakeFormat(8, 7, BI_RGB)},
        {"RLE8 to the raw decoder", kDib, MakeFormat(8, 8, BI_RLE8), MakeFormat(8, 8, BI_RGB)},
        {"raw to the RLE8 decoder", kMrle, MakeFormat(8, 8, BI_RGB), MakeFormat(8, 8, BI_RGB)},
        {"compressed output", kMrle, MakeFormat(8, 8, BI_RLE8), MakeFormat(8, 8, BI_RLE8)},
        {"lying header size", kDib, oddHeader, MakeFormat(8, 8, BI_RGB)},
        {"no width", kDib, MakeFormat(0, 8, BI_RGB), MakeFormat(0, 8, BI_RGB)},
    };
    for (Case& c : cases) {
        HIC hic = ICOpen(ICTYPE_VIDEO, c.handler, ICMODE_FASTDECOMPRESS);
        ASSERT_NE(hic, nullptr);
        EXPECT_NE(ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(c.input.get()),
                                UINT_PTR(c.output.get())),
                  ICERR_OK)
            << c.what;
        uint8_t bits[64] = {};
        EXPECT_NE(ICDecompress(hic, 0, c.input.get(), bits, c.output.get(), bits), DWORD(ICERR_OK))
            << c.what << ": decoding without an agreed format";
        ICClose(hic);
    }
    // A top-down output of the same size is accepted.
    Format input = MakeFormat(8, 8, BI_RLE8);
    Output topDown(8, -8);
    EXPECT_EQ(Decode(kMrle, input, {0, 1}, topDown), ICERR_OK);
}

TEST(VfwTest, GetPaletteWritesTheMovieColoursAfterTheOutputHeader) {
    Format input = MakeFormat(4, 4, BI_RLE8);
    input.header.biClrUsed = 3;
    Format output = MakeFormat(4, 4, BI_RGB);
    std::memset(output.colors, 0, sizeof output.colors);
    HIC hic = ICOpen(ICTYPE_VIDEO, kMrle, ICMODE_FASTDECOMPRESS);
    ASSERT_EQ(
        ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(input.get()), UINT_PTR(output.get())),
        ICERR_OK);
    EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_GET_PALETTE, UINT_PTR(input.get()),
                            UINT_PTR(output.get())),
              3);
    EXPECT_EQ(output.colors[2].rgbGreen, 253);
    EXPECT_EQ(output.colors[3].rgbGreen, 0); // only the colours used
    ICClose(hic);
}

TEST(VfwTest, RunLengthFramesDecodeIntoEitherRowOrder) {
    for (int32_t width : {1, 5, 16, 300}) {
        rle8::Picture first = RandomPicture(width, 7, unsigned(width));
        rle8::Picture second = first;
        second[2][width / 2] = 200; // a small change coded with deltas
        second[6][0] = 201;
        for (int32_t sign : {1, -1}) {
            Format input = MakeFormat(width, 7, BI_RLE8);
            Output output(width, 7 * sign);
            ASSERT_EQ(Decode(kMrle, input, rle8::Encode(first), output), ICERR_OK);
            EXPECT_EQ(output.Picture(), first) << width;
            std::vector<uint8_t> delta = rle8::Encode(second, &first);
            EXPECT_LT(delta.size(), rle8::Encode(second).size());
            ASSERT_EQ(Decode(kMrle, input, delta, output), ICERR_OK);
            EXPECT_EQ(output.Picture(), second) << width;
            EXPECT_TRUE(output.GuardsIntact());
        }
    }
}

TEST(VfwTest, RunLengthDataThatLiesStaysInsideThePicture) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases = {
        {"run past the line end", {255, 7, 255, 8, 0, 0, 255, 9}},
        {"literal past the line end", {0, 200}},
        {"literal past the data", {0, 255, 1, 2, 3}},
        {"delta past the right edge", {0, 2, 250, 0, 4, 9}},
        {"delta past the top", {0, 2, 0, 255, 0, 2, 0, 255, 3, 4}},
        {"lines past the top", {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1}},
        {"escape cut short", {0}},
        {"delta cut short", {0, 2, 1}},
        {"no end of picture", {2, 5}},
        {"empty", {}},
    };
    for (Case& c : cases) {
        for (int32_t sign : {1, -1}) {
            Format input = MakeFormat(6, 4, BI_RLE8);
            Output output(6, 4 * sign);
            EXPECT_EQ(Decode(kMrle, input, c.data, output), ICERR_OK) << c.what;
            EXPECT_TRUE(output.GuardsIntact()) << c.what;
            // The row padding lies inside the buffer but outside the picture.
            for (int32_t row = 0; row < 4; row++) {
                EXPECT_EQ(output.bits()[row * 8 + 6], 0xEE) << c.what;
                EXPECT_EQ(output.bits()[row * 8 + 7], 0xEE) << c.what;
            }
        }
    }
    // A run that starts inside and leaves the line keeps only its part inside.
    Format input = MakeFormat(6, 2, BI_RLE8);
    Output output(6, 2);
    ASSERT_EQ(Decode(kMrle, input, {0, 2, 4, 1, 9, 3}, output), ICERR_OK);
    EXPECT_EQ(output.At(4, 0), 3);
    EXPECT_EQ(output.At(5, 0), 3);
    EXPECT_EQ(output.At(3, 0), 0xEE);
}

TEST(VfwTest, UncompressedFramesKeepTheirRowOrderAndPadding) {
    const int32_t width = 5, height = 3;
    rle8::Picture picture = RandomPicture(width, height, 9, 250);
    for (DWORD handler : {kDib, DWORD(0)}) {
        for (int32_t inputSign : {1, -1}) {
            // Rows padded to 8 bytes, in the input's order, padding bytes set to show leaks.
            std::vector<uint8_t> data;
            for (int32_t row = 0; row < height; row++) {
                const auto& line = picture[size_t(inputSign < 0 ? row : height - 1 - row)];
                data.insert(data.end(), line.begin(), line.end());
                data.insert(data.end(), {0x77, 0x77, 0x77});
            }
            for (int32_t outputSign : {1, -1}) {
                Format input = MakeFormat(width, height * inputSign, BI_RGB);
                Output output(width, height * outputSign);
                ASSERT_EQ(Decode(handler, input, data, output), ICERR_OK);
                EXPECT_EQ(output.Picture(), picture);
                EXPECT_TRUE(output.GuardsIntact());
            }
        }
    }
    // A frame shorter than the picture fills what it holds and leaves the rest.
    Format input = MakeFormat(width, -height, BI_RGB);
    Output output(width, -height);
    ASSERT_EQ(Decode(kDib, input, {1, 2, 3, 4, 5, 0, 0, 0, 9, 9}, output), ICERR_OK);
    EXPECT_EQ(output.At(4, 0), 5);
    EXPECT_EQ(output.At(1, 1), 9);
    EXPECT_EQ(output.At(2, 1), 0xEE);
    EXPECT_EQ(output.At(0, 2), 0xEE);
    EXPECT_TRUE(output.GuardsIntact());
}

// ---- Deep uncompressed pictures

using avifix::DeepLayout;

// A deep input format: BI_RGB, or BI_BITFIELDS with its masks where the colours would stand.
struct DeepKind {
    const char* name;
    DeepLayout layout; // how the writer stores the pixels
    DWORD compression;
    uint32_t masks[3];
};
const DeepKind kDeepKinds[] = {
    {"5-5-5", DeepLayout::Rgb555, BI_RGB, {}},
    {"5-5-5 bit fields", DeepLayout::Rgb555, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}},
    {"5-6-5 bit fields", DeepLayout::Rgb565, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
    {"24-bit", DeepLayout::Bgr24, BI_RGB, {}},
    {"32-bit", DeepLayout::Bgrx32, BI_RGB, {}},
};

Format MakeDeepFormat(int32_t width, int32_t height, WORD bits, DWORD compression,
                      const uint32_t* masks = nullptr) {
    Format f = MakeFormat(width, height, compression);
    f.header.biBitCount = bits;
    std::memset(f.colors, 0, sizeof f.colors);
    if (masks) std::memcpy(f.colors, masks, 3 * sizeof(uint32_t));
    return f;
}
Format MakeDeepFormat(int32_t width, int32_t height, const DeepKind& kind) {
    return MakeDeepFormat(width, height, avifix::BitsOf(kind.layout), kind.compression,
                          kind.compression == BI_BITFIELDS ? kind.masks : nullptr);
}

// Entry i of the output palette: a colour whose channels are multiples of 17, which every deep
// layout and the 4-bit colour cells hold exactly, so that a pixel of that colour becomes i.
RGBQUAD CellColor(int32_t i) {
    return RGBQUAD{BYTE(17 * ((i * 7 + 3) & 15)), BYTE(17 * (i & 15)), BYTE(17 * (i >> 4)), 0};
}
uint32_t Rgb(RGBQUAD c) {
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
}

void UseCellColors(Output& output) {
    for (int32_t i = 0; i < 256; i++) output.format.colors[i] = CellColor(i);
}

// The deep picture whose pixel (x, y) has the colour of palette entry picture[y][x].
avifix::DeepPicture InColors(const rle8::Picture& picture) {
    avifix::DeepPicture p;
    p.height = int32_t(picture.size());
    p.width = int32_t(picture[0].size());
    for (const auto& row : picture)
        for (uint8_t v : row) p.rgb.push_back(Rgb(CellColor(v)));
    return p;
}

TEST(VfwTest, DeepFramesReduceToTheOutputsColoursInEitherRowOrder) {
    const DWORD handlers[] = {0, kDib, mmioFOURCC('R', 'G', 'B', ' '),
                              mmioFOURCC('r', 'a', 'w', ' ')};
    int32_t run = 0;
    for (const DeepKind& kind : kDeepKinds) {
        for (int32_t width : {1, 2, 3, 5, 7, 33}) {
            const int32_t height = 4;
            rle8::Picture picture = RandomPicture(width, height, unsigned(width * 31 + run), 256);
            for (bool inputTopDown : {false, true}) {
                // Row padding (and the unused byte of 32-bit pixels) set, to show leaks.
                std::vector<uint8_t> data =
                    avifix::DeepRows(InColors(picture), kind.layout, inputTopDown, 0x77);
                for (int32_t outputSign : {1, -1}) {
                    SCOPED_TRACE(testing::Message() << kind.name << ", width " << width
                                                    << (inputTopDown ? ", top-down" : "")
                                                    << (outputSign < 0 ? " into top-down" : ""));
                    const DWORD handler = handlers[run++ % 4];
                    Format input = MakeDeepFormat(width, inputTopDown ? -height : height, kind);
                    Output output(width, height * outputSign);
                    UseCellColors(output);
                    DWORD decoded = 1;
                    ASSERT_EQ(Decode(handler, input, data, output, &decoded), ICERR_OK);
                    EXPECT_EQ(decoded, DWORD(ICERR_OK));
                    EXPECT_EQ(output.Picture(), picture);
                    EXPECT_TRUE(output.GuardsIntact());
                    for (int32_t row = 0; row < height; row++)
                        for (int32_t x = width; x < Stride(width); x++)
                            EXPECT_EQ(output.bits()[row * Stride(width) + x], 0xEE);
                }
            }
        }
    }
}

// Colours between the cells' steps go to the cell of their top 4 bits, whose colour (step n
// stands for 17 n) picks the nearest entry; the palette changing between frames changes them.
TEST(VfwTest, DeepColoursGoThroughTheCellsOfTheOutputsCurrentColours) {
    Format input = MakeDeepFormat(3, 1, 24, BI_RGB);
    Output output(3, 1);
    std::memset(output.format.colors, 0, sizeof output.format.colors);
    output.format.colors[1] = RGBQUAD{0, 0, 200, 0}; // red 200
    output.format.colors[2] = RGBQUAD{0, 0, 230, 0}; // red 230
    output.format.colors[3] = RGBQUAD{255, 255, 255, 0};
    // Red 207 is in cell 12 (204), nearest 200; red 208, nearer 200 too, is in cell 13 (221),
    // nearest 230. Red and green 255 with a blue of 250 is white.
    std::vector<uint8_t> row = {0, 0, 207, 0, 0, 208, 250, 255, 255, 0, 0, 0};
    HIC hic = ICOpen(ICTYPE_VIDEO, 0, ICMODE_FASTDECOMPRESS);
    ASSERT_NE(hic, nullptr);
    input.header.biSizeImage = DWORD(row.size());
    ASSERT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(input.get()),
                            UINT_PTR(output.format.get())),
              ICERR_OK);
    ASSERT_EQ(ICDecompress(hic, 0, input.get(), row.data(), output.format.get(), output.bits()),
              DWORD(ICERR_OK));
    EXPECT_EQ(output.At(0, 0), 1);
    EXPECT_EQ(output.At(1, 0), 2);
    EXPECT_EQ(output.At(2, 0), 3);
    // The output's colours change (as a palette change does to the frame bitmap): the next
    // frame goes through cells made from the new ones.
    output.format.colors[1] = RGBQUAD{0, 0, 0, 0};
    ASSERT_EQ(ICDecompress(hic, 0, input.get(), row.data(), output.format.get(), output.bits()),
              DWORD(ICERR_OK));
    EXPECT_EQ(output.At(0, 0), 2);
    EXPECT_EQ(output.At(2, 0), 3);
    ICClose(hic);
}

// A frame that holds fewer bytes than its rows fills the pixels it holds whole and answers
// ICERR_BADIMAGESIZE; an empty frame (a dropped one) changes nothing; a last row without its
// padding is whole.
TEST(VfwTest, ShortDeepFramesFillWhatTheyHoldAndSaySo) {
    const int32_t width = 5, height = 3; // 24-bit rows of 15 bytes padded to 16
    rle8::Picture picture = RandomPicture(width, height, 4, 256);
    for (bool topDown : {false, true}) {
        std::vector<uint8_t> whole =
            avifix::DeepRows(InColors(picture), DeepLayout::Bgr24, topDown, 0x77);
        // The stored rows in their order, top-down or not.
        auto storedRow = [&](int32_t i) { return topDown ? i : height - 1 - i; };
        struct Case {
            size_t bytes;
            DWORD answer;
            int32_t rows, pixels; // whole stored rows, then pixels of the next one
        };
        for (const Case& c :
             {Case{0, ICERR_OK, 0, 0}, Case{2, DWORD(ICERR_BADIMAGESIZE), 0, 0},
              Case{16 + 7, DWORD(ICERR_BADIMAGESIZE), 1, 2},
              Case{32 + 14, DWORD(ICERR_BADIMAGESIZE), 2, 4}, Case{32 + 15, ICERR_OK, 3, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << c.bytes << " bytes" << (topDown ? ", top-down" : ""));
            Format input = MakeDeepFormat(width, topDown ? -height : height, 24, BI_RGB);
            Output output(width, height);
            UseCellColors(output);
            std::vector<uint8_t> data(whole.begin(), whole.begin() + long(c.bytes));
            DWORD decoded = 1;
            ASSERT_EQ(Decode(0, input, data, output, &decoded), ICERR_OK);
            EXPECT_EQ(decoded, c.answer);
            for (int32_t i = 0; i < height; i++) {
                int32_t y = storedRow(i);
                for (int32_t x = 0; x < width; x++) {
                    bool filled = i < c.rows || (i == c.rows && x < c.pixels);
                    EXPECT_EQ(output.At(x, y), filled ? picture[size_t(y)][size_t(x)] : 0xEE)
                        << x << "," << y;
                }
            }
            EXPECT_TRUE(output.GuardsIntact());
        }
    }
}

// Widths whose rows run to megabytes, with a few bytes of data: only what the data holds is
// read, only the picture is written.
TEST(VfwTest, HostileDeepSizesStayInsideTheDataAndThePicture) {
    for (WORD bits : {WORD(16), WORD(24), WORD(32)}) {
        const int32_t width = 1 << 20;
        Format input = MakeDeepFormat(width, -2, bits, BI_RGB);
        Output output(width, 2);
        DWORD decoded = 1;
        ASSERT_EQ(Decode(kDib, input, std::vector<uint8_t>(10, 0xFF), output, &decoded), ICERR_OK)
            << bits;
        EXPECT_EQ(decoded, DWORD(ICERR_BADIMAGESIZE));
        const int32_t pixels = 10 / (bits / 8);
        EXPECT_NE(output.At(pixels - 1, 0), 0xEE) << bits;
        EXPECT_EQ(output.At(pixels, 0), 0xEE) << bits;
        EXPECT_EQ(output.At(0, 1), 0xEE) << bits;
        EXPECT_TRUE(output.GuardsIntact());
    }
}

// Only the deep layouts the decompressor knows are taken; a deep movie has no colours of its
// own, so the output keeps its table.
TEST(VfwTest, DeepFormatsAreTakenOnlyWhereTheLayoutIsKnown) {
    const uint32_t rgb444[] = {0x0F00, 0x00F0, 0x000F};
    const uint32_t bgr565[] = {0x001F, 0x07E0, 0xF800};
    const uint32_t x888[] = {0xFF0000, 0x00FF00, 0x0000FF};
    struct Case {
        const char* what;
        Format input;
        bool taken;
    };
    Format wideHeader = MakeDeepFormat(8, 4, 24, BI_RGB);
    wideHeader.header.biSize = 52;
    std::vector<Case> cases = {
        {"4-bit", MakeDeepFormat(8, 4, 4, BI_RGB), false},
        {"1-bit", MakeDeepFormat(8, 4, 1, BI_RGB), false},
        {"48-bit", MakeDeepFormat(8, 4, 48, BI_RGB), false},
        {"4-4-4 bit fields", MakeDeepFormat(8, 4, 16, BI_BITFIELDS, rgb444), false},
        {"blue-high 5-6-5 bit fields", MakeDeepFormat(8, 4, 16, BI_BITFIELDS, bgr565), false},
        {"32-bit bit fields", MakeDeepFormat(8, 4, 32, BI_BITFIELDS, x888), false},
        {"24-bit bit fields", MakeDeepFormat(8, 4, 24, BI_BITFIELDS, x888), false},
        {"24-bit run-length", MakeDeepFormat(8, 4, 24, BI_RLE8), false},
        {"another header size", wideHeader, false},
    };
    for (const DeepKind& kind : kDeepKinds)
        cases.push_back({kind.name, MakeDeepFormat(8, 4, kind), true});
    for (Case& c : cases) {
        HIC hic = ICOpen(ICTYPE_VIDEO, 0, ICMODE_FASTDECOMPRESS);
        ASSERT_NE(hic, nullptr);
        Output output(8, 4);
        LRESULT expected = c.taken ? ICERR_OK : ICERR_BADFORMAT;
        EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_QUERY, UINT_PTR(c.input.get()), 0), expected)
            << c.what;
        EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(c.input.get()),
                                UINT_PTR(output.format.get())),
                  expected)
            << c.what;
        if (c.taken) {
            RGBQUAD kept = output.format.colors[9];
            EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_GET_PALETTE, UINT_PTR(c.input.get()),
                                    UINT_PTR(output.format.get())),
                      ICERR_UNSUPPORTED)
                << c.what;
            EXPECT_EQ(Rgb(output.format.colors[9]), Rgb(kept)) << c.what;
        }
        ICClose(hic);
    }
}

// Behind the same interface, where the build has libavcodec: garbage frames of every size stay
// inside the compressed bytes and the output picture.
TEST(VfwTest, LibavcodecDecompressorsSurviveGarbage) {
#ifdef PYXLE_HAVE_AVCODEC
    UseAvcodecDecompressor(); // as the programs that play movies do at start
#endif
    for (DWORD handler : {mmioFOURCC('c', 'v', 'i', 'd'), mmioFOURCC('M', 'S', 'V', 'C')}) {
        HIC probe = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
        if (!probe) GTEST_SKIP() << "built without libavcodec";
        ICClose(probe);
        std::mt19937 random(handler);
        for (WORD bits : {WORD(8), WORD(16), WORD(24)}) {
            Format input = MakeFormat(20, 12, handler);
            input.header.biBitCount = bits;
            Output output(20, 12);
            HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
            LRESULT begun = ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(input.get()),
                                          UINT_PTR(output.format.get()));
            for (size_t size : {size_t(1), size_t(7), size_t(64), size_t(500), size_t(3000)}) {
                if (begun != ICERR_OK) break;
                std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
                for (size_t i = 0; i < size; i++) data[i] = uint8_t(random());
                input.header.biSizeImage = DWORD(size);
                ICDecompress(hic, 0, input.get(), data.get(), output.format.get(), output.bits());
                EXPECT_TRUE(output.GuardsIntact()) << bits << " " << size;
            }
            ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0);
            ICClose(hic);
        }
    }
}

// A decompressor takes only the compressions it reads, whatever handler opened it: a stream
// header of one compression over a format of another is refused when asked and when begun.
// Where the build has libavcodec, true Cinepak and Microsoft Video 1 formats are taken, and a
// frame of Microsoft Video 1 decodes.
TEST(VfwTest, DecompressorsTakeOnlyTheCompressionsTheyRead) {
#ifdef PYXLE_HAVE_AVCODEC
    UseAvcodecDecompressor();
#endif
    const DWORD cvid = mmioFOURCC('c', 'v', 'i', 'd'), msvc = mmioFOURCC('M', 'S', 'V', 'C');
    struct Case {
        DWORD handler, compression;
        bool taken;
    };
    const Case cases[] = {
        {cvid, mmioFOURCC('I', 'V', '4', '1'), false}, // Indeo 4 under a Cinepak header
        {cvid, mmioFOURCC('C', 'R', 'A', 'M'), false}, // another compression libavcodec reads
        {cvid, BI_RLE8, false},
        {msvc, mmioFOURCC('F', 'M', 'P', '4'), false}, // MPEG-4 part 2 under a Video 1 header
        {msvc, cvid, false},
        {kMrle, cvid, false},
        {kDib, msvc, false},
        {cvid, cvid, true},
        {cvid, mmioFOURCC('C', 'V', 'I', 'D'), true},
        {msvc, mmioFOURCC('C', 'R', 'A', 'M'), true},
        {msvc, msvc, true},
        {kMrle, BI_RLE8, true},
        {kDib, BI_RGB, true},
    };
    for (const Case& c : cases) {
        HIC hic = ICOpen(ICTYPE_VIDEO, c.handler, ICMODE_FASTDECOMPRESS);
        if (!hic) {
            EXPECT_TRUE(c.handler == cvid || c.handler == msvc) << std::hex << c.handler;
            continue; // built without libavcodec
        }
        Format input = MakeFormat(8, 4, c.compression);
        Output output(8, 4);
        LRESULT expected = c.taken ? ICERR_OK : ICERR_BADFORMAT;
        EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_QUERY, UINT_PTR(input.get()), 0), expected)
            << std::hex << c.handler << " over " << c.compression;
        EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_QUERY, UINT_PTR(input.get()),
                                UINT_PTR(output.format.get())),
                  expected)
            << std::hex << c.handler << " over " << c.compression;
        EXPECT_EQ(ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, UINT_PTR(input.get()),
                                UINT_PTR(output.format.get())),
                  expected)
            << std::hex << c.handler << " over " << c.compression;
        ICClose(hic);
    }

    HIC probe = ICOpen(ICTYPE_VIDEO, msvc, ICMODE_FASTDECOMPRESS);
    if (!probe) GTEST_SKIP() << "built without libavcodec";
    ICClose(probe);
    // One row of two 4 by 4 blocks, each filled with one colour: 34 on the left, 0 on the right
    // (colours whose channels the 4-bit reduction keeps exactly).
    Format input = MakeFormat(8, 4, mmioFOURCC('C', 'R', 'A', 'M'));
    Output output(8, 4);
    ASSERT_EQ(Decode(msvc, input, {34, 0x80, 0, 0x80}, output), ICERR_OK);
    for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 8; x++) EXPECT_EQ(output.At(x, y), x < 4 ? 34 : 0) << x << "," << y;
    EXPECT_TRUE(output.GuardsIntact());
}

} // namespace
