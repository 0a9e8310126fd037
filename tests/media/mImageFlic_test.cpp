/*
 * Writes small animations, decodes them with the FLIC reader and compares pixels, colours, dirty
 * rectangles and reports with what was written. Tests over memory go through the fixture's
 * OverMemory or Opened, which keep the bytes while the image reads them. Open decodes frame 0,
 * SeekFrame and Draw move on from there, and ExpectFrames follows a whole loop through the ring
 * frame, which turns the last picture back into the first. DeltaTest puts hand-written chunks into
 * frame 1. TakeReports hands over the reports so far and empties the list, so a check sees what
 * came since the one before.
 */
#include "media/mImageFlic.h"
#include "tests/support/PlatformTest.h"
#include "writers/FlicFixtures.h"

#include <memory>
#include <string>

namespace {

using flc::Chunk;
using flc::FlcWriter;
using flc::Kind;
using flc::Picture;
using flicfix::Body;
using Reports = std::vector<std::string>;

// The first letter is in the lowest byte: F, L, C give 0x00434C46. Shifts bind tighter than the
// bars, so no parentheses are needed.
constexpr uint32_t kTagFlc = 'F' | 'L' << 8 | 'C' << 16;
constexpr uint32_t kTagFli = 'F' | 'L' << 8 | 'I' << 16;

// Stepping by rowStep from topRow reads from the picture's top row down, whichever way the bitmap
// stores its rows, so the result compares with the row-major fixtures.
std::vector<uint8_t> FramePixels(const mImageFlic& image) {
    const BitmapInfo* b = image.frameBitmapInfo;
    std::vector<uint8_t> out;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++) out.push_back(b->topRow[y * b->rowStep + x]);
    return out;
}

std::vector<uint8_t> BitmapPixels(const mBitmap& bitmap, int width, int height) {
    const BitmapInfo* b = bitmap.info;
    std::vector<uint8_t> out;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) out.push_back(b->topRow[y * b->rowStep + x]);
    return out;
}

// The reserved byte is checked during the copy, because a fixture colour holds just red, green and
// blue and a later comparison could not show it.
flc::Palette PaletteOf(const mImageFlic& image) {
    flc::Palette p;
    for (int i = 0; i < 256; i++) {
        const RGBQUAD& c = image.frameInfo->palette[i];
        p[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
        EXPECT_EQ(c.rgbReserved, 0);
    }
    return p;
}

// Frame 0 of the hand-made fixtures: all of `palette` and a BYTE_RUN of `pixels`.
std::vector<Chunk> FirstFrame(const Picture& p, int width, int height) {
    return {{flc::kColor256, flc::Color256Body(p.palette)},
            {flc::kByteRun, flc::ByteRunBody(p.pixels, width, height)}};
}

class FlicTest : public PlatformTest {
protected:
    // The image is handed a pointer to these bytes, so they must outlive it. A second OverMemory
    // or Opened call in a test replaces them, and the image made before must not be read from
    // after that.
    std::vector<uint8_t> data; // what the image's memory stream reads

    // Leaves the image unopened, so a test can set a target, a transparent colour or a failing
    // allocation before Open runs.
    std::unique_ptr<mImageFlic> OverMemory(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        auto image = std::make_unique<mImageFlic>();
        image->OpenMemory(data.data(), int32_t(data.size()));
        return image;
    }
    std::unique_ptr<mImageFlic> Opened(std::vector<uint8_t> bytes) {
        auto image = OverMemory(std::move(bytes));
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that has to return one.
        EXPECT_EQ(image->Open(), 1);
        return image;
    }

    // Every frame in order, then the ring back to frame 0 and on to frame 1.
    void ExpectFrames(mImageFlic& image, const std::vector<Picture>& frames,
                      const std::string& what) {
        ASSERT_EQ(image.imageInfo->frames, int32_t(frames.size())) << what;
        for (size_t k = 0; k < frames.size(); k++) {
            if (k > 0) {
                EXPECT_EQ(image.SeekFrame(int32_t(k), 0), int32_t(k)) << what;
            }
            ASSERT_EQ(image.decodedFrame, int32_t(k)) << what;
            ASSERT_EQ(FramePixels(image), frames[k].pixels) << what << " frame " << k;
            ASSERT_EQ(PaletteOf(image), frames[k].palette) << what << " frame " << k;
        }
        // Coming from the last frame, this seek applies the ring frame. Frame 1 after it shows
        // that the stream then stands at the second frame and not behind the ring.
        EXPECT_EQ(image.SeekFrame(0, 0), 0) << what;
        EXPECT_EQ(FramePixels(image), frames[0].pixels) << what << " ring";
        EXPECT_EQ(PaletteOf(image), frames[0].palette) << what << " ring";
        if (frames.size() > 1) {
            EXPECT_EQ(image.SeekFrame(1, 0), 1) << what;
            EXPECT_EQ(FramePixels(image), frames[1].pixels) << what << " after the ring";
        }
    }
};

TEST_F(FlicTest, WrittenAnimationsDecodeToTheirFrames) {
    struct Case {
        Kind kind;
        int width, height, frames;
    };
    // An FLC delta writes words of two bytes, so an odd width such as 7 leaves a last pixel that
    // is set by an opcode of its own. Widths of 129, 300 and 600 are more than one signed count
    // byte can cover in a BYTE_RUN: at 128 pixels or fewer a packet, a row of 600 takes at least
    // five. The case of one frame has no frame 1 to go on to after the ring.
    const Case cases[] = {
        {Kind::Flc, 1, 1, 3},   {Kind::Flc, 3, 5, 6},    {Kind::Flc, 7, 9, 6},
        {Kind::Flc, 64, 20, 6}, {Kind::Flc, 129, 31, 6}, {Kind::Flc, 600, 4, 3},
        {Kind::Fli, 1, 2, 3},   {Kind::Fli, 5, 7, 6},    {Kind::Fli, 320, 11, 6},
        {Kind::Flc, 12, 12, 1}, {Kind::Fli, 300, 3, 3},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.kind == Kind::Fli ? "FLI " : "FLC ") +
                           std::to_string(c.width) + "x" + std::to_string(c.height);
        std::vector<Picture> frames =
            flicfix::MakeAnimation(c.width, c.height, c.frames, c.kind == Kind::Fli);
        auto image = Opened(flc::WriteAnimation(c.kind, c.width, c.height, 60, frames));
        ExpectFrames(*image, frames, what);
        EXPECT_EQ(TakeReports(), Reports{}) << what;
    }
}

