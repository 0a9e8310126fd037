// The blitters, placement and fills of mBitmap, checked byte for byte against a per-pixel
// model over whole pixel memories (row padding included), and Draw onto a window.
#include "graphics/mBitmap.h"
#include "platform/user.h"
#include "tests/platform/gdi/GdiTest.h"
#include "tests/support/RectCompare.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs each blitter of mBitmap beside a slow per-pixel model and compares the complete pixel
// memories, so a byte written outside the rectangle fails as surely as a wrong one inside it.
// BitmapBlitTest holds a source, a target and the index map that links their colours: Pair builds
// them, Reference predicts the result on a copy of the target's memory, and Blit or CopyByMode
// does the real work. The map and the target's colours have to change together, except where a
// test wants them apart. BitmapDrawTest then draws onto a window whose palette leaves indexes
// unchanged and reads the window back.
enum Mode { kCopy = 0, kTransparent = 1, kRemapped = 2, kTransparentRemapped = 3 };

// A negative height asks Create for top-down rows, a positive one for bottom-up rows; info->height
// is positive either way, which the loops over rows rely on.
std::unique_ptr<mBitmap> Make(int32_t width, int32_t height, bool topDown) {
    auto b = std::make_unique<mBitmap>();
    EXPECT_EQ(b->Create(width, topDown ? -height : height, 8), 1);
    return b;
}

// Counts y from the top of the picture in both row orders, because topRow and rowStep carry the
// order: bottom-up, topRow is the last row in memory and rowStep is negative. The cast keeps the
// product signed and wide enough for pointer arithmetic.
uint8_t& At(mBitmap& b, int32_t x, int32_t y) {
    return b.info->topRow[ptrdiff_t(y) * b.info->rowStep + x];
}

// Starts at bits, the lowest address, and not at topRow, so the copy is in memory order. An offset
// into it must therefore be measured from bits, as Reference does.
std::vector<uint8_t> Memory(const mBitmap& b) {
    return {b.info->bits, b.info->bits + size_t(b.info->stride) * b.info->height};
}

// Every byte of the pixel memory, row padding included, from a seeded generator.
void Scramble(mBitmap& b, uint32_t seed) {
    std::mt19937 random(seed);
    for (size_t i = 0; i < size_t(b.info->stride) * b.info->height; i++) {
        b.info->bits[i] = uint8_t(random());
    }
}

// Source colour i is (i, 255 - i, i / 2): all distinct.
RGBQUAD SourceColor(int i) {
    return Quad(BYTE(i), BYTE(255 - i), BYTE(i / 2));
}
void SetSourceColors(mBitmap& b) {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; i++) colors[i] = SourceColor(i);
    b.SetColors(colors.data(), 0, 256);
}
// The target holds source colour i at map[i], so a translation must give exactly map.
void SetTargetColors(mBitmap& b, const uint8_t* map) {
    std::vector<RGBQUAD> colors(256);
    // The map has to be a permutation: if two source indexes shared an entry, one colour would be
    // overwritten and its translation would no longer be the one the model expects.
    for (int i = 0; i < 256; i++) colors[map[i]] = SourceColor(i);
    b.SetColors(colors.data(), 0, 256);
}
std::vector<uint8_t> Permutation(int factor, int offset) {
    std::vector<uint8_t> map(256);
    // An odd factor has no common divisor with 256, so no two indexes meet after the cut to a
    // byte. With factor 7 and offset 3, index 1 goes to 10 and index 40 to 283 - 256 = 27.
    for (int i = 0; i < 256; i++) map[i] = uint8_t(i * factor + offset); // factor odd
    return map;
}

