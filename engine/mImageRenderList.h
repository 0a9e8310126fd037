// The render-list image: a picture whose frames are render nodes, rectangles cut from frames
// of other pictures, each with its own changed area, hot spot and display time. Its nodes are
// made by AddRenderNode and by ReadRenderParameters, which reads them from a text stream.
#pragma once

#include "media/mImageBitmap.h"

#include <cstdint>

// One frame of a render-list image.
struct RenderNode {
    mBitmap* bitmap; // the frame's pixels; held (counted in its useCount)
    RECT source;     // the part of `bitmap` the frame shows; inside it, never empty
    RECT delta;      // the changed area, relative to source's top-left corner; never empty
    int32_t originX; // hot spot
    int32_t originY;
    uint32_t time; // display time in milliseconds
    int32_t spare; // 0 when made; unused
    RenderNode* next;
    RenderNode* prev;
};

class mImageRenderList : public mImageBitmap {
public:
    // "BMAP", the tag through which a sprite image knows the picture reads render parameters.
    static constexpr uint32_t kTag = 'B' | 'M' << 8 | 'A' << 16 | uint32_t('P') << 24;
    // At most this many nodes: a TILE of 1,1 on a large frame stops here (reported once).
    static constexpr int32_t kMaxNodes = 4096;

    mImageRenderList();
    // Lets go of the target and of every node's bitmap (destroying those no one else holds).
    ~mImageRenderList() override;

    // 1 when there is a frame to show (the current node's), else 0; nothing to read.
    int32_t Open() override;
    int32_t WriteHeader() override;
    // The current node's source rectangle with its top-left corner at (x, y), clipped to the
    // target and `clip`, through the blitter that the node bitmap's flags choose.
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    // Node n becomes the current frame; the frame record tells its size, hot spot, time,
    // changed area and colours. Outside the nodes the current frame stays.
    int32_t SeekFrame(int32_t frame, int32_t origin) override;
    // With remapping on, every node bitmap's translation towards the target.
    void MatchPalette() override;
    // A new bitmap of the current frame (its source rectangle), with the node's colours and key.
    mBitmap* CreateBitmap(int32_t useOwnDepth) override;
    // 8-bit targets only ("Bitmap wrong format" otherwise, answered 0).
    int32_t SetTarget(mBitmap* bitmap) override;
    int32_t EnableTransparency(int32_t on) override;
    int32_t SetTransparent(int32_t index) override;
    int32_t EnableRemap(int32_t on) override;

    // Adds a node at the end of the ring showing `source` (null: all) of `bitmap`, with the
    // changed area `delta` (null: all of it) and the origin and time given; both rectangles
    // are clipped, and an empty one is a "Bad rectangle" with no node added. Answers 1 when
    // the node was added, else 0.
    int32_t AddRenderNode(mBitmap* bitmap, const RECT* source, int32_t originX, int32_t originY,
                          uint32_t time, const RECT* delta);
    // Reads render parameters from `stream` up to END or the end of the text, adding nodes;
    // 1 then, 0 when the stream is not open or RECT, TILE or SOURCEFRAME came without a source.
    int32_t ReadRenderParameters(mFile* stream);

    RenderNode* currentNode;
    RenderNode* firstNode;

private:
    // Makes `node` the current frame: the frame record from the node.
    void ShowNode(RenderNode* node, int32_t index);
    template <typename Each> void EachNode(Each each) const;

    const RGBQUAD* shownColors = nullptr; // the colours of the frame last shown
    bool toldNodeBound = false;           // the node bound has been reported
};