TEST_F(FlicTest, FramesDecodeThroughAFileStreamWithASmallBuffer) {
    std::vector<Picture> frames = flicfix::MakeAnimation(129, 17, 6, false);
    TempDir dir;
    std::string path = dir.Write("anim.flc", flc::WriteAnimation(Kind::Flc, 129, 17, 60, frames));
    mImageFlic image;
    // The 256 colours of frame 0 come to 768 bytes, twelve times the first of these sizes. The
    // sizes are set before OpenFile.
    image.SetBufferSizes(64, 2048);
    ASSERT_EQ(image.OpenFile(path.c_str(), 0), 1);
    ASSERT_EQ(image.Open(), 1);
    ExpectFrames(image, frames, "file");
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(FlicTest, OpenReadsTheHeaderAndDecodesFrameZero) {
    std::vector<Picture> frames = flicfix::MakeAnimation(20, 10, 12, false);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 20, 10, 60, frames));
    EXPECT_EQ(image->imageInfo->tag, kTagFlc);
    EXPECT_EQ(image->imageInfo->frames, 12);
    EXPECT_EQ(image->imageInfo->dataSize, int32_t(data.size()));
    EXPECT_EQ(image->imageInfo->imageWidth, 20);
    EXPECT_EQ(image->frameInfo->height, 10);
    EXPECT_EQ(image->frameInfo->delayMs, 60);
    EXPECT_EQ(image->frameInfo->bitCount, 8);
    EXPECT_EQ(image->frameInfo->planes, 1);
    EXPECT_EQ(image->frameInfo->current, 0);
    EXPECT_EQ(image->decodedFrame, 0);
    // The same pointer: the palette is the frame bitmap's colour table itself and not a copy, so
    // it is gone when the bitmap is.
    EXPECT_EQ(image->frameInfo->palette, image->frameBitmapInfo->colors);
    EXPECT_EQ(PaletteOf(*image), frames[0].palette);
    EXPECT_EQ(image->Open(), 0); // already open

    FlcWriter fli(Kind::Fli, 4, 4, 5);
    fli.AddFrame(FirstFrame(frames[0], 4, 4));
    auto slow = OverMemory(fli.Bytes());
    ASSERT_EQ(slow->Open(), 1);
    EXPECT_EQ(slow->imageInfo->tag, kTagFli);
    // An FLI states its speed in seventieths of a second: 5 * 1000 / 70 is 71 ms with the fraction
    // dropped. An FLC gives milliseconds, so the 60 above is taken as it is.
    EXPECT_EQ(slow->frameInfo->delayMs, 71);
}

TEST_F(FlicTest, AutoAdvanceStopsAtTheLastFrame) {
    std::vector<Picture> frames = flicfix::MakeAnimation(9, 6, 12, false);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 9, 6, 60, frames));
    mBitmap target(9, 6, 8);
    ASSERT_EQ(image->SetTarget(&target), 1);
    // With auto advance off, Draw stays on the frame it shows, so the loop below begins with frame
    // 0 once more.
    image->SetAutoAdvance(0);
    EXPECT_EQ(image->Draw(0, 0, nullptr), 0);
    image->SetAutoAdvance(1);
    std::vector<int32_t> shown;
    for (int i = 0; i < 14; i++) {
        shown.push_back(image->Draw(0, 0, nullptr));
        ASSERT_EQ(BitmapPixels(target, 9, 6), frames[size_t(shown.back())].pixels) << i;
    }
    // Each draw answers the frame it showed, and the next draw moves on: 14 draws over 12 frames
    // give 0 to 11 and then 11 twice more. Drawing does not go round to frame 0.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11}));
    // The target is declared after the image and is destroyed first, so the image has to let go of
    // it before the test ends.
    image->SetTarget(nullptr);
}

TEST_F(FlicTest, DrawPlacesAndClipsIntoTheTarget) {
    std::vector<Picture> frames = flicfix::MakeAnimation(6, 4, 2, false);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 6, 4, 60, frames));
    mBitmap target;
    target.Create(10, -8, 8); // top-down: the frame bitmap follows the target's row order
    ASSERT_EQ(image->SetTarget(&target), 1);
    EXPECT_EQ(image->frameBitmapInfo->topDown, 1u);
    // The 6 x 4 picture at (3, 5) would cover columns 3 to 8 and rows 5 to 8. The clip's right
    // edge of 7 is exclusive and ends it at column 6, and the target's 8 rows end it at row 7.
    // Target pixel (6, 7) is then picture pixel (3, 2), index 2 * 6 + 3 = 15.
    RECT clip{0, 0, 7, 8};
    EXPECT_EQ(image->Draw(3, 5, &clip), 0);
    std::vector<uint8_t> seen = BitmapPixels(target, 10, 8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 10; x++) {
            bool inside = x >= 3 && x < 7 && y >= 5;
            uint8_t expected = inside ? frames[0].pixels[size_t(y - 5) * 6 + (x - 3)] : 0;
            ASSERT_EQ(seen[size_t(y) * 10 + x], expected) << x << "," << y;
        }
    }
    // Taking on the target's row order and clipping must leave the decoded picture as it was,
    // since later delta frames build on it.
    EXPECT_EQ(FramePixels(*image), frames[0].pixels);
    image->SetTarget(nullptr);
}

