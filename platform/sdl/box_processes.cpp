// The box processes: those a message box runs in (SDL's forked X11 box,
// zenity), which SDL names to nobody. They are the process's only children,
// and are found, killed and reaped as such.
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

// Said once: a box process that cannot be found outlives a request to end.
void SayBoxProcessesUnlisted()
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        SayOnStandardError("cannot list the process's children in /proc/self/task (%s): a message "
                           "box's helper may outlive the program\n",
                           strerrordesc_np(errno));
    }
}

// The box processes, at most `room` of them: the process's children, as the
// kernel lists them for each of its threads (SDL forks a box process from the
// thread that shows the box). Without the heap: the program's thread may be
// held for good anywhere, inside malloc too, while another thread ends the
// process.
struct BoxProcessList {
    static const int room = 64;
    pid_t pids[room];
    int count = 0;
};

// The numbers in a file of /proc, added to the list.
bool ReadPids(const char* path, BoxProcessList* list)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char text[1024];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    text[length > 0 ? length : 0] = '\0';
    for (char* p = text; *p != '\0' && list->count < BoxProcessList::room;) {
        char* end = nullptr;
        const long pid = std::strtol(p, &end, 10);
        if (end == p) {
            break;
        }
        list->pids[list->count++] = (pid_t)pid;
        p = end;
    }
    return true;
}

BoxProcessList ListBoxProcesses()
{
    BoxProcessList list;
    const int threads = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (threads < 0) {
        SayBoxProcessesUnlisted();
        return list;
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
            if (!ReadPids(path, &list) && errno != ENOENT) {
                SayBoxProcessesUnlisted(); // ENOENT: a thread that has just ended
            }
        }
    }
    close(threads);
    return list;
}

// Kills a box process with SIGKILL. Through a pidfd, so that one reaped
// meanwhile (by the box call that waits for it) and its number taken by
// another process cannot be hit: only a kernel without pidfds gets a plain
// kill.
void KillBoxProcess(pid_t pid)
{
    const int handle = lifecycle.openPidfd(pid);
    if (handle < 0) {
        if (errno == ENOSYS) {
            kill(pid, SIGKILL);
        }
        return; // gone (ESRCH), or no way to be sure it is still ours
    }
    if (ParentOf(pid) == getpid()) {
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    }
    close(handle);
}

// Kills every box process there is now; with reap, waits for each.
void KillEach(bool reap)
{
    const BoxProcessList list = ListBoxProcesses();
    for (int i = 0; i < list.count; ++i) {
        const pid_t pid = list.pids[i];
        KillBoxProcess(pid);
        if (reap) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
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

void EndBoxProcesses(BoxProcessEnd how)
{
    if (how == BoxProcessEnd::forGood) {
        // Killed first, so that a program's thread waiting for one gets back
        // to where it can be held.
        KillEach(false);
        HoldTheProgramsThread();
    }
    KillEach(how != BoxProcessEnd::killed);
}

void ReplacePidfdOpenForTests(int (*open)(pid_t pid))
{
    lifecycle.openPidfd = open != nullptr ? open : OpenPidfd;
}

} // namespace sdl_backend
