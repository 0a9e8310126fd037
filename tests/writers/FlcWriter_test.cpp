#include "writers/FlcWriter.h"

#include <gtest/gtest.h>

namespace {

using flc::Kind;
using Bytes = std::vector<uint8_t>;

uint32_t U16(const Bytes& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8);
}
uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

TEST(FlcWriterTest, HeaderCarriesSizesCountsAndFrameOffsets) {
    flc::FlcWriter w(Kind::Flc, 300, 7, 60);
    w.AddFrame({{flc::kBlack, {}}});
    w.AddFrame({});
    w.AddRingFrame({});
    Bytes b = w.Bytes();
    EXPECT_EQ(U32(b, 0), b.size());
    EXPECT_EQ(U16(b, 4), 0xAF12u);
    EXPECT_EQ(U16(b, 6), 2u); // the ring frame is not counted
    EXPECT_EQ(U16(b, 8), 300u);
    EXPECT_EQ(U16(b, 10), 7u);
    EXPECT_EQ(U16(b, 12), 8u);
    EXPECT_EQ(U32(b, 16), 60u);
    EXPECT_EQ(U32(b, 80), 128u);
    EXPECT_EQ(U32(b, 84), 128u + 16 + 6);
    EXPECT_EQ(U32(b, 128), 22u); // frame size with its header
    EXPECT_EQ(U16(b, 132), 0xF1FAu);
    EXPECT_EQ(U16(b, 134), 1u); // chunks
    EXPECT_EQ(U32(b, 144), 6u); // chunk size with its header
    EXPECT_EQ(U16(b, 148), flc::kBlack);
    EXPECT_EQ(b.size(), 128u + 22 + 16 + 16);

    flc::FlcWriter fli(Kind::Fli, 4, 4, 5);
    fli.AddFrame({});
    Bytes f = fli.Bytes();
    EXPECT_EQ(U16(f, 4), 0xAF11u);
    EXPECT_EQ(U32(f, 80), 0u); // FLI files carry no frame offsets
    EXPECT_EQ(U32(f, 84), 0u);
}

TEST(FlcWriterTest, DeltaFlcSkipsRowsAndWritesTheLastPixelOpcode) {
    // 5 x 4: row 0 unchanged, row 1 changes its last pixel and the pair at 2, rows 2 and 3
    // unchanged.
    Bytes before(20, 1), after(20, 1);
    after[5 + 4] = 9;
    after[5 + 2] = 3;
    after[5 + 3] = 4;
    Bytes body = flc::DeltaFlcBody(before, after, 5, 4);
    Bytes expected = {1, 0, 0xFF, 0xFF, 0x09, 0x80, 1, 0, 2, 1, 3, 4};
    EXPECT_EQ(body, expected);
}

TEST(FlcWriterTest, DeltaFlcRepeatsWordsAndSkipsFar) {
    Bytes before(600, 0), after(600, 0);
    for (int x = 520; x < 528; x += 2) {
        after[size_t(x)] = 7;
        after[size_t(x) + 1] = 9;
    }
    Bytes body = flc::DeltaFlcBody(before, after, 600, 1);
    // Skips of 254 twice (keeping words aligned), then 12 more and four repeats of 7 9.
    Bytes expected = {1, 0, 3, 0, 254, 0, 254, 0, 12, uint8_t(-4), 7, 9};
    EXPECT_EQ(body, expected);
}

TEST(FlcWriterTest, ByteRunRowsOfRepeatsAndLiterals) {
    Bytes row = {5, 5, 5, 5, 1, 2, 3, 8, 8, 8, 6, 6};
    Bytes body = flc::ByteRunBody(row, 12, 1);
    Bytes expected = {4, 4, 5, uint8_t(-3), 1, 2, 3, 3, 8, 2, 6}; // a pair ends as a repeat
    EXPECT_EQ(body, expected);
}

TEST(FlcWriterTest, DeltaFliCoversTheChangedRowsOnly) {
    Bytes before(12, 0), after(12, 0);
    after[4 + 1] = 6; // row 1 of 3, width 4
    Bytes body = flc::DeltaFliBody(before, after, 4, 3);
    Bytes expected = {1, 0, 1, 0, 1, 1, 1, 6};
    EXPECT_EQ(body, expected);
}

TEST(FlcWriterTest, ColourPacketsOfChangedRuns) {
    flc::Palette a{}, b{};
    b[3] = {1, 2, 3};
    b[4] = {4, 5, 6};
    b[10] = {252, 0, 4};
    EXPECT_EQ(flc::Color256Body(b, &a), (Bytes{2, 0, 3, 2, 1, 2, 3, 4, 5, 6, 5, 1, 252, 0, 4}));
    EXPECT_EQ(flc::Color64Body(b, &a), (Bytes{2, 0, 3, 2, 0, 0, 0, 1, 1, 1, 5, 1, 63, 0, 1}));
    Bytes all = flc::Color256Body(b);
    EXPECT_EQ(all.size(), 4u + 768);
    EXPECT_EQ(all[3], 0); // a count of 0 stands for 256
}

} // namespace
