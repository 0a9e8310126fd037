// The AVI reader over files made by the test writer: run-length and uncompressed frames (8-bit,
// and 16-, 24- and 32-bit ones reduced to the frame's colours), palette changes, the choice of
// streams, the audio track fed to the wave device, seeks with and without the index, and files
// that lie.
#include "media/mImageAVI.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"
#include "writers/AviWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using avifix::Chunk;
using avifix::Movie;
using avifix::Stream;

// Id of a compressed frame of stream 0. The tests use it both on chunks and in hand-built index
// entries, and the two have to agree for an entry to belong to the video.
constexpr uint32_t kVideo0 = avi::ChunkId(0, avi::kCompressedVideo);

// Fixture for the reader tests. The bytes, the folder and the screen are members, so they outlive
// the readers, which are locals of the tests.
class AviTest : public PlatformTest {
protected:
    // The base class is set up first; the count taken afterwards is then the level that the memory
    // blocks must fall back to once reader and screen are released.
    void SetUp() override {
        PlatformTest::SetUp();
        blocksBefore = TestLiveGlobalBlocks();
    }

    // A reader over the movie's bytes (in a file, or in memory), not yet opened.
    std::unique_ptr<mImageAVI> Reader(const Movie& m, bool inMemory = false) {
        return ReaderOver(avifix::Make(m), inMemory);
    }
    // Each call reuses the same member or the same file name, so the reader of an earlier call has
    // to be gone before the next one is made.
    std::unique_ptr<mImageAVI> ReaderOver(const std::vector<uint8_t>& bytes,
                                          bool inMemory = false) {
        auto reader = std::make_unique<mImageAVI>();
        if (inMemory) {
            // Copied before the pointer is handed over: Reader passes a temporary that ends with
            // its return, while the reader goes on reading.
            memory = bytes;
            EXPECT_EQ(reader->OpenMemory(memory.data(), int32_t(memory.size())), 1);
        } else {
            EXPECT_EQ(reader->OpenFile(dir.Write("movie.avi", bytes).c_str(), 0), 1);
        }
        return reader;
    }

    // Opens the reader and gives it a top-down target of the movie's size.
    void Start(mImageAVI& r) {
        ASSERT_EQ(r.Open(), 1);
        // Open has to come first, since it fills in the size used here. The negative height asks
        // for rows stored from the top down.
        ASSERT_EQ(screen.Create(r.frameInfo->width, -r.frameInfo->height, 8), 1);
        r.SetTarget(&screen);
    }

    // Copies the screen row by row from topRow in steps of rowStep. Row padding is left out, so
    // the result compares directly with the picture a frame was made from.
    rle8::Picture Shown() {
        const BitmapInfo& b = *screen.info;
        rle8::Picture p(size_t(b.height), std::vector<uint8_t>(size_t(b.width), 0));
        for (int32_t y = 0; y < b.height; y++)
            for (int32_t x = 0; x < b.width; x++)
                p[size_t(y)][size_t(x)] = b.topRow[y * b.rowStep + x];
        return p;
    }

    // Empties the message queue without waiting, as PeekMessage answers 0 once nothing is left.
    // Tests call it after TestPlayWaveBuffer, so that whatever a played buffer has posted is
    // handled before the next one.
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

    // Picture k is made from the number k, so the vector's index is also the number of the frame
    // expected to show it.
    static std::vector<rle8::Picture> Bars(int n, int32_t width = 12, int32_t height = 5) {
        std::vector<rle8::Picture> out;
        for (int k = 0; k < n; k++) out.push_back(avifix::MovingBar(width, height, k));
        return out;
    }

    TempDir dir;
    std::vector<uint8_t> memory;
    // The target shared by the tests. They take it off the reader with SetTarget(nullptr) before
    // the reader goes, except in the test about destruction while held.
    mBitmap screen;
    size_t blocksBefore = 0;
};

