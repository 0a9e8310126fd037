/*
 * Gives millisecond time from the system's monotonic clock, or from a counter that tests drive by
 * hand. One shared state holds the mode, the counter and its settings; the peek and idle-wait
 * hooks move the counter only in manual mode. TestUseRealClock and ResetClock drop the whole
 * state, settings included.
 */
#include "platform/kernel/clock.h"
#include "platform/testing.h"
#include "platform/testing/reset.h"

#include <time.h>

namespace pyxle::platform {
namespace {

struct ClockState {
    bool manual = false;
    uint32_t now = 0;
    uint32_t stepPerPeek = 0;
    bool passesWaits = false;
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint32_t RealNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Summed in 64 bits, then cut to 32, so the result wraps: 4294967 s and 296 ms give 0.
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

} // namespace

uint32_t ClockNow() {
    return State().manual ? State().now : RealNow();
}

void ClockOnPeek() {
    if (State().manual) State().now += State().stepPerPeek;
}

void ClockOnIdleWait(uint32_t ms) {
    if (State().manual && State().passesWaits) State().now += ms;
}

bool ClockIsManual() {
    return State().manual;
}

void ResetClock() {
    State() = ClockState{};
}

} // namespace pyxle::platform

using pyxle::platform::State;

void TestUseManualClock(uint32_t start) {
    State().manual = true;
    State().now = start;
}

void TestUseRealClock() {
    State() = pyxle::platform::ClockState{};
}
void TestSetClockPassesIdleWaits(bool passes) {
    State().passesWaits = passes;
}
void TestSetClock(uint32_t now) {
    State().now = now;
}
void TestAdvanceClock(uint32_t ms) {
    State().now += ms;
}
void TestSetClockStepPerPeek(uint32_t ms) {
    State().stepPerPeek = ms;
}
