// The render-list image's nodes: AddRenderNode and the reader of render parameters.
#include "engine/ImageFactory.h"
#include "engine/mImageRenderList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

int32_t mImageRenderList::AddRenderNode(mBitmap* bitmap, const RECT* source, int32_t originX,
                                        int32_t originY, uint32_t time, const RECT* delta) {
    if (!bitmap) return 0;
    if (imageInfo->frames >= kMaxNodes) {
        if (!toldNodeBound) ReportError(kClassImageBitmap, kErrValueOutOfRange, "frames");
        toldNodeBound = true;
        return 0;
    }
    auto clip = [](RECT r, int32_t width, int32_t height) {
        r.left = std::max<LONG>(r.left, 0);
        r.top = std::max<LONG>(r.top, 0);
        r.right = std::min<LONG>(r.right, width);
        r.bottom = std::min<LONG>(r.bottom, height);
        return r;
    };
    RECT s = clip(source ? *source : RECT{0, 0, bitmap->info->width, bitmap->info->height},
                  bitmap->info->width, bitmap->info->height);
    if (s.left >= s.right || s.top >= s.bottom) {
        ReportError(kClassImageBitmap, kErrBadRectangle, nullptr);
        return 0;
    }
    int32_t w = s.right - s.left, h = s.bottom - s.top;
    RECT d = clip(delta ? *delta : RECT{0, 0, w, h}, w, h);
    if (d.left >= d.right || d.top >= d.bottom) {
        ReportError(kClassImageBitmap, kErrBadRectangle, nullptr);
        return 0;
    }
    auto* node =
        new (std::nothrow) RenderNode{bitmap, s, d, originX, originY, time, 0, nullptr, nullptr};
    if (!node) {
        ReportError(kClassImageBitmap, kErrOutOfMemory, nullptr);
        return 0;
    }
    // Held once the node exists, so a refused node leaves no holder behind.
    bitmap->useCount++;
    imageInfo->frames += 1;
    imageInfo->imageWidth = std::max(imageInfo->imageWidth, w);
    imageInfo->imageHeight = std::max(imageInfo->imageHeight, h);
    bitmap->EnableTransparency(frameInfo->transparent);
    bitmap->EnableRemap(frameInfo->remap);
    if (!firstNode) {
        node->next = node->prev = node;
        firstNode = currentNode = node;
        frameInfo->current = 0;
        SeekFrame(0, 1);
    } else {
        node->next = firstNode;
        node->prev = firstNode->prev;
        firstNode->prev->next = node;
        firstNode->prev = node;
        SeekFrame(1, 1);
    }
    if (frameInfo->remap && target) MatchPalette();
    return 1;
}

namespace {

const char* const kKeywords[] = {"FILE",  "RECT", "TILE", "SOURCEFRAME", "ORIGIN", "TIME",
                                 "DELTA", "END",  ""};
enum Keyword { kFile, kRect, kTile, kSourceFrame, kOrigin, kTime, kDelta, kEnd };

// The longest parameter that ReadKeyword leaves at the read pointer.
constexpr size_t kMaxParameter = 80;

// Reads up to `count` numbers written as a formatted "%d,%d,..." reads them: each may follow
// blanks and carries an optional sign; the numbers are separated by a comma each. Reading stops
// at the first that is missing, leaving it and the rest as they were. Values beyond 32 bits
// are held at the nearest limit.
void ReadNumbers(const char* text, int64_t* values, int count, int64_t low, int64_t high) {
    const char* p = text;
    for (int i = 0; i < count; i++) {
        if (i > 0) {
            if (*p != ',') return;
            p++;
        }
        while (*p == ' ' || *p == '\t') p++;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+') p++;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return;
        int64_t value = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); p++)
            value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 40);
        if (negative) value = -value;
        values[i] = std::clamp(value, low, high);
    }
}

void ReadInts(const char* text, int32_t* out, int count) {
    int64_t values[4];
    for (int i = 0; i < count; i++) values[i] = out[i];
    ReadNumbers(text, values, count, INT32_MIN, INT32_MAX);
    for (int i = 0; i < count; i++) out[i] = int32_t(values[i]);
}

void ReadRect(const char* text, RECT* r) {
    int32_t v[4] = {r->left, r->top, r->right, r->bottom};
    ReadInts(text, v, 4);
    *r = RECT{v[0], v[1], v[2], v[3]};
}

// What the reader keeps between keywords.
struct Reading {
    enum Pending { kNone, kSourceFrames, kChosenFrame };

    mImageRenderList* owner;
    mImageBitmap* source = nullptr;
    mBitmap* frame = nullptr; // the current frame bitmap; held only by the nodes made of it
    Pending pending = kNone;
    RECT rect{};
    RECT delta{};
    int32_t originX = 0, originY = 0;
    uint32_t time = 0;

    // A frame bitmap that no node holds is destroyed when the reader lets go of it.
    void DropFrame() {
        if (frame && frame->useCount == 0) delete frame;
        frame = nullptr;
    }