TEST_F(AviTest, RunLengthMovieUnderRleHandlerPlaysToItsLastFrameAndStays) {
    std::vector<rle8::Picture> pictures = Bars(10);
    for (bool inMemory : {false, true}) {
        Movie m = avifix::RunLengthMovie(pictures);
        m.streams[0].handler = FourCC("RLE ");
        // Chosen to show that the delay is cut, not rounded: 66666 / 1000 is 66.67, and 66 is
        // expected below.
        m.microSecPerFrame = 66666;
        auto r = Reader(m, inMemory);
        Start(*r);
        EXPECT_EQ(r->imageInfo->tag, avi::kForm);
        EXPECT_EQ(r->imageInfo->frames, 10);
        EXPECT_EQ(r->frameInfo->delayMs, 66);
        EXPECT_EQ(r->frameInfo->bitCount, 8);
        // Set once Open has read the colours; after the draws below it is back to 0.
        EXPECT_EQ(r->frameInfo->paletteChanged, 1);
        EXPECT_EQ(r->frameInfo->palette[3].rgbRed, 3); // the movie's colours
        EXPECT_EQ(r->frameInfo->palette[3].rgbGreen, 252);
        EXPECT_EQ(r->state->trackCount, 0);
        EXPECT_EQ(r->state->soundTag, FourCC("NONE"));
        // With no audio track there is nothing to start, and Play answers 0 instead of 1.
        EXPECT_EQ(r->Play(0, 1), 0);
        r->SetAutoAdvance(1);
        // Thirteen draws over ten frames: draws 0 to 9 answer their own number, and draws 10, 11
        // and 12 stay on frame 9 without failing or starting over.
        for (int k = 0; k < 13; k++) {
            int shown = std::min(k, 9);
            ASSERT_EQ(r->Draw(0, 0, nullptr), shown) << inMemory;
            EXPECT_EQ(Shown(), pictures[size_t(shown)]) << k;
        }
        EXPECT_EQ(r->frameInfo->paletteChanged, 0);
        r->SetTarget(nullptr);
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(AviTest, UncompressedTopDownFramesInRecordLists) {
    std::vector<rle8::Picture> pictures = Bars(3, 5, 4); // rows of 5 padded to 8
    Movie m;
    m.width = 5;
    m.height = 4;
    // The frames are wrapped in record lists, so the reader has to step into a list to find the
    // chunks instead of meeting them one after another.
    m.recordLists = true;
    Stream video;
    video.handler = 0;
    // A negative height in the format means rows stored from the top down, and compression 0 means
    // plain pixels. The loop below can therefore append the rows in picture order.
    video.format = avifix::VideoFormat(5, -4, 0);
    m.streams.push_back(video);
    for (const rle8::Picture& p : pictures) {
        std::vector<uint8_t> rows;
        for (const auto& row : p) {
            rows.insert(rows.end(), row.begin(), row.end());
            // Three bytes fill a row of 5 up to a multiple of four. Their value would turn up in
            // the comparison if a row were taken as 5 bytes long.
            rows.insert(rows.end(), {0xEE, 0xEE, 0xEE});
        }
        m.chunks.push_back({avi::ChunkId(0, avi::kUncompressedVideo), rows, true});
    }
    auto r = Reader(m);
    Start(*r);
    for (int k = 0; k < 3; k++) {
        // Without auto advance, Draw stays on its frame, so each step needs a seek. Going to the
        // very next frame answers that frame's number, as nothing has to be decoded on the way.
        ASSERT_EQ(r->SeekFrame(k, 0), k);
        ASSERT_EQ(r->Draw(0, 0, nullptr), k);
        EXPECT_EQ(Shown(), pictures[size_t(k)]);
    }
    // No seek came before this draw, so it repeats frame 2.
    EXPECT_EQ(r->Draw(0, 0, nullptr), 2);
    r->SetTarget(nullptr);
}

// An "xxpc" chunk changes colours of the frame bitmap and is not counted as a frame.
TEST_F(AviTest, PaletteChangeChunksChangeColoursAndAreNoFrames) {
    std::vector<rle8::Picture> pictures = Bars(3);
    Movie m = avifix::RunLengthMovie(pictures);
    // The video is stream 1, after an audio stream: its chunks are 01dc and 01pc.
    Stream audio;
    audio.type = avi::kAudioStream;
    audio.handler = 0;
    audio.format = avifix::AudioFormat();
    m.streams.insert(m.streams.begin(), audio);
    // Putting the audio in front moved the video from stream 0 to stream 1, so its chunks need new
    // ids or they would count as chunks of the audio stream.
    for (Chunk& c : m.chunks) c.id = avi::ChunkId(1, avi::kCompressedVideo);
    // Placed between frames 0 and 1. The two colours go to entries 100 and 101, and the chunk list
    // now holds four entries for three frames.
    m.chunks.insert(m.chunks.begin() + 1, {avi::ChunkId(1, avi::kPaletteChange),
                                           avifix::PaletteChange(100, {0x102030, 0x405060})});
    m.totalFrames = 3;
    auto r = Reader(m);
    Start(*r);
    ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
    // The change lies behind frame 0, so drawing that frame must not have picked it up yet.
    EXPECT_EQ(r->frameInfo->paletteChanged, 0);
    ASSERT_EQ(r->SeekFrame(1, 0), 1);
    ASSERT_EQ(r->Draw(0, 0, nullptr), 1);
    EXPECT_EQ(Shown(), pictures[1]);
    // The second colour of the change: 100 + 1 = 101, and 0x405060 splits into red 0x40, green
    // 0x50 and blue 0x60.
    const RGBQUAD& changed = r->frameInfo->palette[101];
    EXPECT_EQ(changed.rgbRed, 0x40);
    EXPECT_EQ(changed.rgbGreen, 0x50);
    EXPECT_EQ(changed.rgbBlue, 0x60);
    EXPECT_EQ(r->frameInfo->palette[102].rgbRed, 102); // entries outside the change stay
    // This frame is the fourth chunk of the list but still has number 2. Had the palette chunk
    // been counted, the seek would land one picture off.
    ASSERT_EQ(r->SeekFrame(2, 0), 2);
    ASSERT_EQ(r->Draw(0, 0, nullptr), 2);
    EXPECT_EQ(Shown(), pictures[2]);
    r->SetTarget(nullptr);
}

TEST_F(AviTest, StreamsAreChosenByPriorityAndSelectTrack) {
    // Two video streams: stream 0 shows 1s, stream 1 shows 2s.
    auto twoVideos = [](uint16_t first, uint16_t second) {
        Movie m;
        m.width = 4;
        m.height = 2;
        for (uint16_t priority : {first, second}) {
            Stream v;
            v.priority = priority;
            v.format = avifix::VideoFormat(4, 2, 1);
            m.streams.push_back(v);
        }
        rle8::Picture ones(2, std::vector<uint8_t>(4, 1)), twos(2, std::vector<uint8_t>(4, 2));
        m.chunks.push_back({kVideo0, rle8::Encode(ones), true});
        m.chunks.push_back({avi::ChunkId(1, avi::kCompressedVideo), rle8::Encode(twos), true});
        return m;
    };
    struct Case {
        uint16_t first, second;
        uint8_t shown;
    };
    // With equal priorities of 0 the later stream is shown, hence the 2s; with 5 against 3 the
    // first stream wins, hence the 1s.
    for (Case c : {Case{0, 0, 2}, Case{5, 3, 1}}) {
        auto r = Reader(twoVideos(c.first, c.second));
        Start(*r);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
        EXPECT_EQ(Shown()[0][0], c.shown) << c.first << " " << c.second;
        r->SetTarget(nullptr);
    }

    // Two audio streams of priorities 5 and 0: stream 0 plays, after SelectTrack(1) stream 1.
    Movie m = avifix::RunLengthMovie(Bars(3));
    for (uint16_t priority : {5, 0}) {
        Stream a;
        a.type = avi::kAudioStream;
        a.handler = 0;
        a.priority = priority;
        // Matches what is stored below: three chunks of 100 bytes for each track. Reaching this
        // length is what ends the playing.
        a.length = 300;
        a.format = avifix::AudioFormat();
        m.streams.push_back(a);
    }
    // Rebuilds the list so that 100 bytes of each track come before every frame. The fill values
    // 0x11 and 0x22 tell in the recorded sound which track a byte came from.
    std::vector<Chunk> chunks;
    for (Chunk& video : m.chunks) {
        chunks.push_back({avi::ChunkId(1, avi::kAudioData), std::vector<uint8_t>(100, 0x11)});
        chunks.push_back({avi::ChunkId(2, avi::kAudioData), std::vector<uint8_t>(100, 0x22)});
        chunks.push_back(video);
    }
    m.chunks = chunks;
    m.streams[1].priority = 5;
    m.streams[2].priority = 0;
    // Streams 1 and 2 are the movie's audio tracks 0 and 1 in stream numbers 1 and 2.
    auto r = Reader(m);
    Start(*r);
    EXPECT_EQ(r->state->trackCount, 2);
    // Stream 1 has priority 5 against 0 and is taken as long as nothing else is selected.
    EXPECT_EQ(r->audioStream, 1);
    // The selection is checked after going back to the start and opening again, because Open is
    // where a stream is chosen from the headers.
    EXPECT_EQ(r->SelectTrack(2), 2);
    r->Seek(0, 0);
    ASSERT_EQ(r->Open(), 1);
    EXPECT_EQ(r->audioStream, 2);
    ASSERT_EQ(r->Play(0, 1), 1);
    r->SetAutoAdvance(1);
    for (int k = 0; k < 3; k++) {
        // The sound is read along with the frames, so what each draw has queued is played out
        // before the next draw.
        ASSERT_EQ(r->Draw(0, 0, nullptr), k);
        while (TestPlayWaveBuffer()) Pump();
    }
    std::vector<uint8_t> played;
    for (const RecordedWaveWrite& w : TestWaveWrites())
        played.insert(played.end(), w.samples.begin(), w.samples.end());
    // Three times 100 bytes, all from stream 2. A single 0x11 would mean that the other track had
    // leaked in.
    EXPECT_EQ(played, std::vector<uint8_t>(300, 0x22));
    EXPECT_EQ(r->state->playing, 0); // the track's length has played
    r->SetTarget(nullptr);
}

TEST_F(AviTest, SoundPlaysAlongsideTheFramesThatAreDrawn) {
    std::vector<rle8::Picture> pictures = Bars(6);
    Movie m = avifix::RunLengthMovie(pictures);
    // Adds the track to the movie and returns its samples in playing order, which the recorded
    // writes are compared with at the end.
    const std::vector<uint8_t> all = avifix::AddSoundTrack(m);
    for (bool inMemory : {false, true}) {
        // The recorder is shared by both rounds; without this the second round would also compare
        // the sound of the first.
        TestClearWaveWrites();
        auto r = Reader(m, inMemory);
        Start(*r);
        EXPECT_EQ(r->autoQueue, 0);
        r->SeekSound(500, 0); // would move the movie's stream: not obeyed
        ASSERT_EQ(r->Play(0, 1), 1);
        EXPECT_TRUE(TestWaveWrites().empty()); // nothing before the first frame is read
        r->SetAutoAdvance(1);
        // One buffer is played for each frame drawn, so reading sound and reading frames
        // alternate. The pictures must stay right while audio chunks are passed on the way.
        for (int k = 0; k < 6; k++) {
            ASSERT_EQ(r->Draw(0, 0, nullptr), k);
            EXPECT_EQ(Shown(), pictures[size_t(k)]);
            TestPlayWaveBuffer();
            Pump();
        }
        while (TestPlayWaveBuffer()) Pump();
        std::vector<uint8_t> played;
        for (const RecordedWaveWrite& w : TestWaveWrites()) {
            EXPECT_EQ(w.rate, 22050u);
            played.insert(played.end(), w.samples.begin(), w.samples.end());
        }
        EXPECT_EQ(played, all) << inMemory;
        r->SetTarget(nullptr);
    }
}

TEST_F(AviTest, SeeksDecodeForwardBackAndThroughTheIndex) {
    std::vector<rle8::Picture> pictures = Bars(60);
    {
        Movie m = avifix::RunLengthMovie(pictures);
        // Neither an index nor a header flag for one, so seeks in this block have to get by with
        // reading chunks in order.
        m.index = false;
        m.flags = 0;
        auto r = Reader(m);
        Start(*r);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
        ASSERT_EQ(r->SeekFrame(1, 0), 1);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 1);
        // Each frame builds on the one before, so going from 1 to 3 has to decode 2 first. Such a
        // seek answers 0, unlike the single step above.
        EXPECT_EQ(r->SeekFrame(3, 0), 0); // decodes frame 2 without drawing
        EXPECT_EQ(r->decodedFrame, 2);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 3);
        EXPECT_EQ(Shown(), pictures[3]);
        ASSERT_EQ(r->SeekFrame(5, 0), 0);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 5);
        // Decoding cannot run backwards. It restarts with frame 0, and the draw that follows
        // decodes frame 1 on top.
        EXPECT_EQ(r->SeekFrame(1, 0), 0); // back: from the first chunk
        EXPECT_EQ(r->decodedFrame, 0);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 1);
        EXPECT_EQ(Shown(), pictures[1]);
        // Frames run from 0 to 59. The answer 1 is the frame the reader already stands on.
        EXPECT_EQ(r->SeekFrame(60, 0), 1); // past the end: nothing changes
        // Mode 1 counts from the current frame: 1 - 5 is -4, which is raised to 0.
        EXPECT_EQ(r->SeekFrame(-5, 1), 0); // before the start: frame 0
        ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
        EXPECT_EQ(Shown(), pictures[0]);
        // Mode 2 counts back from the end: 60 - 2 = 58.
        EXPECT_EQ(r->SeekFrame(2, 2), 0); // back from the frame count
        ASSERT_EQ(r->Draw(0, 0, nullptr), 58);
        EXPECT_EQ(Shown(), pictures[58]);
        r->SetTarget(nullptr);
    }
    {
        // Key frames 0, 20 and 40, and a damaged chunk after frame 3 that no forward reading
        // gets past: only the index reaches frame 50.
        Movie m = avifix::RunLengthMovie(pictures, 20);
        // Inserted after four frames. The chunk holds 4 bytes but claims almost 2 GB, so stepping
        // over it by its size leaves the file.
        m.chunks.insert(m.chunks.begin() + 4,
                        Chunk{FourCC("JUNK"), {1, 2, 3, 4}, false, 0x7FFFFF00});
        auto r = Reader(m);
        Start(*r);
        ASSERT_EQ(r->SeekFrame(2, 0), 0);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 2);
        // The index leads to key frame 40, the last one before 50. Frames 40 to 49 are decoded by
        // the seek and frame 50 by the draw.
        EXPECT_EQ(r->SeekFrame(50, 0), 0);
        EXPECT_EQ(r->decodedFrame, 49);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 50);
        EXPECT_EQ(Shown(), pictures[50]);
        // A short way on needs no index; the damage is behind.
        ASSERT_EQ(r->SeekFrame(55, 0), 0);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 55);
        EXPECT_EQ(Shown(), pictures[55]);
        r->SetTarget(nullptr);
    }
    {
        // An index that ends early, or holds no key frame: decoding goes on from where the
        // stream stands.
        Movie m = avifix::RunLengthMovie(pictures, 20);
        std::vector<uint8_t> full = avifix::Make(m);
        for (int variant = 0; variant < 2; variant++) {
            Movie lying = m;
            if (variant == 0) {
                // Five entries of 16 bytes for 60 frames. The loop sets just the id of each, so
                // flags, offset and size stay 0 and no entry is marked as a key frame.
                lying.indexBytes = std::vector<uint8_t>(16 * 5, 0);
                for (int i = 0; i < 5; i++)
                    avifix::Set32(lying.indexBytes, size_t(16 * i), kVideo0);
            } else {
                // Here the index is complete but marks no entry as a key frame, so it offers no
                // place to start decoding from.
                for (Chunk& c : lying.chunks) c.keyFrame = false;
            }
            auto r = Reader(lying);
            Start(*r);
            ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
            // Frames 1 to 44 are decoded in order from where frame 0 left off, and the draw adds
            // frame 45.
            EXPECT_EQ(r->SeekFrame(45, 0), 0) << variant;
            ASSERT_EQ(r->Draw(0, 0, nullptr), 45);
            EXPECT_EQ(Shown(), pictures[45]) << variant;
            r->SetTarget(nullptr);
        }
    }
}

