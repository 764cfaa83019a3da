// How the process ends: the exit handler that exit() runs, the claim that
// lets only one end be carried out, holding the program's thread while
// another carries it out, and the end for a lost display.
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/sdl/lifecycle_record.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/standard_error.h"

namespace sdl_backend {

namespace {

void ShutDownAtExit()
{
    if (!InProgram()) {
        return; // a box process that SDL forked without exec, calling exit()
    }
    // The program's own exit is one end too: a lost display that the
    // watcher has begun to tell of is told, and the process ends its way.
    ClaimTheEnd();
    const bool openGLLoaded = NoteSdlStopping();
    EndBoxProcesses(BoxProcessEnd::killedAndReaped);
    DropX11ErrorsFromNowOn();
    if (openGLLoaded) {
        SDL_GL_UnloadLibrary();
    }
    SDL_Quit();
}

void OnBrokenPipe(int)
{
}

// The program's thread, once another thread has claimed the end, stays
// where it is: it must start no box process after the last listing of them
// (SDL starts zenity when its own box has failed with the display), which
// would outlive the process and speak after its last line.
void HoldThisThread(int)
{
    sem_post(&lifecycle.programThreadHeld);
    for (;;) {
        pause();
    }
}

} // namespace

ProcessLifecycle& lifecycle = *new ProcessLifecycle;

// Sends the program's thread into HoldThisThread and waits until it is
// there; nothing to do on that thread itself, or in a process that never
// called PrepareProcessExit (a test's).
void HoldTheProgramsThread()
{
    const pid_t caller = (pid_t)syscall(SYS_gettid);
    if (lifecycle.programPid == 0 || caller == lifecycle.programPid) {
        return;
    }
    if (syscall(SYS_tgkill, lifecycle.programPid, lifecycle.programPid, SIGRTMIN) != 0) {
        return;
    }
    while (sem_wait(&lifecycle.programThreadHeld) != 0 && errno == EINTR) {
    }
}

// False in a box process that SDL forked without exec: it inherits the
// handlers and the exit handler. A process that never called
// PrepareProcessExit (a test's) counts as the program.
bool InProgram()
{
    return lifecycle.programPid == 0 || getpid() == lifecycle.programPid;
}

void ClaimTheEnd()
{
    if (lifecycle.ending.exchange(true)) {
        for (;;) {
            pause();
        }
    }
}

// Ends the process with status 1 and one line naming the display whose
// connection was lost ("display :1", "Wayland display wayland-1"). From any
// thread: the first end wins. In a box process that SDL forked without exec,
// ends only that process, without a word.
[[noreturn]] void EndForLostDisplay(const char* display)
{
    if (!InProgram()) {
        _exit(1); // a box process: the program itself tells
    }
    ClaimTheEnd();
    EndBoxProcesses(BoxProcessEnd::forGood);
    SayOnStandardError("lost the connection to the %s\n", display);
    _exit(1);
}

void PrepareProcessExit()
{
    lifecycle.programPid = getpid();
    std::atexit(ShutDownAtExit);
    sem_init(&lifecycle.programThreadHeld, 0, 0);
    struct sigaction holdAction = {};
    holdAction.sa_handler = HoldThisThread;
    sigfillset(&holdAction.sa_mask);
    sigaction(SIGRTMIN, &holdAction, nullptr);
    // SDL would turn SIGINT and SIGTERM into SDL_QUIT itself, SIGHUP not,
    // and never end a box process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // A write to a display that has just gone (libxcb writes with writev)
    // must fail, so that the lost connection is told in the program's words,
    // and not end the process by SIGPIPE. A handler, not SIG_IGN: a box
    // process that SDL executes gets the default back.
    struct sigaction pipeAction = {};
    pipeAction.sa_handler = OnBrokenPipe;
    sigemptyset(&pipeAction.sa_mask);
    pipeAction.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipeAction, nullptr);

    StartWatchingRequests();
}

} // namespace sdl_backend
