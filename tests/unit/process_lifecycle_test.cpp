// The process's lifecycle without a display: the exit handler in a box
// process, killing box processes only through a pidfd, the request watcher's
// own end when the program does not reach exit(), the one end when a request
// and a lost display meet, the compositor asked whether it is still there,
// and the watched display's name while exit() runs. Each case that calls
// PrepareProcessExit runs in a process of its own (a death test).
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/process_lifecycle.h"

namespace {

// A compositor that only accepts the watcher's connection, in a runtime
// directory of its own, and hangs up on request.
struct FakeCompositor {
    int listening = -1;
    int accepted = -1;

    // Names the display as WAYLAND_DISPLAY does.
    explicit FakeCompositor(const std::string& name)
    {
        char directory[] = "/tmp/lifecycle-test-XXXXXX";
        if (mkdtemp(directory) == nullptr) {
            return;
        }
        setenv("XDG_RUNTIME_DIR", directory, 1);
        setenv("WAYLAND_DISPLAY", name.c_str(), 1);
        const std::string path = std::string(directory) + "/" + name;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(listening, (const sockaddr*)&address, sizeof address) != 0 ||
            listen(listening, 1) != 0) {
            close(listening);
            listening = -1;
        }
    }

    // After the watcher has connected.
    bool Accept()
    {
        accepted = accept(listening, nullptr, nullptr);
        return accepted >= 0;
    }

    void HangUp()
    {
        close(accepted);
        close(listening);
    }

    // Answers the first round trip, as every compositor does: a sync request
    // (wl_display, opcode 0) is answered by the done event (opcode 0) of the
    // callback it names. Words are in the machine's order.
    bool AnswerRoundTrip()
    {
        uint32_t request[3];
        if (read(accepted, request, sizeof request) != (ssize_t)sizeof request || request[0] != 1 ||
            request[1] != (12u << 16 | 0)) {
            return false;
        }
        const uint32_t done[3] = {request[2], 12u << 16 | 0, 1};
        return write(accepted, done, sizeof done) == (ssize_t)sizeof done;
    }
};

// A process that waits to be killed.
pid_t StartSleeper()
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            pause();
        }
    }
    return pid;
}

// How a process ended: "exit N" or "signal N".
std::string EndOf(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return "not a child";
        }
    }
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WTERMSIG(status));
}

// Ends a death test's process: silently with 0 when all was as expected,
// otherwise with 2 and the problem on standard error.
[[noreturn]] void Finish(const std::string& problem)
{
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    std::fflush(stderr);
    _exit(problem.empty() ? 0 : 2);
}

class ProcessLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessLifecycleTest, ABoxProcessThatCallsExitLeavesTheProgramsOtherBoxProcessesAlone)
{
    EXPECT_EXIT(
        {
            sdl_backend::PrepareProcessExit();
            const pid_t other = StartSleeper();
            // As SDL's X11 box runs: forked without exec, with the program's
            // exit handler registered.
            const pid_t box = fork();
            if (box == 0) {
                std::exit(0);
            }
            const std::string boxEnd = EndOf(box);
            kill(other, SIGTERM);
            const std::string otherEnd = EndOf(other);
            Finish(boxEnd == "exit 0" && otherEnd == "signal 15"
                       ? ""
                       : "the box process ended by " + boxEnd + ", the other one by " + otherEnd);
        },
        ::testing::ExitedWithCode(0), "^$");
}

int failedWith = 0;

int FailingPidfdOpen(pid_t)
{
    errno = failedWith;
    return -1;
}

