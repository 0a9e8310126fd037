// Fixture for the saver's scene and procedure: the application state back to its process-start
// values, the program's resources, a temporary registry, a fixed seed, windows of the saver's
// kinds, and a probe renderer that sees every frame of a scene.
#pragma once

#include "engine/mDirector.h"
#include "engine/mRenderer.h"
#include "engine/mSpriteImage.h"
#include "media/mImageBitmap.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/mmsystem.h"
#include "platform/scrnsave.h"
#include "platform/user.h"
#include "saver/AppState.h"
#include "saver/SaverProc.h"
#include "saver/Scene.h"
#include "saver/resources.h"
#include "tests/support/PlatformTest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Joins a scene's stage behind everything and fires at every frame's tick: records when each
// frame ran, then lets the test act (take time, post messages, inject input).
class FrameProbe : public mRenderer {
public:
    FrameProbe() {
        interval = 1;
        depth = -1;
        hitMask = 0;
    }

    // On the current scene's stage, firing from its next tick.
    void Join() {
        if (!gDirector) return;
        gDirector->AddRenderer(this);
        lastFire = timeGetTime() - interval;
    }

    void OnTimer(uint32_t) override {
        frames.push_back(timeGetTime());
        if (onFrame) onFrame(int(frames.size()));
        // A loop that should have ended long ago is ended, so that the test fails, not hangs.
        if (frames.size() > kRunaway) PostMessageA(gSceneWindow, WM_CLOSE, 0, 0);
    }

    static constexpr size_t kRunaway = 200;

    std::vector<uint32_t> frames; // the clock at each frame's tick
    std::function<void(int frame)> onFrame;
};

// The scene's generator written out, to check draws against.
struct ReferenceRandom {
    uint32_t state;
    int32_t Next() {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
    void Discard(int n) {
        for (int i = 0; i < n; i++) Next();
    }
};

// The platform's screen-saver library run with these arguments after the program's name.
inline int RunSaverWith(std::vector<std::string> args, const ScreenSaverCallbacks& callbacks) {
    args.insert(args.begin(), "pyxle");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunScreenSaver(int(args.size()), argv.data(), callbacks);
}

inline constexpr uint32_t kTestSeed = 12345;
inline constexpr int32_t kScreenWidth = 640;
inline constexpr int32_t kScreenHeight = 480;

class SaverTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TestSetScreenSize(kScreenWidth, kScreenHeight);
        TestUseTemporaryRegistry();
        RegisterSaverResources();
        SetSceneSeedSource([] { return kTestSeed; });
        ResetAppState();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "SceneTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    void TearDown() override {
        DiscardScene();
        SetSceneSeedSource(nullptr);
        ResetAppState();
        PlatformTest::TearDown();
    }

    // The application state as the process starts.
    static void ResetAppState() {
        gSceneWindow = nullptr;
        gDirector = nullptr;
        gSceneWidth = gSceneHeight = 0;
        gFullScreen = TRUE;
        gSpeed = 0;
        gSprite1Count = gSprite2Count = 0;
        for (SpriteSlot& s : gSpriteSlots) s = SpriteSlot{};
        gStopped = TRUE;
        gTimerId = 0;
        fChildPreview = FALSE;
    }

    // Frees a scene that is still there, whether or not a frame loop ever ran in it.
    static void DiscardScene() {
        gStopped = FALSE;
        TearDownScene();
    }

    // A window of the size as the full-screen saver would have it, or a child of `parent`.
    static HWND SceneWindow(int32_t width, int32_t height, HWND parent = nullptr,
                            const char* className = "SceneTestWindow") {
        DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
        return CreateWindowExA(0, className, "", style, 0, 0, width, height, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    static HWND FullScreenWindow(const char* className = "SceneTestWindow") {
        return SceneWindow(kScreenWidth, kScreenHeight, nullptr, className);
    }
    // A preview inside a host window of that client size.
    static HWND PreviewWindow(int32_t width, int32_t height,
                              const char* className = "SceneTestWindow") {
        HWND host = CreateWindowExA(0, "SceneTestWindow", "host", WS_POPUP | WS_VISIBLE, 10, 10,
                                    width, height, nullptr, nullptr, nullptr, nullptr);
        return SceneWindow(width, height, host, className);
    }

    // Builds a scene of these counts in `window` from the program's resources.
    static void BuildScene(HWND window, int32_t count1, int32_t count2,
                           HINSTANCE module = GetModuleHandleA(nullptr)) {
        gSprite1Count = count1;
        gSprite2Count = count2;
        SetUpScene(window, module);
    }

    // The bytes of one of the program's resources.
    static std::vector<uint8_t> ProgramFlic(int id) {
        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), "FLIC");
        if (!res) return {};
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
        return std::vector<uint8_t>(p, p + SizeofResource(module, res));
    }

    static int OccupiedSlots() {
        int n = 0;
        for (const SpriteSlot& s : gSpriteSlots) n += s.sprite != nullptr;
        return n;
    }
};
