// Whether the display (X server or Wayland compositor) is still there: see
// display_connection.cpp.
#pragma once

namespace sdl_backend {

// After SDL's video start-up, with the driver SDL chose: from now on losing
// the display ends the process, whatever its thread is doing.
void WatchDisplayConnection(const char* videoDriver);
// How long a call site that has seen a sign of a lost display from SDL waits
// for the watched connection to tell.
const int lostDisplayGraceMilliseconds = 250;
// Ends the process for the lost display (see EndForLostDisplay) when it has
// gone; returns otherwise.
void EndIfDisplayLost(int waitMilliseconds);

// While a box is up its helper (zenity, SDL's forked X11 box) shares the
// program's standard error, and a helper that dies with the display says so
// in words of its own. What it writes is held from the box's start and passed
// on when the box call has returned, unless the display was lost meanwhile.
void HoldBoxHelperOutput();
void PassOnBoxHelperOutput();
// Where the program's own words go, also while a box's helper output is held.
int ProgramStandardError();

} // namespace sdl_backend
