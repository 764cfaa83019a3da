// Preloaded into a program that draws with SDL2 and OpenGL: counts heap
// allocations per frame, by who asked for them, without changing the program.
//
// Every malloc, calloc, realloc, aligned allocation and operator new is
// attributed to the first caller on its stack that is not the C or C++
// runtime: so a std::string growing inside the program counts for the
// program, not for libstdc++. Callers are grouped as the program's own binary
// (its code and its platform layer, linked statically), SDL, X, Mesa, the
// runtime itself, or other.
//
// Frames are counted at SDL_GL_SwapWindow. After $ALLOC_COUNTER_WARMUP swaps
// (default 50) the counts are taken as a baseline; after 100 and after 1000
// more frames the counts since the baseline are appended to
// $ALLOC_COUNTER_LOG, with the program's own allocation sites when there are
// any: the offset into its binary and the stack as first seen, each frame as
// object+offset (for addr2line).
#include <SDL.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

enum Origin { ownBinary, sdl, x11, mesa, runtime, other, originCount };
const char* const originNames[originCount] = {"program", "sdl", "x11", "mesa", "runtime", "other"};

struct Counts {
    uint64_t byOrigin[originCount];
    uint64_t mainThread;
    uint64_t otherThreads;
};

std::atomic<uint64_t> counted[originCount];
std::atomic<uint64_t> countedMainThread;
std::atomic<uint64_t> countedOtherThreads;

// The program's own binary: its loaded segments.
struct Range {
    uintptr_t start;
    uintptr_t end;
};
Range programSegments[16];
int programSegmentCount = 0;
uintptr_t programBase = 0;

pthread_t mainThread;
bool ready = false;
__attribute__((tls_model("initial-exec"))) thread_local bool inside =
    false; // an allocation made while attributing one

// Sites in the program's binary that allocated after the baseline.
struct Site {
    std::atomic<uintptr_t> offset;
    std::atomic<uint64_t> count;
    void* stack[16]; // as first seen, for the report
    std::atomic<int> depth;
};
Site sites[64];

std::atomic<bool> measuring{false};
uint64_t frames = 0;
uint64_t warmup = 50;
Counts baseline;

int FindProgram(struct dl_phdr_info* info, size_t, void*)
{
    // The first object reported is the program itself.
    programBase = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && programSegmentCount < 16; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            programSegments[programSegmentCount++] = {info->dlpi_addr + header.p_vaddr,
                                                      info->dlpi_addr + header.p_vaddr +
                                                          header.p_memsz};
        }
    }
    return 1;
}

bool InProgram(uintptr_t address)
{
    for (int i = 0; i < programSegmentCount; ++i) {
        if (address >= programSegments[i].start && address < programSegments[i].end) {
            return true;
        }
    }
    return false;
}

bool Contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

// The origin of one return address; `isRuntime` for frames to look past.
Origin Classify(uintptr_t address, bool* isRuntime)
{
    *isRuntime = false;
    if (InProgram(address)) {
        return ownBinary;
    }
    Dl_info info;
    if (dladdr((void*)address, &info) == 0) {
        return other; // generated code: llvmpipe's shaders
    }
    const char* name = info.dli_fname;
    if (Contains(name, "alloc_counter") || Contains(name, "/libc.so") ||
        Contains(name, "libstdc++") || Contains(name, "libgcc_s") || Contains(name, "ld-linux")) {
        *isRuntime = true;
        return runtime;
    }
    if (Contains(name, "libSDL2")) {
        return sdl;
    }
    if (Contains(name, "libX") || Contains(name, "libxcb") || Contains(name, "libxshm")) {
        return x11;
    }
    if (Contains(name, "libGL") || Contains(name, "_dri.so") || Contains(name, "libLLVM") ||
        Contains(name, "libglapi") || Contains(name, "libgallium") || Contains(name, "libEGL") ||
        Contains(name, "libdrm")) {
        return mesa;
    }
    return other;
}

void NoteSite(uintptr_t address, void* const* stack, int depth)
{
    const uintptr_t offset = address - programBase;
    for (Site& site : sites) {
        uintptr_t seen = site.offset.load();
        if (seen == 0 && site.offset.compare_exchange_strong(seen, offset)) {
            std::memcpy(site.stack, stack, sizeof(void*) * depth);
            site.depth = depth;
            seen = offset;
        }
        if (seen == offset) {
            site.count.fetch_add(1);
            return;
        }
    }
}

