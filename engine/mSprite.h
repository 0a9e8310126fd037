// The renderer that moves: a position with an anchor point, a frame number, a counted
// visibility, a playing speed and pause state, attached media children and a script pointer.
// It draws nothing itself; mSpriteImage adds the picture.
#pragma once

#include "engine/mRenderer.h"

#include <cstdint>

class mFile;
class mImage;
class mScript;
struct ScriptInstruction;

// One attached media object (in practice a sound), held by the sprite.
struct SpriteChild {
    mImage* child;
    SpriteChild* next;
};

class mSprite : public mRenderer {
public:
    // State bits of `flags`.
    enum : uint32_t {
        kHidden = 1,
        kPaused = 2,
        kHitPending = 4,
        kCatchUp = 8,
        kLoop = 16,
        kStepAgain = 32,
    };

    mSprite();
    // Releases the children (the last holder destroys each) and the script, then leaves the
    // stage.
    ~mSprite() override;

    // Slot 1: unless paused, Play from 0.
    void OnAttach() override;
    // Slot 4: one step, or with catch-up as many as the lateness pays for; then re-placed.
    void OnTimer(uint32_t overrun) override;
    // Slot 5: records a pending hit and the other's hitId.
    void OnHit(mRenderer* other) override;

    // Slot 9: moves the anchor point to (newX, newY); a depth above 0 that differs re-sorts.
    // On a stage the new and then the old bounds are redrawn.
    virtual void SetPosition(int32_t newX, int32_t newY, int32_t newDepth);
    // Slot 10
    virtual void MoveBy(int32_t dx, int32_t dy, int32_t ddepth);
    // Slot 11: the point of the picture placed at (x, y); then re-placed.
    virtual void SetAnchor(int32_t newAnchorX, int32_t newAnchorY);
    // Slot 12: undoes one Hide; extra calls are ignored.
    virtual void Show();
    // Slot 13: hides, counted.
    virtual void Hide();
    // Slot 14: runs from the start index.
    virtual void Play(int32_t start);
    // Slot 15
    virtual void Pause();
    // Slot 16
    virtual void Resume();
    // Slot 17: rate in percent; rescales the pending interval. 0 stands the sprite still
    // (no timer) rather than dividing by zero.
    virtual void SetSpeed(uint32_t percent);
    // Slot 18
    virtual void SetCatchUp(int32_t on);
    // Slot 19
    virtual void SetLoop(int32_t on);
    // Slot 20: appends and holds.
    virtual void AddChild(mImage* child);
    // Slot 21: Play(length, passes) on the index-th child (index 0 or less: the first);
    // 1 played, 0 no such child.
    virtual int32_t PlayChild(int32_t index, int32_t length, int32_t passes);

    // Slot 22: compiles the stream's script into `script`, appending to one already held.
    // 1 when the sprite ends up with a non-empty script, else 0 (no script is kept).
    virtual int32_t LoadScript(mFile* stream);

    // One script cycle from pc: 1 when it ended (by an instruction, or cut after four times
    // the script's length), 0 without a script or with pc outside it.
    int32_t RunScript();

    // For a freshly made sprite: position, anchor, visibility, speed, frame, pc and flags of
    // `other`, sharing its children and script. Renderer fields are not copied.
    void CopyFrom(const mSprite* other);

    // ms * 100 / speed in unsigned 32-bit arithmetic; 0 (no timer) at a speed of 0.
    static uint32_t ScaleInterval(uint32_t ms, uint32_t speed);
    // a + b and a - b wrapping around at 32 bits: positions that scripts move without bound
    // wrap rather than overflow.
    static int32_t WrappedAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
    static int32_t WrappedSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

    uint32_t scriptFlags;
    uint32_t lastHitId;
    int32_t x;
    int32_t y;
    int32_t anchorX;
    int32_t anchorY;
    int32_t hideCount;
    uint32_t speed;
    mScript* script; // held
    int32_t pc;
    int32_t frame;
    uint32_t flags;
    SpriteChild* children;

private:
    // The instruction for keyword `op` with its parameter; answers how far the stream is
    // moved past the parameter.
    int32_t CompileInstruction(int32_t op, const char* parameter, ScriptInstruction* instruction);
    // WAVEFILE: a sound opened on the file and attached as the next child; a file that cannot
    // be opened or holds no WAVE sound is reported and attaches nothing.
    void AttachWaveFile(const char* name);
    // Label numbers of the jumps from instruction `first` on become their labels' indexes.
    void ResolveJumps(int32_t first);
    void ReleaseScript();
    // A pending hit that `matches` is consumed: true.
    bool TakeHit(bool matches);
};
