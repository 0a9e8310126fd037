// The configuration dialog: speed, the two sprite counts, a live preview of the scene and a
// sample of each sprite kind. OK stores the settings, Cancel leaves them.
#include "base/mObject.h"
#include "engine/mDirector.h"
#include "engine/mSpriteImage.h"
#include "media/mImageFlic.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/AppState.h"
#include "saver/Dialogs.h"
#include "saver/FrameLoop.h"
#include "saver/FrameReport.h"
#include "saver/SaverProc.h"
#include "saver/Scene.h"
#include "saver/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Edits the speed and the two sprite counts while a preview of the scene runs in the same dialog.
// InitConfigDialog loads the settings and builds the samples and the scene; a timer tick then
// enters RunDialogLoop, which draws frames and handles messages inside the WM_TIMER handler.
// Changed counts pass through CommitCounts, which limits them and has RebuildPreview replace the
// scene and set the timer again. OK and Cancel only set gDialogDone; RunDialogLoop frees the scene
// and samples and ends the dialog once its frame loop has returned.
int32_t gDialogSpeed = 0;
BOOL gDialogDone = FALSE;
HWND gPreviewControl = nullptr;
// The counts the preview was last built with, as EffectiveCounts gives them; RebuildPreview
// compares against them.
int32_t gPreviewCount1 = 0, gPreviewCount2 = 0;
mDirector* gSampleDirector1 = nullptr;
mDirector* gSampleDirector2 = nullptr;
mSpriteImage* gSampleSprite1 = nullptr;
mSpriteImage* gSampleSprite2 = nullptr;
// The last position each spin control reported; OnSpinScroll takes only the direction of a click
// from it.
int32_t gLastSpin1 = 0, gLastSpin2 = 0;
// Set while CommitCounts runs, so that a commit caused by its own work is dropped.
BOOL gCountsBusy = FALSE;

namespace {

constexpr int kCountTextSize = 40;

bool gLoopRunning = false; // RunDialogLoop is on the stack

// OK or Cancel with no loop running (a close message froze it): the timer brings the loop
// back, which closes the dialog.
void CloseSoon(HWND dialog) {
    gDialogDone = TRUE;
    if (!gLoopRunning) gTimerId = SetTimer(dialog, kFrameTimerId, kFramePeriodMs, nullptr);
}

// The preview's counts: a small window shows a fifth of the large sprites, six in all at most.
void EffectiveCounts(int32_t* count1, int32_t* count2) {
    *count1 = (gSprite1Count + 4) / 5;
    *count2 = gSprite2Count;
    // The large count is rounded up, so that a single one still shows, and the small sprites give
    // way. Counts of 7 and 5 give (7 + 4) / 5 = 2 and 5, seven in all, so the second becomes 4.
    if (*count1 + *count2 > 6) *count2 = 6 - *count1;
}

// An edit that already shows the count is left as it is: a new text would drop its selection,
// which Tab has just made when it brings the focus there.
void ShowCount(HWND dialog, int id, int32_t count) {
    char text[16], shown[sizeof text] = {};
    std::snprintf(text, sizeof text, "%d", int(count));
    HWND edit = GetDlgItem(dialog, id);
    if (!edit) return;
    SendMessageA(edit, WM_GETTEXT, WPARAM(sizeof shown), LPARAM(shown));
    if (std::strcmp(shown, text) != 0) SendMessageA(edit, WM_SETTEXT, 0, LPARAM(text));
}

void ShowCounts(HWND dialog) {
    ShowCount(dialog, kCount1Edit, gSprite1Count);
    ShowCount(dialog, kCount2Edit, gSprite2Count);
}

int32_t ReadCount(HWND dialog, int id) {
    char text[kCountTextSize + 1] = {};
    // The buffer is zeroed and one byte longer than the size passed on, so the text is terminated;
    // a missing edit leaves it empty, which reads as 0.
    if (HWND edit = GetDlgItem(dialog, id))
        SendMessageA(edit, WM_GETTEXT, WPARAM(kCountTextSize), LPARAM(text));
    // Text that does not start with a number gives 0, and "12abc" gives 12. Overflow saturates in
    // strtol, and the clamp keeps the value in range where long is wider than 32 bits.
    long value = std::strtol(text, nullptr, 10);
    return int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// One sample: a one-sprite stage on the control, 8 pixels larger than the sprite's frame.
void CreateSample(HWND dialog, int controlId, int resource, mSpriteImage** spriteOut,
                  mDirector** directorOut) {
    HINSTANCE instance = DialogInstance();
    auto* sprite = new (std::nothrow) mSpriteImage;
    auto* image = new (std::nothrow) mImageFlic;
    if (!sprite || !image) {
        delete sprite;
        delete image;
        return;
    }
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resource), "flic");
    const void* bytes = found ? LockResource(LoadResource(instance, found)) : nullptr;
    DWORD size = found ? SizeofResource(instance, found) : 0;
    // The sprite has not been given the image yet, so both are deleted here.
    if (!bytes || !image->OpenMemory(bytes, int32_t(std::min<DWORD>(size, 0x7FFFFFFF)))) {
        delete sprite;
        delete image;
        return;
    }
    *spriteOut = sprite;
    // The caller's pointer is already set, so the returns below leave a sprite without a stage:
    // TickSamples passes it over and DestroySamples frees it.
    sprite->SetImage(image);
    image->EnableRemap(0);
    image->EnableTransparency(1);
    sprite->SetAnchor(0, 0);
    sprite->SetPosition(0, 0, 1);

    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return;
    RECT rect{};
    GetWindowRect(control, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    int32_t width = image->frameInfo ? image->frameInfo->width : 0;
    int32_t height = image->frameInfo ? image->frameInfo->height : 0;
    MoveWindow(control, corner.x, corner.y, width + 8, height + 8, TRUE);

    auto* director = new (std::nothrow) mDirector(control, kSampleCapacity);
    if (director && !director->info->memoryDC) {
        delete director;
        director = nullptr;
    }
    gWindowInstance = instance;
    gResourceInstance = instance;
    if (!director) return;
    *directorOut = director;
    director->AddRenderer(sprite);
}

void TickSamples() {
    if (gSampleDirector1) gSampleDirector1->Tick();
    if (gSampleDirector2) gSampleDirector2->Tick();
}

// The pointers are cleared because this runs twice on a normal close: at the end of RunDialogLoop
// and again at WM_DESTROY.
void DestroySamples() {
    delete gSampleSprite1;
    delete gSampleSprite2;
    gSampleSprite1 = gSampleSprite2 = nullptr;
    delete gSampleDirector1;
    delete gSampleDirector2;
    gSampleDirector1 = gSampleDirector2 = nullptr;
}

} // namespace

