// The changed-rectangle pool: clipping and column alignment, merging, absorbing, splitting,
// the pool limit, and a property test of the list and of what Compose and Present redraw.
#include "platform/kernel.h"
#include "tests/engine/DirectorTest.h"

#include <random>

namespace {

class DirtyTest : public DirectorTest {
protected:
    // A stage whose changes recorded at construction are already presented.
    mDirector* Clean(int32_t width, int32_t height, int32_t capacity = 50) {
        mDirector* d = Stage(width, height, capacity);
        // The constructor records the whole stage as changed. Present empties the list even
        // without a Compose before it, so tests start with no records.
        d->Present();
        return d;
    }
};

// Right edges round up to a multiple of four: (98 + 3) & ~3 is 100, two columns past the stage.
// Entry 0 of the pool is the list's sentinel, marked by its top value, and it uses up one place of
// the capacity.
TEST_F(DirtyTest, ConstructionRecordsTheWholeStage) {
    mDirector* d = Stage(98, 30);
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 100, 30}}));
    EXPECT_EQ(d->dirtyCapacity, 50);
    EXPECT_EQ(d->dirtyRects[0].top, mDirector::kSentinel);
}

struct ClipCase {
    RECT given;
    std::vector<RECT> recorded;
};

TEST_F(DirtyTest, InvalidateClipsToTheStageAndAlignsColumns) {
    // Clipping comes first, then the left edge rounds down and the right edge up to multiples of
    // four. Columns 3 to 5 become 0 to 8; columns 95 to 120 are clipped to 95 to 100 and then
    // start at 92. Rows are clipped but not rounded. Rectangles that are empty, inverted or wholly
    // outside leave no record.
    const ClipCase cases[] = {
        {{3, 0, 5, 10}, {{0, 0, 8, 10}}},
        {{-5, -5, 2, 2}, {{0, 0, 4, 2}}},
        {{200, 0, 300, 10}, {}},
        {{0, 50, 10, 60}, {}},
        {{10, 10, 10, 20}, {}},
        {{10, 20, 20, 10}, {}},
        {{95, 40, 120, 90}, {{92, 40, 100, 50}}},
    };
    for (const ClipCase& c : cases) {
        Clean(100, 50);
        director->Invalidate(&c.given, 1);
        EXPECT_EQ(Records(), c.recorded) << c.given.left << "," << c.given.top;
        // Stage builds the next director before its assignment would destroy the old one, so the
        // old one is released here first.
        director.reset();
    }
}

TEST_F(DirtyTest, RightEdgeMayPassAnUnalignedWidthByUpToThreePixels) {
    Clean(98, 20);
    Invalidate(90, 0, 98, 5);
    EXPECT_EQ(Records(), (std::vector<RECT>{{88, 0, 100, 5}}));
}

TEST_F(DirtyTest, InvalidateTakesAListOfRectangles) {
    Clean(100, 50);
    RECT both[2] = {{0, 0, 4, 4}, {40, 40, 44, 44}};
    director->Invalidate(both, 2);
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 4, 4}, {40, 40, 44, 44}}));
}

// Rectangles are added one by one in the given order, while the expected records stand in list
// order.
struct MergeCase {
    const char* name;
    std::vector<RECT> added;
    std::vector<RECT> recorded;
};

TEST_F(DirtyTest, MergesAbsorbsAndSplitsInOrder) {
    // A new rectangle that overlaps a record keeps only what lies outside it. In the third case
    // the shared rows are 8 to 16, so the new one leaves a right piece at columns 16 to 24 and a
    // full-width piece below from row 16. In the last case the left piece, columns 0 to 8 of rows
    // 4 to 12, has the same rows as the record it touches and joins it, giving 0 to 16; the pieces
    // above and below stay separate.
    const MergeCase cases[] = {
        {"same columns, touching", {{0, 0, 8, 8}, {0, 8, 8, 16}}, {{0, 0, 8, 16}}},
        {"same rows, touching", {{0, 0, 8, 8}, {8, 0, 16, 8}}, {{0, 0, 16, 8}}},
        {"proper overlap splits",
         {{0, 0, 16, 16}, {8, 8, 24, 24}},
         {{0, 0, 16, 16}, {16, 8, 24, 16}, {8, 16, 24, 24}}},
        {"new one contains two", {{0, 0, 4, 4}, {8, 8, 12, 12}, {0, 0, 16, 16}}, {{0, 0, 16, 16}}},
        {"inside a record adds nothing", {{0, 0, 16, 16}, {4, 4, 8, 8}}, {{0, 0, 16, 16}}},
        {"corner touch keeps both", {{0, 0, 8, 8}, {8, 8, 16, 16}}, {{0, 0, 8, 8}, {8, 8, 16, 16}}},
        {"sorted by top then left",
         {{40, 20, 44, 24}, {0, 20, 4, 24}, {20, 0, 24, 4}},
         {{20, 0, 24, 4}, {0, 20, 4, 24}, {40, 20, 44, 24}}},
        {"left piece joins the record it touches",
         {{8, 4, 16, 12}, {0, 0, 12, 16}},
         {{0, 0, 12, 4}, {0, 4, 16, 12}, {0, 12, 12, 16}}},
    };
    for (const MergeCase& c : cases) {
        Clean(100, 50);
        for (const RECT& r : c.added) director->Invalidate(&r, 1);
        EXPECT_EQ(Records(), c.recorded) << c.name;
        director.reset();
    }
}