// A 12-frame FLC with a frame counter for the seek tests: frame k is all k.
std::vector<Picture> CounterFrames(int n) {
    // Sixteen pixels fit a 4 x 4 picture. The frame number is stored in a byte, so n must not go
    // above 256 if the frames are to differ.
    std::vector<Picture> frames;
    for (int k = 0; k < n; k++)
        frames.push_back({std::vector<uint8_t>(16, uint8_t(k)), flicfix::MakePalette(0, false)});
    return frames;
}

TEST_F(FlicTest, SeekFrameDecodesForwardOrStartsAgain) {
    std::vector<Picture> frames = CounterFrames(12);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames));
    auto shows = [&](int k) { return FramePixels(*image) == frames[size_t(k)].pixels; };

    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_EQ(image->SeekFrame(2, 0), 2);
    EXPECT_TRUE(shows(2));
    // A seek to the next frame decodes it at once and answers its number. A farther one stops one
    // frame short, answers 0 and leaves the last step to Draw, so an answer of 0 does not mean
    // that frame 0 is shown.
    EXPECT_EQ(image->SeekFrame(5, 0), 0); // frames 3 and 4 decoded, not drawn
    EXPECT_EQ(image->decodedFrame, 4);
    EXPECT_EQ(image->frameInfo->current, 5);
    EXPECT_TRUE(shows(4));
    EXPECT_EQ(image->frameInfo->dirtyRight, 4);
    EXPECT_EQ(image->frameInfo->dirtyBottom, 4);
    EXPECT_EQ(image->Draw(0, 0, nullptr), 5);
    EXPECT_TRUE(shows(5));
    EXPECT_EQ(image->SeekFrame(5, 0), 5); // the decoded frame: nothing to do
    EXPECT_EQ(image->SeekFrame(6, 0), 6); // the next one, also when current is ahead
    EXPECT_TRUE(shows(6));
    image->SeekFrame(7, 0);

    EXPECT_EQ(image->SeekFrame(2, 0), 0); // backwards: frames 0 and 1 from the start
    EXPECT_EQ(image->decodedFrame, 1);
    EXPECT_TRUE(shows(1));
    EXPECT_EQ(image->frameInfo->current, 2);
    EXPECT_EQ(image->SeekFrame(2, 0), 2); // the next frame, while current is already on it
    EXPECT_EQ(image->decodedFrame, 2);
    EXPECT_EQ(image->frameInfo->current, 2);
    EXPECT_TRUE(shows(2));

    EXPECT_EQ(image->SeekFrame(12, 0), 2); // beyond the frames: nothing changes
    EXPECT_EQ(image->SeekFrame(-1, 0), 2);
    EXPECT_EQ(image->SeekFrame(1, 1), 3); // from the decoded frame
    // 12 - 1 is 11. Frame 3 is the decoded one, so frames 4 to 10 are decoded here and 11 is left
    // for the next Draw.
    EXPECT_EQ(image->SeekFrame(1, 2), 0); // back from the count: frame 11
    EXPECT_EQ(image->frameInfo->current, 11);
    image->Draw(0, 0, nullptr);
    EXPECT_TRUE(shows(11));

    // From the last frame, the ring frame turns the picture into frame 0 and the stream
    // goes on at the second frame.
    EXPECT_EQ(image->SeekFrame(0, 0), 0);
    EXPECT_EQ(image->decodedFrame, 0);
    EXPECT_TRUE(shows(0));
    // Byte 84 of the header holds the second frame's offset. Frame 0 came from the ring frame, so
    // the stream must go on at frame 1 without reading frame 0 again.
    EXPECT_EQ(image->info->position, int32_t(GetU32(data.data() + 84)));
    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_TRUE(shows(1));
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(FlicTest, FliLoopsThroughItsRingFrameToo) {
    std::vector<Picture> frames = CounterFrames(4);
    auto image = Opened(flc::WriteAnimation(Kind::Fli, 4, 4, 5, frames));
    // The second round starts from the frame 0 that the ring frame made, so wrong pixels or a
    // wrong stream position left by the ring show up there.
    for (int loop = 0; loop < 2; loop++) {
        for (int k = 1; k < 4; k++) {
            ASSERT_EQ(image->SeekFrame(k, 0), k);
            ASSERT_EQ(FramePixels(*image), frames[size_t(k)].pixels) << loop << " " << k;
        }
        ASSERT_EQ(image->SeekFrame(0, 0), 0);
        ASSERT_EQ(FramePixels(*image), frames[0].pixels);
    }
}