TEST_F(AviTest, MoviesWithoutVideoOrWithoutTargetDrawNothing) {
    Movie m;
    Stream a;
    a.type = avi::kAudioStream;
    a.handler = 0;
    a.format = avifix::AudioFormat();
    m.streams.push_back(a);
    m.chunks.push_back({avi::ChunkId(0, avi::kAudioData), std::vector<uint8_t>(50, 1)});
    // The header claims frames although no stream can deliver one, so the seek below has a range
    // to work in and still finds nothing to draw.
    m.totalFrames = 4;
    auto r = Reader(m);
    ASSERT_EQ(r->Open(), 1);
    // Start would size the target by the video format, which this movie lacks, so the screen gets
    // a size of its own.
    ASSERT_EQ(screen.Create(8, 6, 8), 1);
    EXPECT_EQ(r->Draw(0, 0, nullptr), -1); // no target
    r->SetTarget(&screen);
    EXPECT_EQ(r->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(r->SeekFrame(3, 0), 0);
    EXPECT_EQ(r->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(r->WriteHeader(), 0);
    EXPECT_EQ(r->WriteFrame(0, 0, nullptr), 0);
    // Two boxes for all the calls above: the one attempt at writing a header and the one at
    // writing a frame.
    ASSERT_EQ(TestMessageBoxes().size(), 2u);
    EXPECT_EQ(TestMessageBoxes()[0].caption, "mImageAVI");
    r->SetTarget(nullptr);
}

TEST_F(AviTest, ObjectsDestroyedWhileHeldWarnAndFreeEverything) {
    {
        auto r = Reader(avifix::RunLengthMovie(Bars(2)));
        Start(*r);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
        // Pretends that someone still holds the reader, so that its destructor has a reason to
        // warn.
        r->useCount = 1;
    }
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_NE(TestMessageBoxes()[0].text.find("Still in use"), std::string::npos);
    // The test never took the screen off the reader, so the reader has to let go of it while being
    // destroyed.
    EXPECT_EQ(screen.useCount, 0);
    // The screen is a member and would live past the check, so its blocks are given back by hand
    // before counting.
    screen.Release();
    EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore);
}

// ---- Uncompressed 16-, 24- and 32-bit video

// Every channel's distance between the colours shown and the picture's: the largest and the
// mean.
struct ColorError {
    int32_t most = 0;
    double mean = 0;
};

// Uncompressed deep movies, bottom-up and top-down, at odd widths and under each handler code
// of uncompressed video, reduced to the frame bitmap's colours (the default palette: a deep
// movie has none of its own). A white bar stays white; every colour comes close.
TEST_F(AviTest, DeepUncompressedMoviesReduceToTheFramesColours) {
    using avifix::DeepLayout;
    struct Case {
        const char* what;
        DeepLayout layout;
        bool topDown;
        uint32_t handler;
        int32_t width, height;
    };
    const Case cases[] = {
        {"24-bit", DeepLayout::Bgr24, false, FourCC("DIB "), 7, 5},
        {"24-bit top-down", DeepLayout::Bgr24, true, 0, 5, 3},
        {"5-5-5", DeepLayout::Rgb555, false, FourCC("RGB "), 9, 4},
        {"5-5-5 top-down", DeepLayout::Rgb555, true, FourCC("raw "), 3, 6},
        {"5-6-5 bit fields", DeepLayout::Rgb565, false, FourCC("DIB "), 6, 5},
        {"32-bit", DeepLayout::Bgrx32, true, 0, 5, 4},
        // Frames larger than twice the 8-bit picture: the frame buffer still takes them whole.
        {"24-bit, 401 by 300", DeepLayout::Bgr24, false, 0, 401, 300},
        {"32-bit, 256 by 160", DeepLayout::Bgrx32, false, 0, 256, 160},
    };
    RGBQUAD defaults[256];
    mBitmap::LoadDefaultPalette(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<avifix::DeepPicture> pictures;
        for (int k = 0; k < 3; k++) pictures.push_back(avifix::ColorRamp(c.width, c.height, k));
        auto r = Reader(avifix::DeepMovie(pictures, c.layout, c.topDown, c.handler));
        Start(*r);
        EXPECT_EQ(r->frameInfo->bitCount, 8);
        ASSERT_NE(r->frameInfo->palette, nullptr);
        EXPECT_EQ(std::memcmp(r->frameInfo->palette, defaults, sizeof defaults), 0);
        for (int k = 0; k < 3; k++) {
            ASSERT_EQ(r->SeekFrame(k, 0), k);
            ASSERT_EQ(r->Draw(0, 0, nullptr), k);
            rle8::Picture shown = Shown();
            ColorError error;
            int64_t sum = 0;
            for (int32_t y = 0; y < c.height; y++) {
                for (int32_t x = 0; x < c.width; x++) {
                    const RGBQUAD& got = r->frameInfo->palette[shown[size_t(y)][size_t(x)]];
                    uint32_t want = pictures[size_t(k)].At(x, y);
                    if (x == k) {
                        EXPECT_EQ(got.rgbRed & got.rgbGreen & got.rgbBlue, 255) << x << "," << y;
                    }
                    for (int32_t d : {int32_t(want >> 16 & 255) - got.rgbRed,
                                      int32_t(want >> 8 & 255) - got.rgbGreen,
                                      int32_t(want & 255) - got.rgbBlue}) {
                        error.most = std::max(error.most, std::abs(d));
                        sum += std::abs(d);
                    }
                }
            }
            error.mean = double(sum) / (3.0 * c.width * c.height);
            EXPECT_LT(error.mean, 20.0) << "frame " << k;
            EXPECT_LT(error.most, 72) << "frame " << k;
        }
        r->SetTarget(nullptr);
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// A frame shorter than its rows is drawn as far as it goes, over what the frame before left,
// and told once a movie; an empty chunk (a dropped frame) shows the frame before, untold.
TEST_F(AviTest, ShortDeepFramesAreDrawnAsFarAsTheyGoAndToldOnce) {
    using avifix::DeepLayout;
    std::vector<avifix::DeepPicture> pictures;
    for (int k = 0; k < 4; k++) pictures.push_back(avifix::ColorRamp(5, 3, k + 1));
    Movie m = avifix::DeepMovie(pictures, DeepLayout::Bgr24, true, 0);
    m.chunks[1].data.resize(16 + 6); // the top row, two pixels of the next
    m.chunks[2].data.clear();
    m.chunks[3].data.resize(5);
    for (bool inMemory : {false, true}) {
        auto r = Reader(m, inMemory);
        Start(*r);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 0);
        rle8::Picture first = Shown();
        EXPECT_TRUE(TakeReports().empty());
        ASSERT_EQ(r->SeekFrame(1, 0), 1);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 1);
        rle8::Picture second = Shown();
        EXPECT_EQ(TakeReports(),
                  std::vector<std::string>{
                      "mImageAVI|File read error:a frame is shorter than its picture"});
        // The bar moved from x 1 to x 2: in the rows the frame holds, not in the others.
        EXPECT_NE(second[0], first[0]);
        EXPECT_EQ(second[1][4], first[1][4]);
        EXPECT_EQ(second[2], first[2]);
        ASSERT_EQ(r->SeekFrame(2, 0), 2);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 2);
        EXPECT_EQ(Shown(), second);
        ASSERT_EQ(r->SeekFrame(3, 0), 3);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 3);
        EXPECT_TRUE(TakeReports().empty()); // told once
        // A new Open (from the file's start) tells again.
        r->Seek(0, 0);
        ASSERT_EQ(r->Open(), 1);
        r->SeekFrame(1, 0);
        ASSERT_EQ(r->Draw(0, 0, nullptr), 1);
        EXPECT_EQ(TakeReports().size(), 1u);
        r->SetTarget(nullptr);
    }
}

