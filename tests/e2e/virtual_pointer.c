/* A pointer on a Wayland compositor's seat, driven line by line from standard
 * input: a virtual pointer (wlr-virtual-pointer-unstable-v1, which sway
 * offers). A headless compositor has no pointer, and a client binds none
 * until the seat has one. Its moves and buttons go the way a real device's
 * do; sway's own "seat - cursor" commands do not move a pointer that holds a
 * button down.
 *
 *   to X Y W H   the pointer to (X, Y) of a W x H grid laid over the layout
 *                (the compositor's logical units, or a finer grid: the
 *                harness gives eighths of them)
 *   press        the left button down
 *   release      the left button up
 *
 * Prints "ready" once the compositor has the pointer, and "done" once it has
 * taken each line's input. Ends at the end of its input, taking the pointer
 * away.
 *
 * The protocol's two interfaces are written out here: only their requests
 * are used, and no event comes. */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

extern const struct wl_interface zwlr_virtual_pointer_v1_interface;

static const struct wl_interface* create_types[] = {&wl_seat_interface,
                                                    &zwlr_virtual_pointer_v1_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", NULL},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL};

static const struct wl_interface* no_types[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface zwlr_virtual_pointer_v1_interface = {"zwlr_virtual_pointer_v1", 1, 9,
                                                               pointer_requests,          0, NULL};
enum { POINTER_MOTION_ABSOLUTE = 1, POINTER_BUTTON = 2, POINTER_FRAME = 4, POINTER_DESTROY = 8 };
enum { MANAGER_CREATE = 0, MANAGER_DESTROY = 1 };
enum { BUTTON_LEFT = 0x110 }; /* BTN_LEFT */

static struct wl_seat* seat;
static struct wl_proxy* manager;

static void announce(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0 && seat == NULL) {
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, manager_interface.name) == 0) {
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
    }
}

static void withdraw(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {announce, withdraw};

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (seat == NULL || manager == NULL) {
        fprintf(stderr, "virtual_pointer: the compositor offers no %s\n",
                seat == NULL ? "seat" : "virtual pointers");
        return 1;
    }
    struct wl_proxy* pointer =
        wl_proxy_marshal_flags(manager, MANAGER_CREATE, &zwlr_virtual_pointer_v1_interface,
                               wl_proxy_get_version(manager), 0, seat, NULL);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "virtual_pointer: the compositor refused the pointer\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char line[256];
    uint32_t time = 0;
    while (fgets(line, sizeof line, stdin) != NULL) {
        const uint32_t version = wl_proxy_get_version(pointer);
        unsigned x, y, width, height;
        time += 10;
        if (sscanf(line, "to %u %u %u %u", &x, &y, &width, &height) == 4) {
            wl_proxy_marshal_flags(pointer, POINTER_MOTION_ABSOLUTE, NULL, version, 0, time, x, y,
                                   width, height);
        } else if (strcmp(line, "press\n") == 0 || strcmp(line, "release\n") == 0) {
            wl_proxy_marshal_flags(pointer, POINTER_BUTTON, NULL, version, 0, time, BUTTON_LEFT,
                                   line[0] == 'p' ? 1u : 0u);
        } else {
            fprintf(stderr, "virtual_pointer: what is %s", line);
            return 2;
        }
        wl_proxy_marshal_flags(pointer, POINTER_FRAME, NULL, version, 0);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_pointer: lost the display\n");
            return 1;
        }
        printf("done\n");
        fflush(stdout);
    }
    wl_proxy_marshal_flags(pointer, POINTER_DESTROY, NULL, wl_proxy_get_version(pointer),
                           WL_MARSHAL_FLAG_DESTROY);
    wl_proxy_marshal_flags(manager, MANAGER_DESTROY, NULL, wl_proxy_get_version(manager),
                           WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
