// Steps that a test runs from inside modal dialog loops, one at each tick of a thread timer,
// while the manual clock moves on by itself. A script still running long after its last step
// calls its runaway action (which should close the dialogs) so that the test fails, not hangs.
#pragma once

#include "platform/user.h"

#include <functional>
#include <utility>
#include <vector>

class DialogScript {
public:
    using Step = std::function<void()>;
    static constexpr UINT kStepMs = 100;
    static constexpr size_t kRunawaySteps = 300;

    static void Start(std::vector<Step> script, Step onRunaway) {
        steps_ = std::move(script);
        next_ = 0;
        runaway_ = false;
        onRunaway_ = std::move(onRunaway);
        timer_ = SetTimer(nullptr, 0, kStepMs, Tick);
    }
    static void Stop() {
        KillTimer(nullptr, timer_);
        steps_.clear();
    }
    // Runs `step` as the next step: after the input injected so far has arrived (keys go to
    // the window that has the focus when they arrive).
    static void Then(Step step) {
        steps_.insert(steps_.begin() + ptrdiff_t(next_), std::move(step));
    }
    static bool Runaway() { return runaway_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (next_ < steps_.size()) {
            Step step = steps_[next_++];
            step();
            return;
        }
        if (++next_ > steps_.size() + kRunawaySteps) {
            runaway_ = true;
            if (onRunaway_) onRunaway_();
        }
    }

    static inline std::vector<Step> steps_;
    static inline size_t next_ = 0;
    static inline bool runaway_ = false;
    static inline Step onRunaway_;
    static inline UINT_PTR timer_ = 0;
};
