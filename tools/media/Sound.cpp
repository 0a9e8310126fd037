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
// 32-bit conversions run over past a minute or so. A compressed sound's from its byte rate.
uint64_t DurationMs(const mAudioWAV& player) {
    const WAVEFORMATEX& f = *player.waveFormat;
    bool samples = player.layout.encoding == wav::kTagPcm || player.layout.isFloat;
    uint64_t perSecond = samples || f.nAvgBytesPerSec == 0
                             ? uint64_t(f.nSamplesPerSec) * f.nChannels * f.wBitsPerSample / 8
                             : f.nAvgBytesPerSec;
    if (perSecond == 0) return 0;
    return uint64_t(uint32_t(player.format->lengthBytes)) * 1000 / perSecond;
}

std::string Encoding(const mAudioWAV& player) {
    uint16_t tag = player.layout.encoding;
    char hex[24];
    std::snprintf(hex, sizeof hex, "format tag 0x%04X", unsigned(tag));
    const char* name = wav::EncodingName(tag);
    if (!name || tag == wav::kTagExtensible) return hex;
    if (tag == wav::kTagPcm || tag == wav::kTagFloat) return name;
    return std::string(name) + " (compressed)";
}

// The extensible header's line: what it adds to the record, or why it says nothing.
std::string ExtensibleHeader(const mAudioWAV& player) {
    const wav::Layout& l = player.layout;
    if (player.waveFormat->cbSize < wav::kExtensionSize) return "extensible, cut short";
    char line[96];
    std::snprintf(line, sizeof line, "extensible (%u valid bits, channel mask 0x%X)",
                  unsigned(l.validBits), unsigned(l.channelMask));
    return line;
}

// Whether the sound output takes the samples as the player sends them.
bool DeviceTakes(const mAudioWAV& player) {
    const WAVEFORMATEX* f =
        player.layout.OwnDeviceRecord() ? &player.layout.device : player.waveFormat;
    return waveOutOpen(nullptr, WAVE_MAPPER, f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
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
    const wav::Layout& l = player->layout;
    uint64_t ms = DurationMs(*player);
    std::printf("format WAV\nencoding %s\n", Encoding(*player).c_str());
    if (l.extensible) std::printf("header %s\n", ExtensibleHeader(*player).c_str());
    std::printf("rate %u Hz\nchannels %u\nbits %u\nduration %llu.%03llu s\n",
                unsigned(f.nSamplesPerSec), unsigned(f.nChannels), unsigned(f.wBitsPerSample),
                (unsigned long long)(ms / 1000), (unsigned long long)(ms % 1000));
    if (!l.Plays())
        std::printf("playable no (%s)\n", l.refusal);
    else if (!DeviceTakes(*player))
        std::printf("playable no (the sound output does not take %u channels at %u Hz)\n",
                    unsigned(f.nChannels), unsigned(f.nSamplesPerSec));
    else if (l.conversion != wav::Conversion::None)
        std::printf("playable yes (converted to 16 bits)\n");
    else
        std::printf("playable yes\n");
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
    if (!player->layout.Plays()) {
        std::fprintf(stderr, "pyxle-media: %s: cannot play it: %s\n", path, player->layout.refusal);
        return 1;
    }
    if (player->Play(0, passes) != 1) {
        const WAVEFORMATEX& f = *player->waveFormat;
        if (DeviceTakes(*player)) {
            std::fprintf(stderr, "pyxle-media: the sound output could not be opened\n");
            return 1;
        }
        std::fprintf(stderr,
                     "pyxle-media: %s: the sound output cannot play it (%s, %u Hz, %u channels, "
                     "%u bits, block %u)\n",
                     path, Encoding(*player).c_str(), unsigned(f.nSamplesPerSec),
                     unsigned(f.nChannels), unsigned(f.wBitsPerSample), unsigned(f.nBlockAlign));
        return 1;
    }
    // The buffers come back as messages; GetMessageA sleeps until the next one, on every system.
    while (player->state->playing) {
        MSG m;
        if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
        DispatchMessageA(&m);
    }
    return 0;
}
