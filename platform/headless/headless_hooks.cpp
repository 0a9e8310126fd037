// Test hooks of the headless backend: input injected as a display would deliver it, recorded
// message boxes, the screen size, the recording device.
#include "platform/headless/headless.h"
#include "platform/testing.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::headless {
namespace {

// The surface of the window's top-level window, and a client point of the window in it.
BackendEvent EventFor(HWND hwnd, BackendEvent::Kind kind, int32_t x = 0, int32_t y = 0) {
    BackendEvent e;
    e.kind = kind;
    // Input is addressed to the surface of the top-level window, so a point in a child has to be
    // shifted by the child's origin in that surface. With an origin of (10, 20), client point (5,
    // 6) is sent as (15, 26). If no top-level window is found, the surface field keeps its
    // default.
    if (user::Window* top = user::Find(user::TopLevelOf(hwnd))) e.surface = top->surface;
    POINT origin = user::SurfaceOrigin(hwnd);
    e.x = origin.x + x;
    e.y = origin.y + y;
    return e;
}

} // namespace

void RecordMessageBox(const char* text, const char* caption, uint32_t type) {
    // The owner comes from the window manager's state, since the backend's MessageBox is not given
    // an HWND. Null strings are replaced because a std::string must not be built from a null
    // pointer.
    S().boxes.push_back(
        RecordedMessageBox{user::S().boxOwner, text ? text : "", caption ? caption : "", type});
}

} // namespace pyxle::platform::headless

using namespace pyxle::platform;
using namespace pyxle::platform::headless;

void TestInjectKey(HWND hwnd, uint32_t virtualKey) {
    BackendEvent e = EventFor(hwnd, BackendEvent::KeyDown);
    e.key = virtualKey;
    S().events.push_back(e);
    // The queue holds a copy of the key-down event, so the same object can be turned into the
    // key-up.
    e.kind = BackendEvent::KeyUp;
    S().events.push_back(e);
}

void TestInjectKeyDown(HWND hwnd, uint32_t virtualKey) {
    BackendEvent e = EventFor(hwnd, BackendEvent::KeyDown);
    e.key = virtualKey;
    S().events.push_back(e);
}

void TestInjectKeyUp(HWND hwnd, uint32_t virtualKey) {
    BackendEvent e = EventFor(hwnd, BackendEvent::KeyUp);
    e.key = virtualKey;
    S().events.push_back(e);
}

void TestInjectChar(HWND hwnd, uint32_t codePoint) {
    BackendEvent e = EventFor(hwnd, BackendEvent::Char);
    // For a Char event the key field carries a code point, not a virtual key. No key-down or
    // key-up goes with it.
    e.key = codePoint;
    S().events.push_back(e);
}

void TestInjectMouseMove(HWND hwnd, int32_t x, int32_t y) {
    S().events.push_back(EventFor(hwnd, BackendEvent::MouseMove, x, y));
}

void TestInjectClick(HWND hwnd, int32_t x, int32_t y, int button) {
    BackendEvent e = EventFor(hwnd, BackendEvent::ButtonDown, x, y);
    e.button = uint32_t(button);
    S().events.push_back(e);
    // The release goes to the same point and button as the press; nothing moves the pointer there
    // first.
    e.kind = BackendEvent::ButtonUp;
    S().events.push_back(e);
}

void TestInjectCloseRequest(HWND hwnd) {
    BackendEvent e;
    e.kind = BackendEvent::CloseWindow;
    user::Window* w = user::Find(hwnd);
    // Takes the window's own surface, not that of its top-level window as EventFor does, so pass
    // the top-level window. An unknown window gives surface 0.
    e.surface = w ? w->surface : 0;
    S().events.push_back(e);
}

void TestInjectLockInput(HWND hwnd, bool held) {
    BackendEvent e;
    e.kind = BackendEvent::LockInput;
    user::Window* w = user::Find(hwnd);
    e.surface = w ? w->surface : 0;
    // The key field carries the state here: 1 when the input is held, 0 when it is not.
    e.key = held ? 1 : 0;
    S().events.push_back(e);
}

