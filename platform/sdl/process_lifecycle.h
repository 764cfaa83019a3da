// The process's lifecycle: how it ends, and what it watches to learn that it
// must (see process_lifecycle.cpp). Free of Xlib's names, which clash with
// the platform contract's.
#pragma once

#include <SDL.h>
#include <sys/types.h>

namespace sdl_backend {

// --- Start-up, in this order ---

// First thing in main, before SDL starts: the way out is registered with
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
// termination request becomes SDL_QUIT, and the way out shuts SDL down.
void NoteSdlRunning(bool withOpenGL);

// --- Termination requests (SIGTERM, SIGINT, SIGHUP) ---

bool TerminationRequested();
// The exit status for a program that would end with programStatus: 0 after
// SIGTERM, 128 + the signal after SIGINT or SIGHUP, programStatus without a
// request.
int ExitStatusAfterRequests(int programStatus);
// Ends the process for the request taken, through the way out.
[[noreturn]] void EndForTerminationRequest();

// --- The display ---

// Asks the display whether it is still there, with a round trip, wherever
// the program has seen a sign that it may have gone (a box's helper ended, an
// SDL_QUIT nobody asked for): ends the process, with status 1 and one line
// naming the display, when it has gone; returns once it answers otherwise.
void EndIfDisplayLost();

// --- X errors on SDL's connection: the one trap ---

// Between these two calls, errors on SDL's connection are held and counted
// instead of handled: they mean that what was tried (loading OpenGL, making a
// window for a pixel format, asking about a frame the window manager may
// have withdrawn) failed. The end waits for the server's answer to every
// request made in between and returns how many errors came; spans nest (the
// count is the outermost span's). Without SDL's X11 driver both do nothing.
void HoldX11Errors();
int EndHoldingX11Errors();
// Before destroying a native window: a late wake-up that SDL sends it must
// not end the program.
void NoteNativeWindowDestroyed(SDL_Window* window);
// The process is on its way out: errors that still arrive change nothing.
void DropX11ErrorsFromNowOn();

// --- Seams for tests ---

// Kills the box helpers (the process's children) without waiting for them, as
// the request watcher does.
void KillBoxHelpers();
// Replaces pidfd_open(2), through which a helper is killed, to fail as a
// kernel or a race can make it fail; null puts the system call back.
void ReplacePidfdOpenForTests(int (*open)(pid_t pid));

} // namespace sdl_backend