HINSTANCE DialogInstance() {
    return hMainInstance ? hMainInstance : GetModuleHandleA(nullptr);
}

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitConfigDialog(dialog);
        gTimerId = SetTimer(dialog, kFrameTimerId, kFramePeriodMs, nullptr);
        return TRUE;
    case WM_TIMER:
        // Cleared before the loop starts, since its stopped callback reads this flag and would end
        // it at once.
        gStopped = FALSE;
        // One tick starts one loop: RunDialogLoop stays inside this handler, and a timer left
        // running could enter it again.
        KillTimer(dialog, gTimerId);
        RunDialogLoop(dialog);
        return 0;
    case WM_COMMAND:
        return BOOL(OnDialogCommand(dialog, wParam, lParam));
    case WM_HSCROLL:
        return BOOL(OnSpeedScroll(wParam, reinterpret_cast<HWND>(lParam)));
    case WM_VSCROLL:
        return BOOL(OnSpinScroll(dialog, wParam, reinterpret_cast<HWND>(lParam)));
    case WM_PAINT:
        // Posted, so that the samples are drawn after this paint has been handled. Returning 0
        // leaves the painting itself to the dialog manager, which also validates the window;
        // otherwise WM_PAINT would keep coming.
        PostMessageA(dialog, WM_COMMAND, kRedrawSamplesCommand, 0);
        return 0;
    case WM_DESTROY:
        if (gTimerId != 0) KillTimer(dialog, gTimerId);
        // Destroyed without OK or Cancel (the program was asked to end): nothing is left.
        TearDownScene();
        DestroySamples();
        return 0;
    default:
        return 0;
    }
}

// The order matters: the settings key is chosen before anything is read, the counts are read
// before EffectiveCounts and ShowCounts use them, and gPreviewControl is set before the scene is
// built on it.
void InitConfigDialog(HWND dialog) {
    gDialogDone = FALSE;
    gLoopRunning = false;
    gCountsBusy = FALSE;
    gLastSpin1 = gLastSpin2 = 0;
    gSampleDirector1 = gSampleDirector2 = nullptr;
    gSampleSprite1 = gSampleSprite2 = nullptr;
    SetSettingsKey(dialog, kSettingsKeyPath);
    gDialogSpeed = ReadSetting(kSpeedValue, kDefaultSpeed);
    HWND bar = GetDlgItem(dialog, kSpeedBar);
    SetScrollRange(bar, SB_CTL, kMinSpeed, kMaxSpeed, FALSE);
    SetScrollPos(bar, SB_CTL, gDialogSpeed, TRUE);
    ReadSpriteCounts(&gSprite1Count, &gSprite2Count);
    EffectiveCounts(&gPreviewCount1, &gPreviewCount2);
    ShowCounts(dialog);
    CreateSamples(dialog);
    gPreviewControl = GetDlgItem(dialog, kPreviewControl);
    SetUpScene(gPreviewControl, DialogInstance());
}

