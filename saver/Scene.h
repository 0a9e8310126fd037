// The scene: one director on a window with a black background and up to 12 FLIC sprites of two
// kinds that drift in straight lines and bounce off the edges of their area with a fresh random
// direction. A full-screen scene has an area for each monitor, each with its share of the
// sprites by its size; any other has the window's client area as its one area.
#pragma once

#include "platform/windef.h"

#include <cstdint>

inline constexpr int kSprite1Resource = 116; // 200 by 200, shared by every sprite of its kind
inline constexpr int kSprite2Resource = 118; // 100 by 100, two groups with an image each
inline constexpr int32_t kDirectorCapacity = 50;
inline constexpr int32_t kFullScreenDirtyCapacity = 100;
inline constexpr int32_t kEdgeMargin = 30; // a sprite's centre keeps this far from every edge

// Builds a new scene in `window` from the counts in gSprite1Count and gSprite2Count and the
// stored speed. The previous scene must have been torn down. Without a director the scene
// has no sprites and nothing animates.
void SetUpScene(HWND window, HINSTANCE instance);

// gSpeed = value held to 10..100.
void SetSceneSpeed(int32_t value);

// One frame of motion of an occupied slot.
void MoveSprite(int slot);

// A new random velocity for the slot: 0.04 pixels per frame per unit of speed, the horizontal
// part 0.15 to 0.85 of it, each sign equally likely.
void PickVelocity(int slot);

// A sprite in the slot showing the FLIC bytes, placed at random; false (the slot stays empty)
// when the image cannot be opened on them.
bool AddFlicSprite(const void* bytes, int32_t count, int slot, int32_t depth);

// A sprite in the slot sharing the source slot's image and settings, placed at random; false
// when the source slot is empty.
bool AddSharedSprite(int source, int slot, int32_t depth);

// ---- The scene's random numbers: a 32-bit linear congruential generator.
// The next draw, 0 to 32767.
int32_t SceneRandom();
void SeedSceneRandom(uint32_t seed);
// What SetUpScene seeds the generator with: the time in whole seconds since 1970 unless a
// source is set (tests fix it); null restores the time.
void SetSceneSeedSource(uint32_t (*source)());
