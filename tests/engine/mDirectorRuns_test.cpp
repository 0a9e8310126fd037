// The changed area in joined rectangles: which records join, that the joined rectangles cover
// exactly the records' pixels, and that a frame presented through them equals a full redraw.
#include "engine/mDirectorRuns.h"
#include "tests/engine/DirectorTest.h"

#include <algorithm>
#include <random>
#include <tuple>

namespace {

// A changed list through its own sentinel, in the given order.
struct List {
    std::vector<DirtyRect> records;
    explicit List(const std::vector<RECT>& rects) : records(rects.size() + 1) {
        records[0] = DirtyRect{0, 0, 0, 0, &records[0]};
        DirtyRect* last = &records[0];
        for (size_t i = 0; i < rects.size(); i++) {
            const RECT& r = rects[i];
            records[i + 1] = DirtyRect{r.left, r.top, r.right, r.bottom, &records[0]};
            last->next = &records[i + 1];
            last = last->next;
        }
    }
    const DirtyRect* sentinel() const { return &records[0]; }
};

std::vector<RECT> Sorted(std::vector<RECT> rects) {
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) {
        return std::tie(a.top, a.left) < std::tie(b.top, b.left);
    });
    return rects;
}

std::vector<RECT> Joined(const std::vector<RECT>& records) {
    List list(records);
    std::vector<RECT> out(changed_area::kMaxRuns);
    int32_t count = changed_area::Coalesce(list.sentinel(), out.data(), int32_t(out.size()));
    EXPECT_GE(count, 0);
    out.resize(size_t(std::max(count, 0)));
    return Sorted(out);
}

struct JoinCase {
    const char* name;
    std::vector<RECT> records; // sorted by top, then left, as the pool keeps them
    std::vector<RECT> joined;  // sorted the same way
};

