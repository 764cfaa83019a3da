// How the process ends, and what it watches to learn that it must: the
// termination requests, the display, the box helpers and Xlib's handlers.
//
// Every ordinary end goes through exit(): main returning WinMain's code, the
// program's own exit(1) after its failure box, and a termination request.
// exit() runs LeaveProcess, registered before anything else: it ends and
// reaps whatever helper a message box still has (SDL's forked X11 box,
// zenity), unloads OpenGL and shuts SDL down, which closes the connection to
// the display. X errors that still arrive then are dropped.
//
// A termination request (SIGTERM, SIGINT, SIGHUP) may come at any moment,
// also while a box call blocks waiting for its helper. A watcher thread takes
// it, asks the program to close its windows (SDL_QUIT, which becomes
// WM_CLOSE) and kills the box helpers: a box call whose helper is gone
// returns, and then ends the process (MessageBoxA).
// Should the program not be out within the grace, the watcher ends the
// process itself.
//
// Losing the display, X server or Wayland compositor, ends the process from
// whichever thread learns of it first, with status 1 and one line naming the
// display: nothing can be shown or shut down on a dead connection. The
// helpers are ended and reaped first, so that the line is the last one the
// process and its helpers write (what a helper said as the display died may
// come before it).
//
// The program's own thread cannot be relied on to learn of a lost display.
// While a box is up it waits for the box's helper, which dies with the
// display; the box call then returns as if the box had been dismissed, and
// the program goes on to show its window (on X11 SDL first tries zenity,
// which takes its time to fail). SDL 2's Wayland driver waits for the
// compositor's first configure of a new window in a loop that ignores the
// failure of its dispatch: on a dead connection it spins for ever. With the
// window up, SDL 2 sees the failure once and posts one SDL_QUIT, which the
// program would take for the user's close. So a thread watches a connection
// of its own to the same X server or compositor: its hang-up tells that the
// display has gone. A display closes its clients' connections in no order
// that can be relied on, and a box's helper that dies with it can be back in
// the program before the watched connection has hung up. So where the
// program has seen a sign of a lost display (a box call returned, SDL's
// SDL_QUIT or error, WinMain failing), it asks: a round trip, on the watched
// connection to a compositor, on SDL's own to an X server, either comes
// back, and the display is there, or fails once it has gone, however long it
// takes to go. On X11 Xlib tells of the failure on SDL's connection through
// the I/O error handler, also when SDL itself reads it.
//
// Only one end is ever carried out: whichever comes first decides the status,
// and a later one (a request's deadline, the other thread's lost display)
// waits for it.
//
// Everything here belongs to the process, not to the backend's windows, and
// is read by a signal handler and by threads of its own: it is kept in one
// record that is never destroyed, so that no static destructor can pull it
// from under a thread while exit() runs.
#include "platform/sdl/process_lifecycle.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/x11_handles.h"

namespace sdl_backend {

namespace {

const int requestSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long after a request the program may take to end by itself.
const int requestGraceMilliseconds = 400;
// The request code of XSendEvent (X_SendEvent in <X11/Xproto.h>, whose Xmd.h
// defines BOOL as the platform contract does).
const int sendEventRequest = 25;

int OpenPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return (int)syscall(SYS_pidfd_open, pid, 0);
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

struct ProcessLifecycle {
    // Set before the watchers start.
    pid_t programPid = 0;
    int (*openPidfd)(pid_t) = OpenPidfd;

    // Termination requests: the first signal taken.
    std::atomic<int> requestedSignal{0};
    // SDL may be told of a request only between its start-up and its
    // shut-down.
    std::mutex sdlGuard;
    bool sdlRunning = false;
    bool openGLLoaded = false;

    // The one end carried out.
    std::atomic<bool> ending{false};

    // The watched display: published before the watcher starts.
    bool onX11 = false;
    int watchedConnection = -1;
    wl_display* watchedCompositor = nullptr; // on Wayland
    Display* watchedServer = nullptr;        // on X11
    std::string watchedDisplay;              // as the line that ends the program names it
    // One round trip at a time: the program's thread asks, and so may the
    // thread that SDL logs an error on.
    std::mutex roundTripGuard;