// Files that lie are refused or drawn clipped; nothing is read or written outside its
// buffers (the sanitizer build watches) and no allocation follows a lying number.
TEST_F(AviTest, LyingFilesAreRefusedOrDrawnClipped) {
    struct Case {
        const char* what;
        Movie movie;
        int open; // what Open answers; -1: either
    };
    std::vector<Case> cases;
    // A sound movie of four frames, 6 by 4, with key frames 0 and 2. Each case spoils one thing in
    // its own copy.
    auto base = [] { return avifix::RunLengthMovie(Bars(4, 6, 4), 2); };
    {
        Movie m = base();
        m.streamCount = 5000;
        cases.push_back({"thousands of streams", m, 0});
    }
    {
        Movie m = base();
        m.streams[0].formatSize = 5000;
        cases.push_back({"strf larger than its chunk", m, -1});
    }
    {
        Movie m = base();
        // A bitmap header takes 40 bytes; with 12 the reader has the size but not the compression.
        m.streams[0].format.resize(12);
        cases.push_back({"strf too short for a header", m, 0});
    }
    {
        Movie m = base();
        // The number is merely a hint for a buffer, so the movie must open and play without a
        // block of that size.
        m.streams[0].suggestedBufferSize = 0xFFFFFFFF;
        cases.push_back({"4 GB suggested buffer", m, 1});
    }
    {
        Movie m = base();
        m.chunks[1].size = 0xFFFFFFF0;
        cases.push_back({"chunk size past the end", m, 1});
    }
    {
        Movie m = base();
        // Four entries of 16 bytes: id at 0, flags at 4 and offset at 8. All are marked as key
        // frames, so the reader is tempted to follow their offsets, which lie close to 2 GB.
        m.indexBytes = std::vector<uint8_t>(64, 0);
        for (int i = 0; i < 4; i++) {
            avifix::Set32(m.indexBytes, size_t(16 * i), kVideo0);
            avifix::Set32(m.indexBytes, size_t(16 * i + 4), avi::kKeyFrame);
            avifix::Set32(m.indexBytes, size_t(16 * i + 8), 0x7FFFFFF0u - uint32_t(i));
        }
        cases.push_back({"index offsets anywhere", m, 1});
    }
    {
        Movie m = base();
        // Run-length codes for a picture 6 wide: a run of 255 pixels, a move by 200 right and 200
        // down, then 250 literal pixels with just 8 bytes left in the chunk.
        m.chunks[0].data = {255, 7, 0, 2, 200, 200, 0, 250, 1, 0, 0, 0, 0, 0, 9, 9};
        cases.push_back({"runs and deltas leaving the picture", m, 1});
    }
    {
        Movie m = base();
        // 65535 times 65535 is about 4.29 thousand million bytes, more than a signed 32-bit size
        // can hold.
        m.width = m.height = 65535;
        m.streams[0].format = avifix::VideoFormat(65535, 65535, 1);
        cases.push_back({"65535 by 65535", m, 0});
    }
    {
        Movie m = base();
        // The movie header still says 6 by 4, so the two sizes contradict each other.
        m.streams[0].format = avifix::VideoFormat(7, 4, 1);
        cases.push_back({"format of another size", m, 0});
    }
    {
        Movie m = base();
        m.streams[0].handler = FourCC("XVID");
        m.streams[0].format = avifix::VideoFormat(6, 4, FourCC("XVID"));
        cases.push_back({"a compression this machine lacks", m, 0});
    }
    {
        Movie m = base(); // run-length bytes handed to a decoder of another compression
        m.streams[0].handler = FourCC("cvid");
        m.streams[0].format = avifix::VideoFormat(6, 4, FourCC("cvid"));
        // Byte 14 of the bitmap header is the low byte of the bit count, set to 24 here instead of
        // 8.
        m.streams[0].format[14] = 24;
        cases.push_back({"Cinepak frames that are none", m, -1});
    }
    {
        Movie m = base();
        m.totalFrames = 0x7FFFFFFF;
        cases.push_back({"more frames than chunks", m, 1});
    }
    for (Case& c : cases) {
        for (bool inMemory : {false, true}) {
            // Counted anew in each round and compared after the reader is gone, so a leak is
            // reported under the name of its own case.
            size_t blocks = TestLiveGlobalBlocks();
            {
                auto r = Reader(c.movie, inMemory);
                int32_t opened = r->Open();
                if (c.open >= 0) {
                    EXPECT_EQ(opened, c.open) << c.what;
                }
                if (opened == 1) {
                    // The size is fixed to that of the base movie and not taken from the headers,
                    // which may be the part that lies.
                    ASSERT_EQ(screen.Create(6, 4, 8), 1);
                    r->SetTarget(&screen);
                    // Capped at 8, because one of the cases claims 0x7FFFFFFF frames.
                    int32_t frames = std::min(r->imageInfo->frames, 8);
                    for (int32_t k = 0; k < frames; k++) {
                        // The answers of seeks and draws are ignored: a damaged frame may fail or
                        // show something, as long as it stays inside its buffers.
                        r->SeekFrame(k, 0);
                        r->Draw(0, 0, nullptr);
                    }
                    // Jumps to the end and back, so that the index and the restart are tried too.
                    // The last draw, at a negative place, also clips on the left and at the top.
                    r->SeekFrame(frames - 1, 0);
                    r->SeekFrame(0, 0);
                    r->Draw(-3, -2, nullptr);
                    r->SetTarget(nullptr);
                    // Released before the count below, and so that the next round can create it
                    // again.
                    screen.Release();
                }
            }
            EXPECT_EQ(TestLiveGlobalBlocks(), blocks) << c.what;
            TestClearMessageBoxes();
        }
    }
}

} // namespace
