// Arbitrary text compiled as a sprite script, on memory and file streams, and run for a few
// hundred cycles by two sprites that share it on a headless stage with the manual clock; the
// sounds of its WAVEFILE lines play through the recording wave device.
#include "engine/mDirector.h"
#include "engine/mScript.h"
#include "engine/mSpriteImage.h"
#include "fuzz/FuzzStreams.h"
#include "media/mImageFlic.h"
#include "platform/user.h"
#include "writers/FlcWriter.h"

#include <vector>

namespace {

constexpr int kCycles = 300;

LRESULT CALLBACK StageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Six 16 by 8 frames of 30 ms, each with a block of its own.
const std::vector<uint8_t>& Animation() {
    static const std::vector<uint8_t> bytes = [] {
        flc::Palette palette{};
        for (int i = 0; i < 256; i++) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5)};
        std::vector<flc::Picture> frames;
        for (int k = 0; k < 6; k++) {
            std::vector<uint8_t> px(16 * 8, 20);
            for (int y = 2; y < 6; y++)
                for (int x = 2 * k; x < 2 * k + 4; x++) px[size_t(y) * 16 + x] = uint8_t(40 + k);
            frames.push_back({px, palette});
        }
        return flc::WriteAnimation(flc::Kind::Flc, 16, 8, 30, frames);
    }();
    return bytes;
}

void Check(const mSprite& sprite) {
    const mScript* script = sprite.script;
    if (script && (script->count < 1 || script->count > mScript::kCapacity)) std::abort();
    if (!script) return;
    for (int32_t i = 0; i < script->count; i++) {
        const ScriptInstruction& op = script->instructions[i];
        if (op.opcode >= kOpEnd) std::abort(); // END is never stored
        if (op.target != 0 && op.target >= script->count) std::abort();
    }
}

void Run(FuzzStreams& streams, bool file, HWND window) {
    mDirector stage(window, 50);
    auto* image = new mImageFlic;
    image->OpenMemory(Animation().data(), int32_t(Animation().size()));
    mSpriteImage first, second;
    first.SetImage(image);
    mFile stream;
    if (file) stream.SetBufferSizes(256, 160); // refills inside long lines
    streams.Open(stream, file);
    first.LoadScript(&stream);
    stream.Close();
    Check(first);
    second.CopyFrom(&first); // shares the script and the picture
    second.SetLoop(0);
    second.SetPosition(6, 3, 2);
    stage.AddRenderer(&first);
    stage.AddRenderer(&second);
    for (int i = 0; i < kCycles; i++) {
        TestAdvanceClock(i % 3 == 0 ? 95 : 30);
        stage.Tick();
        // Sounds that SOUND started play on: their buffers finish and are refilled.
        TestPlayWaveBuffer();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    stage.RemoveRenderer(&second);
    stage.RemoveRenderer(&first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    TestUseManualClock(0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = StageProc;
    wc.lpszClassName = "FuzzStage";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "FuzzStage", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window) std::abort();
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) Run(streams, file, window);
    DestroyWindow(window);
    TestResetPlatform();
    return 0;
}