    // Xlib's handlers: set up before SDL's video starts, so before SDL_QUIT
    // can be pushed from the request watcher (which orders them through
    // sdlGuard). Errors arrive on the thread that reads the connection.
    bool x11HandlersInstalled = false;
    XErrorHandler previousErrorHandler = nullptr;
    XIOErrorHandler previousIOErrorHandler = nullptr;
    std::atomic<Display*> sdlDisplay{nullptr};
    int holdingDepth = 0; // used on SDL's connection's thread only
    int heldErrors = 0;
    std::atomic<bool> droppingXErrors{false};
    // The X ids of the native windows destroyed so far (a handful in a
    // program's life). A late wake-up's error may be read on the request
    // watcher's thread, which pushes SDL_QUIT over SDL's wake-up connection.
    std::mutex destroyedGuard;
    std::vector<unsigned long> destroyedWindows;
};

ProcessLifecycle& lifecycle = *new ProcessLifecycle;

// False in a box helper that SDL forked without exec: it inherits the
// handlers and the way out. A process that never prepared the way out (a
// test's) counts as the program.
bool InProgram()
{
    return lifecycle.programPid == 0 || getpid() == lifecycle.programPid;
}

// --- The box helpers -------------------------------------------------------

// The parent of a process, from /proc/PID/stat: "pid (name) state ppid ...",
// where the name may hold anything, brackets and spaces too; -1 when gone.
pid_t ParentOf(pid_t pid)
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

// The process's children, as the kernel lists them for each of its threads
// (SDL forks a box's helper from the thread that shows the box). SDL names no
// helper it starts, and those are the only children there are.
// Said once: a box's helper that cannot be found outlives a request to end.
void SayChildrenUnlisted()
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        dprintf(STDERR_FILENO,
                "%s: cannot list the process's children in /proc/self/task (%s): a message "
                "box's helper may outlive the program\n",
                platformProgramName, std::strerror(errno));
    }
}

std::vector<pid_t> Children()
{
    std::vector<pid_t> children;
    DIR* threads = opendir("/proc/self/task");
    if (threads == nullptr) {
        SayChildrenUnlisted();
        return children;
    }
    while (const dirent* entry = readdir(threads)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char path[sizeof entry->d_name + 32];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/children", entry->d_name);
        FILE* list = std::fopen(path, "re");
        if (list == nullptr) {
            if (errno != ENOENT) { // not a thread that has just ended
                SayChildrenUnlisted();
            }
            continue;
        }
        int pid = 0;
        while (std::fscanf(list, "%d", &pid) == 1) {
            children.push_back((pid_t)pid);
        }
        std::fclose(list);
    }
    closedir(threads);
    return children;
}

// Kills a child with SIGKILL. Through a pidfd, so that a child reaped
// meanwhile (by the box call that waits for it) and its number taken by
// another process cannot be hit: only a kernel without pidfds gets a plain
// kill.
void KillChild(pid_t pid)
{
    const int handle = lifecycle.openPidfd(pid);
    if (handle < 0) {
        if (errno == ENOSYS) {
            kill(pid, SIGKILL);
        }
        return; // gone (ESRCH), or no way to be sure it is the child
    }
    if (ParentOf(pid) == getpid()) {
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    }
    close(handle);
}

// Kills every box helper; with reap, waits for each.
void EndChildren(bool reap)
{
    for (const pid_t pid : Children()) {
        KillChild(pid);
        if (reap) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

// --- The one end ---------------------------------------------------------

// Claims the end of the process for the caller; a later claim, from another
// thread, waits for the first one to end it.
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
// thread: the first end wins. In a box helper that SDL forked without exec,
// ends only the helper, without a word.
[[noreturn]] void EndForLostDisplay(const char* display)
{
    if (!InProgram()) {
        _exit(1); // a box helper: the program itself tells
    }
    ClaimTheEnd();
    EndChildren(true);
    dprintf(STDERR_FILENO, "%s: lost the connection to the %s\n", platformProgramName, display);
    _exit(1);
}

// --- Termination requests --------------------------------------------------

sigset_t RequestSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int number : requestSignals) {
        sigaddset(&signals, number);
    }
    return signals;
}