void TestInjectQuit() {
    BackendEvent e;
    e.kind = BackendEvent::Quit;
    S().events.push_back(e);
}

const std::vector<RecordedMessageBox>& TestMessageBoxes() {
    // This is the live list, not a snapshot: later boxes show up in it, and references to its
    // elements can be invalidated when it grows or is cleared.
    return S().boxes;
}
void TestClearMessageBoxes() {
    S().boxes.clear();
}
void TestSetMessageBoxAnswer(int answer) {
    // Applies to each box from now on, not just the next one, until it is set again or the backend
    // shuts down.
    S().answer = answer;
}

bool TestInputGrabbedBy(HWND hwnd) {
    user::Window* w = user::Find(hwnd);
    // The middle test matters: with no grab in force grabSurface is 0, and a window without a
    // surface would otherwise match it.
    return w && w->surface && w->surface == S().grabSurface;
}

bool TestWindowIsScreenLock(HWND hwnd) {
    user::Window* w = user::Find(hwnd);
    if (!w || !w->surface) return false;
    auto it = S().surfaces.find(w->surface);
    return it != S().surfaces.end() && it->second.lock;
}

bool TestPointerShown() {
    return headless::S().pointerShown;
}

void TestAddNativeWindow(uintptr_t id, int32_t width, int32_t height) {
    // Id 0 is ignored because CreateSurface reads it as no foreign parent. Negative sizes become
    // 0. Adding an id again replaces its rectangle for later surfaces; those already created keep
    // their copy.
    if (id) S().nativeWindows[id] = RECT{0, 0, std::max(width, 0), std::max(height, 0)};
}

void TestSetNativeRootWindow(uintptr_t id, int32_t width, int32_t height) {
    // The root is registered as a foreign window too, so that surfaces can be created in it. Id 0
    // registers nothing and just leaves the backend without a native root.
    TestAddNativeWindow(id, width, height);
    S().nativeRoot = id;
}

void TestSetDisplayTraits(const char* name, bool foreignWindows, bool holdsInput) {
    S().traitsName = name ? name : "";
    S().foreignWindows = foreignWindows;
    S().holdsInput = holdsInput;
}

void TestAddOtherProgramsWindow(const char* className, const char* title) {
    S().otherWindows.emplace_back(className ? className : "", title ? title : "");
}

uint32_t TestOtherProgramsWindowRaises() {
    return S().otherWindowRaises;
}

void TestSetScreenSize(int32_t width, int32_t height) {
    // A monitor list given to TestSetMonitors is not adjusted to the new size; a test that uses
    // both has to keep them in agreement.
    S().screenWidth = std::max(width, 0);
    S().screenHeight = std::max(height, 0);
}

void TestSetMonitors(const std::vector<RECT>& monitors) {
    S().monitors = monitors;
}

// ---- The recording device

const std::vector<RecordedWaveWrite>& TestWaveWrites() {
    return S().waveWrites;
}

void TestClearWaveWrites() {
    S().waveWrites.clear();
}

bool TestPlayWaveBuffer() {
    // Outputs are numbered in the order they were opened.
    for (auto& [id, o] : S().outputs) {
        // Plays one buffer per call, from the lowest-numbered output that is ready. If output 1 is
        // paused and output 2 has a buffer, output 2 plays. False means that nothing could play,
        // though paused outputs may still hold buffers.
        if (o.pending.empty() || o.paused) continue;
        o.done += o.pending.front();
        o.pending.pop_front();
        return true;
    }
    return false;
}

size_t TestQueuedWaveBuffers() {
    size_t n = 0;
    // Paused outputs are counted too, so this can be above 0 while TestPlayWaveBuffer answers
    // false.
    for (auto& [id, o] : S().outputs) n += o.pending.size();
    return n;
}

void TestSetWaveDevices(uint32_t count) {
    // Looked at when an output is opened; outputs already open go on working even when the count
    // becomes 0.
    S().audioDevices = count;
}
