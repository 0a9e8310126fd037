// The render-list image's picture operations: its nodes shown as frames.
#include "engine/mImageRenderList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// Presents a circular list of render nodes as the frames of one picture. ShowNode copies a node's
// size, time, changed area and colours into the frame record, and Open and SeekFrame both go
// through it, so currentNode and frameInfo->current keep naming the same frame. Draw and
// CreateBitmap then work from currentNode. The transparency and remap switches are stored in the
// frame record as well as passed to the node bitmaps, because AddRenderNode reads them from there
// for nodes added later.
mImageRenderList::mImageRenderList() : currentNode(nullptr), firstNode(nullptr) {
    imageInfo->tag = kTag;
    frameInfo->bitCount = 8;
    frameInfo->planes = 1;
}

mImageRenderList::~mImageRenderList() {
    if (target) target->useCount--;
    target = nullptr;
    targetInfo = nullptr;
    RenderNode* node = firstNode;
    while (node) {
        // The ring has no null end, so the walk stops where it would return to firstNode; next is
        // read before the node is deleted.
        RenderNode* next = node->next == firstNode ? nullptr : node->next;
        // Several nodes may share one bitmap, each counted once: with three tiles of one frame,
        // only the third node brings the count to 0.
        if (--node->bitmap->useCount == 0) delete node->bitmap;
        delete node;
        node = next;
    }
    firstNode = currentNode = nullptr;
    if (useCount != 0) {
        ReportWarning(kClassImageBitmap, kErrStillInUse, nullptr);
        useCount = 0;
    }
}

// The link is followed after the callback returns, so a callback must not delete its node. A
// bitmap shared by several nodes is visited once for each of them.
template <typename Each> void mImageRenderList::EachNode(Each each) const {
    RenderNode* node = firstNode;
    if (!node) return;
    do {
        each(node);
        node = node->next;
    } while (node != firstNode);
}

int32_t mImageRenderList::Open() {
    if (!currentNode) return 0;
    ShowNode(currentNode, frameInfo->current);
    return 1;
}

int32_t mImageRenderList::WriteHeader() {
    ReportError(kClassImageBitmap, kErrNotImplemented, nullptr);
    return 0;
}

int32_t mImageRenderList::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImageBitmap, kErrNotImplemented, nullptr);
    return 0;
}

// The caller must pass the index that belongs to the node; nothing here checks it.
void mImageRenderList::ShowNode(RenderNode* node, int32_t index) {
    FrameInfo* f = frameInfo;
    currentNode = node;
    f->current = index;
    f->width = node->source.right - node->source.left;
    f->height = node->source.bottom - node->source.top;
    // Multiplied in 64 bits and capped: 50000 by 50000 is 2,500,000,000, more than an int32_t
    // holds.
    f->frameSize = int32_t(std::min<int64_t>(int64_t(f->width) * f->height, INT32_MAX));
    f->delayMs = int32_t(node->time);
    f->originX = node->originX;
    f->originY = node->originY;
    f->dirtyLeft = node->delta.left;
    f->dirtyTop = node->delta.top;
    f->dirtyRight = node->delta.right;
    f->dirtyBottom = node->delta.bottom;
    const RGBQUAD* colors = node->bitmap->info->colors;
    // The flag is only raised here, so a colour change survives several seeks until Draw clears
    // it. Different tables with equal entries do not count as a change.
    if (colors != shownColors &&
        (!shownColors || !colors || std::memcmp(colors, shownColors, 256 * sizeof(RGBQUAD)) != 0))
        f->paletteChanged = 1;
    shownColors = colors;
    f->palette = node->bitmap->info->colors;
}

int32_t mImageRenderList::SeekFrame(int32_t frame, int32_t origin) {
    FrameInfo* f = frameInfo;
    if (!currentNode) return -1;
    int32_t frames = imageInfo->frames;
    // Origin 0 counts from the start, 1 from the current frame, and other values back from the
    // end: with 5 frames, frame 1 from the end is index 4, while 0 gives 5 and is refused.
    int64_t wanted = origin == 0   ? int64_t(frame)
                     : origin == 1 ? int64_t(f->current) + frame
                                   : int64_t(frames) - frame;
    // Stepping past the last frame stays on it, so automatic advance does not wrap round.
    if (wanted < 0 || wanted >= frames) return f->current;
    int32_t index = int32_t(wanted);
    // Forward from the current node, or from the first.
    RenderNode* node = currentNode;
    int32_t at = f->current;
    if (index < at) {
        node = firstNode;
        at = 0;
    }
    for (; at < index; at++) node = node->next;
    ShowNode(node, index);
    return index;
}

