#include "engine/mSpriteImage.h"
#include "base/mFile.h"
#include "engine/mDirector.h"
#include "engine/mImageRenderList.h"
#include "media/mImageBitmap.h"

#include <algorithm>

mSpriteImage::mSpriteImage() : image(nullptr), useHotspot(1) {
    flags |= kLoop;
}

mSpriteImage::~mSpriteImage() {
    // Leaving here rather than in mRenderer's destructor runs this class's OnDetach, which
    // lets go of the stage as the image's target while the image is still held.
    if (stage) stage->RemoveRenderer(this);
    ReleaseImage();
}

bool mSpriteImage::SharedOnStage() const {
    if (!stage || !image || !stage->renderers) return false;
    mRenderer* head = stage->renderers;
    mRenderer* r = head;
    do {
        if (r != this) {
            auto* sprite = dynamic_cast<mSpriteImage*>(r);
            if (sprite && sprite->image == image) return true;
        }
        r = r->next;
    } while (r && r != head);
    return false;
}

void mSpriteImage::ReleaseImage() {
    mImageBitmap* held = image;
    if (!held) return;
    // An image that stays alive with other holders must not keep a stage it no longer
    // draws on as its target.
    if (stage && !SharedOnStage()) held->SetTarget(nullptr);
    image = nullptr;
    if (--held->useCount == 0) delete held;
}

// A picture already open is left as it is: a second Open would read a still picture's header
// again from wherever its stream stands, and would take a movie or a page file back to its
// start.
void mSpriteImage::OpenImage() {
    if (image->imageInfo->tag == 0) image->Open();
}

void mSpriteImage::SetImage(mImageBitmap* newImage) {
    // Held before the old one goes, so that setting the image already held keeps it alive.
    if (newImage) newImage->useCount++;
    ReleaseImage();
    image = newImage;
    if (!image) return;
    OpenImage();
    image->SetAutoAdvance(0);
    interval = ScaleInterval(uint32_t(image->frameInfo->delayMs), speed);
    if (stage) image->SetTarget(stage);
}

void mSpriteImage::CopyFrom(const mSpriteImage* other) {
    if (!other || other == this) return;
    mSprite::CopyFrom(other);
    useHotspot = other->useHotspot;
    SetImage(other->image);
}

RECT mSpriteImage::Placement() const {
    const FrameInfo* f = image->frameInfo;
    int32_t left = WrappedSub(x, anchorX), top = WrappedSub(y, anchorY);
    if (useHotspot) {
        left = WrappedSub(left, f->originX);
        top = WrappedSub(top, f->originY);
    }
    return RECT{left, top, WrappedAdd(left, f->width), WrappedAdd(top, f->height)};
}

void mSpriteImage::HandOverPalette() {
    const FrameInfo* f = image->frameInfo;
    if (stage && f->paletteChanged && !f->remap && f->palette)
        stage->SetPaletteEntries(f->palette, 0, 256);
}

void mSpriteImage::OnAttach() {
    if (!image) return;
    image->SetTarget(stage);
    OpenImage();
    interval = ScaleInterval(uint32_t(image->frameInfo->delayMs), speed);
    HandOverPalette();
    if (!(flags & kPaused)) Play(0);
}

void mSpriteImage::OnDetach() {
    if (!image) return;
    if (!SharedOnStage()) image->SetTarget(nullptr);
    image->Stop();
}

void mSpriteImage::OnPaletteChange() {
    if (image) image->MatchPalette();
}

void mSpriteImage::Render(const RECT* rects, int32_t count) {
    if ((flags & kHidden) || !image) return;
    if (image->frameInfo->current != frame) image->SeekFrame(frame, 0);
    RECT placed = Placement();
    for (int32_t i = 0; i < count; i++) image->Draw(placed.left, placed.top, &rects[i]);
    // The frame as the image now holds it; one that steps on by itself may have drawn others.
    NoteDrawn(image->frameInfo->autoAdvance ? placed : DrawnAt(placed));
}

RECT mSpriteImage::DrawnAt(const RECT& placed) const {
    RECT area = image->DrawnArea(frame);
    if (area.right <= area.left || area.bottom <= area.top) return RECT{0, 0, 0, 0};
    RECT r{WrappedAdd(placed.left, area.left), WrappedAdd(placed.top, area.top),
           WrappedAdd(placed.left, area.right), WrappedAdd(placed.top, area.bottom)};
    // Never more than the picture's rectangle, whatever the reader says.
    RECT inside;
    return mDirector::IntersectRects(&inside, &r, &placed) ? inside : RECT{0, 0, 0, 0};
}

