/* Preloaded into the viewer: timestamps the steps from the start-up box's
   return to the first finished buffer swap, so that the start-up time can be
   split up. Appends "CLOCK_MONOTONIC-ns step" lines to $STARTUP_STAMPS_LOG:

     box-closed          SDL_ShowSimpleMessageBox returned
     window-created      SDL_CreateWindow for an OpenGL window returned
     context-created     SDL_GL_CreateContext returned
     shown               SDL_ShowWindow returned
     list-begun          the first glNewList returned (compiling the list starts)
     first-draw-sent     the first glEnd returned (the mesh is sent: into the
                         display list, where one is compiled)
     list-compiled       the first glEndList returned (the list is made)
     first-swap-called   the first SDL_GL_SwapWindow was entered
     first-swap-done     ... and returned

   Only the first of each is written. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum {
    box_closed,
    window_created,
    context_created,
    shown,
    list_begun,
    first_draw_sent,
    list_compiled,
    first_swap_called,
    first_swap_done,
    step_count
};
static const char* const step_names[step_count] = {
    "box-closed",      "window-created", "context-created",   "shown",          "list-begun",
    "first-draw-sent", "list-compiled",  "first-swap-called", "first-swap-done"};
static int stamped[step_count];

static void stamp(int step)
{
    if (stamped[step]) {
        return;
    }
    stamped[step] = 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("STARTUP_STAMPS_LOG");
    FILE* log = path != NULL ? fopen(path, "a") : NULL;
    if (log != NULL) {
        fprintf(log, "%llu %s\n",
                (unsigned long long)now.tv_sec * 1000000000ull + (unsigned long long)now.tv_nsec,
                step_names[step]);
        fclose(log);
    }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message,
                             SDL_Window* window)
{
    const int result = NEXT(SDL_ShowSimpleMessageBox)(flags, title, message, window);
    stamp(box_closed);
    return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    SDL_Window* window = NEXT(SDL_CreateWindow)(title, x, y, w, h, flags);
    if (flags & SDL_WINDOW_OPENGL) {
        stamp(window_created);
    }
    return window;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window)
{
    SDL_GLContext context = NEXT(SDL_GL_CreateContext)(window);
    stamp(context_created);
    return context;
}

void SDL_ShowWindow(SDL_Window* window)
{
    NEXT(SDL_ShowWindow)(window);
    stamp(shown);
}

void glEnd(void)
{
    NEXT(glEnd)();
    stamp(first_draw_sent);
}

void glNewList(GLuint list, GLenum mode)
{
    NEXT(glNewList)(list, mode);
    stamp(list_begun);
}

void glEndList(void)
{
    NEXT(glEndList)();
    stamp(list_compiled);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    stamp(first_swap_called);
    NEXT(SDL_GL_SwapWindow)(window);
    stamp(first_swap_done);
}