void CreateSamples(HWND dialog) {
    CreateSample(dialog, kSample1Control, kSample1Resource, &gSampleSprite1, &gSampleDirector1);
    CreateSample(dialog, kSample2Control, kSample2Resource, &gSampleSprite2, &gSampleDirector2);
}

void RunDialogLoop(HWND dialog) {
    gLoopRunning = true;
    // True at first, so that each run of the loop draws the samples in its first frame; after that
    // they are redrawn only when a paint or activation message may have spoilt them.
    bool samplesDirty = true;
    FramePacing pacing;
    FrameLoop loop;
    loop.periodMs = kFramePeriodMs;
    loop.frame = [&](DWORD start) {
        pacing.NoteStart(start);
        AdvanceScene();
        if (samplesDirty) {
            samplesDirty = false;
            TickSamples();
        }
    };
    loop.message = [&](const MSG& msg) {
        switch (msg.message) {
        case WM_PAINT:
        case WM_NCPAINT:
        case WM_ACTIVATEAPP:
        case WM_ACTIVATE:
            samplesDirty = true;
            return true;
        case WM_KEYDOWN:
            // Sent, not posted, so gDialogDone is already set when this returns. gLoopRunning is
            // true here, so CloseSoon sets no timer.
            if (msg.wParam == VK_RETURN) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            if (msg.wParam == VK_ESCAPE) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        case WM_QUIT:
            // Kept for the dialog manager's loop, which ends on it.
            PostQuitMessage(int(msg.wParam));
            return false;
        case WM_CLOSE:
        case WM_DESTROY:
            return false;
        default:
            return true;
        }
    };
    // The dialog's keyboard interface (Tab, Shift+Tab, Alt and a letter) for what the loop
    // does not map itself: Enter and Escape, sent on as keys once they have pressed OK or Cancel.
    loop.dispatch = [dialog](MSG& msg) {
        // IsDialogMessageA turns Enter and Escape into IDOK and IDCANCEL itself, so passing them
        // to it would run the command a second time.
        bool mapped =
            msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
        return !mapped && IsDialogMessageA(dialog, &msg);
    };
    loop.stopped = [] { return gStopped != FALSE; };
    loop.closing = [] { return gDialogDone != FALSE; };
    RunFrames(loop);
    gLoopRunning = false;
    if (FrameReportWanted()) WriteFrameReport(pacing);
    // The loop also ends on a stop, a quit or a close message. The dialog then stays open with its
    // scene, and a later timer tick can enter the loop again.
    if (!gDialogDone) return;
    TearDownScene();
    DestroySamples();
    EndDialog(dialog, 1);
}

LRESULT OnDialogCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam);
    switch (id) {
    case IDOK:
        // However OK was taken (Enter in an edit keeps the focus there), the count an edit
        // shows is the one stored.
        CommitCounts(dialog, GetFocus());
        // Written after CommitCounts, so that the limited counts are stored, not the raw text of
        // the edits.
        WriteSetting(kSpeedValue, gDialogSpeed);
        WriteSetting(kSprite1CountValue, gSprite1Count);
        WriteSetting(kSprite2CountValue, gSprite2Count);
        CloseSoon(dialog);
        return 0;
    case IDCANCEL:
        CloseSoon(dialog);
        return 0;
    case kAboutCommand:
        // Modal, so this call returns only when the box is closed; the preview loop, waiting below
        // it on the stack, draws no frames meanwhile.
        DialogBoxParamA(DialogInstance(), MAKEINTRESOURCEA(kAboutDialog), dialog, AboutDialogProc,
                        0);
        return 0;
    case kRedrawSamplesCommand:
        if (!gStopped) TickSamples();
        return 0;
    case kCount1Edit:
    case kCount2Edit:
        // Counts are taken when an edit loses the focus, not at each keystroke, so a half-typed
        // number is left alone. lParam is the edit, which tells CommitCounts whose count to keep.
        if (HIWORD(wParam) == EN_KILLFOCUS) CommitCounts(dialog, reinterpret_cast<HWND>(lParam));
        return 0;
    default:
        return 0;
    }
}