TEST_F(ProcessLifecycleTest, ABoxProcessIsKilledThroughItsPidfdAndByNumberOnlyWithoutPidfds)
{
    struct Case {
        int pidfdError; // 0: the real pidfd_open
        const char* boxEnd;
    };
    // A box process reaped meanwhile (ESRCH) may have left its number to
    // another process: no signal goes to the number.
    const Case cases[] = {
        {0, "signal 9"}, {ENOSYS, "signal 9"}, {ESRCH, "signal 15"}, {EMFILE, "signal 15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pidfdError == 0 ? "pidfd_open" : strerrorname_np(c.pidfdError));
        failedWith = c.pidfdError;
        sdl_backend::ReplacePidfdOpenForTests(c.pidfdError != 0 ? FailingPidfdOpen : nullptr);
        const pid_t box = StartSleeper();
        sdl_backend::EndBoxProcesses(sdl_backend::BoxProcessEnd::killed);
        kill(box, SIGTERM); // what ends a box process that the kill spared
        EXPECT_EQ(EndOf(box), c.boxEnd);
    }
    sdl_backend::ReplacePidfdOpenForTests(nullptr);
}

TEST_F(ProcessLifecycleTest, ARequestEndsTheProcessWhenTheProgramDoesNotReachExit)
{
    const std::pair<int, int> requests[] = {{SIGTERM, 0}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& [request, status] : requests) {
        SCOPED_TRACE(sigabbrev_np(request));
        // The program's thread is held where no request reaches it.
        EXPECT_EXIT(
            {
                sdl_backend::PrepareProcessExit();
                const pid_t box = StartSleeper();
                kill(getpid(), request);
                EndOf(box); // the watcher kills it, and reaps it or not
                for (;;) {
                    pause();
                }
            },
            ::testing::ExitedWithCode(status), "^$");
    }
}

// What PrepareProcessExit sets up, checked; then a request that nothing
// answers.
[[noreturn]] void PrepareWithNoFileDescriptorToSpare()
{
    const rlimit none = {0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    sdl_backend::PrepareProcessExit();
    struct sigaction pipeAction = {};
    sigaction(SIGPIPE, nullptr, &pipeAction);
    const char* hint = SDL_GetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    if (pipeAction.sa_handler == SIG_DFL || hint == nullptr || std::strcmp(hint, "1") != 0) {
        Finish("SIGPIPE or SDL's signal handlers left as they were");
    }
    kill(getpid(), SIGHUP);
    for (;;) {
        pause();
    }
}

TEST_F(ProcessLifecycleTest, ProcessExitIsPreparedInFullWithNoFileDescriptorToSpare)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own runtime opens files to check types and report; it
    // cannot work without a descriptor to spare.
    GTEST_SKIP() << "not under AddressSanitizer and UndefinedBehaviorSanitizer";
#endif
    // Nor can the box processes be listed then: that is said, once.
    EXPECT_EXIT(PrepareWithNoFileDescriptorToSpare(), ::testing::ExitedWithCode(129),
                "^" + std::string(platformProgramName) +
                    ": cannot list the process's children in /proc/self/task \\(Too many open "
                    "files\\): a message box's helper may outlive the program\n$");
}

TEST_F(ProcessLifecycleTest, ALostDisplayThatEndsTheProcessFirstDecidesItsStatus)
{
    EXPECT_EXIT(
        {
            FakeCompositor compositor("wayland-race");
            sdl_backend::PrepareProcessExit();
            sdl_backend::WatchDisplayConnection("wayland");
            if (!compositor.Accept()) {
                Finish("no connection to the compositor");
            }
            // Standard error full: the lost display's line waits for room.
            int ends[2];
            if (pipe2(ends, O_NONBLOCK) != 0) {
                Finish("no pipe");
            }
            while (write(ends[1], "x", 1) == 1) {
            }
            fcntl(ends[0], F_SETFL, 0);
            fcntl(ends[1], F_SETFL, 0);
            dup2(ends[1], STDERR_FILENO);

            // Whoever reads standard error makes room later; the program's
            // own thread is held once the end is claimed.
            std::thread([reading = ends[0]] {
                usleep(800 * 1000); // twice the request's grace
                // Room for the line: the process ends once it is written.
                char text[4096];
                while (read(reading, text, sizeof text) > 0) {
                }
                Finish("the pipe closed");
            }).detach();
            kill(getpid(), SIGINT); // its deadline passes while the line waits
            compositor.HangUp();
            for (;;) {
                pause();
            }
        },
        // The line went into the pipe.
        ::testing::ExitedWithCode(1), "^$");
}

TEST_F(ProcessLifecycleTest, ASignOfALostDisplayIsDecidedByTheCompositorsAnswerNotByTime)
{
    // However long a dying compositor takes to close the connection, the
    // question waits for the answer or the hang-up, and nothing else.
    struct Case {
        const char* compositor;
        bool answers;
        int exitStatus;
        const char* said;
    };
    const Case cases[] = {{"answers", true, 0, "^$"},
                          {"hangs up a second later", false, 1,
                           ": lost the connection to the Wayland display wayland-asked\n$"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compositor);
        EXPECT_EXIT(
            {
                FakeCompositor compositor("wayland-asked");
                sdl_backend::PrepareProcessExit();
                sdl_backend::WatchDisplayConnection("wayland");
                if (!compositor.Accept()) {
                    Finish("no connection to the compositor");
                }
                std::thread([&compositor, answers = c.answers] {
                    if (answers) {
                        compositor.AnswerRoundTrip();
                    } else {
                        usleep(1000 * 1000);
                        compositor.HangUp();
                    }
                }).detach();
                sdl_backend::EndIfDisplayLost();
                Finish(c.answers ? "" : "the process went on");
            },
            ::testing::ExitedWithCode(c.exitStatus),
            c.answers ? std::string(c.said) : "^" + std::string(platformProgramName) + c.said);
    }
}

TEST_F(ProcessLifecycleTest, AWaylandDisplayThatCannotBeWatchedIsSaid)
{
    EXPECT_EXIT(
        {
            char directory[] = "/tmp/lifecycle-test-XXXXXX";
            setenv("XDG_RUNTIME_DIR", mkdtemp(directory), 1);
            setenv("WAYLAND_DISPLAY", "wayland-nobody", 1);
            sdl_backend::WatchDisplayConnection("wayland");
            Finish("");
        },
        ::testing::ExitedWithCode(0),
        "^" + std::string(platformProgramName) +
            ": cannot watch the Wayland display wayland-nobody \\(No such file or directory\\): "
            "should it go away, the program may not notice\n$");
}

// Armed, hangs up on the watcher while exit() destroys static objects:
// constructed before the backend's (this file links first), it is destroyed
// after them.
struct HangUpAtExit {
    FakeCompositor* compositor = nullptr;
    ~HangUpAtExit()
    {
        if (compositor != nullptr) {
            compositor->HangUp();
            sleep(10); // the watcher ends the process meanwhile
        }
    }
} hangUpAtExit;

TEST_F(ProcessLifecycleTest, TheWatchedDisplaysNameOutlivesStaticObjects)
{
    // Longer than a string keeps without the heap.
    const std::string name = "wayland-display-with-a-name-longer-than-thirty-two-bytes";
    EXPECT_EXIT(
        {
            static FakeCompositor compositor(name);
            sdl_backend::WatchDisplayConnection("wayland");
            if (!compositor.Accept()) {
                Finish("no connection to the compositor");
            }
            hangUpAtExit.compositor = &compositor;
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^" + std::string(platformProgramName) + ": lost the connection to the Wayland display " +
            name + "\n$");
}

} // namespace