// What a copy in `mode` from `source` makes of the target's memory `memory`.
void Reference(Mode mode, mBitmap& source, const mBitmap& target, std::vector<uint8_t>* memory,
               const RECT& r, int32_t sourceX, int32_t sourceY, const uint8_t* map) {
    // Distance from the start of memory to the top picture row: 0 for a top-down target, 13
    // strides for a bottom-up one of 14 rows.
    ptrdiff_t top = target.info->topRow - target.info->bits;
    // Only the low byte takes part, so a transparentIndex of 0x1A5 makes 0xA5 the key.
    uint8_t key = uint8_t(source.info->transparentIndex);
    for (int32_t y = r.top; y < r.bottom; y++) {
        for (int32_t x = r.left; x < r.right; x++) {
            // The rectangle's top left corner corresponds to (sourceX, sourceY): with left 5 and
            // sourceX 9, target column 7 reads source column 11.
            uint8_t s = At(source, sourceX + x - r.left, sourceY + y - r.top);
            // The key is compared with the source byte before translation, so a pixel that merely
            // translates to the key's value is still written. Bit 0 of the mode turns this test on
            // and bit 1 the translation, which is why mode 3 does both.
            if ((mode & kTransparent) && s == key) continue;
            (*memory)[top + ptrdiff_t(y) * target.info->rowStep + x] =
                (mode & kRemapped) && map ? map[s] : s;
        }
    }
}

// Calls the method for the mode directly, without setting info->flags; the tests of CopyByMode and
// CopyPlaced set the flags instead and so cover the choice of blitter too.
void Blit(Mode mode, mBitmap& source, mBitmap* target, const RECT* r, int32_t x, int32_t y) {
    switch (mode) {
    case kCopy:
        source.Copy(target, r, x, y);
        break;
    case kTransparent:
        source.CopyTransparent(target, r, x, y);
        break;
    case kRemapped:
        source.CopyRemapped(target, r, x, y);
        break;
    case kTransparentRemapped:
        source.CopyTransparentRemapped(target, r, x, y);
        break;
    }
}

const Mode kModes[] = {kCopy, kTransparent, kRemapped, kTransparentRemapped};

class BitmapBlitTest : public PlatformTest {
protected:
    // A source and a target in the given row orders, scrambled, with translating colours.
    void Pair(bool sourceTopDown, bool targetTopDown, int32_t sw = 80, int32_t sh = 12,
              int32_t tw = 90, int32_t th = 14) {
        source = Make(sw, sh, sourceTopDown);
        target = Make(tw, th, targetTopDown);
        Scramble(*source, 1);
        Scramble(*target, 2);
        SetSourceColors(*source);
        // Uses whatever map holds at this moment. A test that changes the map after Pair has to
        // call SetTargetColors again, or the model and the target's palette disagree.
        SetTargetColors(*target, map.data());
    }

    // Blits and compares both whole memories with the model's.
    void Check(Mode mode, const RECT& r, int32_t x, int32_t y) {
        // Both snapshots are taken before the blit: the model works on the target's old bytes,
        // since skipped pixels must keep them, and the source must come out unchanged.
        std::vector<uint8_t> expected = Memory(*target), sourceBefore = Memory(*source);
        Reference(mode, *source, *target, &expected, r, x, y, map.data());
        Blit(mode, *source, target.get(), &r, x, y);
        ASSERT_EQ(Memory(*target), expected) << "mode " << mode;
        ASSERT_EQ(Memory(*source), sourceBefore);
    }

    std::vector<uint8_t> map = Permutation(7, 3);
    std::unique_ptr<mBitmap> source, target;
};

TEST_F(BitmapBlitTest, EveryWidthAndSourceColumnInEveryRowOrder) {
    for (int order = 0; order < 4; order++) {
        // Bit 0 of the order makes the source top-down and bit 1 the target, which gives all four
        // pairings.
        Pair(order & 1, order & 2);
        // Key runs of every length from 1 to 40 across the source.
        source->info->transparentIndex = 0x1A5; // only the low byte counts
        for (int32_t y = 0; y < 12; y++) {
            int32_t x = 0, run = 1 + y;
            while (x < 80) {
                for (int32_t k = 0; k < run && x < 80; k++, x++) At(*source, x, y) = 0xA5;
                for (int32_t k = 0; k < (y % 3) + 1 && x < 80; k++, x++) {
                    At(*source, x, y) = uint8_t(x * 5 + y);
                }
                run = run % 40 + 3;
            }
        }
        for (Mode mode : kModes) {
            for (int32_t width = 1; width <= 67; width += 1) {
                for (int32_t sourceX : {0, 1, 3, 80 - width}) {
                    if (sourceX + width > 80) continue;
                    // Moves the left edge about, to vary the alignment, while the remainder keeps
                    // the right edge within 90 columns. Width 67 with sourceX 13 gives 80 % 24 =
                    // 8, so columns 8 to 74 are written.
                    int32_t left = (width + sourceX) % (90 - width + 1);
                    // All 12 source rows go to target rows 1 to 12, which leaves a row above and a
                    // row below that must stay untouched.
                    Check(mode, RECT{left, 1, left + width, 13}, sourceX, 0);
                    // A failed ASSERT in Check leaves only Check, so the loop has to look for it
                    // here or it would run on through every remaining width.
                    ASSERT_FALSE(HasFatalFailure()) << "order " << order << " width " << width;
                }
            }
            Check(mode, RECT{5, 7, 6, 8}, 9, 4); // one pixel
        }
    }
}