void mSpriteImage::NoteDrawn(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (drawn.right <= drawn.left || drawn.bottom <= drawn.top) {
        drawn = r;
        return;
    }
    drawn.left = std::min(drawn.left, r.left);
    drawn.top = std::min(drawn.top, r.top);
    drawn.right = std::max(drawn.right, r.right);
    drawn.bottom = std::max(drawn.bottom, r.bottom);
}

void mSpriteImage::InvalidateChanged(const RECT& placed) {
    const FrameInfo* f = image->frameInfo;
    RECT changed{WrappedAdd(placed.left, f->dirtyLeft), WrappedAdd(placed.top, f->dirtyTop),
                 WrappedAdd(placed.left, f->dirtyRight), WrappedAdd(placed.top, f->dirtyBottom)};
    stage->Invalidate(&changed, 1);
}

void mSpriteImage::SetPosition(int32_t newX, int32_t newY, int32_t newDepth) {
    x = newX;
    y = newY;
    if (newDepth > 0 && newDepth != depth) {
        depth = newDepth;
        if (stage) stage->ResortRenderer(this);
    }
    if (!image) return;
    RECT placed = Placement();
    if (!(flags & kHidden) && stage) {
        if (placed.left == bounds.left && placed.top == bounds.top &&
            placed.right == bounds.right && placed.bottom == bounds.bottom) {
            InvalidateChanged(placed);
        } else {
            // Moved: what the picture puts down at the new place, and everything it drew at
            // the old one; the rest of both rectangles is the picture's transparent pixels.
            RECT now = DrawnAt(placed);
            stage->Invalidate(&now, 1);
            stage->Invalidate(&drawn, 1);
            drawn = now;
        }
    }
    bounds = placed;
    hitRect = placed;
}

void mSpriteImage::OnTimer(uint32_t overrun) {
    if ((flags & kPaused) || !image) return;
    for (;;) {
        interval = 0;
        if (script) {
            RunScript(); // may set frame, position, interval (DELAY) and more
        } else {
            frame += 1;
        }
        int32_t frames = image->imageInfo->frames;
        if (uint32_t(frame) >= uint32_t(frames)) {
            if (!(flags & kLoop)) {
                // Stopped on the last frame; an interval of 0 turns the timer off.
                frame = frames > 0 ? frames - 1 : 0;
                image->SeekFrame(frame, 0);
                break;
            }
            frame = 0;
        }
        image->SeekFrame(frame, 0);
        if (interval == 0) interval = uint32_t(image->frameInfo->delayMs); // DELAY 0: not set
        if (speed != 100) interval = ScaleInterval(interval, speed);

        flags &= ~kStepAgain;
        // A script that paused the sprite has it do nothing more.
        if ((flags & kCatchUp) && !(flags & kPaused) && interval != 0) {
            if (overrun >= interval) {
                overrun -= interval;
                flags |= kStepAgain;
            } else {
                interval -= overrun;
            }
        }
        if (!(flags & kStepAgain)) break;
        // Only the last frame's change reaches the stage through SetPosition; the skipped
        // frames' changes are recorded as they are decoded, or their areas would stay stale.
        if (!(flags & kHidden) && stage) InvalidateChanged(Placement());
    }
    SetPosition(x, y, depth);
    HandOverPalette();
}

int32_t mSpriteImage::LoadScript(mFile* stream) {
    if (!stream || !stream->info->isOpen) return 0;
    int32_t start = int32_t(stream->Offset());
    int32_t result = mSprite::LoadScript(stream);
    // The stream is left where the script began, for a picture that reads its own
    // parameters from the same text.
    stream->Seek(start, 0);
    auto* list = image && image->imageInfo->tag == mImageRenderList::kTag
                     ? dynamic_cast<mImageRenderList*>(image)
                     : nullptr;
    if (list) {
        list->ReadRenderParameters(stream);
        // Frames that came with the text are timed and placed as SetImage would have.
        if (list->Open() && interval == 0)
            interval = ScaleInterval(uint32_t(list->frameInfo->delayMs), speed);
        SetPosition(x, y, depth);
    }
    return result;
}

void mSpriteImage::Play(int32_t start) {
    flags &= ~kPaused;
    pc = start;
    if (image) image->Play(0, 0);
}

void mSpriteImage::Pause() {
    flags |= kPaused;
    if (image) image->Pause();
}

void mSpriteImage::Resume() {
    flags &= ~kPaused;
    if (image) image->Play(0, 1);
}