TEST_F(DirtyTest, AFullPoolBoundsEverythingInOneRecord) {
    // A capacity of 3 means the sentinel and two records, so the count is 3 once both are in use.
    mDirector* d = Clean(100, 50, 3);
    Invalidate(0, 0, 8, 8);
    Invalidate(40, 40, 48, 48);
    EXPECT_EQ(d->dirtyCount, 3);
    Invalidate(0, 8, 8, 16); // merges: the freed record takes the merged one
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 8, 16}, {40, 40, 48, 48}}));
    // The bounding box of the two records and the new rectangle replaces them all: right edge 84
    // from the new one, bottom 48 from the second. That leaves the sentinel and one record, a
    // count of 2.
    Invalidate(80, 0, 84, 4); // no record left
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 84, 48}}));
    EXPECT_EQ(d->dirtyCount, 2);
    Invalidate(20, 20, 30, 30); // inside: nothing more is needed
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 84, 48}}));
    d->Present();
    EXPECT_EQ(d->dirtyCount, 1);
    Invalidate(40, 40, 48, 48);
    EXPECT_EQ(Records(), (std::vector<RECT>{{40, 40, 48, 48}}));
}

TEST_F(DirtyTest, AMergeIntoASplitKeepsTheUnlinkedRecordsArea) {
    // Room for three records after a tick: the third rectangle merges with the second, and the
    // merged one splits around the first into two pieces.
    mDirector* d = Stage(100, 50, 4);
    // The tick empties the list, leaving three of the four places free.
    d->Tick();
    Invalidate(36, 10, 48, 20);
    Invalidate(32, 0, 40, 8);
    // This has the columns of the record above it, so the two become rows 0 to 12 and the old
    // record is unlinked. The merged one then overlaps the first rectangle in rows 10 to 12 and
    // splits into a left piece, columns 32 to 36, and a top piece, rows 0 to 10. Until both are in
    // the list no record holds that area, so losing a piece would lose a change already recorded.
    Invalidate(32, 8, 40, 12);
    CoverGrid covered(103, 50);
    for (const RECT& r : Records()) covered.Add(r);
    for (int32_t y = 0; y < 12; y++) {
        for (int32_t x = 32; x < 40; x++) ASSERT_EQ(covered.At(x, y), 1) << x << "," << y;
    }
    EXPECT_EQ(Records(), (std::vector<RECT>{{32, 0, 40, 10}, {32, 10, 36, 12}, {36, 10, 48, 20}}));
    EXPECT_EQ(d->dirtyCount, 4);
}

TEST_F(DirtyTest, AbsorbedRecordsGoBackToThePool) {
    mDirector* d = Clean(100, 50, 4);
    // In the first round the large rectangle frees two records and takes one. From the second
    // round on the small ones lie inside it and add nothing, and the large one takes the place of
    // its equal. A record not given back would raise the count above 2 and soon use up the four
    // places.
    for (int i = 0; i < 10; i++) {
        Invalidate(0, 0, 4, 4);
        Invalidate(8, 0, 12, 4);
        Invalidate(0, 0, 16, 16); // absorbs both
        EXPECT_EQ(d->dirtyCount, 2);
    }
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 16, 16}}));
}

TEST_F(DirtyTest, PresentEmptiesTheList) {
    mDirector* d = Stage(100, 50);
    Invalidate(0, 0, 8, 8);
    d->Tick();
    EXPECT_EQ(d->dirtyCount, 1);
    // An empty list is the sentinel linked to itself, which is also where a walk of the list
    // stops.
    EXPECT_EQ(d->dirtyRects[0].next, &d->dirtyRects[0]);
    EXPECT_TRUE(Records().empty());
}

