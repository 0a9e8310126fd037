// SIGINT and SIGTERM while the display is up. SDL's own handlers only set a flag that its next
// look at the display turns into SDL_QUIT, so a quiet program would have to look all the time;
// here a signal is noted and a byte written to a pipe that every wait on the display polls,
// which ends the wait at once, whichever thread the signal lands on and however close to the
// wait's start it comes.
#include "platform/sdl/sdl.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pyxle::platform::sdl {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

volatile sig_atomic_t gSignalled = 0;
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};

// The byte goes before the note: a TakeSignal on another thread that finds the note drains the
// byte with it, so no byte is left behind to wake every wait.
void OnSignal(int) {
    int saved = errno;
    if (gPipe[1] >= 0) {
        char byte = 1;
        ssize_t written = write(gPipe[1], &byte, 1); // a full pipe already wakes the wait
        (void)written;
    }
    gSignalled = 1;
    errno = saved;
}

void Drain() {
    char bytes[64];
    while (gPipe[0] >= 0 && read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void StartSignals() {
    if (gPipe[0] >= 0) return;
    // Without the pipe a signal is still noted, and seen at the next look for events.
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; i++) {
        // A signal the program was started to ignore (a background job's SIGINT) stays so.
        struct sigaction current {};
        gInstalled[i] = sigaction(kSignals[i], nullptr, &current) == 0 &&
                        current.sa_handler == SIG_DFL &&
                        sigaction(kSignals[i], &action, &gPrevious[i]) == 0;
    }
}

void StopSignals() {
    for (int i = 0; i < kSignalCount; i++)
        if (gInstalled[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
    for (bool& installed : gInstalled) installed = false;
    for (int& end : gPipe) {
        if (end >= 0) close(end);
        end = -1;
    }
    gSignalled = 0;
}

int SignalFd() {
    return gPipe[0];
}

void TakeSignal() {
    if (!gSignalled) return;
    gSignalled = 0;
    Drain();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace pyxle::platform::sdl
