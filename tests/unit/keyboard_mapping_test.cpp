#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/keyboard.h"

namespace {

using sdl_backend::ControlCharacters;
using sdl_backend::IsSystemKey;
using sdl_backend::KeyFlags;
using sdl_backend::VirtualKey;

TEST(KeyboardMapping, KeysAndModifiers)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        WPARAM virtualKey;
        std::string typed; // control characters only: SDL's text input types the rest
        bool system;
        LPARAM flags; // repeat count 1, scan code in bits 16-23, bit 29 for Alt
    };
    const Case cases[] = {
        // Letters: upper-case virtual keys whatever Shift or Caps Lock say.
        {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', "", false, 0x00040001},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 'A', "", false, 0x00040001},
        {"Caps+z", SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS, 'Z', "", false, 0x001D0001},
        {"1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, '1', "", false, 0x001E0001},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, ' ', "", false, 0x002C0001},
        // Ctrl with a letter or [ \ ] types an ASCII control code.
        {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 'A', "\x01", false, 0x00040001},
        {"Ctrl+Shift+c", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL | KMOD_LSHIFT, 'C', "\x03", false,
         0x00060001},
        {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, 'Z', "\x1A", false, 0x001D0001},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, 0, "\x1B", false,
         0x002F0001},
        {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL, 0, "\x1C", false,
         0x00310001},
        {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL, 0, "\x1D", false,
         0x00300001},
        {"[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, 0, "", false, 0x002F0001},
        {"Ctrl+1", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, '1', "", false, 0x001E0001},
        // Keys that type a control character by themselves.
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, VK_ESCAPE, "\x1B", false, 0x00290001},
        {"Shift+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LSHIFT, VK_ESCAPE, "\x1B", false,
         0x00290001},
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, VK_RETURN, "\r", false, 0x00280001},
        {"Ctrl+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, VK_RETURN, "\n", false,
         0x00280001},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, VK_RETURN, "\r", false,
         0x00580001},
        {"Ctrl+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RCTRL, VK_RETURN, "\n",
         false, 0x00580001},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, VK_BACK, "\b", false,
         0x002A0001},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, VK_TAB, "\t", false, 0x002B0001},
        {"Ctrl+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL, VK_TAB, "", false, 0x002B0001},
        // Alt makes system keys; Ctrl+Alt is AltGr, which types as usual.
        {"Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, 'A', "", true, 0x20040001},
        {"AltGr+x", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, 'X', "", true, 0x201B0001},
        {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, VK_F4, "", true, 0x203D0001},
        {"Alt+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, VK_ESCAPE, "\x1B", true,
         0x20290001},
        {"Ctrl+Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_RALT, 'A', "", false, 0x20040001},
        {"Ctrl+Alt+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, VK_RETURN,
         "\r", false, 0x20280001},
        // Function keys; F10 is a system key by itself.
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, VK_F1, "", false, 0x003A0001},
        {"F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_NONE, 0x73, "", false, 0x003D0001},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, 0x79, "", true, 0x00430001},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 0x7B, "", false, 0x00450001},
        // Keys without a code; scan codes past a byte keep their low byte.
        {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, 0, "", false, 0x00680001},
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, 0, "", false, 0x00E10001},
        {"media key", SDL_SCANCODE_AUDIOREWIND, SDLK_AUDIOREWIND, KMOD_NONE, 0, "", false,
         0x001D0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Keysym key = {};
        key.scancode = c.scancode;
        key.sym = c.sym;
        key.mod = c.mod;
        EXPECT_EQ(VirtualKey(key.sym), c.virtualKey);
        EXPECT_EQ(ControlCharacters(key), c.typed);
        EXPECT_EQ(IsSystemKey(key), c.system);
        EXPECT_EQ(KeyFlags(key), c.flags);
    }
}

} // namespace