TEST_F(DirtyTest, SetDirtyCapacityForgetsRecordedChanges) {
    mDirector* d = Stage(100, 50);
    // The record of the whole stage made at construction is still waiting here, and the new pool
    // starts without it.
    d->SetDirtyCapacity(100);
    EXPECT_EQ(d->dirtyCapacity, 100);
    EXPECT_EQ(d->dirtyCount, 1);
    EXPECT_TRUE(Records().empty());
}

TEST_F(DirtyTest, WithoutAPoolNothingIsRecordedOrPresented) {
    mDirector* d = Clean(100, 50);
    Probe probe({0, 0, 10, 10}, 1, 77);
    d->AddRenderer(&probe);
    // With the allocation of the new pool failing, capacity and count are both 0: there is not
    // even a sentinel. Invalidate and Tick must then do nothing with the list, so the probe's
    // index 77 stays out of the window.
    TestFailAllocation(1);
    d->SetDirtyCapacity(100);
    EXPECT_EQ(d->dirtyCapacity, 0);
    EXPECT_EQ(d->dirtyCount, 0);
    Invalidate(0, 0, 50, 50);
    d->Tick();
    EXPECT_EQ(Pixel(0, 0), 0); // the probe never reached the window
    d->SetDirtyCapacity(0);
    EXPECT_EQ(d->dirtyRects, nullptr);
}

// ---- Property: random Invalidate sequences

RECT RandomRect(std::mt19937& rng, int32_t width, int32_t height) {
    // Corners start up to 20 pixels outside the stage and sizes include 0, so some rectangles are
    // clipped, some empty and some miss the stage. The braces below draw the width before the
    // height, so a seed gives the same rectangle again.
    std::uniform_int_distribution<int32_t> x(-20, width + 20), y(-20, height + 20);
    std::uniform_int_distribution<int32_t> size(0, 40);
    int32_t left = x(rng), top = y(rng);
    return RECT{left, top, left + size(rng), top + size(rng)};
}

// Invariants of the list after `rects`, with the pool large enough never to run out.
void CheckList(const std::vector<RECT>& records, const std::vector<RECT>& given, int32_t width,
               int32_t height, uint32_t seed) {
    // Rounding a right edge up adds at most three columns, so both grids are that much wider than
    // the stage. Width 101, for example, can give a right edge of 104.
    const int32_t padded = width + 3;
    CoverGrid covered(padded, height), aligned(padded, height);
    for (size_t i = 0; i < records.size(); i++) {
        const RECT& r = records[i];
        // These bounds are checked before the record is added to the grid, which has no check of
        // its own.
        ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= padded && r.bottom <= height &&
                    r.left < r.right && r.top < r.bottom)
            << "seed " << seed;
        ASSERT_EQ(r.left % 4, 0) << "seed " << seed;
        ASSERT_EQ(r.right % 4, 0) << "seed " << seed;
        if (i > 0) {
            const RECT& p = records[i - 1];
            // The order is strict, so two records with the same top left corner fail here too.
            ASSERT_TRUE(p.top < r.top || (p.top == r.top && p.left < r.left)) << "seed " << seed;
        }
        covered.Add(r);
    }
    for (const RECT& g : given) {
        // The expected area is worked out from the input alone: clip, skip what is empty, then
        // widen the columns to multiples of four.
        RECT c{std::max(g.left, 0), std::max(g.top, 0), std::min(g.right, width),
               std::min(g.bottom, height)};
        if (c.left >= c.right || c.top >= c.bottom) continue;
        aligned.Add(RECT{c.left & ~3, c.top, std::min((c.right + 3) & ~3, padded), c.bottom});
    }
    for (size_t i = 0; i < covered.cells.size(); i++) {
        // The records must not overlap, while the given rectangles may. That is why the second
        // grid is only asked whether a pixel was hit at all.
        ASSERT_LE(covered.cells[i], 1) << "overlap, seed " << seed;
        // Exactly the aligned invalidated pixels: all of them, and nothing else.
        ASSERT_EQ(covered.cells[i], aligned.cells[i] > 0 ? 1 : 0) << "seed " << seed;
    }
}

TEST_F(DirtyTest, RandomSequencesKeepTheListSound) {
    const int32_t width = 101, height = 67;
    for (uint32_t seed = 1; seed <= 300; seed++) {
        std::mt19937 rng(seed);
        mDirector* d = Clean(width, height, 5000);
        std::vector<RECT> given(std::uniform_int_distribution<int>(1, 40)(rng));
        for (RECT& r : given) {
            r = RandomRect(rng, width, height);
            d->Invalidate(&r, 1);
        }
        // Had the pool run out, one bounding record would cover more than was invalidated and the
        // exact comparison would not hold.
        ASSERT_LT(d->dirtyCount, d->dirtyCapacity);
        CheckList(Records(), given, width, height, seed);
        // An ASSERT in a helper leaves only the helper, so the test itself has to stop here.
        if (HasFatalFailure()) return;
        director.reset();
    }
}