    // The source's current frame becomes the current frame bitmap and sets the next nodes'
    // rectangles, origin and time.
    void TakeFrame() {
        DropFrame();
        frame = source->CreateBitmap(0);
        const FrameInfo& f = *source->frameInfo;
        rect = frame ? RECT{0, 0, frame->info->width, frame->info->height} : RECT{};
        originX = f.originX;
        originY = f.originY;
        if (f.delayMs != 0) time = uint32_t(f.delayMs);
        delta = RECT{f.dirtyLeft, f.dirtyTop, f.dirtyRight, f.dirtyBottom};
        // A frame that changes nothing is still a frame: its changed area is all of it.
        if (delta.left >= delta.right || delta.top >= delta.bottom) delta = rect;
    }

    void AddNode(const RECT* r, const RECT* d) {
        owner->AddRenderNode(frame, r, originX, originY, time, d);
    }

    void Flush() {
        if (pending != kNone) AddNode(&rect, &delta);
    }

    // The pending frames become nodes; then the source is closed and destroyed.
    void FinishSource() {
        if (!source) return;
        Flush();
        if (pending == kSourceFrames) {
            for (int32_t i = 1; i < source->imageInfo->frames; i++) {
                if (owner->imageInfo->frames >= mImageRenderList::kMaxNodes) break;
                source->SeekFrame(i, 0);
                int32_t left = rect.left, top = rect.top;
                TakeFrame();
                rect.left = left;
                rect.top = top;
                AddNode(&rect, &delta);
            }
        }
        if (source->info->isOpen) source->mFile::Close();
        delete source;
        source = nullptr;
        pending = kNone;
    }

    void OpenSource(const char* name) {
        source = CreateImageForFile(name);
        if (!source) return;
        if (source->OpenFile(name, 0) != 1) {
            delete source;
            source = nullptr;
            return;
        }
        TakeFrame();
        pending = kSourceFrames;
    }

    void Tile(const char* parameter) {
        int32_t size[2] = {0, 0};
        ReadInts(parameter, size, 2);
        if (!frame || size[0] <= 0 || size[1] <= 0) return;
        const int64_t width = frame->info->width, height = frame->info->height;
        for (int64_t top = 0; top + size[1] <= height; top += size[1]) {
            for (int64_t left = 0; left + size[0] <= width; left += size[0]) {
                if (owner->imageInfo->frames >= mImageRenderList::kMaxNodes) {
                    AddNode(nullptr, nullptr); // reports the bound once
                    return;
                }
                RECT r{int32_t(left), int32_t(top), int32_t(left + size[0]),
                       int32_t(top + size[1])};
                AddNode(&r, nullptr);
            }
        }
    }

    // Ends the reading with `result`, letting go of the source and the frame bitmap.
    int32_t End(int32_t result) {
        if (source) {
            if (source->info->isOpen) source->mFile::Close();
            delete source;
            source = nullptr;
        }
        DropFrame();
        return result;
    }
};

} // namespace

int32_t mImageRenderList::ReadRenderParameters(mFile* stream) {
    if (!stream || !stream->info->isOpen) return 0;
    Reading r{this};
    for (;;) {
        int32_t keyword = stream->ReadKeyword(kKeywords);
        if (keyword < 0) keyword = kEnd;
        // The parameter, copied out of the stream's buffer; the stream goes on after it.
        char parameter[kMaxParameter + 1] = "";
        if (keyword != kEnd) {
            const char* at = reinterpret_cast<const char*>(stream->info->cur);
            size_t length = strnlen(at, kMaxParameter);
            std::memcpy(parameter, at, length);
            parameter[length] = '\0';
            stream->info->cur += length;
        }
        switch (keyword) {
        case kFile:
        case kEnd:
            r.FinishSource();
            if (keyword == kEnd) return r.End(1);
            r.OpenSource(parameter);
            break;
        case kRect:
            r.pending = Reading::kNone;
            if (!r.source) {
                ReportError(kClassImageBitmap, kErrFileType, "RECT");
                return r.End(0);
            }
            ReadRect(parameter, &r.rect);
            r.AddNode(&r.rect, &r.delta);
            break;
        case kTile:
            r.pending = Reading::kNone;
            if (!r.source) {
                ReportError(kClassImageBitmap, kErrFileType, "TILE");
                return r.End(0);
            }
            r.Tile(parameter);
            break;
        case kSourceFrame: {
            if (!r.source) {
                ReportError(kClassImageBitmap, kErrFileType, "SOURCEFRAME");
                return r.End(0);
            }
            if (r.pending == Reading::kChosenFrame) r.Flush();
            int32_t n = 0;
            ReadInts(parameter, &n, 1);
            r.source->SeekFrame(n, 0);
            r.TakeFrame();
            r.pending = Reading::kChosenFrame;
            break;
        }
        case kOrigin: {
            int32_t origin[2] = {r.originX, r.originY};
            ReadInts(parameter, origin, 2);
            r.originX = origin[0];
            r.originY = origin[1];
            break;
        }
        case kTime: {
            int64_t time = r.time;
            ReadNumbers(parameter, &time, 1, INT32_MIN, UINT32_MAX);
            r.time = uint32_t(time); // a negative time wraps, as unsigned input does
            break;
        }
        case kDelta:
            ReadRect(parameter, &r.delta);
            break;
        default:
            break;
        }
    }
}
