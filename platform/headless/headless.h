// The headless backend's state: surfaces in memory, a queue of injected events, recorded
// message boxes. Shared by the backend and its test hooks.
#pragma once

#include "platform/backend/backend.h"
#include "platform/headless/records.h"

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pyxle::platform::headless {

struct Surface {
    RECT screenRect;
    std::string title;
    bool coverScreen;
    bool lock;                    // a screen lock (LockSurface, or owned by one)
    uint32_t shows;               // ShowRects calls so far
    std::vector<RECT> shownRects; // the rectangles they showed, in order: at least the last 4096
};

// An output of the recording device: what was queued and not yet played, in order.
struct AudioOutput {
    AudioFormat format;
    std::deque<uint32_t> pending; // sizes of the buffers still queued
    uint64_t queued = 0;
    uint64_t done = 0;
    bool paused = false;
};

struct State {
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    std::vector<RECT> monitors; // none: one monitor showing the whole screen
    std::map<uint32_t, Surface> surfaces;
    uint32_t nextSurface = 1;
    std::map<uintptr_t, RECT> nativeWindows; // foreign windows a test said exist, by id
    std::deque<BackendEvent> events;
    std::vector<RecordedMessageBox> boxes;
    int answer = 1; // IDOK
    bool pointerShown = true;
    uint32_t audioDevices = 1;
    std::map<uint32_t, AudioOutput> outputs;
    uint32_t nextOutput = 1;
    std::vector<RecordedWaveWrite> waveWrites;
    uintptr_t nativeRoot = 0; // the id of the native window that stands for the root window
    // Top-level windows of other programs: class and title; how often one was brought forward.
    std::vector<std::pair<std::string, std::string>> otherWindows;
    uint32_t otherWindowRaises = 0;
    uint32_t grabSurface = 0; // the surface that holds keyboard and mouse; 0 for none
    // What the display offers: all of it, unless a test stands for a display without.
    std::string traitsName = "headless";
    bool foreignWindows = true;
    bool holdsInput = true;
};

State& S();

// Records a box with the owner the window manager is showing it for.
void RecordMessageBox(const char* text, const char* caption, uint32_t type);

} // namespace pyxle::platform::headless
