/* Preloaded into a program that draws with SDL2 and OpenGL: counts its buffer
   swaps without changing the program.

   $SWAP_COUNTER_FILE names a file that the counter maps shared and keeps up to
   date after every swap, so that a driver can read it at any moment:

       u64 sequence   odd while a swap is being recorded (seqlock)
       u64 swaps      swaps so far
       u64 first_ns   CLOCK_MONOTONIC time the first swap returned
       u64 last_ns    CLOCK_MONOTONIC time the latest swap returned

   The frame rate between two readings is (swaps1 - swaps0) / (last1 - last0):
   timed by the swaps themselves, not by when the driver happened to look. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

struct SwapRecord {
    uint64_t sequence;
    uint64_t swaps;
    uint64_t first_ns;
    uint64_t last_ns;
};

static struct SwapRecord* record;
static void (*real_swap)(SDL_Window*);

static uint64_t now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

__attribute__((constructor)) static void open_record(void)
{
    const char* path = getenv("SWAP_COUNTER_FILE");
    if (path == NULL || path[0] == '\0') {
        return;
    }
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(struct SwapRecord)) != 0) {
        perror("swap_counter: SWAP_COUNTER_FILE");
        _exit(3);
    }
    void* mapped = mmap(NULL, sizeof(struct SwapRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        perror("swap_counter: mmap");
        _exit(3);
    }
    record = (struct SwapRecord*)mapped;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    if (real_swap == NULL) {
        real_swap = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    real_swap(window);
    if (record == NULL) {
        return;
    }
    const uint64_t t = now_ns();
    __atomic_store_n(&record->sequence, record->sequence + 1, __ATOMIC_RELEASE);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    if (record->swaps == 0) {
        record->first_ns = t;
    }
    record->last_ns = t;
    record->swaps += 1;
    __atomic_store_n(&record->sequence, record->sequence + 1, __ATOMIC_RELEASE);
}
