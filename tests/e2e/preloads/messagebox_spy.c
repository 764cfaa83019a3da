/* Preloaded into the viewer: writes what each message box is asked to show
   (flags, title, message, as SDL receives them) to $MESSAGEBOX_SPY_LOG, then
   shows the box as usual, and writes what the call returned once the box is
   gone. The box draws its text itself, so this is the only place a test can
   read it; the return is the moment the program goes on.

   Records are NUL-terminated fields, so that any text survives:
     "box" flags title message     when a box is asked for
     "ret" value                   when that call returns */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*ShowSimpleMessageBox)(Uint32, const char*, const char*, SDL_Window*);

static void write_record(const char* const* fields, int count)
{
    const char* path = getenv("MESSAGEBOX_SPY_LOG");
    if (path == NULL) {
        return;
    }
    FILE* log = fopen(path, "ab");
    if (log == NULL) {
        return;
    }
    /* One buffered write at fclose: a reader sees whole records. */
    for (int i = 0; i < count; ++i) {
        fputs(fields[i], log);
        fputc(0, log);
    }
    fclose(log);
}

int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message,
                             SDL_Window* window)
{
    char number[16];
    snprintf(number, sizeof number, "%u", (unsigned)flags);
    const char* shown[] = {"box", number, title ? title : "", message ? message : ""};
    write_record(shown, 4);

    ShowSimpleMessageBox next = (ShowSimpleMessageBox)dlsym(RTLD_NEXT, "SDL_ShowSimpleMessageBox");
    const int result = next ? next(flags, title, message, window) : -1;

    snprintf(number, sizeof number, "%d", result);
    const char* returned[] = {"ret", number};
    write_record(returned, 2);
    return result;
}