TEST_F(FlicTest, WithoutARingFrameTheLoopStartsAgain) {
    std::vector<Picture> frames = CounterFrames(3);
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames);
    size_t ring = 128;
    // Each frame begins with its size, so adding up three of them ends at the start of the ring
    // frame, where the data is then cut.
    for (int k = 0; k < 3; k++) ring += GetU32(bytes.data() + ring);
    bytes.resize(ring);
    auto image = Opened(bytes);
    image->SeekFrame(1, 0);
    image->SeekFrame(2, 0);
    // The ring frame is looked for and reported missing, so frame 0 has to come from the start of
    // the data instead. The draw and the seek that follow make no more reports.
    EXPECT_EQ(image->SeekFrame(0, 0), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bad frame header"});
    EXPECT_EQ(image->Draw(0, 0, nullptr), 0);
    EXPECT_EQ(FramePixels(*image), frames[0].pixels);
    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_EQ(FramePixels(*image), frames[1].pixels);
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(FlicTest, OneFramePictureWithAnEmptyRingFrame) {
    std::vector<Picture> frames = CounterFrames(1);
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames);
    // The file is the 128-byte header, frame 0 and a ring frame of nothing but its 16-byte header,
    // because the last picture and the first are the same one.
    EXPECT_EQ(bytes.size(), 128u + GetU32(bytes.data() + 128) + 16u);
    auto image = Opened(bytes);
    int32_t position = image->info->position;
    EXPECT_EQ(image->SeekFrame(0, 0), 0);
    EXPECT_EQ(image->info->position, position); // nothing decoded
}

TEST_F(FlicTest, EveryChunkKindInOneFile) {
    Picture p0 = {flicfix::MakePixels(6, 5, 0), flicfix::MakePalette(1, false)};
    Picture p1 = {flicfix::MakePixels(6, 5, 1), p0.palette};
    // Frame 2 sends these colours in a COLOR_64 chunk, whose values are multiplied by 4 when read,
    // so a colour it changes must be made of multiples of 4 to come back exactly. Frames 1 and 3
    // reuse the palette before them and need no colour chunk.
    Picture p2 = {flicfix::MakePixels(6, 5, 2), flicfix::MakePalette(2, true)};
    Picture p3 = {flicfix::MakePixels(6, 5, 3), p2.palette};
    std::vector<uint8_t> black(30, 0);
    FlcWriter w(Kind::Flc, 6, 5, 40);
    w.AddFrame(FirstFrame(p0, 6, 5));
    // BLACK clears the picture first, so the delta is made against zeros and not against frame 0.
    w.AddFrame({{flc::kBlack, {}}, {flc::kDeltaFlc, flc::DeltaFlcBody(black, p1.pixels, 6, 5)}});
    // The PSTAMP and the chunk of type 5 are each reported and passed over. The colours after them
    // show that the reader went on at the right byte.
    w.AddFrame({{flc::kFliCopy, flc::FliCopyBody(p2.pixels, 6, 5)},
                {flc::kPstamp, Body().u16({5, 5}).fill(25, 3)},
                {5, Body().fill(9, 0xEE)},
                {flc::kColor64, flc::Color64Body(p2.palette, &p1.palette)}});
    // An FLI delta inside an FLC file: the chunk's type picks the decoder, not the file's.
    w.AddFrame({{flc::kDeltaFli, flc::DeltaFliBody(p2.pixels, p3.pixels, 6, 5)}});
    auto image = Opened(w.Bytes());
    EXPECT_EQ(FramePixels(*image), p0.pixels);
    image->SeekFrame(1, 0);
    EXPECT_EQ(FramePixels(*image), p1.pixels);
    EXPECT_EQ(TakeReports(), Reports{});
    image->SeekFrame(2, 0);
    EXPECT_EQ(FramePixels(*image), p2.pixels);
    EXPECT_EQ(PaletteOf(*image), p2.palette);
    EXPECT_EQ(TakeReports(),
              (Reports{"mImageFlic|Not tested:LITERAL", "mImageFlic|Bad chunk type"}));
    image->SeekFrame(3, 0);
    EXPECT_EQ(FramePixels(*image), p3.pixels);
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(FlicTest, ColourChunksScaleAndCountAsStated) {
    Picture p0 = {std::vector<uint8_t>(4, 1), flicfix::MakePalette(0, false)};
    FlcWriter w(Kind::Flc, 2, 2, 40);
    w.AddFrame(FirstFrame(p0, 2, 2));
    // COLOR_64: entry 2 gets 63, 1, 32; then a packet skipping 10 more sets entry 13.
    w.AddFrame({{flc::kColor64, Body().u16({2}).u8({2, 1, 63, 1, 32, 10, 1, 4, 5, 6})}});
    // COLOR_256 with a count byte of 0 sets all 256 entries.
    Body all;
    all.u16({1}).u8({0, 0});
    for (int i = 0; i < 256; i++) all.u8({i, 255 - i, i / 2});
    w.AddFrame({{flc::kColor256, all}});
    auto image = Opened(w.Bytes());
    image->SeekFrame(1, 0);
    const RGBQUAD* p = image->frameInfo->palette;
    // COLOR_64 values are multiplied by 4: 63, 1 and 32 become 252, 4 and 128. The second packet's
    // skip counts from the entry after the last one set, so 3 + 10 gives 13, and entry 3 keeps its
    // colour.
    EXPECT_EQ(p[2].rgbRed, 252);
    EXPECT_EQ(p[2].rgbGreen, 4);
    EXPECT_EQ(p[2].rgbBlue, 128);
    EXPECT_EQ(p[13].rgbRed, 16);
    EXPECT_EQ(p[13].rgbBlue, 24);
    EXPECT_EQ(p[3].rgbRed, p0.palette[3].red);
    EXPECT_EQ(image->frameInfo->paletteChanged, 1);
    // Colours leave the dirty rectangle empty.
    EXPECT_EQ(image->frameInfo->dirtyLeft, 2);
    EXPECT_EQ(image->frameInfo->dirtyRight, 0);
    image->SeekFrame(2, 0);
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(p[i].rgbRed, i);
        ASSERT_EQ(p[i].rgbGreen, 255 - i);
        ASSERT_EQ(p[i].rgbBlue, i / 2);
    }
}

