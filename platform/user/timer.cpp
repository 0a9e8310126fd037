// Timers. A timer makes no message until it is due, then one WM_TIMER, however late it is
// taken; its next period starts when that message is taken. Times are compared as
// differences, so the 2^32 ms wrap of the clock does no harm.
#include "platform/kernel.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::user {
namespace {

Timer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (Timer& t : S().timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}

bool TimerMatches(const Timer& t, HWND filter) {
    if (!filter) return true;
    return t.hwnd && IsSelfOrDescendant(filter, t.hwnd);
}

} // namespace

void DropTimersOf(HWND hwnd) {
    std::erase_if(S().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

bool DueTimer(HWND filter, Timer* timer) {
    uint32_t now = ClockNow();
    const Timer* best = nullptr;
    uint32_t bestLate = 0;
    for (const Timer& t : S().timers) {
        uint32_t elapsed = now - t.start;
        if (elapsed < t.period || !TimerMatches(t, filter)) continue;
        uint32_t late = elapsed - t.period;
        if (!best || late > bestLate) {
            best = &t;
            bestLate = late;
        }
    }
    if (best) *timer = *best;
    return best != nullptr;
}

void RestartTimer(HWND hwnd, UINT_PTR id) {
    if (Timer* t = FindTimer(hwnd, id)) t->start = ClockNow();
}

uint32_t MsUntilNextTimer(HWND filter) {
    uint32_t now = ClockNow();
    uint32_t soonest = UINT32_MAX;
    for (const Timer& t : S().timers) {
        if (!TimerMatches(t, filter)) continue;
        uint32_t elapsed = now - t.start;
        soonest = std::min(soonest, elapsed >= t.period ? 0 : t.period - elapsed);
    }
    return soonest;
}

bool TimerExists(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    Timer* t = FindTimer(hwnd, id);
    return t && t->proc == proc;
}

} // namespace pyxle::platform::user

using namespace pyxle::platform;
using namespace pyxle::platform::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !FindOrFail(hwnd)) return 0;
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    State& s = S();
    if (!hwnd && !FindTimer(nullptr, id)) {
        // A new thread timer gets an id of its own.
        do {
            id = s.nextThreadTimerId++;
        } while (id == 0 || FindTimer(nullptr, id));
    }
    if (Timer* t = FindTimer(hwnd, id)) {
        t->period = elapse;
        t->start = ClockNow();
        t->proc = proc;
        return id;
    }
    s.timers.push_back(Timer{hwnd, id, elapse, ClockNow(), proc});
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    if (hwnd && !FindOrFail(hwnd)) return FALSE;
    Timer* t = FindTimer(hwnd, id);
    if (!t) {
        SetLastError(ERROR_TIMER_NOT_FOUND);
        return FALSE;
    }
    S().timers.erase(S().timers.begin() + (t - S().timers.data()));
    return TRUE;
}
