// Monitors: the backend's rectangles, each named by a handle that is its place in the list
// plus one.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::user {
namespace {

// Answers monitor queries from a list fetched from the backend on each call, so nothing is cached
// and a handle is only a position in the current list. The first entry counts as the primary
// monitor, and the rectangle queries fall back to the whole screen when the list is empty.
constexpr int32_t kMaxMonitors = 16;

struct MonitorList {
    RECT rects[kMaxMonitors];
    int32_t count;
};

MonitorList Monitors() {
    MonitorList list{};
    // The clamp keeps every later loop and index inside `rects`, whatever count the backend
    // returns.
    list.count = std::clamp(B().Monitors(list.rects, kMaxMonitors), 0, kMaxMonitors);
    return list;
}

HMONITOR HandleOf(int32_t index) {
    return reinterpret_cast<HMONITOR>(uintptr_t(index) + 1);
}

bool Meets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

RECT PrimaryMonitorRect() {
    MonitorList list = Monitors();
    if (list.count == 0) return ScreenRect();
    return list.rects[0];
}

RECT VirtualScreenRect() {
    MonitorList list = Monitors();
    if (list.count == 0) return ScreenRect();
    // Starting from a real monitor rather than an empty rectangle keeps (0, 0) out of the union
    // when no monitor covers it.
    RECT all = list.rects[0];
    for (int32_t i = 1; i < list.count; i++) {
        const RECT& r = list.rects[i];
        all = RECT{std::min(all.left, r.left), std::min(all.top, r.top),
                   std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
    }
    return all;
}

int32_t MonitorCount() {
    return std::max<int32_t>(Monitors().count, 1);
}

} // namespace pyxle::platform::user

using namespace pyxle::platform::user;

BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
    if (hdc || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MonitorList list = Monitors();
    for (int32_t i = 0; i < list.count; i++) {
        // The callback gets a pointer to a copy, so it cannot alter the list being walked.
        RECT rect = list.rects[i];
        if (clip && !Meets(rect, *clip)) continue;
        if (!proc(HandleOf(i), nullptr, &rect, data)) break;
    }
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    MonitorList list = Monitors();
    // A null handle wraps round to the largest value, so the one upper bound check refuses it too.
    uintptr_t index = reinterpret_cast<uintptr_t>(monitor) - 1;
    if (!info || info->cbSize < sizeof(MONITORINFO) || index >= uintptr_t(list.count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = list.rects[index];
    info->rcWork = list.rects[index];
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