TEST_F(FlicTest, PaletteChangedIsReportedUntilTheNextShownFrame) {
    std::vector<Picture> frames = flicfix::MakeAnimation(4, 4, 4, false);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames));
    EXPECT_EQ(image->frameInfo->paletteChanged, 1); // frame 0's colours
    image->SetAutoAdvance(1);
    image->Draw(0, 0, nullptr); // frame 0 again: nothing new
    EXPECT_EQ(image->frameInfo->paletteChanged, 0);
    image->Draw(0, 0, nullptr);
    EXPECT_EQ(image->frameInfo->paletteChanged, 0);
    image->Draw(0, 0, nullptr); // frame 2 changes colours
    EXPECT_EQ(image->frameInfo->paletteChanged, 1);
    image->SeekFrame(0, 0);
    image->SeekFrame(3, 0); // frames 1 and 2 decoded while seeking: still reported
    EXPECT_EQ(image->frameInfo->paletteChanged, 1);
    // Remapping hides the flag without losing the change, so turning it off again brings the flag
    // back.
    image->EnableRemap(1);
    EXPECT_EQ(image->frameInfo->paletteChanged, 0);
    EXPECT_EQ(image->frameBitmapInfo->flags & mBitmap::kFlagRemap, mBitmap::kFlagRemap);
    image->EnableRemap(0);
    EXPECT_EQ(image->frameInfo->paletteChanged, 1);
}

// Frame 1 of a 6 x 4 picture of zeros is `chunk`; answers the image after decoding it.
class DeltaTest : public FlicTest {
protected:
    std::unique_ptr<mImageFlic> WithFrame(std::vector<Chunk> chunks, int width = 6,
                                          int height = 4) {
        Picture zero = {std::vector<uint8_t>(size_t(width) * height, 0),
                        flicfix::MakePalette(0, false)};
        FlcWriter w(Kind::Flc, width, height, 40);
        w.AddFrame(FirstFrame(zero, width, height));
        w.AddFrame(std::move(chunks));
        // Frame 2 just sets colour 0 to (1, 2, 3). ExpectNextFrameAligned looks for it to tell
        // that frame 1 ended where frame 2 starts.
        w.AddFrame({{flc::kColor256, Body().u16({1}).u8({0, 1, 1, 2, 3})}});
        auto image = Opened(w.Bytes());
        image->SeekFrame(1, 0);
        return image;
    }
    static void ExpectDirty(const mImageFlic& image, int left, int top, int right, int bottom) {
        const FrameInfo* f = image.frameInfo;
        EXPECT_EQ(f->dirtyLeft, left);
        EXPECT_EQ(f->dirtyTop, top);
        EXPECT_EQ(f->dirtyRight, right);
        EXPECT_EQ(f->dirtyBottom, bottom);
    }
    // The chunk's end was respected: frame 2's colour still lands.
    void ExpectNextFrameAligned(mImageFlic& image) {
        EXPECT_EQ(image.SeekFrame(2, 0), 2);
        EXPECT_EQ(image.frameInfo->palette[0].rgbRed, 1);
        EXPECT_EQ(image.frameInfo->palette[0].rgbBlue, 3);
    }
};

TEST_F(DeltaTest, FlcOpcodesSkipRowsAndSetTheLastPixel) {
    // Line 1: skip 2 rows, last pixel 5, one packet: skip 1, repeat 7 9 twice.
    // Line 2: one packet at column 0 copying the words 1 2 and 3 4.
    auto image = WithFrame({{flc::kDeltaFlc, Body()
                                                 .u16({2, 0xFFFE, 0x8005, 1})
                                                 .u8({1, uint8_t(-2), 7, 9})
                                                 .u16({1})
                                                 .u8({0, 2, 1, 2, 3, 4})}});
    std::vector<uint8_t> expected(24, 0);
    // 0xFFFE is -2, a skip of two rows. 0x8005 carries the last column's pixel, 5, in its low
    // byte. The plain 1 is the packet count and ends the line's opcodes. The count -2 then writes
    // the word 7 9 twice, into columns 1 to 4.
    uint8_t row2[] = {0, 7, 9, 7, 9, 5};
    uint8_t row3[] = {1, 2, 3, 4, 0, 0};
    std::copy(row2, row2 + 6, expected.begin() + 12);
    std::copy(row3, row3 + 6, expected.begin() + 18);
    EXPECT_EQ(FramePixels(*image), expected);
    ExpectDirty(*image, 0, 2, 6, 4);
    ExpectNextFrameAligned(*image);
}

TEST_F(DeltaTest, FlcRepeatPacketWritesItsWordAtAnyColumn) {
    // One line with one packet: skip 0, then -3 repeats the word 7 9 three times and fills the 6
    // columns of row 0.
    auto image = WithFrame({{flc::kDeltaFlc, Body().u16({1, 1}).u8({0, uint8_t(-3), 7, 9})}});
    std::vector<uint8_t> pixels = FramePixels(*image);
    std::vector<uint8_t> row0(pixels.begin(), pixels.begin() + 6);
    EXPECT_EQ(row0, (std::vector<uint8_t>{7, 9, 7, 9, 7, 9}));
    ExpectDirty(*image, 0, 0, 6, 1);
}

