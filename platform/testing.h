// Test hooks: tests drive the platform through these, never through sleeps or a display.
// They act on the headless backend, which is the one in use unless a program selects another.
#pragma once

#include "platform/headless/records.h"
#include "platform/windef.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything back to the start: windows, classes, queue, timers, GDI objects and the system
// palette, screen size and display kind, memory bookkeeping, recorded message boxes, resources
// added by tests, the registry location, and the real clock.
void TestResetPlatform();

// ---- Clock (GetTickCount, timeGetTime)
void TestUseManualClock(uint32_t start); // the clock stands at `start` until moved
void TestUseRealClock();
void TestSetClock(uint32_t now);
void TestAdvanceClock(uint32_t ms);        // wraps at 2^32
void TestSetClockStepPerPeek(uint32_t ms); // every PeekMessageA moves the manual clock on
// An empty look at the queue moves the manual clock on by the length of its wait (an empty
// PeekMessageA's idle wait, GetMessageA's wait for the next timer), as a wait that nothing
// ended early would.
void TestSetClockPassesIdleWaits(bool passes);

// ---- Input, delivered through the backend as a display would deliver it
void TestInjectKey(HWND hwnd, uint32_t virtualKey);     // key down, then key up
void TestInjectKeyDown(HWND hwnd, uint32_t virtualKey); // held until released
void TestInjectKeyUp(HWND hwnd, uint32_t virtualKey);
// A character typed without a key of its own (as a display's input method delivers it), by its
// Unicode code point: WM_CHAR up to U+00FF, WM_UNICHAR beyond.
void TestInjectChar(HWND hwnd, uint32_t codePoint);
void TestInjectMouseMove(HWND hwnd, int32_t x, int32_t y);         // client coordinates
void TestInjectClick(HWND hwnd, int32_t x, int32_t y, int button); // 0 left, 1 right, 2 middle
void TestInjectCloseRequest(HWND hwnd); // the display asks a top-level window to close
// A screen lock's hold on keyboard and mouse changed: another program took them, or they came
// back.
void TestInjectLockInput(HWND hwnd, bool held);
void TestInjectQuit(); // as SIGTERM would

// ---- Message boxes: recorded instead of shown
const std::vector<RecordedMessageBox>& TestMessageBoxes();
void TestClearMessageBoxes();
void TestSetMessageBoxAnswer(int answer); // what MessageBoxA returns; IDOK by default

// ---- Global memory
size_t TestLiveGlobalBlocks();
void TestFailAllocation(int n); // the n-th GlobalAlloc from now fails (1: the next); 0: none
// GlobalAlloc and GlobalReAlloc calls since the reset, each one an allocation that can fail.
size_t TestGlobalAllocations();
// The failure that TestFailAllocation planned has not come yet.
bool TestAllocationFailurePending();

// ---- Display
void TestSetScreenSize(int32_t width, int32_t height); // 1920 by 1080 by default
// The monitors that show the screen, in screen pixels, the primary first; none (the default):
// one monitor of the screen's size.
void TestSetMonitors(const std::vector<RECT>& monitors);
// A foreign native window of that size, which windows can be made to draw inside.
void TestAddNativeWindow(uintptr_t id, int32_t width, int32_t height);
// The same, standing for the display's root window.
void TestSetNativeRootWindow(uintptr_t id, int32_t width, int32_t height);
// What the display offers: its kind's name for messages, foreign windows to draw inside, and a
// hold on keyboard and mouse for a screen lock; "headless" with both by default. A display
// without them stands for a Wayland compositor.
void TestSetDisplayTraits(const char* name, bool foreignWindows, bool holdsInput);
// A top-level window of another program on the display, of that class and title, and how
// often such windows were brought forward.
void TestAddOtherProgramsWindow(const char* className, const char* title);
uint32_t TestOtherProgramsWindowRaises();
// Whether the display shows the mouse pointer (ShowCursor's count is 0 or more).
bool TestPointerShown();
// Whether keyboard and mouse are held by this top-level window (grabbed on a real display).
bool TestInputGrabbedBy(HWND hwnd);
// Whether this top-level window's surface was made a screen lock (MakeScreenLock, or owned by
// such a window).
bool TestWindowIsScreenLock(HWND hwnd);
void TestSetDisplayNoStatic(bool noStatic);   // SYSPAL_NOSTATIC in force from the start
void TestSetDisplayNoPalette(bool noPalette); // a display that is no palette device
// A top-level or child window's client pixels as indexes into the system palette.
std::vector<uint8_t> TestWindowPixels(HWND hwnd, int32_t* width, int32_t* height);
void TestSystemPalette(PALETTEENTRY entries[256]);
// The longest wait that the last PeekMessageA with nothing to take allowed itself, in ms.
uint32_t TestLastIdleWait();

// ---- Wave output: a recording device that plays a buffer only when the test says
// Every buffer written to the device, in order.
const std::vector<RecordedWaveWrite>& TestWaveWrites();
void TestClearWaveWrites();
// The oldest buffer still queued (of any output not paused) has played; its MM_WOM_DONE comes
// at the next look at the message queue. False when there is none.
bool TestPlayWaveBuffer();
// Buffers queued at the device and not yet played.
size_t TestQueuedWaveBuffers();
void TestSetWaveDevices(uint32_t count); // 1 by default; 0: a machine without wave output
// What waveOutGetDevCapsA reports: every format and separate channel volume by default.
void TestSetWaveCaps(DWORD formats, DWORD support);

// ---- Registry
// A fresh, empty registry file in a new temporary folder; answers the file's path.
std::string TestUseTemporaryRegistry();
void TestUseRegistryFile(const std::string& path);

// ---- Resources of a module, added for one test
void TestAddResource(HINSTANCE module, const char* type, const char* name, const void* data,
                     uint32_t size);
void TestAddString(HINSTANCE module, uint32_t id, const char* text);
