// The headless backend: surfaces that show nothing, input only from tests, message boxes
// recorded and answered at once. It never sleeps.
#include "platform/headless/headless.h"

namespace pyxle::platform {
namespace headless {

State& S() {
    // Built on the first call and shared by the surfaces, the recording device and the test hooks.
    static State state;
    return state;
}

namespace {

bool Init() {
    return true;
}

// Back to the start: no surfaces, no pending input, no boxes, the default screen.
void Shutdown() {
    // This also drops the audio outputs and wave records, restarts the numbering of surfaces and
    // outputs, and undoes what the test hooks set (answer, monitors, traits), so a test has to set
    // those again afterwards.
    S() = State{};
}

void ScreenSize(int32_t* width, int32_t* height) {
    if (width) *width = S().screenWidth;
    if (height) *height = S().screenHeight;
}

int32_t Monitors(RECT* rects, int32_t capacity) {
    const State& s = S();
    std::vector<RECT> screen{RECT{0, 0, s.screenWidth, s.screenHeight}};
    const std::vector<RECT>& monitors = s.monitors.empty() ? screen : s.monitors;
    for (int32_t i = 0; i < capacity && size_t(i) < monitors.size(); i++) rects[i] = monitors[i];
    // Answers how many monitors there are, not how many were written: with three monitors and a
    // capacity of 2, two rectangles are filled in and 3 is returned. A capacity of 0 writes
    // nothing and just asks for the count.
    return int32_t(monitors.size());
}

uint32_t CreateSurface(const SurfaceSpec& spec) {
    State& s = S();
    RECT rect = spec.screenRect;
    if (spec.nativeParent) {
        auto native = s.nativeWindows.find(spec.nativeParent);
        // A foreign parent has to be announced first with TestAddNativeWindow; otherwise creation
        // fails with 0. When it is known, its rectangle replaces the one in the spec.
        if (native == s.nativeWindows.end()) return 0;
        rect = native->second;
    }
    uint32_t id = s.nextSurface++;
    // 0 stands for no surface, so the counter skips it when it wraps.
    if (s.nextSurface == 0) s.nextSurface = 1;
    s.surfaces[id] =
        Surface{rect, spec.title ? spec.title : "", spec.coverScreen, spec.lock, 0, {}};
    return id;
}

void DestroySurface(uint32_t surface) {
    State& s = S();
    s.surfaces.erase(surface);
    // Input still queued for the surface goes with it, so WaitEvent does not later deliver an
    // event for a surface that is gone.
    std::erase_if(s.events, [surface](const BackendEvent& e) { return e.surface == surface; });
}

void MoveSurface(uint32_t surface, const RECT& screenRect) {
    auto it = S().surfaces.find(surface);
    if (it != S().surfaces.end()) it->second.screenRect = screenRect;
}

void SurfaceSize(uint32_t surface, int32_t* width, int32_t* height) {
    auto it = S().surfaces.find(surface);
    // An unknown surface measures 0 by 0.
    RECT r = it != S().surfaces.end() ? it->second.screenRect : RECT{0, 0, 0, 0};
    if (width) *width = r.right - r.left;
    if (height) *height = r.bottom - r.top;
}

void ShowRects(uint32_t surface, const uint8_t*, int32_t, int32_t, int32_t, const RECT* rects,
               int32_t count, const PALETTEENTRY*) {
    auto it = S().surfaces.find(surface);
    if (it == S().surfaces.end()) return;
    // Counted even when no rectangles are passed, so shows can grow while shownRects stays as it
    // was.
    it->second.shows++;
    std::vector<RECT>& shown = it->second.shownRects;
    if (rects && count > 0) shown.insert(shown.end(), rects, rects + count);
    // The oldest go, a batch at a time: a surface shown for hours would otherwise hold every
    // rectangle.
    constexpr size_t kKept = 4096;
    // Erasing from the front of a vector moves all that remains, so it waits until more than 8192
    // are held and then cuts back to 4096. For example, 8190 held and 5 added make 8195; the
    // oldest 4099 go.
    if (shown.size() > 2 * kKept) shown.erase(shown.begin(), shown.end() - kKept);
}

bool WaitEvent(BackendEvent* event, uint32_t) {
    State& s = S();
    // The timeout is ignored: an empty queue answers false at once. A null event also answers
    // false and leaves the queue untouched.
    if (s.events.empty() || !event) return false;
    *event = s.events.front();
    s.events.pop_front();
    return true;
}

int MessageBox(uint32_t, const char* text, const char* caption, uint32_t type) {
    // The box is recorded before the answer is given, and the answer is whatever
    // TestSetMessageBoxAnswer set last, whether or not the box type offers such a button.
    RecordMessageBox(text, caption, type);
    return S().answer;
}

void ShowPointer(bool shown) {
    S().pointerShown = shown;
}

uintptr_t NativeRootWindow() {
    return S().nativeRoot;
}

bool RaiseOtherProgramsWindow(const char* className, const char* title) {
    for (const auto& [otherClass, otherTitle] : S().otherWindows) {
        // Both class and title must match exactly, case included; null is compared as an empty
        // string, not as a wildcard. The search stops at the first match, so one call counts at
        // most one raise.
        if (otherClass == (className ? className : "") && otherTitle == (title ? title : "")) {
            S().otherWindowRaises++;
            return true;
        }
    }
    return false;
}

void GrabInput(uint32_t surface) {
    S().grabSurface = surface;
}

DisplayTraits Traits() {
    return DisplayTraits{S().traitsName.c_str(), S().foreignWindows, S().holdsInput};
}

void LockSurface(uint32_t surface) {
    // Looked up with find, because operator[] would create a surface for an unknown number.
    // TestWindowIsScreenLock reads the flag back.
    if (auto it = S().surfaces.find(surface); it != S().surfaces.end()) it->second.lock = true;
}

} // namespace
} // namespace headless

const Backend kHeadlessBackend = {
    "headless",
    "in-memory surfaces, injected input, recorded message boxes",
    headless::Init,
    headless::Shutdown,
    headless::ScreenSize,
    headless::Monitors,
    headless::CreateSurface,
    headless::DestroySurface,
    headless::MoveSurface,
    headless::SurfaceSize,
    headless::ShowRects,
    headless::WaitEvent,
    headless::MessageBox,
    headless::ShowPointer,
    headless::NativeRootWindow,
    headless::RaiseOtherProgramsWindow,
    headless::GrabInput,
    headless::LockSurface,
    headless::Traits,
};

} // namespace pyxle::platform
