/*
 * Exercises the format arithmetic, track choice and default sound answers of mImage, then the
 * target handling and row conversion of mImageBitmap through the small subclass TestPicture. The
 * tests write format, state and frameInfo directly, so they need no media file. Conversions are
 * compared with figures worked out by hand from rate, bits per value and channels. For deep
 * pictures, source bytes go through ConvertRow and a table built from the target's colours, so
 * SetTarget must come before BuildConvertTable, and both before ConvertRow.
 */
#include "media/mImage.h"
#include "media/mImageFlic.h"
#include "tests/support/PlatformTest.h"

#include <vector>

namespace {

using ImageTest = PlatformTest;

// Writes through the format pointer, which the constructor aims at the object's own mediaFormat.
// lengthBytes is left alone.
void SetFormat(mImage& m, uint32_t rate, uint32_t bits, uint32_t channels) {
    m.format->rate = rate;
    m.format->bitsPerValue = bits;
    m.format->channels = channels;
}

// The initial format of one 8-bit value per second on one channel matters to later tests that skip
// SetFormat: with it, values, bytes and seconds are the same number.
TEST_F(ImageTest, ConstructionSetsTheInitialFormatAndNoTrack) {
    mImage m;
    EXPECT_EQ(m.state, &m.mediaState);
    EXPECT_EQ(m.format, &m.mediaFormat);
    EXPECT_EQ(m.state->track, -1);
    EXPECT_EQ(m.state->trackCount, 0);
    EXPECT_EQ(m.state->unitMode, 0);
    EXPECT_EQ(m.format->rate, 1u);
    EXPECT_EQ(m.format->bitsPerValue, 8u);
    EXPECT_EQ(m.format->channels, 1u);
    EXPECT_EQ(m.format->lengthBytes, 0);
}

TEST_F(ImageTest, ConversionsRoundAsStated) {
    struct Case {
        uint32_t rate, bits, channels;
        uint32_t ms, s, min;
        uint32_t values, bytes;
    };
    // Values count all channels and bytes follow from values. In the first case 1.5 s at 22050 on
    // 2 channels is 66150 values, and at 16 bits 132300 bytes. In the last, 3 ms at 11025 is
    // 33.075, rounded up to 34 values, and at 4 bits each these fill 17 bytes.
    const Case cases[] = {
        {22050, 16, 2, 500, 1, 0, 66150, 132300},
        {1, 8, 1, 1, 0, 0, 1, 1}, // the division rounds up
        {44100, 8, 1, 0, 0, 1, 2646000, 2646000},
        {11025, 4, 1, 3, 0, 0, 34, 17},
    };
    for (const Case& c : cases) {
        mImage m;
        SetFormat(m, c.rate, c.bits, c.channels);
        // The rate is printed on failure because it differs in each case and so identifies it.
        EXPECT_EQ(m.TimeToValues(c.ms, c.s, c.min), c.values) << c.rate;
        EXPECT_EQ(m.TimeToBytes(c.ms, c.s, c.min), c.bytes) << c.rate;
    }
    mImage m;
    // Still the initial format: one value lasts a whole second.
    EXPECT_EQ(m.ValuesToMs(3), 3000u);
    SetFormat(m, 22050, 16, 2);
    // One second here is 22050 * 2 channels * 2 bytes = 88200 bytes.
    EXPECT_EQ(m.BytesToMs(88200), 1000u);
    EXPECT_EQ(m.BytesToValues(5), 3u); // rounds up to whole values
    EXPECT_EQ(m.ValuesToBytes(3), 6u);
}

// Mode 2 counts bytes, mode 1 values and mode 0 milliseconds. With 16-bit values at 1000 per
// second, 100 bytes are 50 values, while 100 ms are 100 values or 200 bytes.
TEST_F(ImageTest, UnitModeChoosesTheUnitOfCounts) {
    mImage m;
    SetFormat(m, 1000, 16, 1);
    EXPECT_EQ(m.SetUnitMode(2), 2);
    EXPECT_EQ(m.UnitsToBytes(100), 100u);
    EXPECT_EQ(m.BytesToUnits(100), 100u);
    m.SetUnitMode(1);
    EXPECT_EQ(m.UnitsToBytes(100), m.ValuesToBytes(100));
    EXPECT_EQ(m.BytesToUnits(100), 50u);
    m.SetUnitMode(0);
    EXPECT_EQ(m.UnitsToBytes(100), 200u); // 100 ms of 1000 values per second
    EXPECT_EQ(m.BytesToUnits(200), 100u);
}

// A rate, value size or channel count of zero would otherwise be a divisor here; the conversions
// must answer 0 instead of dividing.
TEST_F(ImageTest, ZeroDivisorsAnswerZero) {
    mImage m;
    SetFormat(m, 0, 0, 0);
    EXPECT_EQ(m.ValuesToMs(10), 0u);
    EXPECT_EQ(m.BytesToValues(10), 0u);
    EXPECT_EQ(m.BytesToMs(10), 0u);
}

// A derived class that changes one conversion changes the composite ones too.
class DoubleValues : public mImage {
public:
    // Differs on purpose from the initial 8-bit format, where 3 values are 3 bytes, so a caller
    // that bypasses the override is noticed.
    uint32_t ValuesToBytes(uint32_t values) override { return 2 * values; }
};

TEST_F(ImageTest, CompositeConversionsGoThroughTheTable) {
    DoubleValues m;
    // 3 seconds are 3 values, which the override turns into 6 bytes.
    EXPECT_EQ(m.TimeToBytes(0, 3, 0), 6u);
    m.SetUnitMode(1);
    EXPECT_EQ(m.UnitsToBytes(7), 14u);
}

// SelectTrack answers the track in force after the call, not the one asked for. With 3 tracks the
// valid ones are 0 to 2, so asking for 3 leaves 2 selected.
TEST_F(ImageTest, SelectTrackKeepsTheTrackBeyondTheCount) {
    mImage m;
    EXPECT_EQ(m.SelectTrack(5), -1);
    EXPECT_EQ(m.state->track, -1);
    m.state->trackCount = 3;
    EXPECT_EQ(m.SelectTrack(2), 2);
    EXPECT_EQ(m.SelectTrack(3), 2);
    // As a signed number -1 is below the count, so it is accepted and goes back to no track; an
    // unsigned comparison would refuse it as huge.
    EXPECT_EQ(m.SelectTrack(-1), -1); // signed comparison
}

// The base answers are fixed: 0 everywhere but in WriteSound, which answers 1. ReadSound must
// leave the buffer as it was, and none of the calls may put up a message box.
TEST_F(ImageTest, SoundInterfaceBaseDoesNothing) {
    mImage m;
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(m.OpenSound(0), 0);
    EXPECT_EQ(m.WriteSoundHeader(0), 0);
    EXPECT_EQ(m.SeekSound(10, 0), 0);
    EXPECT_EQ(m.Play(0, 1), 0);
    EXPECT_EQ(m.Pause(), 0);
    EXPECT_EQ(m.Stop(), 0);
    EXPECT_EQ(m.SetVolume(1, 2), 0);
    EXPECT_EQ(m.ReadSound(buffer, 4), 0);
    EXPECT_EQ(m.WriteSound(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(ImageTest, APictureSourceHoldsOneObjectOneStreamOneMediaSource) {
    mImageFlic image;
    // Each path converts through a different base before reaching mObject. Two separate mObject
    // parts in one object could not share an address, so equal pointers prove that the base is
    // shared.
    mObject* viaFile = static_cast<mFile*>(&image);
    mObject* viaImage = static_cast<mImage*>(&image);
    mObject* viaBitmap = static_cast<mImageBitmap*>(&image);
    EXPECT_EQ(viaFile, viaImage);
    EXPECT_EQ(viaFile, viaBitmap);
    EXPECT_EQ(image.imageInfo->tag, 0u);
    EXPECT_EQ(image.frameInfo->current, -1);
    EXPECT_EQ(image.target, nullptr);
    EXPECT_EQ(image.convertTable, nullptr);
}

// A still picture of a given layout, for the base operations.
class TestPicture : public mImageBitmap {
public:
    // Sets the layout that ConvertRow and BuildConvertTable go by, in place of a header read from
    // a file.
    TestPicture(int32_t bitCount, int32_t planes) {
        frameInfo->bitCount = bitCount;
        frameInfo->planes = planes;
        frameInfo->width = 4;
        frameInfo->height = 2;
    }
    // These overrides touch neither stream nor target, so what the tests observe comes from the
    // inherited operations.
    int32_t Open() override { return 0; }
    int32_t WriteHeader() override { return 0; }
    int32_t Draw(int32_t, int32_t, const RECT*) override { return 0; }
    int32_t WriteFrame(int32_t, int32_t, const RECT*) override { return -1; }
    int32_t SeekFrame(int32_t, int32_t) override { return 0; }
    void MatchPalette() override {}
};

// Setting a target raises its useCount and lowers that of the one it replaces; nullptr only
// releases, and still answers 1. targetInfo has to follow target each time. The bitmaps are
// declared after the picture and so destroyed before it, which is why the last call lets go of b.
TEST_F(ImageTest, SetTargetCountsItsHolding) {
    TestPicture picture(8, 1);
    mBitmap a(4, 4, 8), b(4, 4, 8);
    EXPECT_EQ(picture.SetTarget(&a), 1);
    EXPECT_EQ(a.useCount, 1);
    EXPECT_EQ(picture.targetInfo, a.info);
    EXPECT_EQ(picture.SetTarget(&b), 1);
    EXPECT_EQ(a.useCount, 0);
    EXPECT_EQ(b.useCount, 1);
    EXPECT_EQ(picture.SetTarget(nullptr), 1);
    EXPECT_EQ(b.useCount, 0);
    EXPECT_EQ(picture.target, nullptr);
    EXPECT_EQ(picture.targetInfo, nullptr);
}

// SetTransparent does two things: it stores the index and switches transparency on.
// EnableTransparency changes the switch alone.
TEST_F(ImageTest, OptionSettersAnswerTheirArgument) {
    TestPicture picture(8, 1);
    EXPECT_EQ(picture.SetAutoAdvance(1), 1);
    EXPECT_EQ(picture.frameInfo->autoAdvance, 1);
    EXPECT_EQ(picture.SetTransparent(7), 7);
    EXPECT_EQ(picture.frameInfo->transparent, 1);
    EXPECT_EQ(picture.frameInfo->transparentIndex, 7u);
    EXPECT_EQ(picture.EnableTransparency(0), 0);
    EXPECT_EQ(picture.frameInfo->transparent, 0);
    EXPECT_EQ(picture.EnableRemap(1), 1);
    EXPECT_EQ(picture.frameInfo->remap, 1);
}

TEST_F(ImageTest, ConvertRowOfFewBitsPerPixel) {
    {
        TestPicture picture(4, 1);
        // The high four bits are the left pixel, so these bytes hold 1, 2, 3, 4. A width of 3 ends
        // in the middle of the second byte, and the fourth output byte must keep its 9.
        const uint8_t source[] = {0x12, 0x34};
        uint8_t out[4] = {9, 9, 9, 9};
        picture.ConvertRow(source, out, 3, 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 9}));
    }
    {
        // Four planes two bytes apart; pixel 1 is set in planes 0 and 2, pixel 9 in plane 3.
        TestPicture picture(1, 4);
        // The highest bit of a byte is its leftmost pixel, so 0x40 is pixel 1 of its byte. Plane p
        // adds 1 << p: pixel 1 gets 1 + 4 = 5, and pixel 9, in the second byte of plane 3, gets 8.
        const uint8_t source[] = {0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40};
        uint8_t out[10] = {};
        picture.ConvertRow(source, out, 10, 2);
        EXPECT_EQ(out[1], 5);
        EXPECT_EQ(out[9], 8);
        EXPECT_EQ(out[0], 0);
    }
    {
        // One plane of 8 bits already holds indexes, so they are copied and no table is needed.
        TestPicture picture(8, 1);
        const uint8_t source[] = {5, 6, 7};
        uint8_t out[3] = {};
        picture.ConvertRow(source, out, 3, 0);
        EXPECT_EQ(out[2], 7);
    }
    {
        TestPicture picture(32, 1); // no such layout: nothing is written
        const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        uint8_t out[2] = {9, 9};
        picture.ConvertRow(source, out, 2, 0);
        EXPECT_EQ(out[0], 9);
    }
}

// A target whose colour i (i < 16) is grey 17 i, the value of 4-bit step i; colours 16 and up
// are bright red.
void GreyTarget(mBitmap& target) {
    RGBQUAD colors[256];
    for (int i = 0; i < 256; i++) {
        uint8_t v = uint8_t(i < 16 ? i * 17 : 0);
        // RGBQUAD lists blue first, so {0, 0, 255, 0} is red. Each grey step matches its own entry
        // exactly, so red is not chosen for it.
        colors[i] = i < 16 ? RGBQUAD{v, v, v, 0} : RGBQUAD{0, 0, 255, 0};
    }
    target.SetColors(colors, 0, 256);
}

TEST_F(ImageTest, DeepPicturesConvertThroughTheNearestColourTable) {
    mBitmap target(4, 4, 8);
    GreyTarget(target);
    struct Case {
        int32_t bitCount, planes;
        std::vector<uint8_t> source;
        int32_t planeStride;
        uint8_t expected0, expected1;
    };
    // Only the top 4 bits of each component count: 0x95, 0x90 and 0x9F all give 9. The 16-bit
    // pixels are stored low byte first: 0xC6, 0x18 is 0x18C6, three components of 6, and 6 >> 1 is
    // 3.
    const Case cases[] = {
        // 24 bits: blue, green, red; grey 0x30 and 0x90.
        {24, 1, {0x30, 0x30, 0x30, 0x95, 0x90, 0x9F}, 0, 3, 9},
        // 8 bits on three planes: red, green, blue planes two bytes apart.
        {8, 3, {0x30, 0x90, 0x30, 0x90, 0x30, 0x90}, 2, 3, 9},
        // 16 bits, 5 each with red highest: grey 6 of 31 (top 4 bits 3), and white.
        {16, 1, {0xC6, 0x18, 0xFF, 0x7F}, 0, 3, 15},
    };
    for (const Case& c : cases) {
        TestPicture picture(c.bitCount, c.planes);
        picture.SetTarget(&target);
        // Reads the target's colours, so the target must be set by now.
        picture.BuildConvertTable();
        ASSERT_NE(picture.convertTable, nullptr) << c.bitCount;
        // The index is three 4-bit components side by side. 0x333 stands for grey 3 * 17 = 51,
        // which is exactly colour 3.
        EXPECT_EQ(picture.convertTable[0x333], 3);
        uint8_t out[2] = {};
        picture.ConvertRow(c.source.data(), out, 2, c.planeStride);
        EXPECT_EQ(out[0], c.expected0) << c.bitCount;
        EXPECT_EQ(out[1], c.expected1) << c.bitCount;
        // Each pass gives back its table and its hold on the target, so nothing of it is left for
        // the block count after the loop.
        picture.FreeConvertTable();
        picture.SetTarget(nullptr);
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), 1u); // only the target's block
}

// A table needs both a picture deeper than 8 bits and an 8-bit target. Each of the three pictures
// misses one condition, and BuildConvertTable then leaves convertTable null.
TEST_F(ImageTest, NoConversionTableForShallowPicturesOrDeepTargets) {
    mBitmap target(4, 4, 8), deep(4, 4, 24);
    TestPicture shallow(8, 1), rich(24, 1), noTarget(24, 1);
    shallow.SetTarget(&target);
    shallow.BuildConvertTable();
    EXPECT_EQ(shallow.convertTable, nullptr);
    rich.SetTarget(&deep);
    rich.BuildConvertTable();
    EXPECT_EQ(rich.convertTable, nullptr);
    noTarget.BuildConvertTable();
    EXPECT_EQ(noTarget.convertTable, nullptr);
    // Without a table the deep layouts write nothing.
    const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[2] = {7, 7};
    rich.ConvertRow(source, out, 2, 0);
    EXPECT_EQ(out[0], 7);
    shallow.SetTarget(nullptr);
    rich.SetTarget(nullptr);
}

} // namespace
