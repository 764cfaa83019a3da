// How the process ends, and what it watches to learn that it must: the
// termination requests, the display, the box processes and Xlib's handlers.
//
// Every ordinary end goes through exit(): main returning WinMain's code, the
// program's own exit(1) after its failure box, and a termination request.
// exit() runs the exit handler, registered before anything else: it ends and
// reaps whatever box process a message box still has (SDL's forked X11 box,
// zenity), unloads OpenGL and shuts SDL down, which closes the connection to
// the display. X errors that still arrive then are dropped.
//
// A termination request (SIGTERM, SIGINT, SIGHUP) may come at any moment,
// also while a box call blocks waiting for its box process. A watcher thread
// takes it, asks the program to close its windows (SDL_QUIT, which becomes
// WM_CLOSE) and kills the box processes: a box call whose box process is
// gone returns, and then ends the process (MessageBoxA).
// Should the program not be out within the grace, the watcher ends the
// process itself.
//
// Losing the display, X server or Wayland compositor, ends the process from
// whichever thread learns of it first, with status 1 and one line naming the
// display: nothing can be shown or shut down on a dead connection. The box
// processes are ended and reaped first, so that the line is the last one the
// process and its box processes write (what one said as the display died may
// come before it).
//
// The program's own thread cannot be relied on to learn of a lost display.
// While a box is up it waits for the box process, which dies with the
// display; the box call then returns as if the box had been dismissed, and
// the program goes on to show its window (on X11 SDL first tries zenity,
// which takes its time to fail). SDL 2's Wayland driver waits for the
// compositor's first configure of a new window in a loop that ignores the
// failure of its dispatch: on a dead connection it spins for ever. With the
// window up, SDL 2 sees the failure once and posts one SDL_QUIT, which the
// program would take for the user's close. So a thread watches a connection
// of its own to the same X server or compositor: its hang-up tells that the
// display has gone. A display closes its clients' connections in no order
// that can be relied on, and a box process that dies with it can be back in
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
// This is the lifecycle's face for the rest of the backend, free of Xlib's
// names, which clash with the platform contract's; its files share one
// record (lifecycle_record.h).
#pragma once

#include <SDL.h>
#include <sys/types.h>

namespace sdl_backend {

// --- Start-up: StartPlatform (platform_start.cpp) calls these in this order ---

// First thing in main, before SDL starts: the exit handler is registered with
// atexit, the termination signals are taken from SDL, and a write to a
// display that has gone fails instead of ending the process by SIGPIPE.
void PrepareProcessExit();
// Before SDL's video start-up: Xlib's handlers, for SDL's X11 driver.
void InstallX11ErrorHandlers();
// After it, with the driver SDL chose (null when the start-up failed): the
// handlers are taken out again unless the driver is "x11".
void RemoveX11ErrorHandlersUnlessX11(const char* videoDriver);
// From now on losing the display ends the process, whatever its thread is
// doing.
void WatchDisplayConnection(const char* videoDriver);
// Once SDL has started and OpenGL is loaded (or not): from now on a
// termination request becomes SDL_QUIT, and the exit handler shuts SDL down.
void NoteSdlRunning(bool withOpenGL);

// --- Termination requests (SIGTERM, SIGINT, SIGHUP) ---

bool TerminationRequested();
// The exit status for a program that would end with programStatus: 0 after
// SIGTERM, 128 + the signal after SIGINT or SIGHUP, programStatus without a
// request.
int ExitStatusAfterRequests(int programStatus);
// Ends the process for the request taken, through exit() and its handler.
[[noreturn]] void EndForTerminationRequest();

// --- The display ---

// Asks the display whether it is still there, with a round trip, wherever
// the program has seen a sign that it may have gone (a box process ended, an
// SDL_QUIT nobody asked for): ends the process, with status 1 and one line
// naming the display, when it has gone; returns once it answers otherwise.
void EndIfDisplayLost();

// --- X errors on SDL's connection: the one trap ---

// While a trap lives, errors on SDL's connection are held and counted
// instead of handled: they mean that what was tried (loading OpenGL, making a
// window for a pixel format, asking about a frame the window manager may
// have withdrawn) failed. End() waits for the server's answer to every
// request made since the trap was set and returns how many errors came;
// traps nest (the count is the outermost's). Without SDL's X11 driver a trap
// does nothing.
class X11ErrorTrap {
public:
    X11ErrorTrap();
    ~X11ErrorTrap(); // ends the trap if End() has not
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    int End();

private:
    bool set;
};
// Before destroying a native window: a late wake-up that SDL sends it must
// not end the program.
void NoteNativeWindowDestroyed(SDL_Window* window);
// The process is ending: errors that still arrive change nothing.
void DropX11ErrorsFromNowOn();

// --- Box processes: those a message box runs in, the process's children ---

enum class BoxProcessEnd {
    // Killed, not waited for: from any thread, as often as new ones may come
    // (the request watcher).
    killed,
    // Killed, and each waited for (the exit handler).
    killedAndReaped,
    // From a thread other than the program's, once the end is claimed: killed,
    // the program's thread held so that it starts no other, then killed again
    // and reaped.
    forGood,
};
void EndBoxProcesses(BoxProcessEnd how);

// --- Seams for tests ---

// Replaces pidfd_open(2), through which a box process is killed, to fail as a
// kernel or a race can make it fail; null puts the system call back.
void ReplacePidfdOpenForTests(int (*open)(pid_t pid));

} // namespace sdl_backend
