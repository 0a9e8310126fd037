// A mouse for the tests on a Wayland compositor that has none (sway's headless backend): a
// virtual pointer of the wlroots protocol moved to places of the output layout and clicked.
//   wl_pointer WIDTH HEIGHT STEP...   WIDTH by HEIGHT: the layout; each STEP is "X,Y" (a move
//                                     there) or "click" (the left button pressed and released)
// The steps are 150 ms apart, after a pause in which the clients take up the new pointer.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

// The protocol's two interfaces, as its description gives them (version 1).
extern const wl_interface kVirtualPointer;
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualPointer};
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", nullptr},
};
const wl_interface kManager = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", nullptr},        {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", nullptr},
};
const wl_interface kVirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9,
                                      kPointerRequests,          0, nullptr};
constexpr uint32_t kCreate = 0, kManagerDestroy = 1, kMotionAbsolute = 1, kButton = 2, kFrame = 4,
                   kDestroy = 8;
constexpr uint32_t kLeftButton = 0x110; // BTN_LEFT

wl_seat* gSeat = nullptr;
wl_proxy* gManager = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!gSeat && std::strcmp(interface, wl_seat_interface.name) == 0)
        gSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (!gManager && std::strcmp(interface, kManager.name) == 0)
        gManager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManager, 1));
}
void OnGlobalGone(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener{OnGlobal, OnGlobalGone};

uint32_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wl_pointer WIDTH HEIGHT STEP...\n");
        return 2;
    }
    uint32_t width = uint32_t(std::atoi(argv[1])), height = uint32_t(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wl_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    wl_display_roundtrip(display);
    if (!gSeat || !gManager) {
        std::fprintf(stderr, "wl_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    auto* pointer = reinterpret_cast<wl_proxy*>(
        wl_proxy_marshal_constructor(gManager, kCreate, &kVirtualPointer, gSeat, nullptr));
    wl_display_roundtrip(display);
    usleep(300 * 1000);
    for (int i = 3; i < argc; i++) {
        unsigned x = 0, y = 0;
        if (std::strcmp(argv[i], "click") == 0) {
            wl_proxy_marshal(pointer, kButton, Now(), kLeftButton, 1u);
            wl_proxy_marshal(pointer, kFrame);
            wl_proxy_marshal(pointer, kButton, Now(), kLeftButton, 0u);
            wl_proxy_marshal(pointer, kFrame);
        } else if (std::sscanf(argv[i], "%u,%u", &x, &y) == 2) {
            wl_proxy_marshal(pointer, kMotionAbsolute, Now(), x, y, width, height);
            wl_proxy_marshal(pointer, kFrame);
        } else {
            std::fprintf(stderr, "wl_pointer: %s is no step\n", argv[i]);
            return 2;
        }
        wl_display_roundtrip(display);
        usleep(150 * 1000);
    }
    wl_proxy_marshal(pointer, kDestroy);
    wl_proxy_destroy(pointer);
    wl_proxy_marshal(gManager, kManagerDestroy);
    wl_proxy_destroy(gManager);
    wl_seat_destroy(gSeat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
