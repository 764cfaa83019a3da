// Losing the display, X server or Wayland compositor, ends the program in
// every phase: a box up, the window at rest, spinning or minimized.
//
// The program's own thread cannot be relied on to learn of it. While a box is
// up it waits for the box's helper (zenity, SDL's forked X11 box), which dies
// with the display; the box call then returns as if the box had been
// dismissed (zenity ends with status 1), and the program goes on to show its
// window. SDL 2's Wayland driver waits for the compositor's first configure
// of a new window in a loop that ignores the failure of its dispatch
// (Wayland_ShowWindow): on a dead connection each dispatch fails at once, and
// the loop spins for ever. With the window up, SDL 2 sees the failure once
// and posts one SDL_QUIT, which the program would take for the user's close
// and end with 0; SDL 3 also logs it.
//
// So on Wayland a thread of its own watches a connection of its own to the
// same compositor. Nothing is ever read from it or sent on it: it only tells,
// by its hang-up, that the compositor has gone, and the thread then ends the
// process through the way out for a lost display (process_exit.cpp). A
// compositor that dies closes all its clients' connections, SDL's and this
// one alike, but not in an order that can be relied on: where SDL or a box's
// helper may have learnt of it first, the program asks the watched
// connection, with a short grace, before it says or does anything else.
//
// On X11 Xlib tells on SDL's own connection: its handler for a lost
// connection ends the process (x11_errors.cpp). The window's wait for events
// wakes at the hang-up; after a box call, a round trip asks.
#include "platform/sdl/display_connection.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/sdl/process_exit.h"
#include "platform/sdl/x11_errors.h"

namespace sdl_backend {

static int watchedConnection = -1;
static bool onX11 = false;
static int programStandardError = STDERR_FILENO; // a copy of it, once a box has held it
static int heldOutput = -1;                      // the read end of the pipe that holds it
static std::string watchedDisplay;               // as the line that ends the program names it

// A connection to the compositor SDL talks to, made as libwayland makes it:
// WAYLAND_DISPLAY (by default wayland-0), a path of its own or a name in
// XDG_RUNTIME_DIR. -1 when there is none.
static int ConnectToCompositor(std::string* name)
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    *name = display != nullptr && display[0] != '\0' ? display : "wayland-0";
    std::string path = *name;
    if (path[0] != '/') {
        const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
        if (runtimeDirectory == nullptr || runtimeDirectory[0] == '\0') {
            return -1;
        }
        path = std::string(runtimeDirectory) + "/" + path;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return -1;
    }
    if (connect(connection, (const sockaddr*)&address, sizeof address) != 0) {
        close(connection);
        return -1;
    }
    return connection;
}

// What a poll of the connection tells, within waitMilliseconds (-1: until it
// tells something). POLLRDHUP: the display closed its end (a Unix socket also
// reports POLLHUP, a TCP one to a remote X server only this). Data never
// wakes the poll.
static short PollConnection(int waitMilliseconds)
{
    pollfd watched = {watchedConnection, POLLRDHUP, 0};
    int ready;
    while ((ready = poll(&watched, 1, waitMilliseconds)) < 0 && errno == EINTR) {
    }
    return ready > 0 ? watched.revents : 0;
}

static bool HungUp(short events)
{
    return (events & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

static void WatchForHangUp()
{
    for (;;) {
        const short events = PollConnection(-1);
        if (HungUp(events)) {
            EndForLostDisplay(watchedDisplay);
        }
        if (events & POLLNVAL) {
            return; // not a connection any more: nothing left to watch
        }
    }
}

// SDL's log, as SDL prints it, but an error waits briefly for the watched
// connection first: SDL 3 tells of a lost compositor there ("Wayland display
// connection closed by server (fatal)"), and the program's line is the one
// to say it.
static void LogSdlMessage(void*, int, SDL_LogPriority priority, const char* message)
{
    static const char* const priorities[] = {"VERBOSE", "DEBUG", "INFO",
                                             "WARN",    "ERROR", "CRITICAL"};
    if (priority >= SDL_LOG_PRIORITY_ERROR) {
        EndIfDisplayLost(lostDisplayGraceMilliseconds);
    }
    const int index = priority < SDL_LOG_PRIORITY_VERBOSE    ? 0
                      : priority > SDL_LOG_PRIORITY_CRITICAL ? 5
                                                             : priority - SDL_LOG_PRIORITY_VERBOSE;
    std::fprintf(stderr, "%s: %s\n", priorities[index], message);
}

void WatchDisplayConnection(const char* videoDriver)
{
    if (videoDriver == nullptr || watchedConnection >= 0) {
        return;
    }
    if (std::strcmp(videoDriver, "x11") == 0) {
        onX11 = true;
        return;
    }
    std::string name;
    if (std::strcmp(videoDriver, "wayland") == 0) {
        watchedConnection = ConnectToCompositor(&name);
        name = "Wayland display " + name;
    }
    if (watchedConnection < 0) {
        return; // no display of a kind that can be lost
    }
    watchedDisplay = name;
    SDL_LogSetOutputFunction(LogSdlMessage, nullptr);
    std::thread(WatchForHangUp).detach();
}

// Whether the display has gone, waiting for it up to waitMilliseconds: SDL
// may learn of it a moment before the watched connection does.
static bool DisplayConnectionLost(int waitMilliseconds)
{
    if (onX11) {
        // Xlib's handler ends the process when SDL's connection has gone.
        SyncWithX11Server();
        return false;
    }
    return watchedConnection >= 0 && HungUp(PollConnection(waitMilliseconds));
}

void EndIfDisplayLost(int waitMilliseconds)
{
    if (DisplayConnectionLost(waitMilliseconds)) {
        EndForLostDisplay(watchedDisplay);
    }
}

int ProgramStandardError()
{
    return programStandardError;
}

void HoldBoxHelperOutput()
{
    if (heldOutput >= 0) {
        return;
    }
    if (programStandardError == STDERR_FILENO) {
        const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            return;
        }
        programStandardError = copy;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    // Room for all a helper says, so that it never waits for a reader: the
    // pipe is read once the helper has ended.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    if (dup2(ends[1], STDERR_FILENO) < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    close(ends[1]);
    heldOutput = ends[0];
}

void PassOnBoxHelperOutput()
{
    if (heldOutput < 0) {
        return;
    }
    fcntl(heldOutput, F_SETFL, O_NONBLOCK);
    std::string held;
    char text[4096];
    ssize_t length;
    while ((length = read(heldOutput, text, sizeof text)) > 0 || (length < 0 && errno == EINTR)) {
        held.append(text, length > 0 ? (size_t)length : 0);
    }
    dup2(programStandardError, STDERR_FILENO);
    close(heldOutput);
    heldOutput = -1;
    // A helper that had something to say may have died with the display,
    // whose other connections may not all have closed yet.
    if (!held.empty()) {
        EndIfDisplayLost(lostDisplayGraceMilliseconds);
    }
    for (size_t written = 0; written < held.size();) {
        const ssize_t count = write(STDERR_FILENO, held.data() + written, held.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += (size_t)count;
    }
}

} // namespace sdl_backend