void Count()
{
    if (!ready || inside) {
        return;
    }
    inside = true;
    void* stack[16];
    const int depth = backtrace(stack, 16);
    Origin origin = runtime;
    uintptr_t caller = 0;
    for (int i = 0; i < depth; ++i) {
        bool isRuntime = false;
        const Origin candidate = Classify((uintptr_t)stack[i], &isRuntime);
        if (!isRuntime) {
            origin = candidate;
            // A return address points after the call instruction.
            caller = (uintptr_t)stack[i] - 1;
            break;
        }
    }
    counted[origin].fetch_add(1, std::memory_order_relaxed);
    if (pthread_equal(pthread_self(), mainThread)) {
        countedMainThread.fetch_add(1, std::memory_order_relaxed);
    } else {
        countedOtherThreads.fetch_add(1, std::memory_order_relaxed);
    }
    if (origin == ownBinary && measuring.load(std::memory_order_relaxed)) {
        NoteSite(caller, stack, depth);
    }
    inside = false;
}

Counts Snapshot()
{
    Counts now;
    for (int i = 0; i < originCount; ++i) {
        now.byOrigin[i] = counted[i].load();
    }
    now.mainThread = countedMainThread.load();
    now.otherThreads = countedOtherThreads.load();
    return now;
}

// One stack frame as "object+offset", for addr2line.
void PrintFrame(FILE* log, void* address)
{
    Dl_info info;
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        std::fprintf(log, " %s+0x%llx", info.dli_fname,
                     (unsigned long long)((uintptr_t)address - (uintptr_t)info.dli_fbase - 1));
    } else {
        std::fprintf(log, " ?+%p", address);
    }
}

void Report(uint64_t framesMeasured)
{
    inside = true; // the report's own allocations are not the program's
    const char* path = std::getenv("ALLOC_COUNTER_LOG");
    FILE* log = path != nullptr ? std::fopen(path, "a") : stderr;
    if (log == nullptr) {
        inside = false;
        return;
    }
    const Counts now = Snapshot();
    std::fprintf(log, "frames %llu", (unsigned long long)framesMeasured);
    for (int i = 0; i < originCount; ++i) {
        std::fprintf(log, " %s %llu", originNames[i],
                     (unsigned long long)(now.byOrigin[i] - baseline.byOrigin[i]));
    }
    std::fprintf(log, " main-thread %llu other-threads %llu\n",
                 (unsigned long long)(now.mainThread - baseline.mainThread),
                 (unsigned long long)(now.otherThreads - baseline.otherThreads));
    for (const Site& site : sites) {
        if (site.offset.load() != 0) {
            std::fprintf(log, "program-site 0x%llx %llu", (unsigned long long)site.offset.load(),
                         (unsigned long long)site.count.load());
            for (int i = 0; i < site.depth; ++i) {
                PrintFrame(log, site.stack[i]);
            }
            std::fprintf(log, "\n");
        }
    }
    if (log != stderr) {
        std::fclose(log);
    }
    inside = false;
}

__attribute__((constructor)) void Start()
{
    mainThread = pthread_self();
    dl_iterate_phdr(FindProgram, nullptr);
    if (const char* text = std::getenv("ALLOC_COUNTER_WARMUP")) {
        warmup = std::strtoull(text, nullptr, 10);
    }
    // backtrace() loads its unwinder on first use, allocating: do it now.
    inside = true;
    void* stack[4];
    backtrace(stack, 4);
    inside = false;
    ready = true;
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    Count();
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    Count();
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) {
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*realSwap)(SDL_Window*) =
        (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    realSwap(window);
    ++frames;
    if (frames == warmup) {
        baseline = Snapshot();
        measuring = true;
    } else if (frames == warmup + 100 || frames == warmup + 1000) {
        Report(frames - warmup);
    }
}

} // extern "C"

// operator new goes through malloc in libstdc++, but its caller would then be
// libstdc++; replacing it keeps the attribution direct.
void* operator new(size_t size)
{
    Count();
    if (void* pointer = __libc_malloc(size != 0 ? size : 1)) {
        return pointer;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    Count();
    return __libc_malloc(size != 0 ? size : 1);
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    __libc_free(pointer);
}