TEST_F(DeltaTest, FrameOfNoChunksLeavesTheDirtyRectangleEmpty) {
    auto image = WithFrame({});
    // An empty rectangle has left and top at the picture's size and right and bottom at 0, so
    // growing it by minimum and maximum gives exactly the area written.
    ExpectDirty(*image, 6, 4, 0, 0);
    EXPECT_EQ(image->frameInfo->frameSize, 16);
}

TEST_F(DeltaTest, ByteRunIgnoresTheRowPacketCount) {
    Picture p = {flicfix::MakePixels(6, 4, 1), flicfix::MakePalette(0, false)};
    std::vector<uint8_t> body = flc::ByteRunBody(p.pixels, 6, 4);
    for (int count : {0, 1, 77, 255}) {
        std::vector<uint8_t> changed = body;
        // Rows differ in coded length, so a row's count byte is found by walking the packets: a
        // type of -4 is followed by 4 literal bytes, a type of 3 by one byte to repeat. A row is
        // over when 6 pixels are covered, and the reader has to go by that as well, since the
        // count is overwritten.
        size_t at = 0;
        for (int y = 0; y < 4; y++) { // the count byte of each row
            changed[at++] = uint8_t(count);
            for (int x = 0; x < 6;) {
                int8_t t = int8_t(changed[at++]);
                x += t < 0 ? -t : t;
                at += t < 0 ? size_t(-t) : 1;
            }
        }
        auto image = WithFrame({{flc::kByteRun, changed}});
        EXPECT_EQ(FramePixels(*image), p.pixels) << count;
        ExpectDirty(*image, 0, 0, 6, 4);
    }
}

TEST_F(DeltaTest, FliDeltaRowsAndItsZeroCount) {
    // From row 1, two rows: row 1 copies 3 4 at column 2 and a zero count that consumes
    // its value byte; row 2 repeats 8 four times from column 1.
    auto image =
        WithFrame({{flc::kDeltaFli,
                    Body().u16({1, 2}).u8({2, 2, 2, 3, 4, 0, 0, 99}).u8({1, 1, uint8_t(-4), 8})}});
    // If the zero count did not take its value byte along, the 99 would be read as the packet
    // count of row 2.
    std::vector<uint8_t> expected(24, 0);
    expected[6 + 2] = 3;
    expected[6 + 3] = 4;
    for (int x = 1; x < 5; x++) expected[12 + x] = 8;
    EXPECT_EQ(FramePixels(*image), expected);
    // Row 1 changes columns 2 and 3, row 2 columns 1 to 4. Joined, that is columns 1 to 4 and rows
    // 1 to 2, and right and bottom are exclusive: 5 and 3.
    ExpectDirty(*image, 1, 1, 5, 3);
    ExpectNextFrameAligned(*image);
}

TEST_F(DeltaTest, BlackIsSixBytesLongWhateverItsSize) {
    Picture p = {flicfix::MakePixels(6, 4, 1), flicfix::MakePalette(0, false)};
    FlcWriter w(Kind::Flc, 6, 4, 40);
    w.AddFrame(FirstFrame(p, 6, 4));
    w.AddFrame({{flc::kBlack, {}}, {flc::kColor256, Body().u16({1}).u8({0, 1, 1, 2, 3})}});
    std::vector<uint8_t> bytes = w.Bytes();
    size_t frame1 = 128 + GetU32(bytes.data() + 128);
    // This is the low byte of the chunk's size, just after the 16-byte frame header. A reader that
    // followed it would jump over the colour chunk, and entry 0 would not change.
    bytes[frame1 + 16] = 200; // the BLACK chunk claims 200 bytes
    auto image = Opened(bytes);
    image->SeekFrame(1, 0);
    EXPECT_EQ(FramePixels(*image), std::vector<uint8_t>(24, 0));
    EXPECT_EQ(image->frameInfo->palette[0].rgbRed, 1);
    ExpectDirty(*image, 0, 0, 6, 4);
}

TEST_F(FlicTest, TransparentColourIsTheFirstFramesTopLeftPixel) {
    std::vector<Picture> frames = flicfix::MakeAnimation(5, 5, 3, false);
    uint8_t topLeft = frames[0].pixels[0];
    {
        auto image = OverMemory(flc::WriteAnimation(Kind::Flc, 5, 5, 60, frames));
        ASSERT_EQ(image->Open(), 1);
        EXPECT_EQ(image->frameInfo->transparentIndex, topLeft);
        EXPECT_EQ(image->frameInfo->transparent, 0); // kept as it was
        EXPECT_EQ(image->autoKey, 0);
        EXPECT_EQ(image->frameBitmapInfo->transparentIndex & 0xFF, topLeft);
    }
    {
        auto image = OverMemory(flc::WriteAnimation(Kind::Flc, 5, 5, 60, frames));
        image->EnableTransparency(1);
        ASSERT_EQ(image->Open(), 1);
        EXPECT_EQ(image->frameInfo->transparent, 1);
        EXPECT_EQ(image->frameBitmapInfo->flags & mBitmap::kFlagTransparent, 1u);
    }
    {
        auto image = OverMemory(flc::WriteAnimation(Kind::Flc, 5, 5, 60, frames));
        // A colour set before Open is kept, and the first pixel does not replace it.
        image->SetTransparent(77);
        ASSERT_EQ(image->Open(), 1);
        EXPECT_EQ(image->frameInfo->transparentIndex, 77u);
        EXPECT_EQ(image->frameBitmapInfo->transparentIndex, 77u);
        // A new Open after Close keeps the colour fixed before.
        image->Close();
        image->OpenMemory(data.data(), int32_t(data.size()));
        ASSERT_EQ(image->Open(), 1);
        EXPECT_EQ(image->frameInfo->transparentIndex, 77u);
        EXPECT_EQ(FramePixels(*image), frames[0].pixels); // decoded afresh
        EXPECT_EQ(image->SeekFrame(1, 0), 1);
        EXPECT_EQ(FramePixels(*image), frames[1].pixels);
    }
}

