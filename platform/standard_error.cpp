// Standard error: every line is put together on the stack and written with
// one call, so that two threads' lines come out whole.
#include "platform/standard_error.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The name the program gives itself (CMakeLists.txt, beside its file name).
const char programName[] = SHELL_VIEWER_PROGRAM_NAME;

// Longer than any line of the program's, and than the logs it passes on
// (SDL 2 cuts a message at 4 KiB): a longer one is cut, and keeps its newline.
constexpr size_t lineRoom = 4608;

long WriteSome(const char* bytes, size_t count)
{
#if defined(_WIN32)
    // The system's handle, not the C runtime's descriptor: a windowed
    // program's may be no file at all, which some runtimes treat as a fault.
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes, (DWORD)count, &written, nullptr)) {
        errno = EIO; // never interrupted there
        return -1;
    }
    return (long)written;
#else
    return (long)write(STDERR_FILENO, bytes, count);
#endif
}

void WriteAll(const char* bytes, size_t count)
{
    while (count > 0) {
        const long written = WriteSome(bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // nowhere to say it
        }
        bytes += written;
        count -= (size_t)written;
    }
}

void SayAsV(const char* speaker, const char* format, va_list arguments)
{
    char line[lineRoom];
    const size_t speakerLength = std::min(std::strlen(speaker), sizeof line - 8);
    std::memcpy(line, speaker, speakerLength);
    std::memcpy(line + speakerLength, ": ", 2);
    size_t length = speakerLength + 2;
    const int made = std::vsnprintf(line + length, sizeof line - length, format, arguments);
    if (made < 0) {
        return;
    }
    if ((size_t)made >= sizeof line - length) {
        length = sizeof line - 1; // cut
        line[length - 1] = '\n';
    } else {
        length += (size_t)made;
    }
    WriteAll(line, length);
}

void SayAs(const char* speaker, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SayAsV(speaker, format, arguments);
    va_end(arguments);
}

} // namespace

void SayOnStandardError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SayAsV(programName, format, arguments);
    va_end(arguments);
}

void PassOnToStandardError(const char* speaker, const char* words)
{
    SayAs(speaker, "%s\n", words);
}
