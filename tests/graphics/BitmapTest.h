// Helpers of the bitmap tests: the fixture, the placeholder check and the report check.
#pragma once

#include "graphics/mBitmap.h"
#include "platform/kernel.h"
#include "tests/support/PlatformTest.h"

#include <cstdint>
#include <string>

inline RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) {
    return RGBQUAD{b, g, r, 0};
}
inline bool SameColor(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

class BitmapTest : public PlatformTest {
protected:
    void TearDown() override {
        gResourceInstance = nullptr;
        PlatformTest::TearDown();
    }

    // The empty bitmap: 1x1 at 8 bits over its placeholder, owning nothing.
    static void ExpectPlaceholder(const mBitmap& b) {
        const BitmapInfo* i = b.info;
        EXPECT_EQ(i, &b.bitmapInfo);
        EXPECT_EQ(i->width, 1);
        EXPECT_EQ(i->height, 1);
        EXPECT_EQ(i->bitCount, 8);
        EXPECT_EQ(i->planes, 1u);
        EXPECT_EQ(i->stride, 1);
        EXPECT_EQ(i->rowStep, 1);
        EXPECT_EQ(i->topDown, 1u);
        EXPECT_EQ(i->bits, b.placeholder);
        EXPECT_EQ(i->topRow, b.placeholder);
        EXPECT_EQ(i->colors, nullptr);
        EXPECT_EQ(i->paletteVersion, 0u);
        EXPECT_EQ(i->remapTable, nullptr);
        EXPECT_EQ(i->memoryDC, nullptr);
        EXPECT_EQ(i->header, nullptr);
        EXPECT_EQ(b.pixelBlock, nullptr);
        EXPECT_EQ(b.remapBlock, nullptr);
        EXPECT_EQ(b.dibSection, nullptr);
        EXPECT_EQ(b.remapTarget, nullptr);
    }

    // Exactly one report since the last check, with this text and the bitmap's caption.
    static void ExpectReport(const std::string& text) {
        ASSERT_EQ(TestMessageBoxes().size(), 1u);
        EXPECT_EQ(TestMessageBoxes()[0].text, text);
        EXPECT_EQ(TestMessageBoxes()[0].caption, "mBitmap");
        TestClearMessageBoxes();
    }
};
