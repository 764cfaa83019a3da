// Preloaded into the viewer by the end-to-end tests, the demo and the bench.
// It keeps a shared record ($STATE_PROBE_RECORD) that they read while the
// program runs: buffer swaps and when they returned, key presses taken, and
// whether the main thread sleeps waiting for events; readers synchronise on it
// instead of on time. In the viewer it also checks the program-wide state
// after every frame and once more at exit, counts the input events that SDL
// hands to the platform layer, and writes a report to $STATE_PROBE_LOG when
// the process exits normally. The program is not changed: the probe finds
// viewerState and IdleRender in the binary's own symbol table (the bench's
// bare loops have neither, and only their swaps are recorded).
#include <SDL.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "state/viewer_state.h"

namespace {

const ViewerState* state = nullptr;
IdleHandlerFunction idleRender = nullptr;

// The shared record, native 64-bit words (tests/e2e/harness/probe.py reads it).
// Each word changes alone and atomically; readers of one word need no lock.
struct SharedRecord {
    // Presses of F12 taken: the input storm sends F12 as a mark and waits
    // for the viewer to take it before sending more (input_storm.c reads
    // this first word).
    unsigned long marks;
    // SDL_GL_SwapWindow calls that returned.
    unsigned long swaps;
    // Presses of Pause taken: the harness's fence key, which the viewer
    // ignores and which asks for no frame.
    unsigned long fenceKeys;
    // 0 while the main thread is not inside an SDL wait for events; inside it, 1 + the
    // fence keys taken when it went in. A wait entered after the n-th fence
    // key means the viewer has handled everything that came before that key
    // and has no frame to draw.
    unsigned long waitingAfter;
    // Odd while a swap's three words below are being written: a reader who
    // sees the same even value before and after reading them has a
    // consistent set (a sequence lock).
    unsigned long swapSequence;
    // The swaps again, with the CLOCK_MONOTONIC times in nanoseconds at which
    // the first and the latest returned: the bench times frames by the swaps
    // themselves, not by when it happened to look.
    unsigned long timedSwaps;
    unsigned long firstSwapNs;
    unsigned long lastSwapNs;
};
volatile SharedRecord* record = nullptr;

void Store(volatile unsigned long* word, unsigned long value)
{
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

unsigned long NowNs(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (unsigned long)now.tv_sec * 1000000000ul + (unsigned long)now.tv_nsec;
}

void RecordSwap(unsigned long count)
{
    const unsigned long now = NowNs();
    Store(&record->swapSequence, record->swapSequence + 1);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    if (count == 1) {
        record->firstSwapNs = now;
    }
    record->lastSwapNs = now;
    record->timedSwaps = count;
    Store(&record->swapSequence, record->swapSequence + 1);
    Store(&record->swaps, count);
}

unsigned long frames = 0;
// The size in pixels of the surface the last frame was drawn into, as SDL
// has it: on a scaled Wayland output, what the compositor shows the picture
// at only where it equals the window's size in the output's pixels.
int drawableWidth = 0;
int drawableHeight = 0;
unsigned long violations = 0;
std::string firstViolation;
unsigned long eventsByKind[6] = {};
enum { motion, buttonDown, buttonUp, keyDown, keyUp, textInput };
const char* const kindNames[6] = {"motion", "buttondown", "buttonup", "keydown", "keyup", "text"};

uintptr_t programBase(void)
{
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* out) {
            *(uintptr_t*)out = info->dlpi_addr; // the first object is the program
            return 1;
        },
        &base);
    return base;
}

