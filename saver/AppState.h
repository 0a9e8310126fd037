// The screen-saver application's process-wide state: the current scene's window, director,
// size and motion settings, its 12 sprite slots, and the frame loop's stop flag and timer.
#pragma once

#include "platform/windef.h"

#include <cstdint>

class mDirector;
class mSpriteImage;

inline constexpr int kSpriteSlotCount = 12;

// One sprite of the scene: the position of its moving box, its velocity in pixels per frame
// per unit of speed, the sprite itself (null: the slot is empty), and the part of the window
// it moves in (a monitor's, or the whole client area), in client coordinates.
struct SpriteSlot {
    double x;
    double y;
    double vx;
    double vy;
    mSpriteImage* sprite;
    RECT area;
};

extern HWND gSceneWindow;
extern mDirector* gDirector;
extern int32_t gSceneWidth;
extern int32_t gSceneHeight;
extern BOOL gFullScreen; // the scene window's client area is as large as the desktop
extern int32_t gSpeed;   // 10..100 once set
extern int32_t gSprite1Count;
extern int32_t gSprite2Count;
extern SpriteSlot gSpriteSlots[kSpriteSlotCount];
extern BOOL gStopped; // no frame loop may run; the scene counts as torn down
extern UINT_PTR gTimerId;
