// The box helpers: the processes a message box runs in (SDL's forked X11
// box, zenity), which SDL names to nobody. They are the process's only
// children, and are found, killed and reaped as such.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/lifecycle_record.h"
#include "platform/sdl/process_lifecycle.h"
#include "platform/standard_error.h"

namespace sdl_backend {

namespace {

// The parent of a process, from /proc/PID/stat: "pid (name) state ppid ...",
// where the name may hold anything, brackets and spaces too; -1 when gone.
pid_t ParentOf(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    char text[512];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) {
        return -1;
    }
    text[length] = '\0';
    const char* nameEnd = std::strrchr(text, ')');
    char state = 0;
    int parent = -1;
    if (nameEnd == nullptr || std::sscanf(nameEnd + 1, " %c %d", &state, &parent) != 2) {
        return -1;
    }
    return parent;
}

// The process's children, as the kernel lists them for each of its threads
// (SDL forks a box's helper from the thread that shows the box). SDL names no
// helper it starts, and those are the only children there are.
// Said once: a box's helper that cannot be found outlives a request to end.
void SayChildrenUnlisted()
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        SayOnStandardError("cannot list the process's children in /proc/self/task (%s): a message "
                           "box's helper may outlive the program\n",
                           strerrordesc_np(errno));
    }
}

// The process's children, at most `room` of them, as the kernel lists them
// for each of its threads (SDL forks a box's helper from the thread that
// shows the box). Without the heap: the program's thread may be held for good
// anywhere, inside malloc too, while another thread ends the process.
struct ChildList {
    static const int room = 64;
    pid_t pids[room];
    int count = 0;
};

// The numbers in a file of /proc, added to the list.
bool ReadChildren(const char* path, ChildList* children)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char text[1024];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    text[length > 0 ? length : 0] = '\0';
    for (char* p = text; *p != '\0' && children->count < ChildList::room;) {
        char* end = nullptr;
        const long pid = std::strtol(p, &end, 10);
        if (end == p) {
            break;
        }
        children->pids[children->count++] = (pid_t)pid;
        p = end;
    }
    return true;
}

ChildList Children()
{
    ChildList children;
    const int threads = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (threads < 0) {
        SayChildrenUnlisted();
        return children;
    }
    alignas(dirent64) char entries[4096];
    long length;
    while ((length = syscall(SYS_getdents64, threads, entries, sizeof entries)) > 0) {
        for (long offset = 0; offset < length;) {
            const auto* entry = (const dirent64*)(entries + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.') {
                continue;
            }
            char path[sizeof entry->d_name + 32];
            std::snprintf(path, sizeof path, "/proc/self/task/%s/children", entry->d_name);
            if (!ReadChildren(path, &children) && errno != ENOENT) {
                SayChildrenUnlisted(); // ENOENT: a thread that has just ended
            }
        }
    }
    close(threads);
    return children;
}

// Kills a child with SIGKILL. Through a pidfd, so that a child reaped
// meanwhile (by the box call that waits for it) and its number taken by
// another process cannot be hit: only a kernel without pidfds gets a plain
// kill.
void KillChild(pid_t pid)
{
    const int handle = lifecycle.openPidfd(pid);
    if (handle < 0) {
        if (errno == ENOSYS) {
            kill(pid, SIGKILL);
        }
        return; // gone (ESRCH), or no way to be sure it is the child
    }
    if (ParentOf(pid) == getpid()) {
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    }
    close(handle);
}

} // namespace

int OpenPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return (int)syscall(SYS_pidfd_open, pid, 0);
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Kills every box helper; with reap, waits for each.
void EndChildren(bool reap)
{
    const ChildList children = Children();
    for (int i = 0; i < children.count; ++i) {
        const pid_t pid = children.pids[i];
        KillChild(pid);
        if (reap) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

void KillBoxHelpers()
{
    EndChildren(false);
}

void ReplacePidfdOpenForTests(int (*open)(pid_t pid))
{
    lifecycle.openPidfd = open != nullptr ? open : OpenPidfd;
}

} // namespace sdl_backend