TEST(ChangedAreaTest, JoinsRecordsSideBySideAndEqualColumnsEndToEnd) {
    const JoinCase cases[] = {
        {"empty", {}, {}},
        {"one", {{4, 2, 12, 9}}, {{4, 2, 12, 9}}},
        {"side by side", {{0, 0, 8, 10}, {8, 0, 16, 10}}, {{0, 0, 16, 10}}},
        {"three in a row", {{0, 0, 4, 5}, {4, 0, 8, 5}, {8, 0, 20, 5}}, {{0, 0, 20, 5}}},
        {"stacked", {{0, 0, 8, 5}, {0, 5, 8, 10}}, {{0, 0, 8, 10}}},
        {"moved sprite's pieces",
         {{0, 0, 16, 3}, {0, 3, 4, 10}, {4, 3, 20, 13}},
         {{0, 0, 16, 3}, {0, 3, 20, 10}, {4, 10, 20, 13}}},
        {"split by the other's band",
         {{0, 0, 8, 10}, {8, 5, 16, 15}},
         {{0, 0, 8, 5}, {0, 5, 16, 10}, {8, 10, 16, 15}}},
        {"apart across", {{0, 0, 4, 4}, {8, 0, 12, 4}}, {{0, 0, 4, 4}, {8, 0, 12, 4}}},
        {"apart down", {{0, 0, 4, 4}, {0, 6, 4, 8}}, {{0, 0, 4, 4}, {0, 6, 4, 8}}},
        {"other columns below", {{0, 0, 8, 4}, {0, 4, 12, 8}}, {{0, 0, 8, 4}, {0, 4, 12, 8}}},
        {"far edges leave a rectangle whole",
         {{0, 0, 8, 100}, {100, 50, 108, 60}},
         {{0, 0, 8, 100}, {100, 50, 108, 60}}},
        {"past the right edge", {{84, 0, 88, 6}, {88, 0, 92, 6}, {84, 6, 92, 9}}, {{84, 0, 92, 9}}},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(Joined(c.records), c.joined) << c.name;
}

// Rows handed to the blitters: one per rectangle and row.
int64_t Rows(const std::vector<RECT>& rects) {
    int64_t rows = 0;
    for (const RECT& r : rects) rows += r.bottom - r.top;
    return rows;
}

class ChangedAreaStageTest : public DirectorTest {
protected:
    // Replaces the stage's changed list with `rects`, taken from its pool in this order.
    void SetRecords(const std::vector<RECT>& rects) {
        mDirector* d = director.get();
        ASSERT_LT(int32_t(rects.size()) + 1, d->dirtyCapacity);
        DirtyRect* last = &d->dirtyRects[0];
        for (size_t i = 0; i < rects.size(); i++) {
            const RECT& r = rects[i];
            DirtyRect* record = &d->dirtyRects[i + 1];
            *record = DirtyRect{r.left, r.top, r.right, r.bottom, &d->dirtyRects[0]};
            last->next = record;
            last = record;
        }
        last->next = &d->dirtyRects[0];
        d->dirtyCount = int32_t(rects.size()) + 1;
    }
};

// From random invalidations: the joined rectangles cover each recorded pixel once and
// nothing else, in no more rows than the records.
TEST_F(ChangedAreaStageTest, JoinedRectanglesCoverExactlyTheRecords) {
    const int32_t width = 101, height = 67;
    for (uint32_t seed = 1; seed <= 300; seed++) {
        std::mt19937 rng(seed);
        mDirector* d = Stage(width, height, 5000);
        d->Present();
        int n = std::uniform_int_distribution<int>(1, 40)(rng);
        std::uniform_int_distribution<int32_t> x(-20, width + 20), y(-20, height + 20);
        std::uniform_int_distribution<int32_t> size(0, 40);
        for (int i = 0; i < n; i++) {
            int32_t left = x(rng), top = y(rng);
            Invalidate(left, top, left + size(rng), top + size(rng));
        }
        std::vector<RECT> records = Records();
        std::vector<RECT> joined = Joined(records);
        CoverGrid fromRecords(width + 3, height), fromJoined(width + 3, height);
        for (const RECT& r : records) fromRecords.Add(r);
        for (const RECT& r : joined) {
            ASSERT_TRUE(r.left < r.right && r.top < r.bottom) << "seed " << seed;
            fromJoined.Add(r);
        }
        ASSERT_EQ(fromJoined.cells, fromRecords.cells) << "seed " << seed;
        ASSERT_LE(Rows(joined), Rows(records)) << "seed " << seed;
        director.reset();
    }
}

TEST(ChangedAreaTest, JoinedFollowsTheListAndRefusesLongOnes) {
    changed_area::Joined joined;
    int32_t count = -1;
    List sideBySide({{0, 0, 8, 10}, {8, 0, 16, 10}});
    const RECT* rects = joined.Of(sideBySide.sentinel(), &count);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(std::vector<RECT>(rects, rects + count), (std::vector<RECT>{{0, 0, 16, 10}}));
    // As many records, one of them changed: joined again.
    List apart({{0, 0, 8, 10}, {12, 0, 16, 10}});
    rects = joined.Of(apart.sentinel(), &count);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(Sorted(std::vector<RECT>(rects, rects + count)),
              (std::vector<RECT>{{0, 0, 8, 10}, {12, 0, 16, 10}}));
    List shorter({{0, 0, 8, 10}});
    rects = joined.Of(shorter.sentinel(), &count);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(count, 1);
    List none({});
    ASSERT_NE(joined.Of(none.sentinel(), &count), nullptr);
    EXPECT_EQ(count, 0);

    std::vector<RECT> many;
    for (int32_t i = 0; i <= changed_area::kMaxRecords; i++) {
        many.push_back(RECT{0, 2 * i, 4, 2 * i + 1});
    }
    List tooMany(many);
    EXPECT_EQ(joined.Of(tooMany.sentinel(), &count), nullptr);
    std::vector<RECT> out(changed_area::kMaxRuns);
    EXPECT_EQ(changed_area::Coalesce(tooMany.sentinel(), out.data(), int32_t(out.size())), -1);
    many.pop_back();
    List most(many);
    ASSERT_NE(joined.Of(most.sentinel(), &count), nullptr);
    EXPECT_EQ(count, changed_area::kMaxRecords);
}

// n records of 4 by 1 pixels, side by side in rows of 23 and stacked in columns.
std::vector<RECT> Tiles(int32_t n) {
    std::vector<RECT> rects;
    for (int32_t i = 0; i < n; i++) {
        int32_t x = 4 * (i % 23), y = i / 23;
        rects.push_back(RECT{x, y, x + 4, y + 1});
    }
    return rects;
}

// Records side by side, stacked, reaching past an unaligned right edge, and more of them than
// are joined: the window after Compose and Present equals a full redraw there and keeps the
// old picture elsewhere.
TEST_F(ChangedAreaStageTest, JoinedRecordsPresentWhatAFullRedrawShows) {
    const int32_t width = 90, height = 40;
    const std::vector<std::vector<RECT>> layouts = {
        {{80, 0, 88, 10}, {88, 0, 92, 10}},
        {{0, 4, 8, 9}, {0, 9, 8, 20}, {8, 9, 16, 20}},
        {{60, 0, 92, 3}, {60, 3, 64, 12}, {64, 3, 92, 15}},
        {{4, 0, 12, 30}, {12, 10, 28, 20}, {84, 15, 92, 40}},
        {{0, 0, 92, 40}},
        Tiles(changed_area::kMaxRuns + 50),
    };
    for (size_t k = 0; k < layouts.size(); k++) {
        Stage(width, height, 500);
        ExpectRecordsRedrawnAsAFullRedraw(
            {2, 1, 70, 35}, {30, 5, 90, 40}, [&] { SetRecords(layouts[k]); },
            "layout " + std::to_string(k));
        if (HasFatalFailure()) return;
        director.reset();
    }
}

} // namespace
