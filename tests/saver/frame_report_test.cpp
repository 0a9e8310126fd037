// The frame loop's pacing figures and the line that reports them.
#include "saver/FrameReport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Summary text is compared whole, so its wording and one-decimal rounding are fixed here too.
TEST(FramePacingTest, SummaryCountsFramesAndTheirMeanAndLongestPeriod) {
    struct Case {
        const char* name;
        // Start ticks in ms: n starts make n - 1 periods, so none or one gives zeros. In "paced",
        // 181 ms over 3 periods is 60.3.
        std::vector<DWORD> starts;
        const char* summary;
    } cases[] = {
        {"none", {}, "0 frames, mean period 0.0 ms, longest 0 ms"},
        {"one", {500}, "1 frames, mean period 0.0 ms, longest 0 ms"},
        {"paced", {1000, 1060, 1121, 1181}, "4 frames, mean period 60.3 ms, longest 61 ms"},
        {"one late", {0, 60, 126, 186, 246}, "5 frames, mean period 61.5 ms, longest 66 ms"},
        {"across the wrap",
         {0xFFFFFFD0u, 0x0Cu, 0x48u},
         "3 frames, mean period 60.0 ms, longest 60 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing;
        // Order matters: periods run between successive starts, modulo 2^32, so 0xFFFFFFD0 to 0x0C
        // counts as 60 ms.
        for (DWORD start : c.starts) pacing.NoteStart(start);
        EXPECT_EQ(pacing.Summary(), c.summary);
    }
}

} // namespace
