// The saver's FLIC artwork as the program holds it: resource, size, frames, delay, palette and
// background.
#include "media/mImageFlic.h"
#include "platform/kernel.h"
#include "saver/resources.h"
#include "tests/support/PlatformTest.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

// Checks each artwork resource by decoding it from memory with mImageFlic and comparing it with a
// table of expected values. Both tests take the same path: Resource copies the bytes out,
// OpenMemory and Open start the reader, and SeekFrame steps through the frames. The first test
// covers the header values and seeking, the second the palette and the pixels. The fixture
// registers the resources beforehand, since the lookup depends on it.
struct Art {
    int id, size, frames;
};
// The size serves as both width and height, as the figures are square.
constexpr Art kArt[] = {{116, 200, 12}, {118, 100, 12}, {122, 90, 1}, {124, 90, 1}};

// The display's static colours: entries 0-9 and 246-255.
constexpr uint8_t kStatic[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Packs a colour as 0xRRGGBB and leaves out rgbReserved, so two entries compare equal by visible
// colour alone: 192, 220, 192 gives 0xC0DCC0.
uint32_t Rgb(const RGBQUAD& c) {
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
}

class ArtTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        RegisterSaverResources();
    }
    // The resource's bytes, or empty when it is missing.
    static std::vector<uint8_t> Resource(int id) {
        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), "flic");
        if (!res) return {};
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
        return std::vector<uint8_t>(p, p + SizeofResource(module, res));
    }
};

TEST_F(ArtTest, ResourcesDecodeToTheirSizesFramesAndDelay) {
    for (const Art& art : kArt) {
        // Declared before the image, so the bytes outlive the reader that is given a pointer to
        // them.
        std::vector<uint8_t> bytes = Resource(art.id);
        ASSERT_FALSE(bytes.empty()) << art.id;
        mImageFlic image;
        image.OpenMemory(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(image.Open(), 1) << art.id;
        EXPECT_EQ(image.imageInfo->tag, FourCC("FLC\0")) << art.id;
        EXPECT_EQ(image.frameInfo->width, art.size) << art.id;
        EXPECT_EQ(image.frameInfo->height, art.size) << art.id;
        EXPECT_EQ(image.imageInfo->frames, art.frames) << art.id;
        EXPECT_EQ(image.frameInfo->delayMs, 60) << art.id;
        EXPECT_EQ(image.frameInfo->bitCount, 8) << art.id;
        // Starts at 1 because Open has already brought up frame 0; for one-frame art the loop does
        // not run.
        for (int k = 1; k < art.frames; k++) EXPECT_EQ(image.SeekFrame(k, 0), k) << art.id;
        EXPECT_EQ(image.SeekFrame(0, 0), 0) << art.id; // through the ring frame
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// One palette for all four, with the static colours in place; every frame on one background
// entry that fills the top-left pixel and whose colour no other entry of the figures has.
TEST_F(ArtTest, SharedPaletteAndBackgroundColourRule) {
    std::vector<RGBQUAD> shared;
    for (const Art& art : kArt) {
        std::vector<uint8_t> bytes = Resource(art.id);
        mImageFlic image;
        image.OpenMemory(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(image.Open(), 1) << art.id;
        const RGBQUAD* palette = image.frameInfo->palette;
        // The first artwork sets the palette the others must match byte for byte, rgbReserved
        // included.
        if (shared.empty()) shared.assign(palette, palette + 256);
        EXPECT_EQ(std::memcmp(shared.data(), palette, 256 * sizeof(RGBQUAD)), 0) << art.id;
        for (int i = 0; i < 20; i++) {
            // Maps the 20 table rows to the two ends of the palette: rows 0-9 to entries 0-9, row
            // 10 to 246 and row 19 to 255.
            const RGBQUAD& c = palette[i < 10 ? i : 236 + i];
            EXPECT_EQ(c.rgbRed, kStatic[i][0]) << art.id << " entry " << i;
            EXPECT_EQ(c.rgbGreen, kStatic[i][1]) << art.id << " entry " << i;
            EXPECT_EQ(c.rgbBlue, kStatic[i][2]) << art.id << " entry " << i;
        }

        const BitmapInfo* b = image.frameBitmapInfo;
        // Taken from frame 0 and kept for the whole animation, so a later frame with another
        // background entry fails below.
        const uint8_t key = b->topRow[0];
        std::set<uint8_t> used;
        size_t background = 0, pixels = size_t(art.size) * art.size * art.frames;
        for (int k = 0; k < art.frames; k++) {
            if (k > 0) {
                ASSERT_EQ(image.SeekFrame(k, 0), k);
            }
            EXPECT_EQ(b->topRow[0], key) << art.id << " frame " << k;
            for (int y = 0; y < art.size; y++) {
                for (int x = 0; x < art.size; x++) {
                    // Rows are reached through rowStep, not the width, so padding or the order of
                    // rows in memory does not matter.
                    uint8_t v = b->topRow[y * b->rowStep + x];
                    if (v == key) {
                        background++;
                    } else {
                        used.insert(v);
                    }
                }
            }
        }
        // A figure, not an empty or a full picture.
        EXPECT_GT(background, pixels / 5) << art.id;
        // Counted over all frames together: for 100 by 100 pixels and 12 frames, 120000 pixels in
        // all, the background must lie between 24000 and 96000.
        EXPECT_LT(background, pixels * 4 / 5) << art.id;
        // The set never holds the background entry itself, so that entry may be a static colour
        // while the figure's entries must lie in 10-245.
        for (uint8_t v : used) {
            EXPECT_NE(Rgb(palette[v]), Rgb(palette[key])) << art.id << " entry " << int(v);
            EXPECT_TRUE(v >= 10 && v < 246) << art.id << " draws in static colour " << int(v);
        }
    }
}

} // namespace
