// The backend's X error handlers on a real X display: a wake-up that reaches
// a window after its destruction is dropped, every other error reaches the
// handler that was there before, and a lost connection is one line of ours.
// gtest first: Xlib's macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl/process_lifecycle.h"

// The program's name, from the resource table (platform.h, which declares it,
// clashes with Xproto's BOOL).
extern const char platformProgramName[];

namespace {

struct SeenError {
    int code;
    int request;
    XID resource;
};

std::vector<SeenError> passedOn;

// Stands for the handler in place before the backend's (Xlib's default ends
// the process): set before main, so before the platform starts.
int RecordingHandler(Display*, XErrorEvent* error)
{
    passedOn.push_back({error->error_code, error->request_code, error->resourceid});
    return 0;
}

[[maybe_unused]] const auto handlerBeforeThePlatform = XSetErrorHandler(RecordingHandler);

SDL_SysWMinfo X11Info(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    EXPECT_EQ(info.subsystem, SDL_SYSWM_X11);
    return info;
}

// A wake-up as SDL sends it: an event to the window over another connection.
void SendWakeUp(Display* other, XID window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.format = 8;
    XSendEvent(other, window, False, NoEventMask, &event);
}

class X11ErrorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Threads of the platform's own are running: a death test starts
        // the program afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        passedOn.clear();
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
    }

    void TearDown() override
    {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (other != nullptr) {
            XCloseDisplay(other);
        }
    }

    // SDL's connection, through a hidden window of its own.
    Display* SdlConnection()
    {
        window = SDL_CreateWindow("x11 errors", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        return window != nullptr ? X11Info(window).info.x11.display : nullptr;
    }

    // A native window, gone from the server: destroyed as the backend
    // destroys one (noted), or not noted.
    XID DestroyedWindow(bool noted = true)
    {
        SDL_Window* gone = SDL_CreateWindow("x11 errors", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        EXPECT_NE(gone, nullptr) << SDL_GetError();
        const SDL_SysWMinfo info = X11Info(gone);
        if (noted) {
            sdl_backend::NoteNativeWindowDestroyed(gone);
        }
        SDL_DestroyWindow(gone);
        XSync(info.info.x11.display, False);
        return info.info.x11.window;
    }

    Display* other = nullptr;
    SDL_Window* window = nullptr;
};

TEST_F(X11ErrorsTest, LateWakeUpToADestroyedWindowIsDropped)
{
    const XID destroyed = DestroyedWindow();
    SendWakeUp(other, destroyed);
    XSync(other, False);
    EXPECT_TRUE(passedOn.empty());
}

TEST_F(X11ErrorsTest, TrapsNestTheOutermostCountsAndLeavingTheScopeEndsOne)
{
    Display* sdl = SdlConnection();
    ASSERT_NE(sdl, nullptr);
    const XID neverOurs = XAllocID(other);
    {
        sdl_backend::X11ErrorTrap outer;
        XMapWindow(sdl, neverOurs);
        {
            sdl_backend::X11ErrorTrap inner;
            XMapWindow(sdl, neverOurs);
        } // ended by its scope, still held by the outer trap
        XMapWindow(sdl, neverOurs);
        EXPECT_EQ(outer.End(), 3);
        {
            sdl_backend::X11ErrorTrap unended;
            XMapWindow(sdl, neverOurs);
        }
    }
    EXPECT_TRUE(passedOn.empty());
    XMapWindow(sdl, neverOurs); // held no longer
    XSync(sdl, False);
    EXPECT_EQ(passedOn.size(), 1u);
}

// The process's end, in a process of its own: the status says whether any
// error reached the previous handler.
[[noreturn]] void EndSayingWhetherErrorsWerePassedOn()
{
    std::_Exit(passedOn.empty() ? 0 : 3);
}

TEST_F(X11ErrorsTest, LateWakeUpThatArrivesWhileSdlShutsDownIsDropped)
{
    // SDL reads its wake-up connection's errors when it closes it, and puts
    // back the handler it found first.
    EXPECT_EXIT(
        {
            const XID destroyed = DestroyedWindow();
            SendWakeUp(other, destroyed);
            XFlush(other);
            SDL_Quit();
            XSync(other, False);
            EndSayingWhetherErrorsWerePassedOn();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(X11ErrorsTest, OtherErrorsReachThePreviousHandler)
{
    const XID destroyed = DestroyedWindow();
    const XID notNoted = DestroyedWindow(false);
    const XID neverOurs = XAllocID(other); // an id no window was ever made with
    XMapWindow(other, destroyed);          // another request on a destroyed window
    SendWakeUp(other, notNoted);           // a send to a window not destroyed by us
    SendWakeUp(other, neverOurs);
    XSync(other, False);
    ASSERT_EQ(passedOn.size(), 3u);
    EXPECT_EQ(passedOn[0].code, BadWindow);
    EXPECT_EQ(passedOn[0].request, X_MapWindow);
    for (size_t i : {1, 2}) {
        EXPECT_EQ(passedOn[i].code, BadWindow);
        EXPECT_EQ(passedOn[i].request, X_SendEvent);
    }
    EXPECT_EQ(passedOn[1].resource, notNoted);
    EXPECT_EQ(passedOn[2].resource, neverOurs);
}

TEST_F(X11ErrorsTest, ErrorsOnSdlsConnectionWhileHeldAreCountedNotHandled)
{
    Display* sdl = SdlConnection();
    ASSERT_NE(sdl, nullptr);
    const XID neverOurs = XAllocID(other);

    sdl_backend::X11ErrorTrap trap;
    XMapWindow(sdl, neverOurs); // unsynced: the end waits for the answers
    XMapWindow(sdl, neverOurs);
    XMapWindow(other, neverOurs); // not SDL's connection: handled as ever
    XSync(other, False);
    EXPECT_EQ(trap.End(), 2);
    EXPECT_EQ(trap.End(), 0) << "a trap ends once";
    EXPECT_EQ(passedOn.size(), 1u);

    XMapWindow(sdl, neverOurs); // held no longer
    XSync(sdl, False);
    EXPECT_EQ(passedOn.size(), 2u);
}

TEST_F(X11ErrorsTest, WhileTheProcessEndsErrorsAreDropped)
{
    EXPECT_EXIT(
        {
            sdl_backend::DropX11ErrorsFromNowOn();
            XMapWindow(other, XAllocID(other));
            XSync(other, False);
            EndSayingWhetherErrorsWerePassedOn();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(X11ErrorsTest, LosingTheConnectionIsOneLineNamingTheDisplayAndExitCode1)
{
    const std::string name = DisplayString(other);
    EXPECT_EXIT(
        {
            close(ConnectionNumber(other)); // as when the server goes away
            XSync(other, False);
        },
        ::testing::ExitedWithCode(1),
        "^" + std::string(platformProgramName) + ": lost the connection to the display " + name +
            "\n$");
}

} // namespace
