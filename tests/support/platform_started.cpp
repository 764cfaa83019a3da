// Linked into a test program that needs the SDL backend: the platform is
// started once, before the first test, as main starts it for the program,
// on X11's driver (these tests read and drive an X display). The exit
// handler takes it down again at the process's exit, as it does the program's.
#include <gtest/gtest.h>

#include "platform/sdl/platform_start.h"

namespace {

class PlatformStarted : public ::testing::Environment {
public:
    void SetUp() override
    {
        // tools/test.sh provides a private Xvfb when there is no display.
        ASSERT_TRUE(sdl_backend::StartPlatform("x11")) << "these tests need an X DISPLAY";
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PlatformStarted);

} // namespace