TEST_F(FlicTest, CreateBitmapOpensAndKeepsTheTarget) {
    std::vector<Picture> frames = flicfix::MakeAnimation(7, 3, 3, false);
    auto image = OverMemory(flc::WriteAnimation(Kind::Flc, 7, 3, 60, frames));
    mBitmap stage(10, 10, 8);
    image->mImageBitmap::SetTarget(&stage); // recorded before Open, unchecked
    // The image has not been opened yet: CreateBitmap does that itself, and the caller owns the
    // bitmap it answers.
    std::unique_ptr<mBitmap> made(image->CreateBitmap(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(image->imageInfo->tag, kTagFlc);
    EXPECT_EQ(made->info->width, 7);
    EXPECT_EQ(made->info->height, 3);
    EXPECT_EQ(made->info->bitCount, 8);
    EXPECT_EQ(BitmapPixels(*made, 7, 3), frames[0].pixels);
    EXPECT_EQ(made->info->transparentIndex & 0xFF, frames[0].pixels[0]);
    EXPECT_EQ(made->info->flags & mBitmap::kFlagTransparent, 1u);
    EXPECT_EQ(made->info->colors[9].rgbRed, frames[0].palette[9].red);
    EXPECT_EQ(made->useCount, 0);
    // The image's own target must still be in place after the new bitmap was made, with its use
    // count at 1.
    EXPECT_EQ(image->target, &stage);
    EXPECT_EQ(stage.useCount, 1);
    image->SetTarget(nullptr);
}

TEST_F(FlicTest, SetTargetChecksTheFormat) {
    std::vector<Picture> frames = flicfix::MakeAnimation(4, 4, 2, false);
    mBitmap eight(4, 4, 8), sixteen(4, 4, 16);
    // Before Open the picture has no depth yet: Open checks the target held then.
    auto early = OverMemory(flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames));
    EXPECT_EQ(early->SetTarget(&sixteen), 1);
    EXPECT_EQ(TakeReports(), Reports{});
    ASSERT_EQ(early->Open(), 1);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bitmap error:Bitmap wrong format"});
    early->SetTarget(nullptr);
    auto image = OverMemory(flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames));
    EXPECT_EQ(image->SetTarget(&eight), 1);
    EXPECT_EQ(TakeReports(), Reports{});
    ASSERT_EQ(image->Open(), 1);
    EXPECT_EQ(TakeReports(), Reports{});
    EXPECT_EQ(image->SetTarget(&sixteen), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bitmap error:Bitmap wrong format"});
    EXPECT_EQ(image->target, &sixteen); // recorded, but never drawn into
    EXPECT_EQ(eight.useCount, 0);
    // Draw still answers the current frame but makes no second report about the unfit target, as
    // the check after the next SetTarget shows.
    EXPECT_EQ(image->Draw(0, 0, nullptr), 0);
    EXPECT_EQ(image->SetTarget(&eight), 1);
    EXPECT_EQ(sixteen.useCount, 0);
    EXPECT_EQ(TakeReports(), Reports{});
    image->SetTarget(nullptr);
}

TEST_F(FlicTest, MatchPaletteBuildsTheTranslationWhenRemapping) {
    std::vector<Picture> frames = flicfix::MakeAnimation(4, 4, 2, false);
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames));
    mBitmap stage(8, 8, 8); // the default palette: other colours than the picture's
    image->SetTarget(&stage);
    // The stage's colours differ from the picture's, so a translation is called for, but
    // MatchPalette sets it up just when remapping is on.
    image->MatchPalette();
    EXPECT_EQ(image->remapNeeded, 0); // remap is off
    image->EnableRemap(1);
    image->MatchPalette();
    EXPECT_EQ(image->remapNeeded, 1);
    EXPECT_NE(image->frameBitmapInfo->remapTable, nullptr);
    image->SetTarget(nullptr);
}

TEST_F(FlicTest, WritingIsNotImplemented) {
    mImageFlic image;
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(image.WriteHeader(), 0);
    EXPECT_EQ(image.WriteFrame(0, 0, &r), -1);
    EXPECT_EQ(TakeReports(), (Reports{"mImageFlic|Not implemented:WriteHeader()",
                                      "mImageFlic|Not implemented:WriteFrame()"}));
}

TEST_F(FlicTest, NotAFlicFileClosesTheImage) {
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, CounterFrames(2));
    // Byte 4 is the low byte of the file's type, 0xAF12 for an FLC and 0xAF11 for an FLI, so
    // 0xAF13 is neither.
    bytes[4] = 0x13;
    auto image = OverMemory(bytes);
    EXPECT_EQ(image->Open(), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|File type error"});
    // A refused file leaves the image with no tag and its stream closed.
    EXPECT_EQ(image->imageInfo->tag, 0u);
    EXPECT_EQ(image->info->isOpen, 0);
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1); // the stream is closed: nothing to report
    EXPECT_EQ(TakeReports(), Reports{});

    TempDir dir;
    std::string path =
        dir.Write("short.flc", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
    mImageFlic fromFile;
    ASSERT_EQ(fromFile.OpenFile(path.c_str(), 0), 1);
    EXPECT_EQ(fromFile.Open(), 0); // a header cut short
    // Over a file the report ends with the path, which a memory stream does not have.
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|File type error:" + path});
}

