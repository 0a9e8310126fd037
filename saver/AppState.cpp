/*
 * Defines the saver's shared scene state, which starts stopped, without window or director, all
 * slots empty.
 */
#include "saver/AppState.h"

HWND gSceneWindow = nullptr;
mDirector* gDirector = nullptr;
int32_t gSceneWidth = 0;
int32_t gSceneHeight = 0;
BOOL gFullScreen = TRUE;
int32_t gSpeed = 0;
int32_t gSprite1Count = 0;
int32_t gSprite2Count = 0;
SpriteSlot gSpriteSlots[kSpriteSlotCount] = {};
BOOL gStopped = TRUE;
UINT_PTR gTimerId = 0;
