/* Preloaded into the viewer: writes what each message box is asked to show
   (flags, title, message, as SDL receives them) to $MESSAGEBOX_SPY_LOG, one
   record per box, then shows the box as usual. The box draws its text itself,
   so this is the only place a test can read it. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*ShowSimpleMessageBox)(Uint32, const char*, const char*, SDL_Window*);

int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message, SDL_Window* window)
{
    const char* path = getenv("MESSAGEBOX_SPY_LOG");
    if (path != NULL) {
        FILE* log = fopen(path, "ab");
        if (log != NULL) {
            /* Records are NUL-separated so that any text survives. */
            fprintf(log, "%u", (unsigned)flags);
            fputc(0, log);
            fputs(title ? title : "", log);
            fputc(0, log);
            fputs(message ? message : "", log);
            fputc(0, log);
            fclose(log);
        }
    }
    ShowSimpleMessageBox next = (ShowSimpleMessageBox)dlsym(RTLD_NEXT, "SDL_ShowSimpleMessageBox");
    return next ? next(flags, title, message, window) : -1;
}
