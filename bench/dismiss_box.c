/* Dismisses a message box with Return, as a user would, and prints on
   standard output the CLOCK_MONOTONIC time in nanoseconds at which the key's
   release (the moment the box acts on) was handed to the X server.

   Usage: dismiss_box WINDOW-ID */
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void send_key(Display* display, Window window, int type, unsigned keycode)
{
    XEvent event = {0};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.xkey.state = 0;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "dismiss_box: cannot open display\n");
        return 1;
    }
    const Window box = (Window)strtoul(argv[1], NULL, 0);
    const unsigned returnKey = XKeysymToKeycode(display, XK_Return);

    /* A box that is mapped may not listen to keys yet: a key sent before it
       does is lost. */
    for (int tries = 0;; ++tries) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, box, &attributes)) {
            fprintf(stderr, "dismiss_box: no window %s\n", argv[1]);
            return 1;
        }
        if (attributes.map_state == IsViewable && (attributes.all_event_masks & KeyReleaseMask)) {
            break;
        }
        if (tries == 500) {
            fprintf(stderr, "dismiss_box: the box does not listen to keys\n");
            return 1;
        }
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }

    XSetInputFocus(display, box, RevertToParent, CurrentTime);
    send_key(display, box, KeyPress, returnKey);
    XSync(display, False);

    struct timespec released;
    clock_gettime(CLOCK_MONOTONIC, &released);
    send_key(display, box, KeyRelease, returnKey);
    XSync(display, False);

    printf("%llu\n", (unsigned long long)released.tv_sec * 1000000000ull +
                         (unsigned long long)released.tv_nsec);
    XCloseDisplay(display);
    return 0;
}
