// The one way out of the process, and termination requests (SIGTERM, SIGINT,
// SIGHUP): see process_exit.cpp.
#pragma once

#include <SDL.h>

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

} // namespace sdl_backend