// Bytes after a frame's last chunk, counted in its size, are passed over: every later frame
// decodes as without them, through memory and through a file stream's small buffer. A frame
// that claims more than the data holds goes on after its last chunk as before.
TEST_F(FlicTest, PaddedFramesGoOnFromTheirStatedEnd) {
    TempDir dir;
    for (Kind kind : {Kind::Flc, Kind::Fli}) {
        std::vector<Picture> frames = flicfix::MakeAnimation(21, 9, 5, kind == Kind::Fli);
        std::vector<uint8_t> plain = flc::WriteAnimation(kind, 21, 9, 60, frames);
        // A pad of 16 is as long as a frame header, and 5000 is more than either buffer size
        // below, so it cannot be passed over inside one buffer.
        for (size_t pad : {1u, 3u, 16u, 5000u}) {
            std::string what = std::string(kind == Kind::Fli ? "FLI" : "FLC") + " padded by " +
                               std::to_string(pad);
            std::vector<uint8_t> padded = flicfix::PadFrames(plain, pad, 0xF1);
            auto image = Opened(padded);
            ExpectFrames(*image, frames, what);
            mImageFlic file;
            file.SetBufferSizes(64, 2048);
            ASSERT_EQ(file.OpenFile(dir.Write("padded.flc", padded).c_str(), 0), 1);
            ASSERT_EQ(file.Open(), 1);
            ExpectFrames(file, frames, what + " (file)");
            file.Close();
            EXPECT_EQ(TakeReports(), Reports{}) << what;
        }
    }
    // The last frame's size runs past the end of the data: the ring frame is looked for after
    // its last chunk, as before.
    std::vector<Picture> frames = CounterFrames(3);
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames);
    size_t frame1 = GetU32(bytes.data() + 84);
    size_t frame2 = frame1 + GetU32(bytes.data() + frame1);
    // Byte 3 is the top byte of the size, so this adds 0x10000000, about 268 million, and puts the
    // frame's stated end far past the data.
    bytes[frame2 + 3] = 0x10;
    auto image = Opened(bytes);
    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_EQ(image->SeekFrame(2, 0), 2);
    EXPECT_EQ(FramePixels(*image), frames[2].pixels);
    EXPECT_EQ(image->SeekFrame(0, 0), 0);
    EXPECT_EQ(image->decodedFrame, 0); // through the ring frame
    EXPECT_EQ(FramePixels(*image), frames[0].pixels);
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(FlicTest, BadFrameHeaderLeavesTheFrameAsItWas) {
    std::vector<Picture> frames = CounterFrames(3);
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, frames);
    bytes[GetU32(bytes.data() + 84) + 4] = 0; // frame 1's magic
    auto image = Opened(bytes);
    // The seek answers 1 though the frame was not decoded, so its answer alone does not show
    // success. The Draw below tries the same frame again, reports it again and gives -1.
    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bad frame header"});
    EXPECT_EQ(image->decodedFrame, 0);
    EXPECT_EQ(FramePixels(*image), frames[0].pixels);
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bad frame header"});
}

TEST_F(FlicTest, SeekingPastTheDataStopsAtTheFirstMissingFrame) {
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, CounterFrames(3));
    // 0x03E8 is 1000, low byte first. By the header the seek to 999 is then in range, and the end
    // of the data has to stop it.
    bytes[6] = 0xE8; // 1000 frames claimed
    bytes[7] = 0x03;
    auto image = Opened(bytes);
    EXPECT_EQ(image->SeekFrame(999, 0), 0);
    // Frames 1, 2 and the ring frame are decoded; the fourth is missing and reported once.
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Bad frame header"});
    // The ring frame was decoded as frame 3, since the header's count goes past it.
    EXPECT_EQ(image->decodedFrame, 3);
}

TEST_F(FlicTest, FrameBitmapThatCannotBeMadeFailsOpen) {
    std::vector<uint8_t> bytes = flc::WriteAnimation(Kind::Flc, 4, 4, 60, CounterFrames(2));
    // Taken before the image exists, so the comparison below shows that the failed Open gave back
    // what it had allocated.
    size_t before = TestLiveGlobalBlocks();
    auto image = OverMemory(bytes);
    TestFailAllocation(1);
    EXPECT_EQ(image->Open(), 0);
    EXPECT_EQ(TakeReports(), Reports{"mBitmap|Out of memory"});
    EXPECT_EQ(image->imageInfo->tag, 0u);
    EXPECT_EQ(image->frameBitmap, nullptr);
    // The palette points into the frame bitmap, so it must be null once there is no bitmap.
    EXPECT_EQ(image->frameInfo->palette, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), before);

    // At one byte a pixel this is 4294836225 bytes, more than a signed 32-bit size can hold. The
    // report carries mImageFlic's name here and not mBitmap's.
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0xFF; // 65535 x 65535
    auto huge = OverMemory(bytes);
    EXPECT_EQ(huge->Open(), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Out of memory"});
    EXPECT_EQ(huge->frameBitmap, nullptr);
}

TEST_F(FlicTest, DestroyedWhileHeldWarnsOnce) {
    auto image = Opened(flc::WriteAnimation(Kind::Flc, 4, 4, 60, CounterFrames(2)));
    mBitmap stage(4, 4, 8);
    image->SetTarget(&stage);
    // Stands for holders that have not released the image. The destructor warns but still lets go
    // of the target, and the one block left is the stage's own.
    image->useCount = 2;
    image.reset();
    EXPECT_EQ(TakeReports(), Reports{"mImageFlic|Still in use"});
    EXPECT_EQ(stage.useCount, 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), 1u);
}

} // namespace
