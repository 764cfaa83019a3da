// Termination requests (SIGTERM, SIGINT, SIGHUP), taken by a watcher thread
// of their own.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/sdl/lifecycle_record.h"
#include "platform/sdl/process_lifecycle.h"

namespace sdl_backend {

namespace {

const int requestSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long after a request the program may take to end by itself: a
// deadline, not a guess at a cause. The program's thread may be held where no
// request reaches it (inside SDL, drawing a first frame on a cold machine).
const int requestGraceMilliseconds = 400;

sigset_t RequestSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int number : requestSignals) {
        sigaddset(&signals, number);
    }
    return signals;
}

// A box process that SDL forks takes the requests' defaults: it just ends.
void TakeRequestsAsDefaultInBoxProcess()
{
    const sigset_t requests = RequestSignals();
    pthread_sigmask(SIG_UNBLOCK, &requests, nullptr);
}

void PushQuit()
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void WatchForRequests()
{
    const sigset_t requests = RequestSignals();
    int number;
    while ((number = sigwaitinfo(&requests, nullptr)) < 0) {
    }
    lifecycle.requestedSignal = number;
    {
        std::lock_guard<std::mutex> lock(lifecycle.sdlGuard);
        if (lifecycle.sdlRunning) {
            PushQuit();
        }
    }
    // The program itself has most of a second to reach exit(). Its box
    // processes go at once, and again and again: SDL starts zenity when its
    // own box has failed, and names no process it starts, so only asking the
    // kernel for the children again tells of a new one.
    for (int waited = 0; waited < requestGraceMilliseconds; waited += 20) {
        EndBoxProcesses(BoxProcessEnd::killed);
        usleep(20 * 1000);
    }
    // It has not: its thread is held where no request reaches it. SDL 3 draws
    // a box of its own, in the process, when zenity's has gone, and a first
    // frame on a cold machine can take seconds. The process ends from here,
    // without SDL's shut-down (its thread is inside SDL); the display
    // connection closes with the process, and its windows with it.
    ClaimTheEnd();
    EndBoxProcesses(BoxProcessEnd::forGood);
    _exit(ExitStatusAfterRequests(0));
}

} // namespace

void StartWatchingRequests()
{
    // The requests are blocked in every thread (each inherits this one's
    // mask) and taken by the watcher alone, synchronously: no handler
    // interrupts a call, or waits for one to return (as ThreadSanitizer's
    // deferred delivery would, while a box call waits for its box process).
    const sigset_t requests = RequestSignals();
    pthread_sigmask(SIG_BLOCK, &requests, nullptr);
    pthread_atfork(nullptr, nullptr, TakeRequestsAsDefaultInBoxProcess);
    std::thread(WatchForRequests).detach();
}

void NoteSdlRunning(bool withOpenGL)
{
    std::lock_guard<std::mutex> lock(lifecycle.sdlGuard);
    lifecycle.sdlRunning = true;
    lifecycle.openGLLoaded = withOpenGL;
    if (lifecycle.requestedSignal.load() != 0) {
        PushQuit();
    }
}

bool NoteSdlStopping()
{
    std::lock_guard<std::mutex> lock(lifecycle.sdlGuard);
    lifecycle.sdlRunning = false;
    return std::exchange(lifecycle.openGLLoaded, false);
}

bool TerminationRequested()
{
    return lifecycle.requestedSignal.load() != 0;
}

int ExitStatusAfterRequests(int programStatus)
{
    const int number = lifecycle.requestedSignal.load();
    if (number == 0) {
        return programStatus;
    }
    return number == SIGTERM ? 0 : 128 + number;
}

void EndForTerminationRequest()
{
    std::exit(ExitStatusAfterRequests(0));
}

} // namespace sdl_backend
