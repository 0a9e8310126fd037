// Runs a scenario once without failures, then again with the n-th global memory allocation
// failing, for every n the scenario reaches: every run must end without a crash and give back
// every block it took. With PYXLE_SOAK set (make soak) every n runs; otherwise a long scenario
// runs a spread of them, always the first and the last few.
#pragma once

#include "platform/testing.h"
#include "tests/support/Soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace sweep {

// The scenario is told which allocation fails (0: none). It builds, runs and tears down all it
// uses, and checks what it saw against the run without failure.
using Scenario = std::function<void(int failing)>;

struct Result {
    int allocations = 0; // what the run without failure allocated
    int runs = 0;        // runs with a failure
};

// The n to run for a scenario of `allocations` allocations, at most about `shortRuns` of them
// unless soaking.
inline std::vector<int> Plan(int allocations, int shortRuns) {
    std::vector<int> plan;
    const int stride =
        SoakWanted() || allocations <= shortRuns ? 1 : (allocations + shortRuns - 1) / shortRuns;
    for (int n = 1; n <= allocations; n += stride) plan.push_back(n);
    for (int n = std::max(1, allocations - 3); n <= allocations; n++)
        if (plan.back() < n) plan.push_back(n);
    return plan;
}

inline Result Run(const Scenario& scenario, int shortRuns = 400) {
    Result result;
    const size_t blocks = TestLiveGlobalBlocks();
    const size_t before = TestGlobalAllocations();
    TestClearMessageBoxes();
    scenario(0);
    result.allocations = int(TestGlobalAllocations() - before);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks) << "without a failure";
    EXPECT_GT(result.allocations, 0);
    if (testing::Test::HasFailure()) return result;
    for (int n : Plan(result.allocations, shortRuns)) {
        SCOPED_TRACE(testing::Message()
                     << "allocation " << n << " of " << result.allocations << " fails");
        TestClearMessageBoxes();
        TestFailAllocation(n);
        scenario(n);
        const bool reached = !TestAllocationFailurePending();
        TestFailAllocation(0);
        EXPECT_TRUE(reached) << "the scenario allocates differently from run to run";
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
        result.runs++;
        if (testing::Test::HasFailure()) break;
    }
    TestClearMessageBoxes();
    return result;
}

// Every report is one of `allowed` ("caption|text"; one ending in '*' stands for every report
// that begins with what is before it).
inline void ExpectReportsAmong(const std::vector<std::string>& reports,
                               const std::vector<std::string>& allowed) {
    for (const std::string& report : reports) {
        bool known = false;
        for (const std::string& a : allowed) {
            if (!a.empty() && a.back() == '*')
                known = known || report.compare(0, a.size() - 1, a, 0, a.size() - 1) == 0;
            else
                known = known || report == a;
        }
        EXPECT_TRUE(known) << report;
    }
}

} // namespace sweep