// A box helper that SDL forks takes the requests' defaults: it just ends.
void TakeRequestsAsDefaultInChild()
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
    // The program itself has most of a second to reach the way out. Its box
    // helpers go at once, and again and again: SDL starts zenity when its own
    // box has failed, and names no helper it starts, so only asking the
    // kernel for the children again tells of a new one.
    for (int waited = 0; waited < requestGraceMilliseconds; waited += 20) {
        EndChildren(false);
        usleep(20 * 1000);
    }
    // It has not: its thread is held where no request reaches it. SDL 3 draws
    // a box of its own, in the process, when zenity's has gone, and a first
    // frame on a cold machine can take seconds. The process ends from here,
    // without SDL's shut-down (its thread is inside SDL); the display
    // connection closes with the process, and its windows with it.
    ClaimTheEnd();
    EndChildren(true);
    _exit(ExitStatusAfterRequests(0));
}

void LeaveProcess()
{
    if (!InProgram()) {
        return; // a box helper that SDL forked without exec, calling exit()
    }
    // The program's own way out is one end too: a lost display that the
    // watcher has begun to tell of is told, and the process ends its way.
    ClaimTheEnd();
    {
        std::lock_guard<std::mutex> lock(lifecycle.sdlGuard);
        lifecycle.sdlRunning = false;
    }
    EndChildren(true);
    DropX11ErrorsFromNowOn();
    if (lifecycle.openGLLoaded) {
        SDL_GL_UnloadLibrary();
        lifecycle.openGLLoaded = false;
    }
    SDL_Quit();
}

void OnBrokenPipe(int)
{
}

// --- The display -----------------------------------------------------------

// The name of the compositor SDL talks to, as libwayland finds it:
// WAYLAND_DISPLAY, by default wayland-0.
std::string CompositorName()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && display[0] != '\0' ? display : "wayland-0";
}

// What a poll of the watched connection tells, within waitMilliseconds (-1:
// until it tells something). POLLRDHUP: the display closed its end (a Unix
// socket also reports POLLHUP). Data never wakes the poll.
short PollWatchedConnection(int waitMilliseconds)
{
    pollfd watched = {lifecycle.watchedConnection, POLLRDHUP, 0};
    int ready;
    while ((ready = poll(&watched, 1, waitMilliseconds)) < 0 && errno == EINTR) {
    }
    return ready > 0 ? watched.revents : 0;
}

void WatchForHangUp()
{
    for (;;) {
        const short events = PollWatchedConnection(-1);
        if (events & (POLLRDHUP | POLLHUP | POLLERR)) {
            EndForLostDisplay(lifecycle.watchedDisplay.c_str());
        }
        if (events & POLLNVAL) {
            return; // not a connection any more: nothing left to watch
        }
    }
}

// Asks the compositor to answer: false once it has gone. Blocks while it is
// there and busy, as every call SDL makes to it would.
bool CompositorAnswers()
{
    std::lock_guard<std::mutex> lock(lifecycle.roundTripGuard);
    return wl_display_roundtrip(lifecycle.watchedCompositor) >= 0;
}

// SDL's log, as SDL prints it. SDL 3 tells of a lost compositor there
// ("Wayland display connection closed by server (fatal)"): after an error the
// compositor is asked, and a lost one is told in the program's words instead;
// nothing is logged once the process is ending, so that the program's line is
// the last.
void LogSdlMessage(void*, int, SDL_LogPriority priority, const char* message)
{
    static const char* const priorities[] = {"VERBOSE", "DEBUG", "INFO",
                                             "WARN",    "ERROR", "CRITICAL"};
    if (priority >= SDL_LOG_PRIORITY_ERROR) {
        EndIfDisplayLost();
    }
    if (lifecycle.ending.load()) {
        return;
    }
    const int index = priority < SDL_LOG_PRIORITY_VERBOSE    ? 0
                      : priority > SDL_LOG_PRIORITY_CRITICAL ? 5
                                                             : priority - SDL_LOG_PRIORITY_VERBOSE;
    std::fprintf(stderr, "%s: %s\n", priorities[index], message);
}