LRESULT OnSpeedScroll(WPARAM wParam, HWND bar) {
    int32_t speed = gDialogSpeed;
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
        speed = gDialogSpeed - 1;
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        speed = gDialogSpeed + 1;
        break;
    case SB_THUMBPOSITION:
        speed = HIWORD(wParam);
        break;
    case SB_LEFT:
        speed = kMinSpeed;
        break;
    case SB_RIGHT:
        speed = kMaxSpeed;
        break;
    // Dragging changes nothing until the thumb is let go, which arrives as SB_THUMBPOSITION.
    case SB_THUMBTRACK:
    case SB_ENDSCROLL:
        return 0;
    default:
        break;
    }
    if (speed >= kMaxSpeed) speed = kMaxSpeed;
    if (speed <= kMinSpeed) speed = kMinSpeed;
    // Kept only in the dialog and the running scene; the setting is written at OK, so Cancel loses
    // nothing stored.
    gDialogSpeed = speed;
    SetScrollPos(bar, SB_CTL, speed, TRUE);
    SetSceneSpeed(speed);
    return 0;
}

LRESULT OnSpinScroll(HWND dialog, WPARAM wParam, HWND control) {
    // A click also brings SB_ENDSCROLL, which would otherwise count as a second step.
    if (LOWORD(wParam) != SB_THUMBPOSITION) return 0;
    int32_t pos = HIWORD(wParam);
    if (control == GetDlgItem(dialog, kCount1Spin)) {
        // A rising position lowers the count, and an unchanged one raises it. From count 3 and
        // last position 0, position 1 gives 2, then position 0 gives 3, and position 0 again gives
        // 4, as far as the maximum allows.
        int32_t step = gLastSpin1 < pos ? -1 : 1;
        gSprite1Count = std::clamp(gSprite1Count + step, 0, kMaxSprite1Count);
        gLastSpin1 = pos;
    } else {
        int32_t step = gLastSpin2 < pos ? -1 : 1;
        gSprite2Count = std::clamp(gSprite2Count + step, 0, kMaxSprite2Count);
        gLastSpin2 = pos;
    }
    // The edits must show the new count first, because CommitCounts reads both counts back from
    // them; in the other order the old text would undo the step.
    ShowCounts(dialog);
    CommitCounts(dialog, control);
    return 0;
}

void CommitCounts(HWND dialog, HWND source) {
    if (gCountsBusy) return;
    gCountsBusy = TRUE;
    gSprite1Count = std::clamp(ReadCount(dialog, kCount1Edit), 0, kMaxSprite1Count);
    gSprite2Count = std::clamp(ReadCount(dialog, kCount2Edit), 0, kMaxSprite2Count);
    // Each count is within its own limit by now, but the sum may not be. The count the user
    // changed is kept and the other gives way: with a total of 12, a first count of 9 beside 5
    // leaves 9 and 3.
    if (gSprite1Count + gSprite2Count > kMaxSpriteCount) {
        if (source == GetDlgItem(dialog, kCount1Edit) || source == GetDlgItem(dialog, kCount1Spin))
            gSprite2Count = kMaxSpriteCount - gSprite1Count;
        if (source == GetDlgItem(dialog, kCount2Edit) || source == GetDlgItem(dialog, kCount2Spin))
            gSprite1Count = kMaxSpriteCount - gSprite2Count;
    }
    // Puts the limited values back into the edits, so that what they show is what is kept.
    ShowCounts(dialog);
    RebuildPreview(dialog);
    gCountsBusy = FALSE;
}

void RebuildPreview(HWND dialog) {
    int32_t count1 = 0, count2 = 0;
    EffectiveCounts(&count1, &count2);
    // Many changes do not alter the preview: 6 and 7 large sprites both show as 2, so the running
    // scene is left alone.
    if (count1 == gPreviewCount1 && count2 == gPreviewCount2) return;
    gPreviewCount1 = count1;
    gPreviewCount2 = count2;
    TearDownScene();
    SetUpScene(gPreviewControl, DialogInstance());
    // The slider's speed may not be stored yet, so the new scene is given it directly.
    SetSceneSpeed(gDialogSpeed);
    // The tick clears gStopped and enters RunDialogLoop afresh, which also redraws the samples.
    gTimerId = SetTimer(dialog, kFrameTimerId, kFramePeriodMs, nullptr);
}
