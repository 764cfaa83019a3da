// The program's calls into the platform, as they cross into it: a test links
// `platform_call_log` (tests/support/CMakeLists.txt) and each call of the
// program's to one of the functions below is recorded with its integer and
// handle arguments, then passed on, unchanged, to the platform it runs on
// (the null backend). The linker routes the calls (--wrap): nothing of the
// platform is replaced.
//
// Recorded: ShowWindow, SetCapture, PeekMessageA, GetMessageA, CreatePalette,
// SelectPalette, RealizePalette.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform_call_log {

struct Call {
    std::string name;
    std::vector<std::intptr_t> args;
};

// Forgets the calls and the hook; recording is on.
void Clear();
// While off, calls are neither logged nor shown to the hook (the log's own
// allocations stay out of a measurement). On by default.
void Record(bool on);
// Called at each call after it is recorded, before it is passed on.
void OnCall(std::function<void(const Call&)> hook);

const std::vector<Call>& Calls();
int CallCount(const char* name);

} // namespace platform_call_log
