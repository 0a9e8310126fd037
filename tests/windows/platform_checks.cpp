// Checks of the Windows forms of the platform: the idle wait of polling loops, and our
// decompressors in the system's video compression manager. Run under Wine by
// tests/integration/wine_platform_test.sh; prints each check, and ends with 1 when one failed.
// The waits are real: a check allows for a loaded machine's slowness, never for a wait cut short.
#include "platform/user.h"
#include "platform/vfw.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace {

int gFailures = 0;

void Check(bool holds, const char* what) {
    std::printf("%s: %s\n", holds ? "ok" : "FAILED", what);
    if (!holds) gFailures++;
}

HWND MakeWindow() {
    return CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void Drain(HWND window) {
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
    }
}

// One look with the deadline `ms` from now; how long it took, and whether it took a message.
DWORD LookWithDeadline(HWND window, DWORD ms, bool* took) {
    DWORD start = GetTickCount();
    SetIdleWaitDeadline(window, start + ms);
    MSG msg;
    *took = PeekMessageOrWait(&msg, window) != FALSE;
    return GetTickCount() - start;
}

void CheckIdleWait() {
    HWND window = MakeWindow(), other = MakeWindow();
    Check(window && other, "message windows made");
    if (!window || !other) return;
    bool took = false;

    DWORD ms = LookWithDeadline(window, 300, &took);
    Check(!took && ms >= 250 && ms < 2000, "an empty look waits until the deadline");

    PostMessageA(window, WM_USER, 0, 0);
    ms = LookWithDeadline(window, 3000, &took);
    Check(took && ms < 250, "a waiting message is taken at once");

    // Messages that the loop leaves to others must not end every wait at once.
    PostMessageA(other, WM_USER, 0, 0);
    ms = LookWithDeadline(window, 300, &took);
    Check(!took && ms >= 250 && ms < 2000, "another window's queued message does not end the wait");
    Drain(other);

    SetTimer(window, 1, 50, nullptr);
    ms = LookWithDeadline(window, 3000, &took);
    MSG msg;
    bool timer = PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE) != FALSE;
    Check(!took && ms < 1500 && timer, "a timer message that comes during the wait ends it");
    KillTimer(window, 1);
    Drain(window);

    SetIdleWaitDeadline(window, GetTickCount() - 10);
    DWORD start = GetTickCount();
    PeekMessageOrWait(&msg, window);
    Check(GetTickCount() - start < 250, "a deadline that has come: no wait");

    SetIdleWaitDeadline(other, GetTickCount() + 3000);
    start = GetTickCount();
    PeekMessageOrWait(&msg, window);
    Check(GetTickCount() - start < 250, "another window's deadline: no wait");

    DestroyWindow(window);
    DestroyWindow(other);
}

// An 8-bit picture's header and colour table, as the movie's stream format holds them.
struct Format {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

Format EightBit(DWORD compression) {
    Format f = {};
    f.header.biSize = sizeof(BITMAPINFOHEADER);
    f.header.biWidth = 4;
    f.header.biHeight = 2;
    f.header.biPlanes = 1;
    f.header.biBitCount = 8;
    f.header.biCompression = compression;
    f.header.biClrUsed = 256;
    for (int i = 0; i < 256; i++) f.colors[i] = RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
    return f;
}

bool OutputIs(const BYTE* bits, std::initializer_list<int> rows) {
    int i = 0;
    for (int value : rows)
        if (bits[i++] != value) return false;
    return true;
}

// Opens the handler's decompressor and begins 4x2 8-bit pictures; null when either fails.
HIC Begin(DWORD handler, Format* input, Format* output) {
    HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
    if (!hic) return nullptr;
    if (ICSendMessage(hic, ICM_DECOMPRESS_BEGIN, DWORD_PTR(input), DWORD_PTR(output)) != ICERR_OK) {
        ICClose(hic);
        return nullptr;
    }
    return hic;
}

DWORD Decode(HIC hic, Format* input, const BYTE* data, DWORD size, Format* output, BYTE* bits) {
    input->header.biSizeImage = size;
    return ICDecompress(hic, 0, &input->header, const_cast<BYTE*>(data), &output->header, bits);
}

void CheckDecompressors() {
    // Run-length frames: a key frame, then a delta that moves to (1, 1) and sets one pixel.
    Format input = EightBit(BI_RLE8), output = EightBit(BI_RGB);
    std::memset(output.colors, 0, sizeof output.colors);
    HIC hic = Begin(mmioFOURCC('M', 'R', 'L', 'E'), &input, &output);
    Check(hic != nullptr, "MRLE opens and begins 8-bit pictures");
    if (hic) {
        ICINFO info = {};
        info.dwSize = sizeof info;
        Check(ICGetInfo(hic, &info, sizeof info) > 0 && std::wcscmp(info.szName, L"Pyxle") == 0,
              "MRLE is ours, ahead of the system's");
        ICSendMessage(hic, ICM_DECOMPRESS_GET_PALETTE, DWORD_PTR(&input), DWORD_PTR(&output));
        Check(std::memcmp(output.colors, input.colors, sizeof output.colors) == 0,
              "the movie's colours come back into the output's table");
        BYTE bits[8];
        std::memset(bits, 0x33, sizeof bits);
        const BYTE key[] = {4, 5, 0, 0, 4, 7, 0, 1};
        Check(Decode(hic, &input, key, sizeof key, &output, bits) == ICERR_OK &&
                  OutputIs(bits, {5, 5, 5, 5, 7, 7, 7, 7}),
              "a key frame's runs, bottom row first, indexes unchanged");
        const BYTE delta[] = {0, 2, 1, 1, 1, 9, 0, 1};
        Check(Decode(hic, &input, delta, sizeof delta, &output, bits) == ICERR_OK &&
                  OutputIs(bits, {5, 5, 5, 5, 7, 9, 7, 7}),
              "a delta frame keeps the pixels it skips");
        ICSendMessage(hic, ICM_DECOMPRESS_END, 0, 0);
        ICClose(hic);
    }

    // Uncompressed frames of a stream whose handler code is empty, rows padded to 4 bytes.
    Format plain = EightBit(BI_RGB);
    output = EightBit(BI_RGB);
    hic = Begin(0, &plain, &output);
    Check(hic != nullptr, "an empty handler code opens the uncompressed pictures' decompressor");
    if (hic) {
        BYTE bits[8] = {};
        const BYTE rows[] = {1, 2, 3, 4, 5, 6, 7, 8};
        Check(Decode(hic, &plain, rows, sizeof rows, &output, bits) == ICERR_OK &&
                  OutputIs(bits, {1, 2, 3, 4, 5, 6, 7, 8}),
              "uncompressed rows copied as they are");
        ICClose(hic);
    }
}

} // namespace

int main() {
    CheckIdleWait();
    CheckDecompressors();
    std::printf("%s\n", gFailures ? "some checks failed" : "all checks hold");
    return gFailures ? 1 : 0;
}
