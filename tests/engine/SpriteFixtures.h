// Fixtures for sprite tests: a recording media child, a FLIC picture that records its media
// calls and its destruction, and small animations whose frames change known areas.
#pragma once

#include "media/mImageFlic.h"
#include "tests/engine/DirectorTest.h"
#include "writers/FlcWriter.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What the media interface of a picture or sound was asked to do.
struct MediaLog {
    std::vector<std::pair<int32_t, int32_t>> plays;
    int pauses = 0;
    int stops = 0;
    int destroyed = 0;
    int decodingSeeks = 0; // SeekFrame calls that decoded, leaving another frame decoded
};

class RecordingSound : public mImage {
public:
    explicit RecordingSound(MediaLog* into) : log(into) {}
    ~RecordingSound() override { log->destroyed++; }
    int32_t Play(int32_t first, int32_t second) override {
        log->plays.push_back({first, second});
        return 1;
    }
    MediaLog* log;
};

class RecordingFlic : public mImageFlic {
public:
    explicit RecordingFlic(MediaLog* into) : log(into) {}
    ~RecordingFlic() override { log->destroyed++; }
    int32_t Play(int32_t first, int32_t second) override {
        log->plays.push_back({first, second});
        return 1;
    }
    int32_t Pause() override {
        log->pauses++;
        return 1;
    }
    int32_t Stop() override {
        log->stops++;
        return 1;
    }
    int32_t SeekFrame(int32_t frame, int32_t origin) override {
        int32_t before = decodedFrame;
        int32_t result = mImageFlic::SeekFrame(frame, origin);
        if (decodedFrame != before) log->decodingSeeks++;
        return result;
    }
    MediaLog* log;
};

namespace spritefix {

constexpr int kWidth = 32;
constexpr int kHeight = 8;
constexpr uint8_t kBackIndex = 30;
constexpr uint8_t kChangedIndex = 100;

// Distinct colours everywhere, so each index reaches the window as itself.
inline flc::Palette BasePalette() {
    flc::Palette p;
    for (int i = 0; i < 256; i++) p[i] = {uint8_t(i * 7 + 3), uint8_t(255 - i), uint8_t(i * 3)};
    return p;
}
inline const flc::Rgb kNewColor{1, 2, 250};

// Frame k: background, and a 4 by 4 block of index 60 + k at columns 4 (k % 8) and rows 2 to
// 5. From one frame to the next only columns of the old and the new block change.
inline std::vector<uint8_t> FramePixels(int k) {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight, kBackIndex);
    int left = 4 * (k % 8);
    for (int y = 2; y < 6; y++)
        for (int x = left; x < left + 4; x++) px[size_t(y) * kWidth + x] = uint8_t(60 + k);
    return px;
}

// The colour of kChangedIndex changes at frame `recolorAt` (none when outside the frames).
inline std::vector<uint8_t> Animation(int frames, uint32_t delayMs, int recolorAt) {
    std::vector<flc::Picture> pictures;
    flc::Palette palette = BasePalette();
    for (int k = 0; k < frames; k++) {
        if (k == recolorAt) palette[kChangedIndex] = kNewColor;
        pictures.push_back({FramePixels(k), palette});
    }
    return flc::WriteAnimation(flc::Kind::Flc, kWidth, kHeight, delayMs, pictures);
}

} // namespace spritefix

// A stage and pictures over animation bytes that live as long as the test.
class SpriteTest : public DirectorTest {
protected:
    // A picture over a fresh animation; owned by whoever holds it last.
    RecordingFlic* Picture(int frames = 12, uint32_t delayMs = 40, int recolorAt = 2) {
        data.push_back(std::make_unique<std::vector<uint8_t>>(
            spritefix::Animation(frames, delayMs, recolorAt)));
        auto* image = new RecordingFlic(&log);
        image->OpenMemory(data.back()->data(), int32_t(data.back()->size()));
        return image;
    }

    // The window's pixels of the picture area placed at (left, top).
    std::vector<uint8_t> Shown(int32_t left, int32_t top) const {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> all = TestWindowPixels(window, &w, &h);
        std::vector<uint8_t> out;
        for (int y = top; y < top + spritefix::kHeight; y++)
            for (int x = left; x < left + spritefix::kWidth; x++)
                out.push_back(all.at(size_t(y) * w + x));
        return out;
    }

    MediaLog log;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> data;
};
