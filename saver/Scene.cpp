// Scene set-up and motion.
#include "saver/Scene.h"

#include "base/mObject.h"
#include "engine/mDirector.h"
#include "engine/mSpriteImage.h"
#include "media/mImageFlic.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/AppState.h"
#include "saver/Settings.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

namespace {

constexpr int kSeedDiscards = 337;
constexpr int kPlacementDiscards = 10;
constexpr double kDrawRange = 32767.0;
constexpr int32_t kSignThreshold = 0x3FFF;
constexpr double kSpeedSquared = 0.0016; // 0.04 pixels per frame per unit of speed, squared
constexpr double kEmptyAreaFirst = 1e30; // above any share of pixels per sprite

uint32_t gRandomState = 0;

// The parts of the scene window that sprites move in, in client coordinates, and how many
// sprites each has.
struct SceneAreas {
    RECT rects[kSpriteSlotCount]; // more areas than sprites would stay empty
    int sprites[kSpriteSlotCount];
    int count;
};
SceneAreas gAreas{};

uint32_t TimeSeed() {
    return uint32_t(std::time(nullptr));
}

uint32_t (*gSeedSource)() = TimeSeed;

void Discard(int n) {
    for (int i = 0; i < n; i++) SceneRandom();
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSpriteSlotCount;
}

// The bytes of a FLIC resource of the module, used in place; false when it is missing.
bool FindFlic(HINSTANCE instance, int id, const void** bytes, int32_t* count) {
    HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(id), "flic");
    if (!res) return false;
    *bytes = LockResource(LoadResource(instance, res));
    DWORD size = SizeofResource(instance, res);
    *count = size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(size);
    return *bytes && *count > 0;
}

// A group: its first sprite in `first` from the resource, then `count` - 1 copies in the
// slots after it. Answers the number of slots used: 0 when the first could not be made.
int AddGroup(HINSTANCE instance, int id, int first, int count) {
    const void* bytes = nullptr;
    int32_t size = 0;
    if (!FindFlic(instance, id, &bytes, &size)) return 0;
    if (!AddFlicSprite(bytes, size, first, first)) return 0;
    for (int i = 1; i < count; i++) AddSharedSprite(first, first + i, first + i);
    return count;
}

// The part of the client area that a monitor shows, added to the areas of the window in `data`.
BOOL CALLBACK AddMonitorArea(HMONITOR, HDC, LPRECT monitor, LPARAM data) {
    HWND window = reinterpret_cast<HWND>(data);
    POINT from{monitor->left, monitor->top}, to{monitor->right, monitor->bottom};
    ScreenToClient(window, &from);
    ScreenToClient(window, &to);
    RECT r{std::max(from.x, LONG(0)), std::max(from.y, LONG(0)), std::min(to.x, LONG(gSceneWidth)),
           std::min(to.y, LONG(gSceneHeight))};
    if (r.left < r.right && r.top < r.bottom) gAreas.rects[gAreas.count++] = r;
    return gAreas.count < kSpriteSlotCount;
}

// A full-screen scene has an area for each monitor that shows part of it, so that no sprite
// goes where no monitor shows nor moves across a gap between monitors; any other scene (the
// preview) has its client area as one.
void FindAreas(HWND window) {
    gAreas = SceneAreas{};
    if (gFullScreen)
        EnumDisplayMonitors(nullptr, nullptr, AddMonitorArea, reinterpret_cast<LPARAM>(window));
    if (gAreas.count == 0) gAreas.rects[gAreas.count++] = RECT{0, 0, gSceneWidth, gSceneHeight};
}

// The area for the next sprite: each area gets one before any gets a second, then the one
// with the most pixels per sprite once it has one more (the method of equal proportions), so
// that the sprites spread over the monitors as their sizes do.
int NextArea() {
    int best = 0;
    double bestShare = -1;
    for (int i = 0; i < gAreas.count; i++) {
        const RECT& r = gAreas.rects[i];
        double pixels = double(r.right - r.left) * double(r.bottom - r.top);
        double n = gAreas.sprites[i];
        double share = n == 0 ? kEmptyAreaFirst + pixels : pixels / std::sqrt(n * (n + 1));
        if (share > bestShare) {
            best = i;
            bestShare = share;
        }
    }
    gAreas.sprites[best]++;
    return best;
}

// Places the slot at random within its area, gives it a velocity and puts its sprite on the
// stage at the depth.
void PlaceOnStage(int slot, int32_t depth) {
    SpriteSlot& s = gSpriteSlots[slot];
    s.area = gAreas.rects[NextArea()];
    Discard(kPlacementDiscards);
    s.x = s.area.left + SceneRandom() * double(s.area.right - s.area.left) * (1.0 / kDrawRange);
    Discard(kPlacementDiscards);
    s.y = s.area.top + SceneRandom() * double(s.area.bottom - s.area.top) * (1.0 / kDrawRange);
    PickVelocity(slot);
    s.sprite->SetPosition(int32_t(s.x), int32_t(s.y), depth);
    gDirector->AddRenderer(s.sprite);
}

} // namespace

int32_t SceneRandom() {
    gRandomState = gRandomState * 214013u + 2531011u;
    return int32_t((gRandomState >> 16) & 0x7FFF);
}

void SeedSceneRandom(uint32_t seed) {
    gRandomState = seed;
}

void SetSceneSeedSource(uint32_t (*source)()) {
    gSeedSource = source ? source : TimeSeed;
}

