// The FLIC reader over damaged data: cut short anywhere, sizes that point backwards or past
// the end, counts beyond the picture. Nothing is read or written outside its buffers (the
// sanitizer builds check that), nothing hangs, and only the reader's own reports appear.
#include "media/mImageFlic.h"
#include "tests/support/PlatformTest.h"
#include "writers/FlicFixtures.h"

#include <memory>
#include <set>
#include <string>

namespace {

using flc::Chunk;
using flc::FlcWriter;
using flc::Kind;
using flc::Picture;
using flicfix::Body;

// Exercise compares a report as caption, bar and text, with a file's path cut off, so an entry
// must match that whole string. A report outside this set fails the test.
const std::set<std::string> kExpectedReports = {
    "mImageFlic|File type error",
    "mImageFlic|Bad frame header",
    "mFile|File seek error",
    "mImageFlic|Bad chunk type",
    "mImageFlic|Not tested:LITERAL",
    "mBitmap|Out of memory",                       // a frame bitmap of no width or height
    "mImageFlic|Bitmap error:Bitmap wrong format", // a depth other than 8
};

class FlicHostileTest : public PlatformTest {
protected:
    // Opens, draws every frame forward (the stream never moving back), seeks both ways and
    // closes; every report must be one the reader or its stream makes.
    void Exercise(mImageFlic& image, const std::string& what) {
        mBitmap target(8, 8, 8);
        if (image.Open() == 1) {
            image.SetTarget(&target);
            image.SetAutoAdvance(1);
            int32_t position = image.info->position;
            // Two draws more than there are frames go past the last one. The limit of 40 ends the
            // loop early when a header claims 65535 frames.
            for (int i = 0; i < image.imageInfo->frames + 2 && i < 40; i++) {
                image.Draw(1, 1, nullptr);
                // (A file stream's refill at the end of the file carries stale buffer bytes
                // back in front of the tail, which can set its position back; memory streams
                // keep only valid bytes.)
                if (image.info->inMemory) {
                    ASSERT_GE(image.info->position, position) << what << " draw " << i;
                }
                position = image.info->position;
                const FrameInfo* f = image.frameInfo;
                // Left is not compared with right, because an empty rectangle is kept as left =
                // width and right = 0, and both bounds tested here hold for it.
                ASSERT_TRUE(f->dirtyLeft >= 0 && f->dirtyRight <= f->width) << what;
                ASSERT_TRUE(f->dirtyTop >= 0 && f->dirtyBottom <= f->height) << what;
            }
            // The second argument says where a seek counts from: 0 is the start, 1 the decoded
            // frame and 2 the end of the frame count.
            image.SeekFrame(0, 0);
            image.SeekFrame(image.imageInfo->frames - 1, 0);
            image.SeekFrame(0, 0);
            image.SeekFrame(2, 1);
            image.SeekFrame(1, 2);
            // At (-3, 5) a 5 x 3 picture has its columns 3 and 4 land in target columns 0 and 1,
            // on rows 5 to 7, so the left edge needs clipping. A fourth row would fall below the 8
            // x 8 target.
            image.Draw(-3, 5, nullptr);
            // The target is a local that ends with this function while the image lives on in the
            // caller, so it has to be let go here.
            image.SetTarget(nullptr);
        }
        // Closing first lets the reports of Close itself be checked too. The boxes are cleared
        // before the loop, so a failed ASSERT leaves none behind for the next input.
        image.Close();
        std::vector<RecordedMessageBox> boxes = TestMessageBoxes();
        TestClearMessageBoxes();
        for (const RecordedMessageBox& box : boxes) {
            std::string text = box.caption + "|" + box.text;
            // The path is expected to begin with a slash. Without ":/" in the text find gives npos
            // and the whole text stays, as for "Bitmap error:Bitmap wrong format".
            text = text.substr(0, text.find(":/")); // a file stream's name
            ASSERT_TRUE(kExpectedReports.count(text)) << what << ": " << text;
        }
    }