TEST_F(BitmapBlitTest, TransparentRowsOfTheKnownShapes) {
    Pair(true, false);
    source->info->transparentIndex = 0;
    map = Permutation(1, 0);
    // Swapping two entries of the identity keeps it a permutation, yet makes a translated copy
    // tell itself apart from a plain one: 5 arrives as 9. The target's colours are set again below
    // to match.
    map[5] = 9;
    map[9] = 5;
    SetTargetColors(*target, map.data());
    struct Case {
        std::vector<uint8_t> row;
    } cases[] = {
        {{0, 0, 5, 0, 7, 7, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {std::vector<uint8_t>(33, 0)},
        {{5}},
        {{0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        int32_t n = int32_t(c.row.size());
        // The row is placed from source column 3 and copied to target column 1, so the two sides
        // are aligned differently.
        for (int32_t k = 0; k < n; k++) At(*source, 3 + k, 2) = c.row[k];
        for (Mode mode : {kTransparent, kTransparentRemapped}) {
            Check(mode, RECT{1, 4, 1 + n, 5}, 3, 2);
        }
    }
    // The first case by hand: columns 0, 1, 3 and 6 keep the target's bytes.
    for (int32_t k = 0; k < 7; k++) At(*target, k, 0) = 0xEE;
    const uint8_t row[] = {0, 0, 5, 0, 7, 7, 0};
    for (int32_t k = 0; k < 7; k++) At(*source, k, 0) = row[k];
    RECT r{0, 0, 7, 1};
    source->CopyTransparent(target.get(), &r, 0, 0);
    const uint8_t plain[] = {0xEE, 0xEE, 5, 0xEE, 7, 7, 0xEE};
    for (int32_t k = 0; k < 7; k++) EXPECT_EQ(At(*target, k, 0), plain[k]) << k;
    // Goes over the result of the plain copy without a reset, so column 2 turning from 5 into 9
    // shows that the second copy wrote it.
    source->CopyTransparentRemapped(target.get(), &r, 0, 0);
    EXPECT_EQ(At(*target, 2, 0), 9);
}

TEST_F(BitmapBlitTest, IdenticalColoursCopyUntranslated) {
    Pair(false, true);
    std::vector<uint8_t> identity = Permutation(1, 0);
    SetTargetColors(*target, identity.data());
    source->info->transparentIndex = 7;
    map = identity;
    for (Mode mode : kModes) Check(mode, RECT{2, 3, 61, 11}, 11, 1);
    // When source and target colours agree, the remapped copies must find that no translation is
    // needed and leave it inactive.
    EXPECT_EQ(source->info->remapActive, 0u);
}

TEST_F(BitmapBlitTest, TargetColourChangeRebuildsTheTranslation) {
    Pair(true, true);
    source->info->transparentIndex = 40;
    Check(kRemapped, RECT{0, 0, 50, 10}, 3, 2);
    map = Permutation(11, 100);
    SetTargetColors(*target, map.data());
    // The same copy as before the change of colours. A translation still kept from the first copy
    // would follow the old map, 7 * i + 3, and fail here.
    Check(kRemapped, RECT{0, 0, 50, 10}, 3, 2);
    map = Permutation(13, 1);
    SetTargetColors(*target, map.data());
    Check(kTransparentRemapped, RECT{4, 1, 77, 9}, 0, 0);
    // Towards another target with other colours.
    auto other = Make(30, 5, false);
    Scramble(*other, 9);
    std::vector<uint8_t> otherMap = Permutation(3, 9);
    SetTargetColors(*other, otherMap.data());
    std::vector<uint8_t> expected = Memory(*other);
    RECT r{1, 1, 29, 4};
    Reference(kRemapped, *source, *other, &expected, r, 5, 5, otherMap.data());
    source->CopyRemapped(other.get(), &r, 5, 5);
    EXPECT_EQ(Memory(*other), expected);
    // Back to the first target, whose map is still 13 * i + 1. The copy to the other target came
    // in between, so the source may not go on using the translation made for that one.
    Check(kRemapped, RECT{0, 0, 50, 10}, 3, 2);
}

TEST_F(BitmapBlitTest, UnbuiltTranslationCopiesUntranslated) {
    Pair(false, false);
    source->info->transparentIndex = 3;
    // Only the model's map becomes the identity; the target's colours still call for 7 * i + 3.
    // The check therefore passes only if the copy falls back to untranslated bytes.
    map = Permutation(1, 0);
    TestFailAllocation(1);
    Check(kRemapped, RECT{0, 0, 40, 5}, 1, 1);
    EXPECT_EQ(TestMessageBoxes().size(), 1u);
    // The failure is armed again because the transparent copy tries to build the translation anew.
    // It must fall back as well, and still skip the key.
    TestFailAllocation(1);
    Check(kTransparentRemapped, RECT{0, 0, 40, 5}, 1, 1);
}

// A rectangle that does not fit is refused whole and never clipped. Against a source of 80x12 and
// a target of 90x14, sourceX 71 with width 10 ends at 81 and is refused, as is sourceY 8 with
// height 5, which ends at 13. Empty and reversed rectangles draw nothing, and the INT_MIN and
// INT_MAX cases would overflow if edges or sizes were added up in 32 bits.
TEST_F(BitmapBlitTest, RejectedRectanglesLeaveBothBitmapsAlone) {
    struct Case {
        RECT r;
        int32_t x, y;
    } cases[] = {
        {{-1, 0, 10, 5}, 0, 0},
        {{0, -1, 10, 5}, 0, 0},
        {{81, 0, 91, 5}, 0, 0},
        {{0, 10, 10, 15}, 0, 0},
        {{0, 0, 10, 5}, -1, 0},
        {{0, 0, 10, 5}, 0, -1},
        {{0, 0, 10, 5}, 71, 0},
        {{0, 0, 10, 5}, 0, 8},
        {{0, 0, 0, 5}, 0, 0},
        {{0, 5, 10, 5}, 0, 0},
        {{10, 0, 0, 5}, 0, 0},
        {{0, 0, 10, 5}, INT_MAX, 0},
        {{INT_MIN, 0, INT_MAX, 5}, 0, 0},
        {{0, INT_MIN, 10, INT_MAX}, 0, 0},
        {{1, 1, 2, 2}, INT_MAX, INT_MAX},
    };
    Pair(true, false, 80, 12, 90, 14);
    for (Mode mode : kModes) {
        for (const Case& c : cases) {
            std::vector<uint8_t> s = Memory(*source), t = Memory(*target);
            Blit(mode, *source, target.get(), &c.r, c.x, c.y);
            ASSERT_EQ(Memory(*target), t) << c.r.left << "," << c.r.top << " " << c.x << "," << c.y;
            ASSERT_EQ(Memory(*source), s);
        }
        RECT inside{0, 0, 4, 4};
        std::vector<uint8_t> s = Memory(*source);
        // The rectangle fits and does not overlap its source area, so it is refused only because
        // source and target are the same bitmap.
        Blit(mode, *source, source.get(), &inside, 4, 4); // onto itself
        Blit(mode, *source, nullptr, &inside, 0, 0);
        Blit(mode, *source, target.get(), nullptr, 0, 0);
        ASSERT_EQ(Memory(*source), s);
    }
    // A bit count other than 8 on either side.
    auto four = std::make_unique<mBitmap>();
    ASSERT_EQ(four->Create(40, 10, 4), 1);
    Scramble(*four, 5);
    // Fits both bitmaps, which leaves the bit count as the one reason to refuse the copy.
    RECT r{0, 0, 8, 4};
    for (Mode mode : kModes) {
        std::vector<uint8_t> f = Memory(*four), t = Memory(*target);
        Blit(mode, *source, four.get(), &r, 0, 0);
        Blit(mode, *four, target.get(), &r, 0, 0);
        EXPECT_EQ(Memory(*four), f);
        EXPECT_EQ(Memory(*target), t);
    }
}

TEST_F(BitmapBlitTest, ModeFollowsTheFlags) {
    Pair(false, true);
    source->info->transparentIndex = 0x42;
    RECT r{3, 2, 70, 12};
    for (uint32_t flags = 0; flags < 8; flags++) {
        source->info->flags = flags;
        std::vector<uint8_t> expected = Memory(*target);
        // Flags 0 to 3 name the four modes. From 4 to 7 the model is not applied, so the target is
        // expected to stay exactly as it was.
        if (flags <= 3) Reference(Mode(flags), *source, *target, &expected, r, 4, 1, map.data());
        source->CopyByMode(target.get(), &r, 4, 1);
        ASSERT_EQ(Memory(*target), expected) << flags;
    }
}

TEST_F(BitmapBlitTest, RandomCopiesMatchTheModel) {
    for (uint32_t seed = 1; seed <= 300; seed++) {
        // One generator per seed, so a failure can be repeated from the seed and step in its
        // message. The standard fixes the numbers of mt19937 but not those of
        // uniform_int_distribution, so the cases may differ between standard libraries.
        std::mt19937 random(seed);
        auto pick = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(random);
        };
        int32_t sw = pick(1, 140), sh = pick(1, 9), tw = pick(1, 140), th = pick(1, 9);
        Pair(pick(0, 1), pick(0, 1), sw, sh, tw, th);
        // About one case in four has identical colours, to reach the untranslated path that a
        // random map would hardly ever take.
        if (pick(0, 3) == 0) {
            map = Permutation(1, 0);
            SetTargetColors(*target, map.data());
        } else {
            // 2 * k + 1 is always odd, as Permutation requires.
            map = Permutation(2 * pick(0, 127) + 1, pick(0, 255));
            SetTargetColors(*target, map.data());
        }
        uint8_t key = uint8_t(pick(0, 255));
        source->info->transparentIndex = key;
        // Key runs and other runs of random lengths.
        for (int32_t y = 0; y < sh; y++) {
            for (int32_t x = 0; x < sw;) {
                bool isKey = pick(0, 1);
                for (int32_t n = pick(1, 50); n > 0 && x < sw; n--, x++) {
                    At(*source, x, y) = isKey ? key : uint8_t(pick(0, 255));
                }
            }
        }
        for (int step = 0; step < 6; step++) {
            // Sizes are bounded by the smaller bitmap and the corners by what is left over, so
            // every copy is valid. With a source 100 wide and a target 30 wide, w is at most 30,
            // left at most 30 - w and x at most 100 - w.
            int32_t w = pick(1, std::min(sw, tw)), h = pick(1, std::min(sh, th));
            int32_t left = pick(0, tw - w), top = pick(0, th - h);
            RECT r{left, top, left + w, top + h};
            Mode mode = Mode(pick(0, 3));
            source->info->flags = uint32_t(mode);
            std::vector<uint8_t> expected = Memory(*target);
            int32_t x = pick(0, sw - w), y = pick(0, sh - h);
            Reference(mode, *source, *target, &expected, r, x, y, map.data());
            source->CopyByMode(target.get(), &r, x, y);
            ASSERT_EQ(Memory(*target), expected) << "seed " << seed << " step " << step;
        }
    }
}

// Unlike the plain copies, CopyPlaced clips. The 100x100 source at x -20 loses 20 columns, so it
// covers target columns 0 to 79 and starts at source column 20. With the clip {10, 60, 50, 70} the
// source point is the clip's corner less the position: 10 + 20 = 30 and 60 - 50 = 10. Positions
// near INT_MAX would wrap around if the size were added in 32 bits.
TEST_F(BitmapBlitTest, PlacementClipsToTheTargetAndTheClip) {
    struct Case {
        int32_t x, y;
        bool hasClip;
        RECT clip;
        bool draws;
        RECT expected;
        int32_t sourceX, sourceY;
    } cases[] = {
        {-20, 50, false, {}, true, {0, 50, 80, 150}, 20, 0},
        {700, 0, false, {}, false, {}, 0, 0},
        {0, 480, false, {}, false, {}, 0, 0},
        {-100, 0, false, {}, false, {}, 0, 0},
        {0, -100, false, {}, false, {}, 0, 0},
        {600, 430, false, {}, true, {600, 430, 640, 480}, 0, 0},
        {-20, 50, true, {10, 60, 50, 70}, true, {10, 60, 50, 70}, 30, 10},
        {200, 200, true, {0, 0, 250, 230}, true, {200, 200, 250, 230}, 0, 0},
        {200, 200, true, {0, 0, 150, 150}, false, {}, 0, 0},
        {-30, -40, true, {10, 20, 640, 480}, true, {10, 20, 70, 60}, 40, 60},
        {-30, -40, true, {5, 5, 5, 100}, false, {}, 0, 0},
        {INT_MAX - 5, INT_MAX - 5, false, {}, false, {}, 0, 0},
        {INT_MIN, INT_MIN, false, {}, false, {}, 0, 0},
        // A clip reaching past the target is held to the target.
        {590, 470, true, {500, 400, 900, 900}, true, {590, 470, 640, 480}, 0, 0},
    };
    for (int order = 0; order < 4; order++) {
        Pair(order & 1, order & 2, 100, 100, 640, 480);
        for (Mode mode : kModes) {
            source->info->flags = uint32_t(mode);
            source->info->transparentIndex = 0x33;
            for (const Case& c : cases) {
                std::vector<uint8_t> expected = Memory(*target);
                if (c.draws) {
                    Reference(mode, *source, *target, &expected, c.expected, c.sourceX, c.sourceY,
                              map.data());
                }
                source->CopyPlaced(target.get(), c.x, c.y, c.hasClip ? &c.clip : nullptr);
                ASSERT_EQ(Memory(*target), expected) << c.x << "," << c.y << " mode " << mode;
            }
        }
    }
    // Has nothing to compare: with no target the call only has to return.
    source->CopyPlaced(nullptr, 0, 0, nullptr);
}

TEST_F(BitmapBlitTest, FillRectsFillsExactlyTheRectangles) {
    auto b = Make(12, 10, false);
    Scramble(*b, 3);
    std::vector<uint8_t> before = Memory(*b);
    RECT r{3, 1, 8, 4};
    b->FillRects(0xC4, &r, 1);
    std::vector<uint8_t> after = Memory(*b);
    int32_t stride = b->info->stride;
    for (int32_t row = 0; row < 10; row++) { // memory rows, the last one the top picture row
        for (int32_t x = 0; x < stride; x++) {
            // The bitmap is bottom-up with 10 rows, so memory row 9 is picture row 0 and the
            // filled rows 1 to 3 lie in memory rows 8 to 6.
            int32_t y = 9 - row;
            bool inside = y >= 1 && y < 4 && x >= 3 && x < 8;
            ASSERT_EQ(after[row * stride + x], inside ? 0xC4 : before[row * stride + x])
                << x << "," << y;
        }
    }
    // Every alignment and width, either row order, several rectangles in order.
    for (bool topDown : {false, true}) {
        auto big = Make(75, 6, topDown);
        for (int32_t left = 0; left < 8; left++) {
            for (int32_t width = 0; width <= 67; width++) {
                Scramble(*big, uint32_t(left * 100 + width));
                // Only the first two rectangles may be filled. The other four stick out on the
                // left, at the bottom and on the right, or are reversed, and each is skipped whole
                // without stopping the ones before it. The first is at most 7 + 67 = 74 wide at
                // its right edge, so it always fits the 75 columns.
                RECT rects[] = {{left, 0, left + width, 3},
                                {70, 2, 75, 6},
                                {-1, 0, 5, 1},
                                {0, 5, 5, 7},
                                {0, 0, 76, 1},
                                {5, 4, 3, 5}};
                std::vector<uint8_t> expected = Memory(*big);
                ptrdiff_t top = big->info->topRow - big->info->bits;
                for (int k = 0; k < 2; k++) {
                    for (int32_t y = rects[k].top; y < rects[k].bottom; y++) {
                        for (int32_t x = rects[k].left; x < rects[k].right; x++) {
                            expected[top + y * big->info->rowStep + x] = 0x5E;
                        }
                    }
                }
                big->FillRects(0x5E, rects, 6);
                ASSERT_EQ(Memory(*big), expected) << left << " " << width;
            }
        }
        std::vector<uint8_t> expected = Memory(*big);
        big->FillRects(1, nullptr, 3);
        RECT any{0, 0, 5, 5};
        big->FillRects(1, &any, 0);
        EXPECT_EQ(Memory(*big), expected);
    }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The part a transparent copy puts down: the bounds of the pixels that are not the key, found
// from both ends of every row whatever its length and in either row order; the whole bitmap
// without transparency, and nothing when every pixel is the key.
TEST_F(BitmapBlitTest, DrawnBoundsHoldEveryPixelThatIsNotTheKey) {
    constexpr uint8_t kKey = 9;
    struct Pixel {
        int32_t x, y;
    };
    struct Case {
        const char* what;
        int32_t width, height;
        std::vector<Pixel> drawn;
        RECT bounds;
    };
    const Case cases[] = {
        {"all key", 37, 5, {}, {0, 0, 0, 0}},
        {"one pixel", 37, 5, {{20, 3}}, {20, 3, 21, 4}},
        {"the corners", 37, 5, {{0, 0}, {36, 4}}, {0, 0, 37, 5}},
        {"a wide row inside narrow ones",
         40,
         6,
         {{17, 1}, {3, 2}, {35, 2}, {18, 4}},
         {3, 1, 36, 5}},
        {"a pixel inside the columns found", 24, 4, {{2, 0}, {20, 0}, {10, 3}}, {2, 0, 21, 4}},
        {"one column", 1, 7, {{0, 2}, {0, 5}}, {0, 2, 1, 6}},
    };
    for (bool topDown : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (topDown ? ", top-down" : ", bottom-up"));
            auto b = Make(c.width, c.height, topDown);
            for (int32_t y = 0; y < c.height; y++)
                for (int32_t x = 0; x < c.width; x++) At(*b, x, y) = kKey;
            // Never equal to the key: the values start at 10 and, with columns up to 36, do not
            // wrap.
            for (const Pixel& p : c.drawn) At(*b, p.x, p.y) = uint8_t(kKey + 1 + p.x);
            EXPECT_EQ(b->DrawnBounds(), (RECT{0, 0, c.width, c.height})); // opaque: all of it
            // Has to come after the opaque check above, since it is what makes the key count as
            // undrawn.
            b->SetTransparent(kKey);
            EXPECT_EQ(b->DrawnBounds(), c.bounds);
        }
    // Every width up to a few words, a few pixels scattered at random, against a plain scan.
    std::mt19937 random(7);
    for (int32_t width = 1; width <= 70; width++)
        for (int round = 0; round < 8; round++) {
            const int32_t height = 1 + int32_t(random() % 6);
            auto b = Make(width, height, round % 2 == 0);
            for (int32_t y = 0; y < height; y++)
                for (int32_t x = 0; x < width; x++)
                    At(*b, x, y) = random() % 23 == 0 ? uint8_t(random() % 256) : kKey;
            // Starts inside out, so the first pixel found sets all four edges. Right and bottom
            // are exclusive, hence the x + 1 and y + 1; a right edge still at 0 means that no
            // pixel was found, and the empty rectangle is expected.
            RECT want{width, height, 0, 0};
            for (int32_t y = 0; y < height; y++)
                for (int32_t x = 0; x < width; x++)
                    if (At(*b, x, y) != kKey) {
                        want = RECT{std::min<LONG>(want.left, x), std::min<LONG>(want.top, y),
                                    std::max<LONG>(want.right, x + 1),
                                    std::max<LONG>(want.bottom, y + 1)};
                    }
            if (want.right == 0) want = RECT{0, 0, 0, 0};
            b->SetTransparent(kKey);
            ASSERT_EQ(b->DrawnBounds(), want) << width << "x" << height << " round " << round;
        }
}

class BitmapDrawTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BlitTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        window = CreateWindowExA(0, "BlitTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // An identity palette in the window, and bitmaps of its colours: indexes go unchanged.
        entries = IdentityEntries(false);
        palette = MakePalette(entries);
        dc = GetDC(window);
        // The palette has to be selected before it is realized, and both happen on the same DC
        // that the tests draw with.
        SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        for (int i = 0; i < 256; i++) {
            colors[i] = Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        }
    }
    void TearDown() override {
        // The DC is held from SetUp through the whole test and goes back before the base class
        // tears the platform down.
        ReleaseDC(window, dc);
        PlatformTest::TearDown();
    }

    // Pixel (x, y) of the picture is Value(x, y), all inside the identity's reserved entries.
    static uint8_t Value(int32_t x, int32_t y) { return uint8_t(10 + (x * 3 + y * 7) % 236); }
    void Paint(mBitmap& b) {
        b.SetColors(colors, 0, 256);
        for (int32_t y = 0; y < b.info->height; y++) {
            for (int32_t x = 0; x < b.info->width; x++) At(b, x, y) = Value(x, y);
        }
    }
    // The window shows the picture's (sourceX, sourceY) at `r` and black elsewhere.
    void ExpectShown(const RECT& r, int32_t sourceX, int32_t sourceY) {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> pixels = TestWindowPixels(window, &w, &h);
        ASSERT_EQ(w, 200);
        ASSERT_EQ(h, 100);
        for (int32_t y = 0; y < h; y++) {
            for (int32_t x = 0; x < w; x++) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                // Value yields 10 to 245 and never 0, so a picture pixel outside the rectangle
                // cannot pass for the black background.
                int expected = inside ? Value(x - r.left + sourceX, y - r.top + sourceY) : 0;
                ASSERT_EQ(pixels[y * w + x], expected) << x << "," << y;
            }
        }
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    std::vector<PALETTEENTRY> entries;
    HPALETTE palette = nullptr;
    RGBQUAD colors[256];
};

TEST_F(BitmapDrawTest, SectionIsBlitted) {
    mBitmap stage;
    ASSERT_EQ(stage.CreateSection(150, 90, 0), 1);
    Paint(stage);
    RECT r{10, 20, 110, 70};
    stage.Draw(dc, &r, 10, 20);
    ExpectShown(r, 10, 20);
    const PALETTEENTRY& e = entries[Value(10, 20)];
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(e.peRed, e.peGreen, e.peBlue));
    RECT corner{0, 0, 30, 10};
    stage.Draw(dc, &corner, 50, 40);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels = TestWindowPixels(window, &w, &h);
    for (int32_t y = 0; y < 10; y++) {
        for (int32_t x = 0; x < 30; x++) ASSERT_EQ(pixels[y * w + x], Value(50 + x, 40 + y));
    }
    // Lies outside the corner just drawn, so it must still show the first drawing, where window
    // and picture coordinates were the same.
    EXPECT_EQ(pixels[40 * w + 60], Value(60, 40));
}

TEST_F(BitmapDrawTest, BottomUpGlobalMemoryBitmapIsTransferredUpright) {
    mBitmap frame(150, 90, 8);
    Paint(frame);
    RECT r{30, 5, 95, 60};
    // Neighbouring rows differ by 7 in Value, so a picture drawn upside down, or a source row
    // counted from the bottom, fails the comparison.
    frame.Draw(dc, &r, 7, 21);
    ExpectShown(r, 7, 21);
}

TEST_F(BitmapDrawTest, TopDownGlobalMemoryBitmapIsTransferredUpright) {
    mBitmap frame(150, -90, 8);
    Paint(frame);
    RECT r{30, 5, 95, 60};
    frame.Draw(dc, &r, 7, 21);
    ExpectShown(r, 7, 21);
    // Its own header is left as it was.
    EXPECT_EQ(frame.info->header->biHeight, 90);
}

} // namespace
