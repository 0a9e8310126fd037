// The About box: the product's name and version over one animated sprite whose background
// takes on the dialog's own colour, so that the animation seems drawn onto the dialog.
#include "base/mObject.h"
#include "engine/mDirector.h"
#include "engine/mRenderSolid.h"
#include "engine/mSpriteImage.h"
#include "media/mImageFlic.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/Dialogs.h"
#include "saver/FrameLoop.h"

#include <algorithm>
#include <new>

// Plays one animated sprite in a modal dialog by running a frame loop inside the dialog's own
// timer handler. InitAboutBox loads the picture, builds the stage and sets a timer, whose first
// tick enters RunAboutLoop. While there is a stage, OK and Cancel only set gAboutClosing; the loop
// sees the flag, posts kAboutCloseCommand and ends, and that command frees the picture and ends
// the dialog. The globals carry the state from message to message, and a null gAboutDirector means
// that there is no loop to wait for.
HWND gAboutPicture = nullptr;
mImageFlic* gAboutImage = nullptr;
mSpriteImage* gAboutSprite = nullptr;
mDirector* gAboutDirector = nullptr;
UINT_PTR gAboutTimerId = 0;
BOOL gAboutClosing = FALSE;

namespace {

constexpr UINT_PTR kAboutTimer = 1;
constexpr UINT kAboutStartMs = 60;

// Posted, not sent: handling the command frees the director, which must not happen while the frame
// loop that ticks it is still on the stack.
void PostClose(HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, kAboutCloseCommand, 0);
}

// The sprite (and with it its image) and the stage.
void FreePicture() {
    // The null checks and cleared pointers let this run twice: after the close command has freed
    // everything, EndDialog brings WM_DESTROY, which calls it again.
    if (gAboutDirector && gAboutSprite) gAboutDirector->RemoveRenderer(gAboutSprite);
    delete gAboutSprite;
    gAboutSprite = nullptr;
    gAboutImage = nullptr;
    delete gAboutDirector;
    gAboutDirector = nullptr;
}

} // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        InitAboutBox(dialog, DialogInstance());
        return 0;
    case WM_COMMAND:
        return BOOL(OnAboutCommand(LOWORD(wParam), dialog));
    case WM_DESTROY:
        // Destroyed without its close command (the program was asked to end).
        KillTimer(dialog, gAboutTimerId);
        FreePicture();
        return 0;
    case WM_TIMER:
        // Zero when InitAboutBox gave up before SetTimer. The timer is killed first because the
        // loop runs inside this handler and a further tick would enter it a second time.
        if (gAboutTimerId != 0) {
            KillTimer(dialog, gAboutTimerId);
            RunAboutLoop(dialog);
        }
        return 0;
    default:
        return 0;
    }
}

void InitAboutBox(HWND dialog, HINSTANCE instance) {
    gAboutPicture = GetDlgItem(dialog, kAboutPicture);
    RECT rect{};
    GetWindowRect(gAboutPicture, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    gAboutTimerId = 0;
    gAboutClosing = FALSE;
    gAboutDirector = nullptr;
    gAboutSprite = nullptr;

    gAboutImage = new (std::nothrow) mImageFlic;
    if (!gAboutImage) return;
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(kAboutResource), "flic");
    const void* bytes = found ? LockResource(LoadResource(instance, found)) : nullptr;
    DWORD size = found ? SizeofResource(instance, found) : 0;
    // The size is capped at 0x7FFFFFFF so that the cast to int32_t cannot turn negative.
    if (!bytes || !gAboutImage->OpenMemory(bytes, int32_t(std::min<DWORD>(size, 0x7FFFFFFF)))) {
        delete gAboutImage;
        gAboutImage = nullptr;
        return;
    }
    gAboutSprite = new (std::nothrow) mSpriteImage;
    if (!gAboutSprite) {
        delete gAboutImage;
        gAboutImage = nullptr;
        return;
    }
    // From here the sprite owns the image, so the failure path below deletes only the sprite,
    // while those above delete the image themselves.
    gAboutSprite->SetImage(gAboutImage);
    gAboutImage->EnableRemap(0);
    gAboutImage->EnableTransparency(1);
    gAboutSprite->SetPosition(0, 0, 0);

    int32_t width = gAboutImage->frameInfo ? gAboutImage->frameInfo->width : 0;
    int32_t height = gAboutImage->frameInfo ? gAboutImage->frameInfo->height : 0;
    MoveWindow(gAboutPicture, corner.x, corner.y, width, height, TRUE);

    gAboutDirector = new (std::nothrow) mDirector(gAboutPicture, kSampleCapacity);
    if (gAboutDirector && !gAboutDirector->info->memoryDC) {
        delete gAboutDirector;
        gAboutDirector = nullptr;
    }
    gWindowInstance = instance;
    gResourceInstance = instance;
    if (!gAboutDirector) {
        // No stage: no picture, and OK closes the box directly.
        delete gAboutSprite;
        gAboutSprite = nullptr;
        gAboutImage = nullptr;
        return;
    }
    gAboutDirector->AddRenderer(gAboutSprite);
    gAboutTimerId = SetTimer(dialog, kAboutTimer, kAboutStartMs, nullptr);
}

void RunAboutLoop(HWND dialog) {
    if (!gAboutDirector) return;
    // The background takes the dialog's colour, through an entry of the stage's own.
    HDC dc = GetDC(gAboutPicture);
    COLORREF face = dc ? GetPixel(dc, 0, 0) : 0;
    if (dc) ReleaseDC(gAboutPicture, dc);
    // A COLORREF holds red in its lowest byte, an RGBQUAD begins with blue: 0x00C8D0D4 becomes
    // {0xC8, 0xD0, 0xD4, 0}. Without a device context the colour is black.
    RGBQUAD color{uint8_t((face >> 16) & 0xFF), uint8_t((face >> 8) & 0xFF), uint8_t(face & 0xFF),
                  0};
    gAboutDirector->SetPaletteEntries(&color, kAboutBackgroundEntry, 1);
    gAboutDirector->background->SetColor(&color);

    FrameLoop loop;
    loop.periodMs = kAboutPeriodMs;
    loop.frame = [](DWORD) { gAboutDirector->Tick(); };
    loop.message = [dialog](const MSG& msg) {
        if (msg.message == WM_QUIT) {
            // Kept for the dialog manager's loop, which ends on it.
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
            PostClose(dialog);
            return false;
        }
        return true;
    };
    loop.closing = [dialog] {
        if (!gAboutClosing) return false;
        PostClose(dialog);
        return true;
    };
    RunFrames(loop);
}

LRESULT OnAboutCommand(int id, HWND dialog) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // With a stage, the flag is enough even before the first timer tick: the loop then starts,
        // finds it set and posts the close command.
        if (!gAboutDirector)
            EndDialog(dialog, 1);
        else
            gAboutClosing = TRUE;
        return 0;
    case kAboutCloseCommand:
        FreePicture();
        EndDialog(dialog, 1);
        return 0;
    default:
        return 1;
    }
}
