// pyxle-media's WAV commands: what the player reads of a sound, and playing it.
#pragma once

// Whether the file starts as a RIFF "WAVE" form.
bool IsWaveFile(const char* path);

// `info` for a WAV file: format, rate, channels, bits, duration. Exit status.
int SoundInfo(const char* path);

// `play FILE [--passes N]` (options before or after the file): plays through the machine's
// sound output and returns when the sound has ended. Exit status.
int PlaySound(int argc, char** argv);

// The usage line of `play`.
extern const char kPlayUsage[];