void SetSceneSpeed(int32_t value) {
    if (value >= kMaxSpeed) value = kMaxSpeed;
    if (value <= kMinSpeed) value = kMinSpeed;
    gSpeed = value;
}

void PickVelocity(int slot) {
    if (!ValidSlot(slot)) return;
    SpriteSlot& s = gSpriteSlots[slot];
    Discard(kPlacementDiscards);
    double share = SceneRandom() * (0.7 / kDrawRange) + 0.15;
    double signX = SceneRandom() > kSignThreshold ? -1.0 : 1.0;
    s.vx = signX * share * 0.08 * 0.5;
    double signY = SceneRandom() > kSignThreshold ? -1.0 : 1.0;
    s.vy = signY * std::sqrt(kSpeedSquared - s.vx * s.vx);
}

void MoveSprite(int slot) {
    if (!ValidSlot(slot) || !gSpriteSlots[slot].sprite) return;
    SpriteSlot& s = gSpriteSlots[slot];
    const double minX = s.area.left, minY = s.area.top;
    const double maxX = double(s.area.right) - 2 * kEdgeMargin;
    const double maxY = double(s.area.bottom) - 2 * kEdgeMargin;

    double x = gSpeed * s.vx + s.x;
    if (x < minX) {
        x = minX;
        PickVelocity(slot);
        if (s.vx <= 0) s.vx = -s.vx;
    } else if (x > maxX) {
        x = maxX;
        PickVelocity(slot);
        if (s.vx >= 0) s.vx = -s.vx;
    }
    double y = gSpeed * s.vy + s.y;
    if (y < minY) {
        y = minY;
        PickVelocity(slot);
        if (s.vy <= 0) s.vy = -s.vy;
    } else if (y > maxY) {
        y = maxY;
        PickVelocity(slot);
        if (s.vy >= 0) s.vy = -s.vy;
    }
    s.x = x;
    s.y = y;
    s.sprite->SetPosition(int32_t(s.x) + kEdgeMargin, int32_t(s.y) + kEdgeMargin, -1);
}

bool AddFlicSprite(const void* bytes, int32_t count, int slot, int32_t depth) {
    if (!ValidSlot(slot) || !gDirector) return false;
    auto* image = new (std::nothrow) mImageFlic;
    if (!image) return false;
    // A block that holds no FLIC is told by the image, and the group goes.
    if (!image->OpenMemory(bytes, count) || !image->Open() || image->imageInfo->frames < 1) {
        delete image;
        return false;
    }
    auto* sprite = new (std::nothrow) mSpriteImage;
    if (!sprite) {
        delete image;
        return false;
    }
    gSpriteSlots[slot].sprite = sprite;
    sprite->SetImage(image);
    image->EnableRemap(0);
    image->EnableTransparency(1);
    sprite->SetCatchUp(0);
    sprite->SetAnchor(image->frameInfo->width / 2, image->frameInfo->height / 2);
    PlaceOnStage(slot, depth);
    return true;
}

bool AddSharedSprite(int source, int slot, int32_t depth) {
    if (!ValidSlot(source) || !ValidSlot(slot) || !gDirector) return false;
    if (!gSpriteSlots[source].sprite || gSpriteSlots[slot].sprite) return false;
    auto* sprite = new (std::nothrow) mSpriteImage;
    if (!sprite) return false;
    gSpriteSlots[slot].sprite = sprite;
    sprite->CopyFrom(gSpriteSlots[source].sprite);
    PlaceOnStage(slot, depth);
    return true;
}

void SetUpScene(HWND window, HINSTANCE instance) {
    gSceneWindow = window;
    SetSettingsKey(window, kSettingsKeyPath);
    for (SpriteSlot& s : gSpriteSlots) s = SpriteSlot{};
    SeedSceneRandom(gSeedSource());
    Discard(kSeedDiscards);

    RECT client{};
    GetClientRect(window, &client);
    gSceneWidth = client.right - client.left;
    gSceneHeight = client.bottom - client.top;
    // Full screen: the window covers every monitor.
    gFullScreen = gSceneWidth == GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
                  gSceneHeight == GetSystemMetrics(SM_CYVIRTUALSCREEN);
    FindAreas(window);

    // A director whose stage could not be made (its bitmap fell back to the one-pixel
    // placeholder, which has no device context) counts as none: the window stays black.
    gDirector = new (std::nothrow) mDirector(window, kDirectorCapacity);
    if (gDirector && !gDirector->info->memoryDC) {
        delete gDirector;
        gDirector = nullptr;
    }
    gWindowInstance = instance;
    gResourceInstance = instance;
    if (gDirector && gFullScreen) gDirector->SetDirtyCapacity(kFullScreenDirtyCapacity);

    // A small window shows fewer sprites: a fifth of the large ones, six in all at most.
    int32_t large = gSprite1Count, small = gSprite2Count;
    if (!gFullScreen) {
        large = (gSprite1Count + 4) / 5;
        if (large + small > 6) small = 6 - large;
    }
    // The small sprites come in two groups with an image each, before and after the large ones.
    const int32_t smallBehind = (small + 1) / 2;
    int next = 0;
    if (gDirector) {
        if (gSprite2Count > 0) next += AddGroup(instance, kSprite2Resource, next, smallBehind);
        if (gSprite1Count > 0) next += AddGroup(instance, kSprite1Resource, next, large);
        if (gSprite2Count > 1) AddGroup(instance, kSprite2Resource, next, small - smallBehind);
    }
    SetSceneSpeed(ReadSetting(kSpeedValue, kDefaultSpeed));
}
