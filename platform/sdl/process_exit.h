// The one way out of the process, and termination requests (SIGTERM, SIGINT,
// SIGHUP): see process_exit.cpp.
#pragma once

#include <SDL.h>

#include <string>

namespace sdl_backend {

// First thing in main, before SDL starts: the way out is registered with
// atexit, and the signals are taken from SDL.
void PrepareProcessExit();
// Once SDL has started (and OpenGL is loaded or not): from now on a
// termination request becomes SDL_QUIT, and the way out shuts SDL down.
void NoteSdlRunning(bool withOpenGL);

bool TerminationRequested();
// The exit status for a program that would end with programStatus: 0 after
// SIGTERM, 128 + the signal after SIGINT or SIGHUP, programStatus without a
// request.
int ExitStatusAfterRequests(int programStatus);
// Ends the process for the request taken, through the way out.
[[noreturn]] void EndForTerminationRequest();
// Ends the process with status 1 and one line naming the display whose
// connection was lost ("display :1", "Wayland display wayland-1"). From any
// thread, any number of times: the first call ends it. In a box's helper that
// SDL forked without exec, ends only the helper, without a word.
[[noreturn]] void EndForLostDisplay(const std::string& display);

} // namespace sdl_backend