// The address of a symbol of the running program, from its .symtab; 0 when
// absent or of another size.
void* FindInProgram(const char* name, size_t size)
{
    const int fd = open("/proc/self/exe", O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        return nullptr;
    }
    void* mapped = mmap(nullptr, info.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto* file = (const unsigned char*)mapped;
    const auto* header = (const Elf64_Ehdr*)file;
    const auto* sections = (const Elf64_Shdr*)(file + header->e_shoff);
    void* found = nullptr;
    for (int i = 0; i < header->e_shnum && found == nullptr; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB) {
            continue;
        }
        const auto* symbols = (const Elf64_Sym*)(file + sections[i].sh_offset);
        const char* names = (const char*)(file + sections[sections[i].sh_link].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            if (std::strcmp(names + symbols[k].st_name, name) == 0 &&
                (size == 0 || symbols[k].st_size == size)) {
                found = (void*)(programBase() + symbols[k].st_value);
                break;
            }
        }
    }
    munmap(mapped, info.st_size);
    return found;
}

void Violation(const std::string& what)
{
    if (violations++ == 0) {
        firstViolation = what + " (after frame " + std::to_string(frames) + ")";
    }
}

// Names are built only for a violation: the checks run every frame, the
// bench's frames too, and allocate nothing.
void CheckFinite(const char* name, float value, int index = -1)
{
    if (!std::isfinite(value)) {
        const std::string indexed =
            index < 0 ? std::string(name) : std::string(name) + "[" + std::to_string(index) + "]";
        Violation(indexed + " is " + std::to_string(value));
    }
}

void CheckFlag(const char* name, int value)
{
    if (value != 0 && value != 1) {
        Violation(std::string(name) + " is " + std::to_string(value));
    }
}

void CheckState(void)
{
    if (state == nullptr) {
        return;
    }
    for (int i = 0; i < 16; ++i) {
        CheckFinite("modelRotation", state->modelRotation[i], i);
    }
    CheckFinite("rotationAngle", state->rotationAngle);
    CheckFinite("rotationAxis.x", state->rotationAxis.x);
    CheckFinite("rotationAxis.y", state->rotationAxis.y);
    CheckFinite("rotationAxis.z", state->rotationAxis.z);
    CheckFlag("spinContinues", state->spinContinues);
    CheckFlag("rotationActive", state->rotationActive);
    CheckFlag("dragActive", state->dragActive);
    CheckFlag("fogEnabled", state->fogEnabled);
    CheckFlag("wireframeEnabled", state->wireframeEnabled);
    if (state->idleHandler != nullptr && state->idleHandler != idleRender) {
        Violation("idleHandler holds neither null nor IdleRender");
    }
}

void CountEvent(const SDL_Event* event)
{
    switch (event->type) {
    case SDL_MOUSEMOTION:
        ++eventsByKind[motion];
        break;
    case SDL_MOUSEBUTTONDOWN:
        ++eventsByKind[buttonDown];
        break;
    case SDL_MOUSEBUTTONUP:
        ++eventsByKind[buttonUp];
        break;
    case SDL_KEYDOWN:
        ++eventsByKind[keyDown];
        if (record != nullptr && event->key.keysym.sym == SDLK_F12) {
            Store(&record->marks, record->marks + 1);
        }
        if (record != nullptr && event->key.keysym.sym == SDLK_PAUSE) {
            Store(&record->fenceKeys, record->fenceKeys + 1);
        }
        break;
    case SDL_KEYUP:
        ++eventsByKind[keyUp];
        break;
    case SDL_TEXTINPUT:
        ++eventsByKind[textInput];
        break;
    default:
        break;
    }
}

// The probe is also loaded into the programs the program is started with
// (timeout(1)); only the program named in $STATE_PROBE_PROGRAM (by default the
// viewer) records and reports.
bool IsViewer(void)
{
    const char* name = std::getenv("STATE_PROBE_PROGRAM");
    return std::strcmp(program_invocation_short_name, name != nullptr ? name : "shell-viewer") == 0;
}

