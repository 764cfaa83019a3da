// How the process ends: one way out for a normal close, a failure and a
// termination request.
//
// Every end goes through exit(): main returning WinMain's code, the program's
// own exit(1) after its failure box, and a termination request. exit() runs
// LeaveProcess, registered before anything else, and that is the way out: it
// ends and reaps whatever helper a message box still has (SDL's forked X11 box,
// zenity), unloads OpenGL and shuts SDL down, which closes the connection to
// the display. X errors that still arrive then are dropped.
//
// A termination request (SIGTERM, SIGINT, SIGHUP) may come at any moment,
// also while a box call blocks waiting for its helper. The signal handler only
// notes it and wakes a watcher thread, which asks the program to close its
// windows (SDL_QUIT, which becomes WM_CLOSE) and kills the children of the
// process: the only children are box helpers, and a box call whose helper is
// gone returns. The box call then ends the process (see MessageBoxA). The
// watcher goes on killing children while the program makes its way out, since
// SDL tries zenity when its own box has failed. Should the program not be out
// after 400 ms (SDL 3 shows a box of its own, in the process, when zenity's
// has gone), the watcher ends the process itself.
//
// Losing the display ends the process at once, from whichever thread learns of
// it first, with status 1 and one line: nothing can be shown or shut down on a
// dead connection. The box helpers are ended and reaped on the way.
//
// Exit status after a request: 0 for SIGTERM, the polite request to end, and
// 128 + the signal number for the others (SIGINT 130, SIGHUP 129), as a shell
// reports a program ended by them.
#include "platform/sdl/process_exit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/x11_errors.h"

namespace sdl_backend {

static const int requestSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long after a request the program may take to end by itself.
static const int requestGraceMilliseconds = 400;

static pid_t programPid = 0;
static std::atomic<int> requestedSignal{0};
static int wakePipe[2] = {-1, -1};
// SDL may be told of a request only between its start-up and its shut-down.
static std::mutex sdlGuard;
static bool sdlRunning = false;
static bool openGLLoaded = false;

static void OnTerminationSignal(int number)
{
    if (getpid() != programPid) {
        // A box helper that SDL forked without exec: it just ends.
        std::signal(number, SIG_DFL);
        raise(number);
        return;
    }
    const int savedErrno = errno;
    int none = 0;
    if (requestedSignal.compare_exchange_strong(none, number)) {
        const char wake = 1;
        ssize_t written = write(wakePipe[1], &wake, 1);
        (void)written; // a full pipe has woken the watcher already
    }
    errno = savedErrno;
}

// The parent of a process, from /proc/PID/stat: "pid (name) state ppid ...",
// where the name may hold anything, brackets and spaces too; -1 when gone.
static pid_t ParentOf(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    char text[512];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) {
        return -1;
    }
    text[length] = '\0';
    const char* nameEnd = std::strrchr(text, ')');
    char state = 0;
    int parent = -1;
    if (nameEnd == nullptr || std::sscanf(nameEnd + 1, " %c %d", &state, &parent) != 2) {
        return -1;
    }
    return parent;
}

// Kills a child with SIGKILL. Through a pidfd, so that a child reaped
// meanwhile (by the box call that waits for it) and its number taken by
// another process cannot be hit.
static void KillChild(pid_t pid)
{
#ifdef SYS_pidfd_open
    const int handle = (int)syscall(SYS_pidfd_open, pid, 0);
    if (handle >= 0) {
        if (ParentOf(pid) == programPid) {
            syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
        }
        close(handle);
        return;
    }
#endif
    kill(pid, SIGKILL);
}

// Kills every child of the process; with reap, waits for each. SDL's box
// helpers are the only children there are.
static void EndChildren(bool reap)
{
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || ParentOf((pid_t)pid) != programPid) {
            continue;
        }
        KillChild((pid_t)pid);
        if (reap) {
            while (waitpid((pid_t)pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    closedir(processes);
}

static void WatchForRequests()
{
    char wake = 0;
    while (read(wakePipe[0], &wake, 1) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(sdlGuard);
        if (sdlRunning) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    // The program itself has most of a second to reach the way out.
    for (int waited = 0; waited < requestGraceMilliseconds; waited += 20) {
        EndChildren(false);
        usleep(20 * 1000);
    }
    // It has not: its thread is held where no request reaches it. SDL 3 draws
    // a box of its own, in the process, when zenity's has gone, and a first
    // frame on a cold machine can take seconds. The process ends from here,
    // without SDL's shut-down (its thread is inside SDL); the display
    // connection closes with the process, and its windows with it.
    EndChildren(true);
    _exit(ExitStatusAfterRequests(0));
}

static void LeaveProcess()
{
    {
        std::lock_guard<std::mutex> lock(sdlGuard);
        sdlRunning = false;
    }
    EndChildren(true);
    DropX11ErrorsFromNowOn();
    if (openGLLoaded) {
        SDL_GL_UnloadLibrary();
        openGLLoaded = false;
    }
    SDL_Quit();
}

static void OnBrokenPipe(int)
{
}

void PrepareProcessExit()
{
    programPid = getpid();
    std::atexit(LeaveProcess);
    if (pipe2(wakePipe, O_CLOEXEC) != 0) {
        return; // requests then end the process as the signals' defaults do
    }
    std::thread(WatchForRequests).detach();

    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on (a box call's wait for its helper among them):
    // a request is carried out by the watcher, not by failing calls.
    action.sa_flags = SA_RESTART;
    for (int number : requestSignals) {
        sigaction(number, &action, nullptr);
    }
    // SDL would turn SIGINT and SIGTERM into SDL_QUIT itself, SIGHUP not,
    // and never end a box's helper.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    // A write to a display that has just gone (libxcb writes with writev)
    // must fail, so that the lost connection is told in the program's words,
    // and not end the process by SIGPIPE. A handler, not SIG_IGN: a helper
    // that SDL executes gets the default back.
    struct sigaction pipeAction = {};
    pipeAction.sa_handler = OnBrokenPipe;
    sigemptyset(&pipeAction.sa_mask);
    pipeAction.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipeAction, nullptr);
}

void NoteSdlRunning(bool withOpenGL)
{
    std::lock_guard<std::mutex> lock(sdlGuard);
    sdlRunning = true;
    openGLLoaded = withOpenGL;
    if (requestedSignal.load() != 0) {
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

bool TerminationRequested()
{
    return requestedSignal.load() != 0;
}

int ExitStatusAfterRequests(int programStatus)
{
    const int number = requestedSignal.load();
    if (number == 0) {
        return programStatus;
    }
    return number == SIGTERM ? 0 : 128 + number;
}

void EndForTerminationRequest()
{
    std::exit(ExitStatusAfterRequests(0));
}

void EndForLostDisplay(const std::string& display)
{
    if (programPid != 0 && getpid() != programPid) {
        _exit(1); // a box helper: the program itself tells
    }
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        // Another thread is ending the process already.
        for (;;) {
            pause();
        }
    }
    // Past a box helper's held output, which is not passed on.
    dprintf(ProgramStandardError(), "%s: lost the connection to the %s\n", platformProgramName,
            display.c_str());
    EndChildren(true);
    _exit(1);
}

} // namespace sdl_backend
