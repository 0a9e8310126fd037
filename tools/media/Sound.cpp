// pyxle-media's WAV commands, through the engine's WAV player.
#include "tools/media/Sound.h"

#include "media/mAudioWAV.h"
#include "platform/display.h"
#include "platform/user.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

const char kPlayUsage[] = "pyxle-media play [--passes N] FILE.wav";

namespace {

// A wave file's player, stream open and format read; null when it is none (said on stderr
// unless the engine has reported why).
std::unique_ptr<mAudioWAV> OpenSoundFile(const char* path) {
    auto player = std::make_unique<mAudioWAV>();
    if (player->OpenFile(path, 0) != 1) return nullptr; // reported by the stream
    if (player->OpenSound(0) != 1) {
        std::fprintf(stderr,
                     "pyxle-media: %s: no WAV sound (it needs a \"fmt \" and a \"data\" chunk)\n",
                     path);
        return nullptr;
    }
    return player;
}

// The length of the samples in milliseconds, from the format record itself: the engine's
// 32-bit conversions run over past a minute or so.
uint64_t DurationMs(const mAudioWAV& player) {
    const WAVEFORMATEX& f = *player.waveFormat;
    uint64_t perSecond = uint64_t(f.nSamplesPerSec) * f.nChannels * f.wBitsPerSample / 8;
    if (perSecond == 0) return 0;
    return uint64_t(uint32_t(player.format->lengthBytes)) * 1000 / perSecond;
}

std::string Encoding(const WAVEFORMATEX& f) {
    if (f.wFormatTag == WAVE_FORMAT_PCM) return "PCM";
    return "tag " + std::to_string(f.wFormatTag);
}

bool ParsePasses(const char* text, int32_t* passes) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 0 || n > INT32_MAX) return false;
    *passes = int32_t(n);
    return true;
}

int PlayUsage(const char* problem) {
    if (problem) std::fprintf(stderr, "pyxle-media: %s\n", problem);
    std::fprintf(stderr,
                 "usage: %s\n"
                 "  --passes N   play the sound N times (default 1; 0 plays until interrupted)\n",
                 kPlayUsage);
    return problem ? 1 : 0;
}

} // namespace

bool IsWaveFile(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char head[12] = {};
    bool wave = std::fread(head, 1, sizeof head, f) == sizeof head &&
                std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    std::fclose(f);
    return wave;
}

int SoundInfo(const char* path) {
    std::unique_ptr<mAudioWAV> player = OpenSoundFile(path);
    if (!player) return 1;
    const WAVEFORMATEX& f = *player->waveFormat;
    uint64_t ms = DurationMs(*player);
    std::printf("format WAV\nencoding %s\nrate %u Hz\nchannels %u\nbits %u\n"
                "duration %llu.%03llu s\n",
                Encoding(f).c_str(), unsigned(f.nSamplesPerSec), unsigned(f.nChannels),
                unsigned(f.wBitsPerSample), (unsigned long long)(ms / 1000),
                (unsigned long long)(ms % 1000));
    bool playable =
        waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
    if (!playable) std::printf("playable no (the player takes 8- and 16-bit PCM)\n");
    return 0;
}

int PlaySound(int argc, char** argv) {
    const char* path = nullptr;
    int32_t passes = 1;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return PlayUsage(nullptr);
        if (std::strcmp(a, "--passes") == 0 || std::strncmp(a, "--passes=", 9) == 0) {
            const char* value = a[8] == '=' ? a + 9 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!ParsePasses(value, &passes))
                return PlayUsage("--passes takes a whole number of passes (0: endless)");
            continue;
        }
        if (std::strcmp(a, "--") == 0 && i + 1 < argc && !path) {
            path = argv[++i];
            continue;
        }
        if (a[0] == '-' && a[1] != '\0')
            return PlayUsage(("unknown option " + std::string(a)).c_str());
        if (path) return PlayUsage("play takes one file");
        path = a;
    }
    if (!path) return PlayUsage("play needs a file");

    pyxle::platform::UseSoundOutput();
    std::unique_ptr<mAudioWAV> player = OpenSoundFile(path);
    if (!player) return 1;
    // The engine also takes a stream that merely starts with a format record (a movie's
    // sound): any file would pass for one.
    if (!IsWaveFile(path)) {
        std::fprintf(stderr, "pyxle-media: %s: no WAV sound (it needs a RIFF WAVE header)\n", path);
        return 1;
    }
    if (player->state->soundTag != mAudioWAV::kSoundTag) {
        std::fprintf(stderr, "pyxle-media: no sound output on this machine\n");
        return 1;
    }
    // An empty sound (or one whose samples the file lost) has nothing to play: that is no
    // failure of the sound output.
    if (player->format->lengthBytes <= 0) {
        std::fprintf(stderr, "pyxle-media: %s: the sound holds no samples; nothing played\n", path);
        return 0;
    }
    if (player->Play(0, passes) != 1) {
        const WAVEFORMATEX& f = *player->waveFormat;
        if (waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR) {
            std::fprintf(stderr, "pyxle-media: the sound output could not be opened\n");
            return 1;
        }
        std::fprintf(stderr,
                     "pyxle-media: %s: the sound output cannot play it (%s, %u Hz, %u channels, "
                     "%u bits, block %u)\n",
                     path, Encoding(f).c_str(), unsigned(f.nSamplesPerSec), unsigned(f.nChannels),
                     unsigned(f.wBitsPerSample), unsigned(f.nBlockAlign));
        return 1;
    }
    // The buffers come back while the queue is pumped; an empty look waits for the next one.
    while (player->state->playing) {
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    return 0;
}