__attribute__((constructor)) void Start(void)
{
    if (!IsViewer()) {
        return;
    }
    state = (const ViewerState*)FindInProgram("viewerState", sizeof(ViewerState));
    idleRender = (IdleHandlerFunction)FindInProgram("IdleRender", 0);
    if (const char* path = std::getenv("STATE_PROBE_RECORD")) {
        const int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd >= 0 && ftruncate(fd, sizeof(SharedRecord)) == 0) {
            void* mapped =
                mmap(nullptr, sizeof(SharedRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            record = mapped != MAP_FAILED ? (volatile SharedRecord*)mapped : nullptr;
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    if (state == nullptr || idleRender == nullptr) {
        state = nullptr;
        if (const char* path = std::getenv("STATE_PROBE_LOG")) {
            if (FILE* log = std::fopen(path, "w")) {
                std::fprintf(log, "error viewerState or IdleRender not in the program's symbols\n");
                std::fclose(log);
            }
        }
    }
}

__attribute__((destructor)) void Finish(void)
{
    if (state == nullptr) {
        return;
    }
    CheckState();
    const char* path = std::getenv("STATE_PROBE_LOG");
    FILE* log = path != nullptr ? std::fopen(path, "w") : nullptr;
    if (log == nullptr) {
        return;
    }
    std::fprintf(log, "frames %lu\nviolations %lu\n", frames, violations);
    if (violations != 0) {
        std::fprintf(log, "first-violation %s\n", firstViolation.c_str());
    }
    std::fprintf(log, "events");
    for (int i = 0; i < 6; ++i) {
        std::fprintf(log, " %s %lu", kindNames[i], eventsByKind[i]);
    }
    std::fprintf(log,
                 "\nflags spinContinues %d rotationActive %d dragActive %d fogEnabled %d "
                 "wireframeEnabled %d\n",
                 state->spinContinues, state->rotationActive, state->dragActive, state->fogEnabled,
                 state->wireframeEnabled);
    std::fprintf(log, "window %d %d\ndrawable %d %d\n", state->windowWidth, state->windowHeight,
                 drawableWidth, drawableHeight);
    std::fprintf(log, "rotation %.9g %.9g %.9g %.9g\n", state->rotationAngle, state->rotationAxis.x,
                 state->rotationAxis.y, state->rotationAxis.z);
    std::fprintf(log, "modelRotation");
    for (float value : state->modelRotation) {
        std::fprintf(log, " %.9g", value);
    }
    std::fprintf(log, "\n");
    std::fclose(log);
}

template <typename Function>
Function Next(const char* name)
{
    return (Function)dlsym(RTLD_NEXT, name);
}

// A wait for events, as SDL_WaitEvent and SDL_WaitEventTimeout make it.
template <typename Wait>
int RecordWait(Wait wait, SDL_Event* event)
{
    if (record != nullptr) {
        Store(&record->waitingAfter, record->fenceKeys + 1);
    }
    const int got = wait();
    // Out of the wait before the event counts: a reader who sees a fence key
    // taken and a wait never sees the wait that returned it.
    if (record != nullptr) {
        Store(&record->waitingAfter, 0);
    }
    if (got == 1 && event != nullptr) {
        CountEvent(event);
    }
    return got;
}

} // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static auto next = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    if (state != nullptr) {
        SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    }
    next(window);
    ++frames;
    if (record != nullptr) {
        RecordSwap(frames);
    }
    CheckState();
}

int SDL_PollEvent(SDL_Event* event)
{
    static auto next = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
    const int got = next(event);
    if (got == 1 && event != nullptr) {
        CountEvent(event);
    }
    return got;
}

int SDL_WaitEvent(SDL_Event* event)
{
    static auto next = Next<int (*)(SDL_Event*)>("SDL_WaitEvent");
    return RecordWait([&] { return next(event); }, event);
}

// The viewer's wait while a window holds the mouse capture: a sleep all the
// same, which may end with no event.
int SDL_WaitEventTimeout(SDL_Event* event, int timeout)
{
    static auto next = Next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    return RecordWait([&] { return next(event, timeout); }, event);
}

} // extern "C"
