#include "tests/base/FileStreamTest.h"

#include <memory>

namespace {

// Builds RIFF bytes: chunks and lists, sizes as given or as they come out.
struct Riff {
    std::vector<uint8_t> bytes;

    Riff& Word(uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Riff& Tag(const char (&code)[5]) { return Word(FourCC(code)); }
    // A chunk of `length` bytes of `fill` whose size field says `size` (length by default).
    Riff& Chunk(const char (&id)[5], uint32_t length, uint8_t fill = 0xAA, int64_t size = -1) {
        Tag(id).Word(size < 0 ? length : uint32_t(size));
        bytes.insert(bytes.end(), length + (length & 1), fill);
        return *this;
    }
    // Opens a container (RIFF or LIST); Close() fills in its size.
    Riff& Open(const char (&id)[5], const char (&type)[5]) {
        opened.push_back(bytes.size());
        return Tag(id).Word(0).Tag(type);
    }
    Riff& Close() {
        size_t at = opened.back();
        opened.pop_back();
        uint32_t size = uint32_t(bytes.size() - at - 8);
        for (int i = 0; i < 4; i++) bytes[at + 4 + i] = uint8_t(size >> (8 * i));
        return *this;
    }
    std::vector<size_t> opened;
};

// Every case runs on a file stream and on a memory stream.
class RiffTest : public FileStreamTest, public ::testing::WithParamInterface<bool> {
protected:
    void Open(const std::vector<uint8_t>& bytes) {
        if (GetParam()) {
            memory = std::make_unique<uint8_t[]>(bytes.size() + 1);
            std::copy(bytes.begin(), bytes.end(), memory.get());
            ASSERT_EQ(f.OpenMemory(memory.get(), int32_t(bytes.size())), 1);
        } else {
            ASSERT_EQ(f.OpenFile(dir.Write("riff.bin", bytes).c_str(), 0), 1);
        }
    }
    void TearDown() override {
        f.Close();
        FileStreamTest::TearDown();
    }
    int64_t Where() { return OffsetOf(f, f.info->cur); }