int32_t mImageRenderList::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (!currentNode) return -1;
    // Cleared before the advance below, so a palette change brought by the next frame is still
    // flagged on return.
    frameInfo->paletteChanged = 0;
    int32_t shown = frameInfo->current;
    if (target && targetInfo->bitCount == 8) {
        const RenderNode* node = currentNode;
        int64_t width = node->source.right - node->source.left;
        int64_t height = node->source.bottom - node->source.top;
        // The edges are 64-bit, so x + width cannot overflow for a large x.
        int64_t left = std::max<int64_t>(0, x), top = std::max<int64_t>(0, y);
        int64_t right = std::min<int64_t>(targetInfo->width, x + width);
        int64_t bottom = std::min<int64_t>(targetInfo->height, y + height);
        if (clip) {
            left = std::max<int64_t>(left, clip->left);
            top = std::max<int64_t>(top, clip->top);
            right = std::min<int64_t>(right, clip->right);
            bottom = std::min<int64_t>(bottom, clip->bottom);
        }
        if (left < right && top < bottom) {
            RECT rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
            // Pixels clipped off at the left or top are skipped in the source too: with x = -5 and
            // source.left = 10, drawing starts at target column 0 from source column 15.
            node->bitmap->CopyByMode(target, &rect, int32_t(node->source.left + (left - x)),
                                     int32_t(node->source.top + (top - y)));
        }
    }
    // Runs even when nothing was drawn; the result is still the index from before the advance.
    if (frameInfo->autoAdvance) SeekFrame(1, 1);
    return shown;
}

void mImageRenderList::MatchPalette() {
    if (!frameInfo->remap || !target) return;
    int32_t built = 0;
    EachNode([&](RenderNode* node) {
        // A translation is rebuilt only when it was made for another target or an older version of
        // the target's palette.
        if (node->bitmap->remapTarget != target ||
            node->bitmap->remapVersion != target->info->paletteVersion)
            node->bitmap->BuildRemap(target);
        built |= node->bitmap->info->remapActive ? 1 : 0;
    });
    remapNeeded = built;
}

mBitmap* mImageRenderList::CreateBitmap(int32_t) {
    if (!currentNode) return nullptr;
    const RenderNode* node = currentNode;
    auto* bitmap = new (std::nothrow) mBitmap();
    if (!bitmap) return nullptr;
    int32_t width = node->source.right - node->source.left;
    int32_t height = node->source.bottom - node->source.top;
    if (!bitmap->Create(width, height, 8)) {
        delete bitmap;
        return nullptr;
    }
    const BitmapInfo* from = node->bitmap->info;
    if (from->colors) bitmap->SetColors(from->colors, 0, 256);
    RECT all{0, 0, width, height};
    uint32_t flags = from->flags;
    node->bitmap->info->flags = 0; // a plain copy of the pixels
    node->bitmap->Copy(bitmap, &all, node->source.left, node->source.top);
    // Put back because the node's bitmap stays in use and Draw depends on its flags.
    node->bitmap->info->flags = flags;
    bitmap->SetTransparent(int32_t(from->transparentIndex));
    return bitmap;
}

int32_t mImageRenderList::SetTarget(mBitmap* bitmap) {
    mImageBitmap::SetTarget(bitmap);
    // Clearing the target succeeds, and returns before targetInfo is read.
    if (!bitmap) return 1;
    if (targetInfo->bitCount != 8) {
        ReportError(kClassImageBitmap, kErrBitmap, "Bitmap wrong format");
        return 0;
    }
    MatchPalette();
    return 1;
}

int32_t mImageRenderList::EnableTransparency(int32_t on) {
    frameInfo->transparent = on;
    EachNode([on](RenderNode* node) { node->bitmap->EnableTransparency(on); });
    return on;
}

int32_t mImageRenderList::SetTransparent(int32_t index) {
    frameInfo->transparent = 1;
    frameInfo->transparentIndex = uint32_t(index);
    // Reaches only the nodes present now; AddRenderNode passes on the transparency switch but not
    // this index.
    EachNode([index](RenderNode* node) { node->bitmap->SetTransparent(index); });
    return index;
}

int32_t mImageRenderList::EnableRemap(int32_t on) {
    frameInfo->remap = on;
    EachNode([on](RenderNode* node) { node->bitmap->EnableRemap(on); });
    frameInfo->paletteChanged = on == 0 ? 1 : 0;
    // Must follow the store to frameInfo->remap, which MatchPalette tests first; when switching
    // off it returns at once and remapNeeded keeps its value.
    MatchPalette();
    return on;
}
