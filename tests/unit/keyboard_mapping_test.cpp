// SDL's key events as the core takes them: the virtual key, SDL's symbol as
// the layout's unmodified character (none for keys outside Unicode), the scan
// code's low byte and the modifiers. What a key then types is the core's
// (core_keyboard_test.cpp).
#include <gtest/gtest.h>

#include "platform/sdl/keyboard.h"

namespace {

using sdl_backend::KeyStrokeOf;

TEST(KeyboardMapping, KeysAndModifiers)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        WPARAM virtualKey;
        uint32_t character;
        BYTE scanCode;
        bool shift, control, alt, capsLock;
    };
    const Case cases[] = {
        {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', 'a', 0x04, false, false, false, false},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 'A', 'a', 0x04, true, false, false, false},
        {"Caps+z", SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS, 'Z', 'z', 0x1D, false, false, false, true},
        {"1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, '1', '1', 0x1E, false, false, false, false},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, ' ', ' ', 0x2C, false, false, false,
         false},
        // Other layouts: SDL's symbol for the key is its character.
        {"French A (on Q)", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 'A', 'a', 0x14, false, false, false,
         false},
        {"German u umlaut", SDL_SCANCODE_LEFTBRACKET, 0xFC, KMOD_NONE, 0, 0xFC, 0x2F, false, false,
         false, false},
        {"Cyrillic a (on F)", SDL_SCANCODE_F, 0x430, KMOD_NONE, 0, 0x430, 0x09, false, false, false,
         false},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL, 0, '[', 0x2F, false,
         true, false, false},
        {"AltGr", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_LCTRL, 'Q', 'q', 0x14, false, true, true,
         false},
        // Keys with control characters for symbols, and their codes.
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, VK_ESCAPE, 0x1B, 0x29, false, false,
         false, false},
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL, VK_RETURN, '\r', 0x28, false, true,
         false, false},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, VK_BACK, '\b', 0x2A, false,
         false, false, false},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, VK_TAB, '\t', 0x2B, false, false, false,
         false},
        // Keys outside Unicode have no character: the keypad, F keys.
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, VK_RETURN, 0, 0x58, false,
         false, false, false},
        {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0, 0, 0x5F, false, false, false,
         false},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, VK_F1, 0, 0x3A, false, false, false, false},
        {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, VK_F4, 0, 0x3D, false, false, true, false},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, VK_F10, 0, 0x43, false, false, false, false},
        {"F13", SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, 0, 0, 0x68, false, false, false, false},
        // Scan codes past a byte keep their low byte.
        {"media key", SDL_SCANCODE_AUDIOREWIND, SDLK_AUDIOREWIND, KMOD_NONE, 0, 0, 0x1D, false,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Keysym sym = {};
        sym.scancode = c.scancode;
        sym.sym = c.sym;
        sym.mod = c.mod;
        const win32_core::KeyStroke key = KeyStrokeOf(sym, false);
        EXPECT_EQ(key.virtualKey, c.virtualKey);
        EXPECT_EQ(key.character, c.character);
        EXPECT_FALSE(key.characterModified);
        EXPECT_EQ(key.scanCode, c.scanCode);
        EXPECT_EQ(key.shift, c.shift);
        EXPECT_EQ(key.control, c.control);
        EXPECT_EQ(key.alt, c.alt);
        EXPECT_EQ(key.capsLock, c.capsLock);
        EXPECT_FALSE(key.repeat);
    }
    SDL_Keysym held = {};
    held.sym = SDLK_j;
    EXPECT_TRUE(KeyStrokeOf(held, true).repeat);
}

} // namespace