// The recording rule, walking the whole list for every rectangle: the list in order and the
// number of records in it; a rectangle with no record left bounds the whole list.
struct DirtyModel {
    // As in the director, the capacity includes the sentinel, and the count starts at 1 for it.
    int32_t capacity = 0;
    int32_t count = 1;
    std::vector<RECT> list;

    void Add(int32_t L, int32_t T, int32_t R, int32_t B) {
        // A capacity below 2 has no place beside the sentinel. Empty pieces from a split would end
        // here as well.
        if (capacity < 2 || L >= R || T >= B) return;
        for (size_t i = 0; i < list.size(); i++) {
            // This is a copy because the erasures and the nested calls below change the list it
            // came from.
            const RECT q = list[i];
            // Only rectangles with a gap between them are passed over. Those that merely touch go
            // on, as they may still merge.
            if (R < q.left || L > q.right || B < q.top || T > q.bottom) continue;
            if (L <= q.left && R >= q.right && T <= q.top && B >= q.bottom) {
                // Swallowing a record does not end the walk, as more may lie inside. Stepping back
                // lets the loop's increment land on the record that moved into this place; at
                // index 0 the unsigned value wraps round and returns to 0.
                list.erase(list.begin() + ptrdiff_t(i--));
                count--;
                continue;
            }
            if (L == q.left && R == q.right) {
                list.erase(list.begin() + ptrdiff_t(i));
                count--;
                // With equal columns and no gap, the union is itself a rectangle. It walks the
                // list again from the start, because its larger area may now meet records already
                // passed.
                return Add(L, std::min(T, q.top), R, std::max(B, q.bottom));
            }
            if (T == q.top && B == q.bottom) {
                list.erase(list.begin() + ptrdiff_t(i));
                count--;
                return Add(std::min(L, q.left), T, std::max(R, q.right), B);
            }
            // On a real overlap the record stays and the new rectangle is cut around it: left and
            // right pieces over the shared rows, then full-width pieces above and below. Each
            // piece walks the list afresh and may merge. The order matters, since it decides which
            // merges happen first and when the pool fills. A rectangle inside the record has no
            // pieces and adds nothing.
            if (R > q.left && L < q.right && B > q.top && T < q.bottom) {
                int32_t top = std::max(T, q.top), bottom = std::min(B, q.bottom);
                if (L < q.left) Add(L, top, q.left, bottom);
                if (R > q.right) Add(q.right, top, R, bottom);
                if (T < q.top) Add(L, T, R, q.top);
                if (B > q.bottom) Add(L, q.bottom, R, B);
                return;
            }
        }
        // With capacity 2, records 0,0,4,4 and then 8,8,12,12 end as the single record 0,0,12,12.
        // The count becomes 2: the sentinel and that record.
        if (count >= capacity) {
            for (const RECT& q : list) {
                L = std::min(L, q.left), T = std::min(T, q.top);
                R = std::max(R, q.right), B = std::max(B, q.bottom);
            }
            list.assign(1, RECT{L, T, R, B});
            count = 2;
            return;
        }
        // The place is after all records with a smaller top, then after those of the same top with
        // a smaller left.
        size_t at = 0;
        while (at < list.size() && list[at].top < T) at++;
        while (at < list.size() && list[at].top == T && list[at].left < L) at++;
        list.insert(list.begin() + ptrdiff_t(at), RECT{L, T, R, B});
        count++;
    }
    void Invalidate(const RECT& r, int32_t width, int32_t height) {
        int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
        int32_t right = std::min(r.right, width), bottom = std::min(r.bottom, height);
        // The emptiness test has to come before the rounding: columns 10 to 10 would otherwise
        // grow to 8 to 12 and be recorded.
        if (top < bottom && left < right) Add(left & ~3, top, (right + 3) & ~3, bottom);
    }
};

TEST_F(DirtyTest, RandomSequencesRecordWhatTheWholeWalkRecords) {
    const int32_t width = 101, height = 67;
    // Capacity 2 leaves one record, so nearly each step tests the bounding rule; 4 and 12 mix it
    // with splits and merges; 5000 never fills.
    for (int32_t capacity : {2, 4, 12, 5000}) {
        for (uint32_t seed = 1; seed <= 300; seed++) {
            std::mt19937 rng(seed);
            mDirector* d = Clean(width, height, capacity);
            DirtyModel model;
            model.capacity = capacity;
            int n = std::uniform_int_distribution<int>(1, 40)(rng);
            for (int i = 0; i < n; i++) {
                RECT r = RandomRect(rng, width, height);
                d->Invalidate(&r, 1);
                model.Invalidate(r, width, height);
                // List and count are compared after each step, so a failure names the first
                // rectangle where the two part.
                ASSERT_EQ(Records(), model.list) << "seed " << seed << " step " << i;
                ASSERT_EQ(d->dirtyCount, model.count) << "seed " << seed << " step " << i;
            }
            director.reset();
        }
    }
}

