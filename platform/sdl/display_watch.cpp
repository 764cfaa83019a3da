// The display: a thread watches a connection of its own to the X server or
// Wayland compositor that SDL talks to, and its hang-up ends the process.
// Where the program has seen a sign of a lost display, it asks with a round
// trip (EndIfDisplayLost).
#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdl/lifecycle_record.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/standard_error.h"

namespace sdl_backend {

namespace {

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
    PassOnToStandardError(priorities[index], message);
}

} // namespace

void WatchDisplayConnection(const char* videoDriver)
{
    if (videoDriver == nullptr || lifecycle.watchedConnection >= 0) {
        return;
    }
    if (std::strcmp(videoDriver, "x11") == 0) {
        lifecycle.onX11 = true;
        // The server SDL has just connected to. While a box is up nothing
        // reads SDL's own connection, and SDL, its box process gone with the
        // server, goes on to start zenity on a display that is not there.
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
            SayOnStandardError("cannot watch the Wayland display %s (%s): should it go away, the "
                               "program may not notice\n",
                               CompositorName().c_str(), std::strerror(errno));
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

} // namespace sdl_backend
