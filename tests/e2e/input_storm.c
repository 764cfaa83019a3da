/* Sends a seeded storm of real input through XTest: pointer moves inside,
   beside and far from a window, presses and releases of every button
   (wheel included) wherever the pointer is, and key strokes of every letter
   in both cases, with Ctrl and Alt, digits, punctuation, Return, Tab,
   BackSpace, Delete and Caps Lock. Never Esc. Every press and every
   modifier is released again by the end, Caps Lock is left off and the
   pointer is left inside the window.

   Usage: input_storm SEED EVENTS RECORD-FILE WINDOW-X WINDOW-Y WINDOW-WIDTH WINDOW-HEIGHT
   EVENTS counts XTest events (a move, a press or a release each). Prints what
   was sent: events, moves, presses and key strokes.

   The storm keeps in step with its reader: after every batch it presses F12
   (which it sends for nothing else) and waits until the first word of
   RECORD-FILE (a native unsigned long, kept by the reader) shows that the
   reader has taken it. Unpaced, a backlog of tens of thousands of events builds up, and
   SDL's X11 event handling scans Xlib's whole queue for each event: minutes
   that say nothing about the program reading them. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static uint64_t rng_state;

static uint64_t next_random(void) /* splitmix64 */
{
    uint64_t z = (rng_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static int random_below(int n)
{
    return (int)(next_random() % (uint64_t)n);
}

static Display* display;
static long sent, limit;
static long moves, presses, strokes;
static int pointer_x, pointer_y;
static int screen_width, screen_height;
static int button1_down, caps_lock_on;

static const char* marks_path;
static unsigned long marks_sent;

static void stroke(KeySym symbol, int shift, int control, int alt);

static unsigned long marks_seen(void)
{
    unsigned long seen = 0;
    FILE* file = fopen(marks_path, "rb");
    if (file != NULL) {
        if (fread(&seen, sizeof seen, 1, file) != 1) {
            seen = 0;
        }
        fclose(file);
    }
    return seen;
}

/* Sends a mark and waits until the reader has taken it. */
static void keep_in_step(void)
{
    stroke(XK_F12, 0, 0, 0);
    ++marks_sent;
    XSync(display, False);
    for (int waited_ms = 0; marks_seen() < marks_sent; ++waited_ms) {
        if (waited_ms == 120000) {
            fprintf(stderr, "input_storm: the reader took %lu of %lu marks in 2 minutes\n",
                    marks_seen(), marks_sent);
            exit(1);
        }
        const struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, NULL);
    }
}

static int in_mark; /* the mark's own events do not start another */

static void sent_one(void)
{
    ++sent;
    if (sent % 32 == 0) {
        XFlush(display);
    }
    if (sent % 500 == 0 && !in_mark) {
        in_mark = 1;
        keep_in_step();
        in_mark = 0;
    }
}

static void move_to(int x, int y)
{
    pointer_x = x < 0 ? 0 : x >= screen_width ? screen_width - 1 : x;
    pointer_y = y < 0 ? 0 : y >= screen_height ? screen_height - 1 : y;
    XTestFakeMotionEvent(display, -1, pointer_x, pointer_y, CurrentTime);
    ++moves;
    sent_one();
}

static void button(unsigned number, int down)
{
    XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
    if (down) {
        ++presses;
    }
    sent_one();
}

static void key(KeySym symbol, int down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
    sent_one();
}

/* One stroke: modifiers down, the key down and up, modifiers up. */
static void stroke(KeySym symbol, int shift, int control, int alt)
{
    if (shift) key(XK_Shift_L, 1);
    if (control) key(XK_Control_L, 1);
    if (alt) key(XK_Alt_L, 1);
    key(symbol, 1);
    key(symbol, 0);
    if (alt) key(XK_Alt_L, 0);
    if (control) key(XK_Control_L, 0);
    if (shift) key(XK_Shift_L, 0);
    if (symbol == XK_Caps_Lock) {
        caps_lock_on = !caps_lock_on;
    }
    ++strokes;
}

static const KeySym other_keys[] = {
    XK_0,
    XK_1,
    XK_2,
    XK_3,
    XK_4,
    XK_5,
    XK_6,
    XK_7,
    XK_8,
    XK_9,
    XK_space,
    XK_Return,
    XK_Tab,
    XK_BackSpace,
    XK_Delete,
    XK_minus,
    XK_equal,
    XK_comma,
    XK_period,
    XK_slash,
    XK_semicolon,
    XK_apostrophe,
    XK_bracketright,
    XK_backslash,
    XK_grave,
    XK_Caps_Lock,
    XK_Left,
    XK_Home,
    XK_F1,
};

static void random_stroke(void)
{
    if (random_below(3) == 0) {
        /* Not with Ctrl: Ctrl with some of these types Esc on some systems. */
        stroke(other_keys[random_below(sizeof other_keys / sizeof other_keys[0])], random_below(2),
               0, 0);
        return;
    }
    const KeySym letter = XK_a + random_below(26);
    const int modifiers = random_below(8);
    stroke(letter, modifiers & 1, modifiers == 2 || modifiers == 3, modifiers == 4);
}

/* Somewhere in the window, near the pointer, or anywhere on the screen. */
static void random_move(int wx, int wy, int ww, int wh)
{
    const int where = random_below(20);
    if (where < 11) {
        move_to(wx + random_below(ww), wy + random_below(wh));
    } else if (where < 16) {
        move_to(pointer_x + random_below(9) - 4, pointer_y + random_below(9) - 4);
    } else {
        move_to(random_below(screen_width), random_below(screen_height));
    }
}

int main(int argc, char** argv)
{
    if (argc != 8) {
        fprintf(stderr,
                "usage: %s SEED EVENTS RECORD-FILE WINDOW-X WINDOW-Y WINDOW-WIDTH WINDOW-HEIGHT\n",
                argv[0]);
        return 2;
    }
    rng_state = strtoull(argv[1], NULL, 0);
    limit = strtol(argv[2], NULL, 0);
    marks_path = argv[3];
    const int wx = atoi(argv[4]), wy = atoi(argv[5]), ww = atoi(argv[6]), wh = atoi(argv[7]);

    display = XOpenDisplay(NULL);
    int event_base, error_base, major, minor;
    if (display == NULL ||
        !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "input_storm: no display with XTest\n");
        return 1;
    }
    screen_width = DisplayWidth(display, DefaultScreen(display));
    screen_height = DisplayHeight(display, DefaultScreen(display));
    move_to(wx + ww / 2, wy + wh / 2);

    /* Every letter in both cases and with Ctrl, and in both cases under Caps Lock. */
    for (KeySym letter = XK_a; letter <= XK_z; ++letter) {
        stroke(letter, 0, 0, 0);
        stroke(letter, 1, 0, 0);
        stroke(letter, 0, 1, 0);
    }
    stroke(XK_Caps_Lock, 0, 0, 0);
    for (KeySym letter = XK_a; letter <= XK_z; ++letter) {
        stroke(letter, 0, 0, 0);
        stroke(letter, 1, 0, 0);
    }
    stroke(XK_Caps_Lock, 0, 0, 0);

    while (sent < limit) {
        const int what = random_below(100);
        if (what < 55) {
            random_move(wx, wy, ww, wh);
        } else if (what < 72) {
            button(1, !button1_down);
            button1_down = !button1_down;
        } else if (what < 77) {
            const unsigned other = 2 + (unsigned)random_below(6); /* middle, right, wheel */
            button(other, 1);
            button(other, 0);
        } else {
            random_stroke();
        }
    }

    if (button1_down) {
        button(1, 0);
    }
    if (caps_lock_on) {
        stroke(XK_Caps_Lock, 0, 0, 0);
    }
    move_to(wx + ww / 2, wy + wh / 2);
    keep_in_step();
    printf("events %ld moves %ld presses %ld strokes %ld\n", sent, moves, presses, strokes);
    XCloseDisplay(display);
    return 0;
}
