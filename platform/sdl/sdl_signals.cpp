// SIGINT and SIGTERM while the display is up. SDL's own handlers only set a flag that its next
// look at the display turns into SDL_QUIT, so a quiet program would have to look all the time;
// here a signal is noted and a byte written to a pipe that every wait on the display polls,
// which ends the wait at once, whichever thread the signal lands on and however close to the
// wait's start it comes.
//
// SDL shows a message box from a process of its own (forked) and waits for it to end, which no
// pipe wakes: a signal while a box is up ends that process, so the box answers as if closed.
#include "platform/sdl/sdl.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pyxle::platform::sdl {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

std::atomic<int> gSignalled{0};
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};
pid_t gOwner = 0; // the process that took the signals

// Shared with the process that shows a box, which is forked while `up` is set.
struct Box {
    std::atomic<int> up;
    std::atomic<pid_t> shower; // that process, once it runs
    std::atomic<int> ended;    // a signal came while the box was up
};
Box* gBox = nullptr;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "a signal handler may touch them");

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
    // `ended` before `shower`, as the shower sets them the other way round: one of the two
    // sees the other's.
    if (gBox && getpid() == gOwner && gBox->up) {
        gBox->ended = 1;
        if (pid_t shower = gBox->shower; shower > 0) kill(shower, SIGKILL);
    }
    errno = saved;
}

// In every forked child; only a box's shower acts. It takes the signals the usual way, goes
// with the program, and ends at once where a signal came before it ran.
void OnFork() {
    if (!gBox || !gBox->up) return;
    for (int i = 0; i < kSignalCount; i++)
        if (gInstalled[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    gBox->shower = getpid();
    if (gBox->ended) _exit(1);
}

void Drain() {
    char bytes[64];
    while (gPipe[0] >= 0 && read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void StartSignals() {
    if (gPipe[0] >= 0) return;
    if (!gBox) {
        void* page =
            mmap(nullptr, sizeof(Box), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED && pthread_atfork(nullptr, nullptr, OnFork) == 0)
            gBox = new (page) Box{};
        else if (page != MAP_FAILED)
            munmap(page, sizeof(Box));
    }
    gOwner = getpid();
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

bool StartBox() {
    if (!gBox) return true;
    gBox->shower = 0;
    gBox->ended = 0;
    gBox->up = 1;
    if (!gSignalled) return true;
    gBox->up = 0;
    return false;
}

bool EndBox() {
    if (!gBox) return false;
    gBox->up = 0;
    gBox->shower = 0;
    return gBox->ended.exchange(0) != 0;
}

} // namespace pyxle::platform::sdl