    void ExerciseMemory(const std::vector<uint8_t>& bytes, const std::string& what) {
        // A read past the end then leaves the heap block, where a sanitizer build can see it. The
        // copy is declared before the image and so outlives it.
        std::vector<uint8_t> exact(bytes); // a block of exactly the data's size
        mImageFlic image;
        image.OpenMemory(exact.data(), int32_t(exact.size()));
        Exercise(image, what);
    }
};

std::vector<uint8_t> SmallAnimation(Kind kind) {
    return flc::WriteAnimation(kind, 5, 3, 60, flicfix::MakeAnimation(5, 3, 5, kind == Kind::Fli));
}

TEST_F(FlicHostileTest, CutShortAtEveryLength) {
    for (Kind kind : {Kind::Flc, Kind::Fli}) {
        std::vector<uint8_t> bytes = SmallAnimation(kind);
        TempDir dir;
        // The bound includes the full size, so the undamaged data takes the same path. A file is
        // tried at lengths 0, 7, 14 and so on, and at the last two.
        for (size_t n = 0; n <= bytes.size(); n++) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
            ExerciseMemory(cut, "memory " + std::to_string(n));
            if (n % 7 == 0 || n + 1 >= bytes.size()) {
                std::string path = dir.Write("cut.flc", cut);
                mImageFlic image;
                // Both sizes are below the 128 bytes in front of the first frame, so no buffer of
                // either size can hold the header whole.
                image.SetBufferSizes(32, 64);
                ASSERT_EQ(image.OpenFile(path.c_str(), 0), 1);
                Exercise(image, "file " + std::to_string(n));
            }
        }
    }
    // The images went out of scope inside the loop, so a block still live here was leaked at some
    // length.
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

// Exercise clears the reports it accepts, so the last check covers the second Open and Close.
// These also show that a closed image can be given its data again.
TEST_F(FlicHostileTest, TheWholeFileGivesNoReport) {
    mImageFlic image;
    std::vector<uint8_t> bytes = SmallAnimation(Kind::Flc);
    image.OpenMemory(bytes.data(), int32_t(bytes.size()));
    Exercise(image, "whole");
    image.OpenMemory(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(image.Open(), 1);
    image.Close();
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// A 4 x 4 picture of zeros whose frame 1 holds `chunks` and then a chunk that sets colour 0
// to (1, 2, 3); frame 2 sets it to (4, 5, 6).
std::vector<uint8_t> WithHostileFrame(std::vector<Chunk> chunks) {
    Picture zero = {std::vector<uint8_t>(16, 0), flicfix::MakePalette(0, false)};
    FlcWriter w(Kind::Flc, 4, 4, 40);
    w.AddFrame({{flc::kColor256, flc::Color256Body(zero.palette)},
                {flc::kByteRun, flc::ByteRunBody(zero.pixels, 4, 4)}});
    // The packet says: skip 0 entries, set 1, red 1, green 2, blue 3. Placed after the hostile
    // chunks, it lands in entry 0 if the reader goes on at the stated end of the chunk before it.
    chunks.push_back({flc::kColor256, Body().u16({1}).u8({0, 1, 1, 2, 3})});
    w.AddFrame(std::move(chunks));
    w.AddFrame({{flc::kColor256, Body().u16({1}).u8({0, 1, 4, 5, 6})}});
    return w.Bytes();
}

struct HostileCase {
    const char* name;
    std::vector<Chunk> chunks;
    // What frame 1 gives: row-major pixels (empty: not checked) and whether the colour chunk
    // after the hostile one still lands (its chunk end was respected).
    std::vector<uint8_t> pixels;
    bool markerLands;
};

std::vector<uint8_t> Rows(std::initializer_list<int> values) {
    return std::vector<uint8_t>(values.begin(), values.end());
}

// An FLC packet that would leave its row is dropped whole, not clipped, and the lines after it in
// the chunk are lost too. "flc packet past the row end" asks for columns 3 and 4 of a row of 4,
// and even its well-formed second line leaves no mark.
std::vector<HostileCase> HostileCases() {
    // As a count byte this is -1: one pixel of the value that follows. It sets column 1 of row 3
    // to 8 in the FLI case below.
    const uint8_t m = uint8_t(-1);
    std::vector<uint8_t> zero(16, 0);
    // Four skips of 0xC000 are -16384 rows each, 65536 in all, so a row number kept in 16 bits
    // would be back at 0 and the 5s would land in the picture. A count of 0x80 is -128, which
    // repeats a word over 256 bytes in a row of 4. The byte run cut short keeps the two pixels it
    // could read, and the cut copy keeps one full row of 4 out of its 5 bytes.
    return {
        {"flc lines beyond the picture",
         {{flc::kDeltaFlc, Body()
                               .u16({1000})
                               .u16({1})
                               .u8({0, 1, 0xAB, 0xCD})
                               .u16({1})
                               .u8({0, 1, 1, 2})
                               .u16({1})
                               .u8({0, 1, 3, 4})
                               .u16({1})
                               .u8({0, 1, 5, 6})
                               .u16({1})
                               .u8({0, 1, 7, 8})
                               .u16({1})
                               .u8({0, 1, 9, 9})}},
         Rows({0xAB, 0xCD, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0}),
         true},
        {"flc packet past the row end",
         {{flc::kDeltaFlc, Body().u16({2, 1}).u8({3, 1, 7, 7}).u16({1}).u8({0, 1, 8, 8})}},
         zero,
         true},
        {"flc repeat of 256 bytes",
         {{flc::kDeltaFlc, Body().u16({1, 1}).u8({0, 0x80, 7, 7})}},
         zero,
         true},
        {"flc skips far beyond the picture",
         {{flc::kDeltaFlc,
           Body().u16({2}).u16({0xC000, 0xC000, 0xC000, 0xC000, 0x8001, 1}).u8({0, 1, 5, 5})}},
         zero,
         true},
        {"flc last pixel below the picture",
         {{flc::kDeltaFlc, Body().u16({1, 0xFFFC, 0x8009, 0})}},
         zero,
         true},
        {"flc packet count beyond the data",
         {{flc::kDeltaFlc, Body().u16({1, 30000})}},
         zero,
         true},
        {"fli rows above the picture",
         {{flc::kDeltaFli, Body().u16({0xFFFD, 2}).u8({1, 0, 1, 9}).u8({1, 0, 1, 9})}},
         zero,
         true},
        {"fli rows below the picture",
         {{flc::kDeltaFli,
           Body().u16({2, 30000}).u8({1, 0, 1, 9}).u8({1, 1, m, 8}).u8({1, 0, 1, 9})}},
         Rows({0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 8, 0, 0}),
         true},
        {"fli run past the row end",
         {{flc::kDeltaFli, Body().u16({0, 1}).u8({2, 2, 0x82, 6, 0, 1, 1})}},
         zero,
         true},
        {"fli packets beyond the data",
         {{flc::kDeltaFli, Body().u16({0, 4}).u8({255, 0})}},
         zero,
         true},
        {"byte run past the row end", {{flc::kByteRun, Body().u8({1, 127, 3})}}, zero, true},
        {"byte run literal past the row end",
         {{flc::kByteRun, Body().u8({1, uint8_t(-100)}).fill(100, 4)}},
         zero,
         true},
        {"byte run cut short",
         {{flc::kByteRun, Body().u8({1, 2, 5})}},
         Rows({5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         true},
        {"fli copy cut short",
         {{flc::kFliCopy, Body().u8({1, 2, 3, 4, 5})}}, // whole rows only
         Rows({1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         true},
        {"colour packets beyond the data",
         {{flc::kColor256, Body().u16({65535}).u8({1, 1, 9, 9, 9})}},
         zero,
         true},
        {"colours past entry 255",
         {{flc::kColor256, Body().u16({1}).u8({250, 10}).fill(30, 7)}},
         zero,
         true},
        {"colour skips past entry 255",
         {{flc::kColor64, Body().u16({300}).fill(600, 200)}},
         zero,
         true},
        {"empty chunks of every kind",
         {{flc::kColor256, {}},
          {flc::kColor64, {}},
          {flc::kDeltaFlc, {}},
          {flc::kDeltaFli, {}},
          {flc::kByteRun, {}},
          {flc::kFliCopy, {}},
          {flc::kPstamp, {}},
          {77, {}}},
         zero,
         true},
    };
}

TEST_F(FlicHostileTest, ChunksThatBreakThePicture) {
    for (const HostileCase& c : HostileCases()) {
        std::vector<uint8_t> bytes = WithHostileFrame(c.chunks);
        ExerciseMemory(bytes, c.name);

        mImageFlic image;
        image.OpenMemory(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(image.Open(), 1) << c.name;
        // A frame of broken chunks still counts as decoded, so the seek answers 1 and the reader
        // can go on to frame 2.
        EXPECT_EQ(image.SeekFrame(1, 0), 1) << c.name;
        std::vector<uint8_t> pixels;
        const BitmapInfo* b = image.frameBitmapInfo;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) pixels.push_back(b->topRow[y * b->rowStep + x]);
        if (!c.pixels.empty()) {
            EXPECT_EQ(pixels, c.pixels) << c.name;
        }
        const RGBQUAD& first = image.frameInfo->palette[0];
        EXPECT_EQ(first.rgbRed == 1 && first.rgbBlue == 3, c.markerLands) << c.name;
        // The name must match the table's entry for this check to run. That packet starts at entry
        // 250 and counts 10, which would end at 260, and none of it may be written.
        if (std::string(c.name) == "colours past entry 255") {
            EXPECT_EQ(image.frameInfo->palette[250].rgbRed,
                      flicfix::MakePalette(0, false)[250].red);
        }
        EXPECT_EQ(image.SeekFrame(2, 0), 2) << c.name;
        EXPECT_EQ(image.frameInfo->palette[0].rgbRed, 4) << c.name;
        image.Close();
        TestClearMessageBoxes();
    }
}

// Frame 1's first chunk gets the size `size`.
std::vector<uint8_t> WithChunkSize(uint32_t size) {
    std::vector<uint8_t> bytes =
        WithHostileFrame({{flc::kDeltaFlc, Body().u16({1, 1}).u8({0, 1, 5, 6})}});
    // Frame 0 starts at 128 with its own size, so the sum is where frame 1 starts. The chunk
    // follows a 16-byte frame header, and its size is stored low byte first: 13 becomes 13, 0, 0,
    // 0.
    size_t frame1 = 128 + GetU32(bytes.data() + 128);
    for (int i = 0; i < 4; i++) bytes[frame1 + 16 + i] = uint8_t(size >> (8 * i));
    return bytes;
}

TEST_F(FlicHostileTest, ChunkSizesThatPointBackwardsOrPastTheEnd) {
    // The chunk really takes 14 bytes, 6 of header and 8 of body. Sizes 0, 1 and 5 are less than
    // the header, 6 leaves no body, 7 and 13 cut it short, and the last two are negative when read
    // as signed.
    for (uint32_t size : {0u, 1u, 5u, 6u, 7u, 13u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bytes = WithChunkSize(size);
        ExerciseMemory(bytes, "chunk size " + std::to_string(size));
        mImageFlic image;
        image.OpenMemory(bytes.data(), int32_t(bytes.size()));
        ASSERT_EQ(image.Open(), 1);
        int32_t before = image.info->position;
        image.SeekFrame(1, 0);
        // The 16-byte frame header and the 6-byte chunk header must be consumed even when the
        // chunk claims less than 6 bytes.
        EXPECT_GE(image.info->position, before + 16 + 6) << size; // never backwards
        EXPECT_LE(image.info->position, int32_t(bytes.size())) << size;
        image.Close();
        TestClearMessageBoxes();
    }
}

// The ways a chunk reaches the decoders: held whole in memory, held whole in a file stream's
// buffer (after one refill), and through the refills of a file stream's tiny buffer.
enum class Through { kMemory, kFileBuffer, kTinyFileBuffer };

// Every frame's pixels, dirty rectangle and colour table in turn, up to the ring and frame 1.
std::vector<std::vector<int>> DecodeEveryFrame(const std::vector<uint8_t>& bytes, Through through,
                                               const TempDir& dir) {
    std::vector<uint8_t> exact(bytes);
    mImageFlic image;
    if (through == Through::kMemory) {
        image.OpenMemory(exact.data(), int32_t(exact.size()));
    } else {
        if (through == Through::kTinyFileBuffer) image.SetBufferSizes(16, 16);
        EXPECT_EQ(image.OpenFile(dir.Write("same.flc", bytes).c_str(), 0), 1);
    }
    std::vector<std::vector<int>> out;
    // An empty answer means that Open refused the data. The caller asserts that the memory way
    // gives states, so its inputs must be ones that open.
    if (image.Open() != 1) return out;
    int32_t frames = std::min(image.imageInfo->frames, 8);
    // Step 0 is the state Open leaves. With 6 frames the later steps seek to 1, 2, 3, 4, 5, 0 and
    // 1, through the ring frame and on. The divisor is at least 1, so a count of 0 does not divide
    // by zero.
    for (int32_t k = 0; k <= frames + 1; k++) {
        if (k > 0) image.SeekFrame(k % std::max(frames, 1), 0);
        const BitmapInfo* b = image.frameBitmapInfo;
        const FrameInfo* f = image.frameInfo;
        std::vector<int> state = {image.decodedFrame, f->dirtyLeft, f->dirtyTop, f->dirtyRight,
                                  f->dirtyBottom};
        for (int y = 0; y < b->height; y++)
            for (int x = 0; x < b->width; x++) state.push_back(b->topRow[y * b->rowStep + x]);
        for (int i = 0; i < 256; i++) {
            const RGBQUAD& c = f->palette[i];
            state.push_back(c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue);
        }
        out.push_back(std::move(state));
    }
    image.Close();
    TestClearMessageBoxes();
    return out;
}

TEST_F(FlicHostileTest, ChunksDecodeAlikeWhetherHeldWholeOrReadThroughRefills) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    for (const HostileCase& c : HostileCases())
        inputs.push_back({c.name, WithHostileFrame(c.chunks)});
    for (Kind kind : {Kind::Flc, Kind::Fli}) {
        std::string name = kind == Kind::Fli ? "fli" : "flc";
        std::vector<uint8_t> whole = flc::WriteAnimation(
            kind, 13, 7, 60, flicfix::MakeAnimation(13, 7, 6, kind == Kind::Fli));
        size_t frame1 = 128 + GetU32(whole.data() + 128);
        size_t chunk = frame1 + 16, chunkSize = GetU32(whole.data() + chunk);
        // The data cut short inside frame 1's first chunk, at every length.
        for (size_t n = chunk; n <= chunk + chunkSize; n++)
            inputs.push_back({name + " cut at " + std::to_string(n),
                              std::vector<uint8_t>(whole.begin(), whole.begin() + long(n))});
        // The chunk's size field cut short, at every size.
        for (uint32_t size = 0; size <= chunkSize; size++) {
            // The data stays complete and just the claimed size changes, so the bytes after the
            // claimed end are still there to be read by mistake.
            std::vector<uint8_t> bytes = whole;
            for (int i = 0; i < 4; i++) bytes[chunk + i] = uint8_t(size >> (8 * i));
            inputs.push_back({name + " chunk size " + std::to_string(size), bytes});
        }
        inputs.push_back({name + " whole", whole});
    }
    TempDir dir;
    for (const auto& [name, bytes] : inputs) {
        // Memory gives the reference, and the two file ways must match it step by step. Whether
        // the pictures are the right ones is not checked here.
        std::vector<std::vector<int>> memory = DecodeEveryFrame(bytes, Through::kMemory, dir);
        ASSERT_FALSE(memory.empty()) << name;
        for (Through file : {Through::kFileBuffer, Through::kTinyFileBuffer}) {
            std::vector<std::vector<int>> got = DecodeEveryFrame(bytes, file, dir);
            ASSERT_EQ(got.size(), memory.size()) << name;
            for (size_t k = 0; k < got.size(); k++)
                ASSERT_EQ(got[k], memory[k]) << name << ", step " << k << ", buffer "
                                             << (file == Through::kFileBuffer ? "8192" : "16");
        }
    }
}

TEST_F(FlicHostileTest, DamagedHeaders) {
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> patch;
    };
    // The patches are little-endian and overwrite bytes in place, so the data keeps its length.
    // {0, 0, 0, 0x80} is negative as a signed 32-bit offset, and {0xFF, 0xFF, 0xFF, 0x7F} is the
    // largest positive one.
    const Case cases[] = {
        {"first frame past the end", 80, {0xFF, 0xFF, 0, 0}},
        {"first frame negative", 80, {0, 0, 0, 0x80}},
        {"first frame inside the header", 80, {16, 0, 0, 0}},
        {"second frame past the end", 84, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"second frame inside the header", 84, {2, 0, 0, 0}},
        {"no width", 8, {0, 0}},
        {"no height", 10, {0, 0}},
        {"wider than the data", 8, {0xFF, 0x7F}},
        {"many frames", 6, {0xFF, 0xFF}},
        {"no frames", 6, {0, 0}},
        {"depth 4", 12, {4, 0}},
        {"frame 0 of 65535 chunks", 128 + 6, {0xFF, 0xFF}},
        {"frame 0 of a huge size", 128, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = SmallAnimation(Kind::Flc);
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + long(c.at));
        ExerciseMemory(bytes, c.name);
        TempDir dir;
        mImageFlic image;
        ASSERT_EQ(image.OpenFile(dir.Write("h.flc", bytes).c_str(), 0), 1);
        Exercise(image, std::string("file ") + c.name);
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

} // namespace
