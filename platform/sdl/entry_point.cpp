// The process entry: brings the platform up and runs the program's WinMain,
// as the C runtime's start-up does on Windows. SDL is taken down on the way
// out (process_end.cpp), however the program ends.
#include <string>

#include "platform/sdl/backend.h"
#include "platform/sdl/platform_start.h"
#include "platform/sdl/process_lifecycle.h"

int main(int argc, char** argv)
{
    if (!sdl_backend::StartPlatform()) {
        return 1;
    }
    // The command line means nothing to the program, but it gets one as on Windows.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    const int exitCode =
        WinMain(win32_core::ProgramModule(), nullptr, commandLine.data(), SW_SHOWNORMAL);
    // A program that fails may have done so because the display went: its
    // last box process can die with the compositor and look dismissed.
    if (exitCode != 0) {
        sdl_backend::EndIfDisplayLost();
    }
    return sdl_backend::ExitStatusAfterRequests(exitCode);
}
