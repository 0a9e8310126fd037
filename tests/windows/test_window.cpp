// The tests' own Windows program, for running the saver under Wine:
//   host X Y WIDTH HEIGHT   a plain top-level window (a black pop-up without frame) at that
//                           place, its handle printed in decimal, so that a saver started
//                           with "/p HANDLE" draws inside it; runs until the window is closed
//   close TITLE             posts WM_CLOSE to the top-level window titled TITLE
//   rect TITLE [ID]         prints "LEFT TOP RIGHT BOTTOM", on the screen, of the window
//                           titled TITLE or of its control ID
//   text TITLE ID           prints the text of control ID of the window titled TITLE
//   children TITLE          prints a line for each child window of the window titled TITLE
//                           (and of another program): its class, title, "LEFT TOP RIGHT
//                           BOTTOM" on the screen and whether it is visible, tab-separated
// Fails with status 1 when the window or control is not there, 2 on a wrong command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kHostClass[] = "PyxleTestHost";
constexpr char kHostTitle[] = "Pyxle host window";

int Usage() {
    std::fputs("usage: pyxle-test-window host X Y WIDTH HEIGHT | close TITLE | rect TITLE [ID] |"
               " text TITLE ID | children TITLE\n",
               stderr);
    return 2;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Host(int x, int y, int width, int height) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kHostClass;
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "pyxle-test-window: RegisterClassA failed (%lu)\n", GetLastError());
        return 1;
    }
    HWND window = CreateWindowExA(0, kHostClass, kHostTitle, WS_POPUP | WS_VISIBLE, x, y, width,
                                  height, nullptr, nullptr, instance, nullptr);
    if (!window) {
        std::fprintf(stderr, "pyxle-test-window: CreateWindowExA failed (%lu)\n", GetLastError());
        return 1;
    }
    UpdateWindow(window);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

// The window titled `title`, or its control `id` when `id` is given.
HWND Find(const char* title, const char* id) {
    HWND window = FindWindowA(nullptr, title);
    if (!window) {
        std::fprintf(stderr, "pyxle-test-window: no window titled \"%s\"\n", title);
        return nullptr;
    }
    if (!id) return window;
    HWND control = GetDlgItem(window, std::atoi(id));
    if (!control) std::fprintf(stderr, "pyxle-test-window: \"%s\" has no control %s\n", title, id);
    return control;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    char className[256] = "", title[256] = "";
    RECT r = {};
    GetClassNameA(child, className, sizeof className);
    GetWindowTextA(child, title, sizeof title);
    GetWindowRect(child, &r);
    std::printf("%s\t%s\t%ld %ld %ld %ld\t%d\n", className, title, r.left, r.top, r.right, r.bottom,
                IsWindowVisible(child) ? 1 : 0);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* command = argv[1];
    if (std::strcmp(command, "host") == 0 && argc == 6)
        return Host(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (std::strcmp(command, "close") == 0 && argc == 3) {
        HWND window = Find(argv[2], nullptr);
        return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (std::strcmp(command, "rect") == 0 && (argc == 3 || argc == 4)) {
        HWND window = Find(argv[2], argc == 4 ? argv[3] : nullptr);
        RECT r;
        if (!window || !GetWindowRect(window, &r)) return 1;
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (std::strcmp(command, "text") == 0 && argc == 4) {
        HWND control = Find(argv[2], argv[3]);
        char text[256] = "";
        if (!control) return 1;
        SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        std::printf("%s\n", text);
        return 0;
    }
    if (std::strcmp(command, "children") == 0 && argc == 3) {
        HWND window = Find(argv[2], nullptr);
        if (!window) return 1;
        EnumChildWindows(window, PrintChild, 0);
        return 0;
    }
    return Usage();
}
