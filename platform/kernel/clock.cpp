/*
 * Answers the time in milliseconds from one shared state: the system's monotonic clock normally,
 * or in manual mode a stored count that message peeks and skipped waits move forward.
 */
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel_private.h"

#include <time.h>

namespace pyxle::platform {

ClockState& Clock() {
    static ClockState state;
    return state;
}

namespace {

uint32_t RealNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so 4294967295 is followed by 0, after about 49.7 days; compare times
    // by unsigned subtraction.
    return uint32_t(ms);
}

} // namespace

uint32_t ClockNow() {
    return Clock().manual ? Clock().now : RealNow();
}

void ClockOnPeek() {
    if (Clock().manual) Clock().now += Clock().stepPerPeek;
}

void ClockOnIdleWait(uint32_t ms) {
    if (Clock().manual && Clock().passesWaits) Clock().now += ms;
}

bool ClockIsManual() {
    return Clock().manual;
}

} // namespace pyxle::platform
