// The saver window's procedure, the frame loop, the frame step and the teardown.
#include "saver/SaverProc.h"

#include "engine/mDirector.h"
#include "engine/mSpriteImage.h"
#include "platform/kernel.h"
#include "saver/AppState.h"
#include "saver/FrameLoop.h"
#include "saver/FrameReport.h"
#include "saver/Scene.h"
#include "saver/Settings.h"

namespace {

bool IsStopMessage(UINT message) {
    return message == WM_CLOSE || message == WM_QUIT || message == WM_DESTROY ||
           message == WM_TIMER;
}

} // namespace

void AdvanceScene() {
    for (int slot = 0; slot < kSpriteSlotCount; slot++)
        if (gSpriteSlots[slot].sprite) MoveSprite(slot);
    if (gDirector) gDirector->Tick();
}

void RunFrameLoop(HWND window) {
    FramePacing pacing;
    FrameLoop loop;
    loop.window = window;
    loop.periodMs = kFramePeriodMs;
    loop.frame = [&pacing](DWORD start) {
        pacing.NoteStart(start);
        AdvanceScene();
    };
    loop.message = [](const MSG& msg) { return !IsStopMessage(msg.message); };
    loop.stopped = [] { return gStopped != FALSE; };
    RunFrames(loop);
    if (FrameReportWanted()) WriteFrameReport(pacing);
    SendMessageA(window, WM_CLOSE, 0, 0);
}

void TearDownScene() {
    // Whatever the scene holds goes, also before the first frame loop began (a close or
    // destroy within the first 60 ms); a scene torn down holds nothing more.
    gStopped = TRUE;
    for (SpriteSlot& slot : gSpriteSlots) {
        if (!slot.sprite) continue;
        if (gDirector) gDirector->RemoveRenderer(slot.sprite);
        delete slot.sprite;
        slot.sprite = nullptr;
    }
    delete gDirector;
    gDirector = nullptr;
}

LRESULT CALLBACK ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetSettingsKey(hwnd, kSettingsKeyPath);
        ReadSpriteCounts(&gSprite1Count, &gSprite2Count);
        SetUpScene(hwnd, hMainInstance);
        gTimerId = SetTimer(hwnd, kFrameTimerId, kFramePeriodMs, nullptr);
        break;
    case WM_TIMER:
        gStopped = FALSE;
        KillTimer(hwnd, gTimerId);
        RunFrameLoop(hwnd);
        // Full screen, and the library refused the close: wait for the next timer.
        if (gFullScreen && !gStopped)
            gTimerId = SetTimer(hwnd, kFrameTimerId, kFramePeriodMs, nullptr);
        break;
    case WM_CLOSE:
        // The preview's first close ends the animation and keeps the window.
        if (!gFullScreen && !gStopped) {
            TearDownScene();
            return 0;
        }
        break;
    case WM_DESTROY:
        TearDownScene();
        break;
    default:
        break;
    }
    return DefScreenSaverProc(hwnd, message, wParam, lParam);
}

BOOL CALLBACK RegisterDialogClasses(HANDLE) {
    return TRUE;
}
