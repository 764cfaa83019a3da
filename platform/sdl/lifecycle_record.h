// The process's lifecycle record, shared by the files of the lifecycle
// (termination_requests.cpp, box_processes.cpp, display_watch.cpp,
// x11_error_trap.cpp, process_end.cpp) and by nothing else. Each part is
// written by the file named beside it.
//
// Everything here belongs to the process, not to the backend's windows, and
// is read by a signal handler and by threads of its own: it is kept in one
// record that is never destroyed, so that no static destructor can pull it
// from under a thread while exit() runs.
#pragma once

#include <X11/Xlib.h>
#include <semaphore.h>
#include <sys/types.h>
#include <wayland-client-core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace sdl_backend {

// pidfd_open(2), or ENOSYS where the kernel has none (box_processes.cpp).
int OpenPidfd(pid_t pid);

struct ProcessLifecycle {
    // process_end.cpp, before the watchers start.
    pid_t programPid = 0;
    // box_processes.cpp
    int (*openPidfd)(pid_t) = OpenPidfd;

    // termination_requests.cpp: the first signal taken.
    std::atomic<int> requestedSignal{0};
    // SDL may be told of a request only between its start-up and its
    // shut-down (NoteSdlRunning, NoteSdlStopping).
    std::mutex sdlGuard;
    bool sdlRunning = false;
    bool openGLLoaded = false;

    // process_end.cpp: the one end carried out, and the program's thread
    // held once another thread carries it out.
    std::atomic<bool> ending{false};
    sem_t programThreadHeld;

    // display_watch.cpp: the watched display, published before the watcher
    // starts.
    bool onX11 = false;
    int watchedConnection = -1;
    wl_display* watchedCompositor = nullptr; // on Wayland
    Display* watchedServer = nullptr;        // on X11
    std::string watchedDisplay;              // as the line that ends the program names it
    // One round trip at a time: the program's thread asks, and so may the
    // thread that SDL logs an error on.
    std::mutex roundTripGuard;

    // x11_error_trap.cpp: Xlib's handlers, set up before SDL's video starts, so before SDL_QUIT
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

extern ProcessLifecycle& lifecycle;

// process_end.cpp: false in a box process that SDL forked without exec.
bool InProgram();
// Claims the end of the process for the caller; a later claim, from another
// thread, waits for the first one to end it.
void ClaimTheEnd();
// Holds the program's thread where it is, for good, once the end is claimed,
// and returns when it is held; nothing on that thread itself, or in a process
// that never called PrepareProcessExit.
void HoldTheProgramsThread();
// Ends the process with status 1 and one line naming the display whose
// connection was lost.
[[noreturn]] void EndForLostDisplay(const char* display);

// termination_requests.cpp: the requests blocked in every thread and taken
// by a watcher of their own.
void StartWatchingRequests();
// SDL is being shut down: a request is not told to it any more. Whether
// OpenGL was loaded, for the shut-down to unload it.
bool NoteSdlStopping();

// x11_error_trap.cpp: a round trip on SDL's connection; when the server has
// gone, Xlib's handler ends the process with the program's line.
void SyncWithX11Server();

} // namespace sdl_backend
