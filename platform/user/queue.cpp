// The thread's message queue: posted messages (input included), WM_QUIT, then due timers.
#include "platform/kernel.h"
#include "platform/kernel/clock.h"
#include "platform/mmsystem/mmsystem_private.h"
#include "platform/user/user_private.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pyxle::platform::user {
namespace {

constexpr size_t kQueueLimit = 10000;    // posted messages waiting at most
constexpr int kEventsPerPump = 1024;     // backend events taken by one look at the queue
constexpr uint32_t kLongestWaitMs = 100; // GetMessageA and idle waits last at most this
constexpr uint32_t kShortIdleWaitMs = 1; // an idle wait without a deadline

const HWND kThreadOnly = reinterpret_cast<HWND>(intptr_t(-1));

// PeekMessageA's short wait for input when it has nothing to take. PYXLE_IDLE_WAIT=0 in the
// environment turns it off (read once), so that what it saves can be measured.
bool IdleWaitOn() {
    static const bool on = [] {
        const char* value = std::getenv("PYXLE_IDLE_WAIT");
        return !(value && std::strcmp(value, "0") == 0);
    }();
    return on;
}

bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    if (!InRange(m.message, min, max)) return false;
    if (!filter) return true;
    if (filter == kThreadOnly) return m.hwnd == nullptr;
    return m.hwnd && IsSelfOrDescendant(filter, m.hwnd);
}

// Takes (or, without `remove`, only looks at) the next message that the filter lets through.
bool TakeOne(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    State& s = S();
    auto it = std::find_if(s.queue.begin(), s.queue.end(),
                           [&](const MSG& m) { return Matches(m, filter, min, max); });
    if (it != s.queue.end()) {
        *out = *it;
        if (remove) {
            s.queue.erase(it);
            NoteMessageTaken(*out);
        }
        return true;
    }
    if (s.quitPosted && InRange(WM_QUIT, min, max)) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, ClockNow(), s.cursor};
        if (remove) s.quitPosted = false;
        return true;
    }
    Timer t;
    if (InRange(WM_TIMER, min, max) && filter != kThreadOnly && DueTimer(filter, &t)) {
        *out = MSG{t.hwnd, WM_TIMER, t.id, LPARAM(t.proc), ClockNow(), s.cursor};
        if (remove) RestartTimer(t.hwnd, t.id);
        return true;
    }
    return false;
}

// How long an empty PeekMessageA with this filter may wait: until the caller's deadline while
// it stands (a deadline that has come is dropped, and this look waits no more), else a moment;
// never past a due timer of any window.
uint32_t IdleWaitMs(HWND filter) {
    if (!IdleWaitOn()) return 0;
    State& s = S();
    uint32_t wait = kShortIdleWaitMs;
    if (s.idleDeadlineSet && s.idleDeadlineWindow == filter) {
        int32_t left = int32_t(s.idleDeadline - ClockNow());
        if (left <= 0) s.idleDeadlineSet = false;
        wait = left <= 0 ? 0 : std::min(uint32_t(left), kLongestWaitMs);
    }
    return std::min(wait, MsUntilNextTimer(nullptr));
}

uint32_t MsUntilTimerMessage(HWND filter, UINT min, UINT max) {
    if (!InRange(WM_TIMER, min, max) || filter == kThreadOnly) return UINT32_MAX;
    return MsUntilNextTimer(filter);
}

} // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (s.queue.size() >= kQueueLimit) return;
    s.queue.push_back(MSG{hwnd, message, wParam, lParam, ClockNow(), s.cursor});
}

void DropMessagesOf(HWND hwnd) {
    std::erase_if(S().queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void TakeBackendEvents(uint32_t firstTimeoutMs) {
    BackendEvent event;
    // A wait ends in time for the next wave buffer to come back.
    uint32_t timeout = std::min(firstTimeoutMs, mmsystem::MsUntilWaveDone());
    uint32_t start = ClockNow();
    int n = 0;
    for (; n < kEventsPerPump && B().WaitEvent(&event, n == 0 ? timeout : 0); n++)
        PostBackendEvent(event);
    // A backend that answers at once (headless) still lets the wait last its time, so that a
    // loop waiting for a sound or a timer leaves the processor alone.
    if (n == 0 && timeout > 0 && !ClockIsManual()) {
        uint32_t spent = ClockNow() - start;
        if (spent < timeout)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout - spent));
    }
    mmsystem::PostFinishedWaveBuffers();
}

} // namespace pyxle::platform::user

using namespace pyxle::platform;
using namespace pyxle::platform::user;

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        for (auto& [key, w] : S().windows)
            if (IsTopLevel(*w)) targets.push_back(w->handle);
        for (HWND target : targets)
            if (Find(target)) SendMessageA(target, message, wParam, lParam);
        return 0;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc;
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (hwnd == HWND_BROADCAST) {
        for (auto& [key, w] : s.windows)
            if (IsTopLevel(*w)) PostToQueue(w->handle, message, wParam, lParam);
        return TRUE;
    }
    if (hwnd && !FindOrFail(hwnd)) return FALSE;
    if (s.queue.size() >= kQueueLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    PostToQueue(hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    S().quitPosted = true;
    S().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    ClockOnPeek();
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool remove = (removeFlags & PM_REMOVE) != 0;
    TakeBackendEvents(0);
    if (TakeOne(msg, hwnd, filterMin, filterMax, remove)) return TRUE;
    // Nothing to take: wait for input so that a polling loop leaves the processor alone, and
    // never for real under the manual clock (which a test may let run through the wait).
    uint32_t wait = IdleWaitMs(hwnd);
    S().lastIdleWait = wait;
    if (ClockIsManual()) {
        TakeBackendEvents(0);
        ClockOnIdleWait(wait);
    } else {
        TakeBackendEvents(wait);
    }
    return TakeOne(msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

void SetIdleWaitDeadline(HWND window, DWORD tickCount) {
    S().idleDeadlineSet = true;
    S().idleDeadlineWindow = window;
    S().idleDeadline = tickCount;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (;;) {
        uint32_t before = ClockNow();
        ClockOnPeek();
        TakeBackendEvents(0);
        if (TakeOne(msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        uint32_t until = MsUntilTimerMessage(hwnd, filterMin, filterMax);
        if (ClockIsManual()) {
            // Only a timer can still come, and only while the clock moves on by itself.
            if (until != UINT32_MAX) ClockOnIdleWait(std::min(until, kLongestWaitMs));
            if (until == UINT32_MAX || ClockNow() == before) return -1;
            continue;
        }
        TakeBackendEvents(std::min(until, kLongestWaitMs));
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (TimerExists(msg->hwnd, msg->wParam, proc)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    if (!msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
