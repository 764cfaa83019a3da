// Standard error: the program's lines start with its name and no caller's
// does; words passed on keep their speaker; every line ends with its newline,
// one cut for length too; a write that a signal interrupts goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/standard_error.h"
#include "tests/support/test_names.h"

namespace {

const std::string name = SHELL_VIEWER_PROGRAM_NAME;
// The longest line written, newline included; longer ones are cut to it.
const size_t longestLine = 4607;
const std::string longWords(6000, 'w');

struct LineCase {
    const char* what;
    std::function<void()> say;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << c.what;
}

class StandardErrorLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(StandardErrorLineTest, IsWrittenAsOneLine)
{
    const LineCase& c = GetParam();
    ::testing::internal::CaptureStderr();
    c.say();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StandardErrorLineTest,
    ::testing::Values(
        LineCase{"the program's line starts with its name",
                 [] { SayOnStandardError("cannot open a display\n"); },
                 name + ": cannot open a display\n"},
        LineCase{"the program's line takes arguments",
                 [] { SayOnStandardError("lost the connection to the %s\n", "display :1"); },
                 name + ": lost the connection to the display :1\n"},
        LineCase{"words passed on keep their speaker",
                 [] { PassOnToStandardError("Error", "ChoosePixelFormat failed"); },
                 "Error: ChoosePixelFormat failed\n"},
        LineCase{"words passed on are not formatted",
                 [] { PassOnToStandardError("WARN", "100%s done"); }, "WARN: 100%s done\n"},
        LineCase{"a line too long is cut and keeps its newline",
                 [] { SayOnStandardError("%s\n", longWords.c_str()); },
                 name + ": " + longWords.substr(0, longestLine - 1 - name.size() - 2) + "\n"},
        LineCase{"words too long are cut and keep their newline",
                 [] { PassOnToStandardError("ERROR", longWords.c_str()); },
                 "ERROR: " + longWords.substr(0, longestLine - 1 - 7) + "\n"}),
    NamedByWhat());

std::atomic<int> interruptions{0};

void CountInterruption(int)
{
    ++interruptions;
}

// The state letter of a thread of this process, from /proc ('S': asleep in
// a call such as a blocked write).
char ThreadState(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() ? text[nameEnd + 2] : '?';
}

// Standard error a full pipe: the line's write blocks until the pipe is read,
// and a signal without SA_RESTART interrupts it before anything is written.
TEST(StandardErrorTest, AWriteInterruptedBySignalsGoesOn)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int savedError = dup(STDERR_FILENO);
    ASSERT_GE(savedError, 0);
    ASSERT_EQ(dup2(ends[1], STDERR_FILENO), STDERR_FILENO);

    struct sigaction counting = {};
    counting.sa_handler = CountInterruption;
    sigemptyset(&counting.sa_mask);
    struct sigaction previous = {};
    sigaction(SIGUSR1, &counting, &previous);

    // Fill the pipe: from here on a write blocks.
    const int room = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(room, 0);
    const std::string filler(room, 'f');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), (ssize_t)filler.size());

    const pid_t writer = gettid();
    const pthread_t writerThread = pthread_self();
    std::string read;
    std::thread reader([&] {
        for (int sent = 0; sent < 3; ++sent) {
            // Asleep in the write, then woken by the signal.
            while (ThreadState(writer) != 'S') {
                std::this_thread::yield();
            }
            const int before = interruptions.load();
            pthread_kill(writerThread, SIGUSR1);
            while (interruptions.load() == before) {
                std::this_thread::yield();
            }
        }
        // A write given up leaves nothing to read: the test fails, not hangs.
        char buffer[4096];
        pollfd readable = {ends[0], POLLIN, 0};
        while (read.size() < filler.size() || read.back() != '\n') {
            if (poll(&readable, 1, 10 * 1000) != 1) {
                break;
            }
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            read.append(buffer, got);
        }
    });
    SayOnStandardError("lost the connection to the %s\n", "display :1");
    reader.join();

    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(ends[0]);
    close(ends[1]);
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(interruptions.load(), 3);
    EXPECT_EQ(read.substr(filler.size()), name + ": lost the connection to the display :1\n");
}

} // namespace