// --- X errors ------------------------------------------------------------

// SDL wakes a thread that sleeps in SDL_WaitEvent by sending an event to one
// of its windows over a second connection to the server. When the program
// destroys that window on the main connection meanwhile (Esc at rest), the
// server may carry out the destruction first, as it does not order requests
// of two connections, and the send fails with BadWindow. Xlib's default
// handler would print the error and end the process with code 1, at exit
// when SDL closes that connection. Such an error only says that the wake-up
// came too late; it is dropped.
bool IsLateWakeUp(const XErrorEvent* error)
{
    if (error->error_code != BadWindow || error->request_code != sendEventRequest) {
        return false;
    }
    std::lock_guard<std::mutex> lock(lifecycle.destroyedGuard);
    const auto& destroyed = lifecycle.destroyedWindows;
    return std::find(destroyed.begin(), destroyed.end(), error->resourceid) != destroyed.end();
}

int OnXError(Display* display, XErrorEvent* error)
{
    if (lifecycle.droppingXErrors.load() || IsLateWakeUp(error)) {
        return 0;
    }
    if (display == lifecycle.sdlDisplay.load() && lifecycle.holdingDepth > 0) {
        ++lifecycle.heldErrors;
        return 0;
    }
    return lifecycle.previousErrorHandler != nullptr
               ? lifecycle.previousErrorHandler(display, error)
               : 0;
}

// Xlib ends the process when this returns; nothing may touch the dead
// connection any more, so no exit handlers run either.
[[noreturn]] int OnXIOError(Display* display)
{
    char name[300];
    std::snprintf(name, sizeof name, "display %s", DisplayString(display));
    EndForLostDisplay(name);
}

// SDL's connection. SDL 2 names it only through a window's system
// information, and errors are held around OpenGL's loading before the
// program has any window: a hidden window, made and destroyed once for the
// purpose, tells it then.
Display* SdlDisplay()
{
    if (lifecycle.sdlDisplay.load() != nullptr) {
        return lifecycle.sdlDisplay;
    }
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        return nullptr;
    }
    lifecycle.sdlDisplay = X11HandlesOf(probe).display;
    NoteNativeWindowDestroyed(probe);
    SDL_DestroyWindow(probe);
    return lifecycle.sdlDisplay;
}

// A round trip on SDL's connection, from the program's thread: when the
// server has gone, Xlib's handler ends the process with the program's line.
void SyncWithX11Server()
{
    if (lifecycle.x11HandlersInstalled && SdlDisplay() != nullptr) {
        XSync(lifecycle.sdlDisplay, False);
    }
}

} // namespace

void PrepareProcessExit()
{
    lifecycle.programPid = getpid();
    std::atexit(LeaveProcess);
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

    // The requests are blocked in every thread (each inherits this one's
    // mask) and taken by the watcher alone, synchronously: no handler
    // interrupts a call, or waits for one to return (as ThreadSanitizer's
    // deferred delivery would, while a box call waits for its helper).
    const sigset_t requests = RequestSignals();
    pthread_sigmask(SIG_BLOCK, &requests, nullptr);
    pthread_atfork(nullptr, nullptr, TakeRequestsAsDefaultInChild);
    std::thread(WatchForRequests).detach();
}

void InstallX11ErrorHandlers()
{
    if (lifecycle.x11HandlersInstalled) {
        return;
    }
    // Process-wide, and in place before SDL's video start-up: SDL puts its
    // own handler in front and, when it shuts down, puts back the one it
    // found, which has to be ours for the errors that only arrive while SDL
    // closes its connections.
    lifecycle.previousErrorHandler = XSetErrorHandler(OnXError);
    lifecycle.previousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
    lifecycle.x11HandlersInstalled = true;
    lifecycle.sdlDisplay = nullptr;
    lifecycle.holdingDepth = 0;
    lifecycle.droppingXErrors = false;
}