    std::unique_ptr<uint8_t[]> memory;
    mFile f;
};

TEST_P(RiffTest, FindsChunksOfTheForm) {
    Riff r;
    r.Open("RIFF", "WAVE").Chunk("fmt ", 16, 1).Chunk("junk", 3).Chunk("data", 5, 7).Close();
    Open(r.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("WAVE")), 1);
    EXPECT_EQ(f.chunkEnds[0], r.bytes.size());
    ASSERT_EQ(f.FindChunk(FourCC("fmt ")), 1);
    EXPECT_EQ(f.chunkSize, 16u);
    EXPECT_EQ(Where(), 20);
    EXPECT_EQ(f.SkipChunk(), 36);
    ASSERT_EQ(f.FindChunk(FourCC("data")), 1); // passes the odd-sized chunk and its pad byte
    EXPECT_EQ(f.chunkSize, 5u);
    EXPECT_EQ(Where(), 36 + 12 + 8);
    EXPECT_EQ(*f.info->cur, 7);
    EXPECT_EQ(f.chunkEnd, uint32_t(56 + 6));
    EXPECT_EQ(f.FindChunk(FourCC("LIST")), 0);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_P(RiffTest, RefusesOtherFormsAndOtherFiles) {
    Riff wave;
    wave.Open("RIFF", "WAVE").Chunk("data", 4).Close();
    Open(wave.bytes);
    EXPECT_EQ(f.OpenRiff(FourCC("PAL ")), 0);
    EXPECT_EQ(f.chunkEnds[0], wave.bytes.size()); // entered all the same
    f.Close();
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0},
                                       std::vector<uint8_t>{}, std::vector<uint8_t>(64, 'X')}) {
        Open(bytes);
        EXPECT_EQ(f.OpenRiff(FourCC("WAVE")), 0);
        f.Close();
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_P(RiffTest, NextChunkStopsAtTheContainerEnd) {
    // A list of 20 bytes of contents: a 12-byte chunk ends exactly at its end.
    Riff exact;
    exact.Open("RIFF", "AVI ")
        .Open("LIST", "hdrl")
        .Chunk("avih", 4)
        .Chunk("strl", 0)
        .Close()
        .Chunk("tail", 4)
        .Close();
    Open(exact.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    ASSERT_EQ(f.DescendList(FourCC("hdrl")), 1);
    EXPECT_EQ(f.NextChunk(), 1); // past avih
    EXPECT_EQ(f.NextChunk(), 1); // strl ends at the list's end
    f.Close();

    // A chunk whose padded size runs past the list: seek to the list end, answer 0.
    Riff over;
    over.Open("RIFF", "AVI ")
        .Open("LIST", "hdrl")
        .Chunk("avih", 4, 0xAA, 5)
        .Close()
        .Chunk("tail", 4)
        .Close();
    Open(over.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    ASSERT_EQ(f.DescendList(FourCC("hdrl")), 1);
    EXPECT_EQ(f.NextChunk(), 0);
    EXPECT_EQ(Where(), 12 + 8 + 4 + 12);
    EXPECT_EQ(f.Ascend(), 36);
    EXPECT_EQ(f.riffLevel, 0);
    EXPECT_EQ(f.FindChunk(FourCC("tail")), 1);
}

TEST_P(RiffTest, DescendPassesOverOtherListsWhole) {
    Riff r;
    r.Open("RIFF", "AVI ")
        .Open("LIST", "hdrl")
        .Chunk("avih", 56)
        .Open("LIST", "strl")
        .Chunk("strh", 8)
        .Close()
        .Close()
        .Chunk("JUNK", 10)
        .Open("LIST", "movi")
        .Chunk("00dc", 9, 3)
        .Close()
        .Chunk("idx1", 16)
        .Close();
    Open(r.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    // strl lies inside hdrl, so it is not found at the top level.
    EXPECT_EQ(f.DescendList(FourCC("strl")), 0);
    f.Seek(12, 0);
    ASSERT_EQ(f.DescendList(FourCC("movi")), 1);
    EXPECT_EQ(f.riffLevel, 1);
    ASSERT_EQ(f.FindChunk(FourCC("00dc")), 1);
    EXPECT_EQ(*f.info->cur, 3);
    EXPECT_EQ(f.FindChunk(FourCC("idx1")), 0); // not inside movi
    f.Ascend();
    EXPECT_EQ(f.FindChunk(FourCC("idx1")), 1);
    EXPECT_EQ(f.chunkSize, 16u);
}

TEST_P(RiffTest, DamagedSizesNeverLoopOrReadOutside) {
    struct Case {
        const char* what;
        Riff riff;
    };
    std::vector<Case> cases;
    {
        Riff r; // a chunk that claims 4 GiB
        r.Open("RIFF", "WAVE").Chunk("fmt ", 16, 0, 0xFFFFFFFF).Close();
        cases.push_back({"huge chunk", r});
    }
    {
        Riff r; // the form claims 4 GiB, chunks run to the end of the data
        r.Tag("RIFF").Word(0xFFFFFFF8).Tag("WAVE").Chunk("fmt ", 16).Chunk("junk", 0);
        cases.push_back({"huge form", r});
    }
    {
        Riff r; // zero-sized chunks only: each step still moves 8 bytes on
        r.Open("RIFF", "WAVE");
        for (int i = 0; i < 50; i++) r.Chunk("zero", 0);
        r.Close();
        cases.push_back({"zero chunks", r});
    }
    {
        Riff r; // truncated in a header
        r.Open("RIFF", "WAVE").Chunk("fmt ", 16).Close();
        r.bytes.resize(r.bytes.size() - 20);
        r.bytes.insert(r.bytes.end(), {'d', 'a'});
        cases.push_back({"truncated", r});
    }
    {
        Riff r; // lists nested twelve deep
        r.Open("RIFF", "AVI ");
        for (int i = 0; i < 12; i++) r.Open("LIST", "deep");
        for (int i = 0; i < 12; i++) r.Close();
        r.Close();
        cases.push_back({"deep lists", r});
    }
    for (Case& c : cases) {
        Open(c.riff.bytes);
        if (f.OpenRiff(FourCC("WAVE")) || f.OpenRiff(FourCC("AVI "))) {
            EXPECT_EQ(f.FindChunk(FourCC("data")), 0) << c.what;
            f.Seek(12, 0);
            int depth = 0;
            while (f.DescendList(FourCC("deep"))) depth++;
            EXPECT_LE(depth, mFile::kMaxLists) << c.what;
            EXPECT_LE(f.riffLevel, mFile::kMaxLists);
            for (int i = 0; i < 20; i++) f.Ascend();
            EXPECT_EQ(f.riffLevel, 0);
        }
        f.Close();
        TestClearMessageBoxes();
    }
}

// Walks every level as a reader does, entering each list and leaving it again; fails the test
// when the stream ever moves back. Answers the number of steps.
int WalkAll(mFile& f, int depth = 0) {
    int steps = 0;
    int64_t last = f.Offset();
    auto forward = [&] {
        EXPECT_GE(f.Offset(), last) << "moved back at depth " << depth;
        last = f.Offset();
    };
    while (steps < 100000 && f.Have(12)) {
        steps++;
        uint32_t id = GetU32(f.info->cur), type = GetU32(f.info->cur + 8);
        if (id == FourCC("LIST") && depth < 12) {
            if (!f.DescendList(type)) break;
            forward();
            EXPECT_LE(f.chunkEnds[f.riffLevel], f.chunkEnds[f.riffLevel - 1]);
            steps += WalkAll(f, depth + 1);
            f.Ascend();
            forward();
            continue;
        }
        if (!f.NextChunk()) break;
        forward();
    }
    return steps;
}

TEST_P(RiffTest, ChainedListsAreWalkedOnce) {
    // Lists holding only their type, each ending where the next begins: every level used to
    // enter the next list at its own end and walk the rest again.
    Riff chain;
    chain.Open("RIFF", "AVI ");
    for (int i = 0; i < 72; i++) chain.Open("LIST", "deep").Close();
    chain.Close();
    ASSERT_EQ(chain.bytes.size(), 876u);
    Open(chain.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    EXPECT_LE(WalkAll(f), 2 * 72 + 8); // each list: entered once, its empty contents once
    EXPECT_EQ(f.riffLevel, 0);
    f.Close();

    // A list that claims more than its parent holds ends with its parent.
    Riff outlasting;
    outlasting.Open("RIFF", "AVI ").Open("LIST", "hdrl");
    outlasting.Tag("LIST").Word(400).Tag("strl").Chunk("strh", 4);
    outlasting.Close().Chunk("tail", 4).Close();
    Open(outlasting.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    ASSERT_EQ(f.DescendList(FourCC("hdrl")), 1);
    ASSERT_EQ(f.DescendList(FourCC("strl")), 1);
    EXPECT_EQ(f.chunkEnds[2], f.chunkEnds[1]);
    EXPECT_EQ(f.FindChunk(FourCC("tail")), 0); // not inside strl, and nothing read past hdrl
    EXPECT_EQ(Where(), int64_t(f.chunkEnds[1]));
    f.Ascend();
    f.Ascend();
    EXPECT_EQ(f.FindChunk(FourCC("tail")), 1);
    f.Close();

    // A form whose size says 0, as streamed files have it, still gives its chunks.
    Riff streamed;
    streamed.Tag("RIFF").Word(0).Tag("WAVE").Chunk("fmt ", 16).Chunk("data", 6);
    Open(streamed.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("WAVE")), 1);
    ASSERT_EQ(f.FindChunk(FourCC("fmt ")), 1);
    f.SkipChunk();
    EXPECT_EQ(f.FindChunk(FourCC("data")), 1);
    f.Close();

    // Leaving a list the stream has already passed does not move it back.
    Riff passed;
    passed.Open("RIFF", "AVI ").Open("LIST", "movi").Chunk("00dc", 4).Close();
    passed.Chunk("idx1", 32).Close();
    Open(passed.bytes);
    ASSERT_EQ(f.OpenRiff(FourCC("AVI ")), 1);
    ASSERT_EQ(f.DescendList(FourCC("movi")), 1);
    f.Seek(int32_t(passed.bytes.size() - 8), 0);
    EXPECT_EQ(f.Ascend(), int32_t(passed.bytes.size() - 8));
    EXPECT_EQ(Where(), int64_t(passed.bytes.size() - 8));
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, RiffTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "File"; });

} // namespace
