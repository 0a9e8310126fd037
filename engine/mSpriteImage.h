// The sprite that shows a picture: holds an image source (shared images are counted; the
// last holder destroys them), steps through its frames at the frame delay scaled by the
// speed, draws the current frame at its placement and hands the picture's palette to the stage.
#pragma once

#include "engine/mSprite.h"

#include <cstdint>

class mImageBitmap;

class mSpriteImage : public mSprite {
public:
    mSpriteImage();
    // Leaves the stage as a sprite image, then releases the image.
    ~mSpriteImage() override;

    // Lets go of the held image (destroying it if no one else holds it) and holds, opens and
    // times the new one, targeting the stage when on one. Null leaves the sprite without one.
    void SetImage(mImageBitmap* newImage);
    // mSprite's copy, the hot-spot choice, and the same image shared.
    void CopyFrom(const mSpriteImage* other);

    // Targets the stage, opens, times, hands over a changed palette, then Play from 0 unless
    // paused.
    void OnAttach() override;
    // Clears the image's target unless another sprite shares the image; stops its media.
    void OnDetach() override;
    // Decodes the sprite's frame if the image shows another, then draws it in each rectangle.
    void Render(const RECT* rects, int32_t count) override;
    // Steps frames (wrapping, or stopping on the last one with the timer off), decodes them,
    // sets the next interval from the frame delay and the speed, re-places, hands over the
    // palette.
    void OnTimer(uint32_t overrun) override;
    void OnPaletteChange() override;
    // Bounds and hit rectangle from the placement. Not moved: only the frame's changed area
    // is redrawn; moved: what the picture puts down at the new place and what it drew at the
    // old one (the picture rectangles less the transparent edges that the reader knows of).
    void SetPosition(int32_t newX, int32_t newY, int32_t newDepth) override;
    void Play(int32_t start) override;
    void Pause() override;
    void Resume() override;
    // mSprite's compiler, the stream then put back where the script began; a render-list
    // picture (tag "BMAP") then reads its render parameters from the same text, and its new
    // frames are timed and placed. The compiler's result.
    int32_t LoadScript(mFile* stream) override;

    // The stage rectangle the picture covers at the current position and frame.
    RECT Placement() const;

    mImageBitmap* image;
    int32_t useHotspot;

private:
    // Another sprite image on this stage holds the same image (and needs its target).
    bool SharedOnStage() const;
    void ReleaseImage();
    // Opens the image unless it is open already.
    void OpenImage();
    void HandOverPalette();
    // Redraws the area the last decoded frame changed, for the picture placed at `placed`.
    void InvalidateChanged(const RECT& placed);
    // The stage rectangle that the sprite's frame puts down when placed at `placed`.
    RECT DrawnAt(const RECT& placed) const;
    // `drawn` grows to hold `r`.
    void NoteDrawn(const RECT& r);

    // Every stage pixel the sprite drew since it last moved lies in here (empty: none).
    RECT drawn{0, 0, 0, 0};
};