void RemoveX11ErrorHandlersUnlessX11(const char* videoDriver)
{
    if (!lifecycle.x11HandlersInstalled ||
        (videoDriver != nullptr && std::strcmp(videoDriver, "x11") == 0)) {
        return;
    }
    XSetErrorHandler(lifecycle.previousErrorHandler);
    XSetIOErrorHandler(lifecycle.previousIOErrorHandler);
    lifecycle.x11HandlersInstalled = false;
    lifecycle.sdlDisplay = nullptr;
}

void WatchDisplayConnection(const char* videoDriver)
{
    if (videoDriver == nullptr || lifecycle.watchedConnection >= 0) {
        return;
    }
    if (std::strcmp(videoDriver, "x11") == 0) {
        lifecycle.onX11 = true;
        // The server SDL has just connected to. While a box is up nothing
        // reads SDL's own connection, and SDL, its box's helper gone with
        // the server, goes on to start zenity on a display that is not there.
        lifecycle.watchedServer = XOpenDisplay(nullptr);
        if (lifecycle.watchedServer == nullptr) {
            return; // gone already: SDL's connection tells
        }
        lifecycle.watchedConnection = ConnectionNumber(lifecycle.watchedServer);
        lifecycle.watchedDisplay = std::string("display ") + DisplayString(lifecycle.watchedServer);
    } else if (std::strcmp(videoDriver, "wayland") == 0) {
        // The compositor SDL has just connected to (SDL took a
        // WAYLAND_SOCKET it was handed, and libwayland removed it).
        lifecycle.watchedCompositor = wl_display_connect(nullptr);
        if (lifecycle.watchedCompositor == nullptr) {
            // SDL 2 spins for ever on a compositor that dies while it waits
            // for a window's first configure; only the watch would end it.
            std::fprintf(stderr,
                         "%s: cannot watch the Wayland display %s (%s): should it go away, the "
                         "program may not notice\n",
                         platformProgramName, CompositorName().c_str(), std::strerror(errno));
            return;
        }
        lifecycle.watchedConnection = wl_display_get_fd(lifecycle.watchedCompositor);
        lifecycle.watchedDisplay = "Wayland display " + CompositorName();
        SDL_LogSetOutputFunction(LogSdlMessage, nullptr);
    } else {
        return; // no display of a kind that can be lost
    }
    std::thread(WatchForHangUp).detach();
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

void EndIfDisplayLost()
{
    if (lifecycle.onX11) {
        // Xlib's handler ends the process when SDL's connection has gone.
        SyncWithX11Server();
        return;
    }
    if (lifecycle.watchedCompositor != nullptr && !CompositorAnswers()) {
        EndForLostDisplay(lifecycle.watchedDisplay.c_str());
    }
}

void HoldX11Errors()
{
    if (!lifecycle.x11HandlersInstalled) {
        return;
    }
    if (lifecycle.holdingDepth++ == 0) {
        // Errors of what came before are not the span's.
        if (SdlDisplay() != nullptr) {
            XSync(lifecycle.sdlDisplay, False);
        }
        lifecycle.heldErrors = 0;
    }
}

int EndHoldingX11Errors()
{
    if (!lifecycle.x11HandlersInstalled || lifecycle.holdingDepth == 0) {
        return 0;
    }
    if (lifecycle.holdingDepth == 1 && lifecycle.sdlDisplay != nullptr) {
        // The answers to every request made meanwhile, errors included.
        XSync(lifecycle.sdlDisplay, False);
    }
    --lifecycle.holdingDepth;
    return lifecycle.heldErrors;
}

void NoteNativeWindowDestroyed(SDL_Window* window)
{
    if (!lifecycle.x11HandlersInstalled) {
        return;
    }
    const X11Handles handles = X11HandlesOf(window);
    if (handles.display != nullptr) {
        std::lock_guard<std::mutex> lock(lifecycle.destroyedGuard);
        lifecycle.destroyedWindows.push_back(handles.window);
    }
}

void DropX11ErrorsFromNowOn()
{
    lifecycle.droppingXErrors = true;
}

void KillBoxHelpers()
{
    EndChildren(false);
}

void ReplacePidfdOpenForTests(int (*open)(pid_t pid))
{
    lifecycle.openPidfd = open != nullptr ? open : OpenPidfd;
}

} // namespace sdl_backend
