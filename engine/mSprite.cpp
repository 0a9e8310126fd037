/*
 * Moves a renderer about its stage and steps it on timer calls, by a script cycle or by one frame.
 * MoveBy, SetAnchor and OnTimer all end in the virtual SetPosition, so a subclass that places
 * itself differently overrides that one method. Pausing, hiding and catching up are bits in flags
 * that these methods share. Children and script are held through useCount, raised when taken.
 */
#include "engine/mSprite.h"
#include "engine/mDirector.h"
#include "engine/mScript.h"
#include "media/mImage.h"

mSprite::mSprite()
    : scriptFlags(0), lastHitId(0), x(0), y(0), anchorX(0), anchorY(0), hideCount(0), speed(100),
      script(nullptr), pc(0), frame(0), flags(0), children(nullptr) {}

mSprite::~mSprite() {
    SpriteChild* node = children;
    children = nullptr;
    while (node) {
        // Read before the node is deleted.
        SpriteChild* following = node->next;
        if (--node->child->useCount == 0) delete node->child;
        delete node;
        node = following;
    }
    ReleaseScript();
}

uint32_t mSprite::ScaleInterval(uint32_t ms, uint32_t speed) {
    // 100 ms at speed 200 gives 50, at speed 50 gives 200. The division rounds down, so 1 ms at
    // 200 gives 0, which means no timer.
    return speed == 0 ? 0 : ms * 100u / speed;
}

void mSprite::OnAttach() {
    if (!(flags & kPaused)) Play(0);
}

void mSprite::OnTimer(uint32_t overrun) {
    if (flags & kPaused) return;
    // With catch-up, interval 40 and overrun 100, the first step leaves 60, the second 20, and the
    // third ends the loop: three steps in one call.
    do {
        if (script) {
            RunScript();
        } else {
            frame += 1;
        }
        flags &= ~kStepAgain;
        // A zero interval makes up for nothing: without this the repetition would not end.
        // A script that paused the sprite has it do nothing more.
        if ((flags & kCatchUp) && !(flags & kPaused) && interval != 0 && overrun >= interval) {
            overrun -= interval;
            flags |= kStepAgain;
        }
    } while (flags & kStepAgain);
    // Without a move the shift is 0, but the bounds are still invalidated, so the new step gets
    // drawn.
    SetPosition(x, y, depth);
}

void mSprite::OnHit(mRenderer* other) {
    flags |= kHitPending;
    // Only the latest hit is remembered; a null `other` records id 0.
    lastHitId = other ? other->hitId : 0;
}

void mSprite::SetPosition(int32_t newX, int32_t newY, int32_t newDepth) {
    // Taken before x and y are overwritten. Both rectangles shift by the difference and keep their
    // size: x from 10 to 15 moves a left edge of 2 to 7.
    int32_t dx = WrappedSub(newX, x), dy = WrappedSub(newY, y);
    auto move = [dx, dy](const RECT& r) {
        return RECT{WrappedAdd(r.left, dx), WrappedAdd(r.top, dy), WrappedAdd(r.right, dx),
                    WrappedAdd(r.bottom, dy)};
    };
    hitRect = move(hitRect);
    RECT moved = move(bounds);
    x = newX;
    y = newY;
    // A depth of 0 or less means "keep the present one", so MoveBy from depth 5 by -5 leaves it at
    // 5.
    if (newDepth > 0 && newDepth != depth) {
        depth = newDepth;
        if (stage) stage->ResortRenderer(this);
    }
    if (stage) {
        // `bounds` still holds the old area here; it is replaced only after both areas are
        // invalidated.
        stage->Invalidate(&moved, 1);
        stage->Invalidate(&bounds, 1);
    }
    bounds = moved;
}

void mSprite::MoveBy(int32_t dx, int32_t dy, int32_t ddepth) {
    SetPosition(WrappedAdd(x, dx), WrappedAdd(y, dy), WrappedAdd(depth, ddepth));
}

void mSprite::SetAnchor(int32_t newAnchorX, int32_t newAnchorY) {
    anchorX = newAnchorX;
    anchorY = newAnchorY;
    SetPosition(x, y, depth);
}

void mSprite::Show() {
    // The count never rises above 0. After two Hides it is -2: the first Show gives -1, still
    // hidden, and the second gives 0 and redraws.
    if (hideCount >= 0) return;
    if (++hideCount == 0) {
        flags &= ~kHidden;
        if (stage) stage->Invalidate(&bounds, 1);
    }
}

void mSprite::Hide() {
    if (--hideCount == -1) {
        flags |= kHidden;
        if (stage) stage->Invalidate(&bounds, 1);
    }
}

void mSprite::Play(int32_t start) {
    flags &= ~kPaused;
    pc = start;
}

void mSprite::Pause() {
    flags |= kPaused;
}

void mSprite::Resume() {
    flags &= ~kPaused;
}

void mSprite::SetSpeed(uint32_t percent) {
    speed = percent;
    interval = ScaleInterval(interval, percent);
}

void mSprite::SetCatchUp(int32_t on) {
    if (on) {
        flags |= kCatchUp;
    } else {
        flags &= ~kCatchUp;
    }
}

void mSprite::SetLoop(int32_t on) {
    if (on) {
        flags |= kLoop;
    } else {
        flags &= ~kLoop;
    }
}

void mSprite::AddChild(mImage* child) {
    if (!child) return;
    // One hold per node: a child added twice is counted twice and let go twice by the destructor.
    child->useCount++;
    SpriteChild** end = &children;
    while (*end) end = &(*end)->next;
    *end = new SpriteChild{child, nullptr};
}

int32_t mSprite::PlayChild(int32_t index, int32_t length, int32_t passes) {
    SpriteChild* node = children;
    for (int32_t i = 0; node && i < index; i++) node = node->next;
    if (!node) return 0;
    node->child->Play(length, passes);
    return 1;
}

void mSprite::CopyFrom(const mSprite* other) {
    if (!other || other == this) return;
    x = other->x;
    y = other->y;
    anchorX = other->anchorX;
    anchorY = other->anchorY;
    hideCount = other->hideCount;
    speed = other->speed;
    frame = other->frame;
    pc = other->pc;
    flags = other->flags;
    for (SpriteChild* node = other->children; node; node = node->next) AddChild(node->child);
    // A null script in `other` leaves this sprite's own in place, and one already shared is not
    // counted again.
    if (other->script && other->script != script) {
        ReleaseScript();
        script = other->script;
        script->useCount++;
    }
}
