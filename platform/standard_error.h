// Standard error, the one way the program writes there, on every home.
//
// Safe where a line is the last thing a process does: no heap (the
// program's thread may be held for good inside malloc, or inside fork with
// every arena locked, while another thread ends the process), the whole line
// in one write(2) (WriteFile on Windows), and a write that a signal
// interrupts goes on.
#pragma once

#if defined(__MINGW32__)
#define STANDARD_ERROR_FORMAT(at) __attribute__((format(gnu_printf, at, at + 1)))
#else
#define STANDARD_ERROR_FORMAT(at) __attribute__((format(printf, at, at + 1)))
#endif

// A line of the program's own: its name, ": ", then the text that format
// makes, which ends with its newline ("shell-viewer: cannot open ...\n").
void SayOnStandardError(const char* format, ...) STANDARD_ERROR_FORMAT(1);

// A line of someone else's words that the program passes on as they are,
// under their own name: "speaker: words\n". A box that could not be shown
// (under its caption), SDL's log (under the priority).
void PassOnToStandardError(const char* speaker, const char* words);
