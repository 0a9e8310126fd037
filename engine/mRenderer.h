// What a director keeps on its stage: a depth-ordered area with an optional timer and hit
// settings, talked to through nine virtual operations.
#pragma once

#include "base/mObject.h"
#include "platform/windef.h"

#include <cstdint>

class mDirector;

class mRenderer : public virtual mObject {
public:
    mRenderer();

    // Slot 0: leaves the stage first, so the area is redrawn by what lies behind.
    ~mRenderer() override;
    // Slot 1: right after joining a stage.
    virtual void OnAttach();
    // Slot 2: when leaving a stage, and when the stage is destroyed.
    virtual void OnDetach();
    // Slot 3: paint the rectangles (clipped to bounds, count 1) into the stage bitmap.
    virtual void Render(const RECT* rects, int32_t count);
    // Slot 4: at least `interval` ms passed since lastFire; overrun = elapsed - interval.
    virtual void OnTimer(uint32_t overrun);
    // Slot 5: this renderer's hit test met `other`.
    virtual void OnHit(mRenderer* other);
    // Slot 6: on joining a stage and after the stage's colours change.
    virtual void OnPaletteChange();
    // Slot 7: stores the depth; on a stage, re-sorts and redraws.
    virtual void SetDepth(int32_t newDepth);
    // Slot 8: the hit-depth range: depth +- span / 2, widened to 0 .. 32767 for negative halves.
    virtual void SetHitDepth(int32_t span);

    mDirector* stage;
    mRenderer* next;
    mRenderer* prev;
    uint32_t lastFire;
    uint32_t interval;
    int32_t depth;
    RECT bounds;
    uint32_t hitId;
    uint32_t hitMask;
    RECT hitRect;
    int32_t hitDepth;
    int32_t hitDepthHigh;
    int32_t hitDepthLow;
};