// Small pools: every invalidated pixel is recorded once, and what Present shows equals a full
// redraw.
TEST_F(DirtyTest, ASmallPoolForgetsNoChange) {
    const int32_t width = 64, height = 48;
    for (int32_t capacity : {2, 3, 4, 6, 12}) {
        for (uint32_t seed = 1; seed <= 100; seed++) {
            std::mt19937 rng(seed);
            mDirector* d = Clean(width, height, capacity);
            std::vector<RECT> given(30);
            for (RECT& r : given) {
                r = RandomRect(rng, width, height);
                d->Invalidate(&r, 1);
                ASSERT_LE(d->dirtyCount, d->dirtyCapacity);
                // The count must match the linked records plus the sentinel at each step, so that
                // no record is lost between the list and the pool.
                ASSERT_EQ(d->dirtyCount, int32_t(Records().size()) + 1);
            }
            CoverGrid covered(width + 3, height), aligned(width + 3, height);
            for (const RECT& r : Records()) {
                ASSERT_TRUE(r.left >= 0 && r.right <= width + 3 && r.top >= 0 &&
                            r.bottom <= height);
                covered.Add(r);
            }
            for (const RECT& g : given) {
                RECT c{std::max(g.left, 0), std::max(g.top, 0), std::min(g.right, width),
                       std::min(g.bottom, height)};
                // These are clipped but not rounded, because a small pool may record more than was
                // asked. Only a lower bound is tested: each invalidated pixel lies in exactly one
                // record, and extra pixels are allowed.
                if (c.left < c.right && c.top < c.bottom) aligned.Add(c);
            }
            for (size_t i = 0; i < covered.cells.size(); i++) {
                ASSERT_LE(covered.cells[i], 1) << "overlap, seed " << seed;
                if (aligned.cells[i] > 0) {
                    ASSERT_EQ(covered.cells[i], 1) << "seed " << seed;
                }
            }
            director.reset();
        }
    }
    // The second half checks the picture instead of the list. The width of 90 rounds up to 92, so
    // records can pass the right edge, and the two renderers overlap in columns 30 to 70 of rows
    // 20 to 50.
    for (int32_t capacity : {2, 4, 6}) {
        for (uint32_t seed = 1; seed <= 40; seed++) {
            std::mt19937 rng(seed);
            mDirector* d = Stage(90, 60, capacity);
            ExpectRecordsRedrawnAsAFullRedraw(
                {5, 3, 70, 50}, {30, 20, 89, 59},
                [&] {
                    // This runs after the first frame has been presented, so the records come from
                    // these rectangles alone.
                    int n = std::uniform_int_distribution<int>(1, 25)(rng);
                    for (int i = 0; i < n; i++) {
                        RECT r = RandomRect(rng, 90, 60);
                        d->Invalidate(&r, 1);
                    }
                },
                "capacity " + std::to_string(capacity) + " seed " + std::to_string(seed));
            if (HasFatalFailure()) return;
            director.reset();
        }
    }
}

// Compose and Present redraw and copy exactly the recorded pixels: the window equals a full
// redraw there and still shows the previous picture everywhere else.
TEST_F(DirtyTest, PresentCopiesExactlyTheRecordedPixels) {
    for (uint32_t seed = 1; seed <= 40; seed++) {
        std::mt19937 rng(seed);
        // The large pool keeps the records exact. A bounding record would redraw pixels that
        // should still show the first frame.
        mDirector* d = Stage(90, 60, 5000);
        ExpectRecordsRedrawnAsAFullRedraw(
            {5, 3, 70, 50}, {30, 20, 89, 59},
            [&] {
                std::vector<RECT> given(std::uniform_int_distribution<int>(1, 25)(rng));
                for (RECT& r : given) {
                    r = RandomRect(rng, 90, 60);
                    d->Invalidate(&r, 1);
                }
                // A failure here leaves only the lambda, and the helper carries on; the check
                // after the helper's return ends the test.
                ASSERT_LT(d->dirtyCount, d->dirtyCapacity);
            },
            "seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
        director.reset();
    }
}

} // namespace
