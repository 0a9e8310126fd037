// The checked reader: the span and stream readers read the same values and refuse at the same
// byte, the picture writer keeps every span inside the picture, and the stream's forward skip.
#include "base/CheckedReader.h"
#include "tests/base/FileStreamTest.h"

#include <random>
#include <string>
#include <vector>

namespace {

class CheckedReaderTest : public FileStreamTest {};

// What one read of a script answered: its value, or the bytes a copy took, and whether the
// reader let it happen.
struct Answer {
    bool taken;
    uint32_t value;
    std::vector<uint8_t> bytes;
    bool operator==(const Answer&) const = default;
};

// Runs the same seeded script of takes and reads on a reader.
template <class Reader> std::vector<Answer> RunScript(Reader in, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Answer> answers;
    for (int step = 0; step < 200; step++) {
        Answer a{false, 0, {}};
        switch (random() % 6) {
        case 0:
            if ((a.taken = in.Take(1))) a.value = in.Byte();
            break;
        case 1:
            if ((a.taken = in.Take(2))) a.value = in.Word();
            break;
        case 2:
            if ((a.taken = in.Take(4))) a.value = in.Dword();
            break;
        case 3:
            if ((a.taken = in.Take(1))) a.value = in.Peek();
            break;
        case 4: {
            int32_t n = int32_t(random() % 9);
            if ((a.taken = in.Take(n))) {
                const uint8_t* p = in.Bytes(n);
                a.bytes.assign(p, p + n);
            }
            break;
        }
        default: {
            int32_t n = int32_t(random() % 70); // longer than the stream's buffer at times
            a.bytes.assign(size_t(n), 0xEE);
            a.taken = in.CopyTo(a.bytes.data(), n);
            if (!a.taken) {
                // A refused copy ends the record: the stream reader has copied what the data
                // held, the span reader nothing.
                answers.push_back(Answer{false, 0, {}});
                return answers;
            }
            break;
        }
        }
        answers.push_back(a);
    }
    return answers;
}

// Records anywhere in a file, some of them running past its end, read through a stream whose
// buffer is smaller than many copies (takes stay within its reserve area): the stream reader
// answers as the span reader over the same bytes does.
TEST_F(CheckedReaderTest, StreamAndSpanReadersAgreeOnEveryRecord) {
    const std::vector<uint8_t> data = CountingBytes(700);
    std::string path = dir.Write("data", data);
    struct Case {
        int64_t start, end;
    } cases[] = {{0, 700}, {0, 0}, {5, 9}, {13, 400}, {690, 700}, {650, 900}, {699, 1000}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 20; seed++) {
            mFile stream;
            stream.SetBufferSizes(16, 8);
            ASSERT_EQ(stream.OpenFile(path.c_str(), 0), 1);
            ASSERT_EQ(stream.Seek(int32_t(c.start), 0), int32_t(c.start));
            int64_t spanEnd = std::min<int64_t>(c.end, int64_t(data.size()));
            std::vector<Answer> fromStream = RunScript(StreamReader(&stream, c.end), seed);
            std::vector<Answer> fromSpan =
                RunScript(SpanReader(data.data() + c.start, data.data() + spanEnd), seed);
            ASSERT_EQ(fromStream.size(), fromSpan.size())
                << c.start << ".." << c.end << " seed " << seed;
            for (size_t i = 0; i < fromSpan.size(); i++) {
                ASSERT_EQ(fromStream[i].taken, fromSpan[i].taken)
                    << c.start << ".." << c.end << " seed " << seed << " step " << i;
                ASSERT_EQ(fromStream[i], fromSpan[i])
                    << c.start << ".." << c.end << " seed " << seed << " step " << i;
            }
            stream.Close();
        }
    }
    EXPECT_TRUE(TakeReports().empty());
}

// A picture of 5 by 3 pixels in rows 8 bytes apart, top-down and bottom-up.
TEST(PictureWriterTest, SpansOutsideThePictureAreRefused) {
    std::vector<uint8_t> pixels(24);
    struct Case {
        int32_t row, x, n;
        bool inside;
    } cases[] = {
        {0, 0, 5, true},   {2, 4, 1, true},           {1, 1, 0, true},           {0, 0, 6, false},
        {0, 5, 1, false},  {0, -1, 2, false},         {0, 2, -1, false},         {3, 0, 1, false},
        {-1, 0, 1, false}, {1, 0x7FFFFFFF, 1, false}, {1, 1, 0x7FFFFFFF, false},
    };
    for (int64_t step : {8, -8}) {
        uint8_t* top = step > 0 ? pixels.data() : pixels.data() + 16;
        PictureWriter picture(top, step, 5, 3);
        EXPECT_EQ(picture.Width(), 5);
        for (const Case& c : cases) {
            uint8_t* span = picture.Span(c.row, c.x, c.n);
            uint8_t* expected = c.inside ? top + c.row * step + c.x : nullptr;
            EXPECT_EQ(span, expected) << c.row << "," << c.x << "," << c.n << " step " << step;
        }
    }
}

// The forward skip goes through refills, never moves back, and stops where the data ends.
TEST_F(CheckedReaderTest, SkipToMovesOnlyForward) {
    const std::vector<uint8_t> data = CountingBytes(300);
    std::string path = dir.Write("data", data);
    mFile file, memory;
    file.SetBufferSizes(16, 8);
    ASSERT_EQ(file.OpenFile(path.c_str(), 0), 1);
    memory.OpenMemory(data.data(), int32_t(data.size()));
    for (mFile* stream : {&file, &memory}) {
        stream->SkipTo(100);
        EXPECT_EQ(stream->Offset(), 100);
        ASSERT_TRUE(stream->Have(1));
        EXPECT_EQ(*stream->info->cur, data[100]);
        stream->SkipTo(40);
        EXPECT_EQ(stream->Offset(), 100);
        stream->SkipTo(1 << 20);
        EXPECT_EQ(stream->Offset(), 300);
        EXPECT_FALSE(stream->Have(1));
    }
    file.Close();
    memory.Close();
    EXPECT_TRUE(TakeReports().empty());
}

} // namespace
