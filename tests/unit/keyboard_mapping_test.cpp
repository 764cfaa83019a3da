#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/keyboard.h"

namespace {

using sdl_backend::IsSystemKey;
using sdl_backend::KeyFlags;
using sdl_backend::TypedCharacters;
using sdl_backend::VirtualKey;

TEST(KeyboardMapping, KeysAndModifiers)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        WPARAM virtualKey;
        std::string typed; // Windows-1252, as TranslateMessage posts it
        bool system;
        LPARAM flags; // repeat count 1, scan code in bits 16-23, bit 29 for Alt
    };
    const Case cases[] = {
        // Letters: upper-case virtual keys whatever Shift or Caps Lock say.
        {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', "a", false, 0x00040001},
        {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 'A', "A", false, 0x00040001},
        {"Caps+z", SDL_SCANCODE_Z, SDLK_z, KMOD_CAPS, 'Z', "Z", false, 0x001D0001},
        {"1", SDL_SCANCODE_1, SDLK_1, KMOD_NONE, '1', "1", false, 0x001E0001},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, ' ', " ", false, 0x002C0001},
        {"Caps+Shift+f", SDL_SCANCODE_F, SDLK_f, KMOD_CAPS | KMOD_RSHIFT, 'F', "f", false,
         0x00090001},
        // Shift gives no other key's shifted symbol: SDL does not report it.
        {"Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, '1', "", false, 0x001E0001},
        {"Shift+Space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT, ' ', " ", false, 0x002C0001},
        // Other layouts: the symbol SDL gives the key is what it types.
        {"French A (on Q)", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 'A', "a", false, 0x00140001},
        {"German Z (on Y)", SDL_SCANCODE_Y, SDLK_z, KMOD_LSHIFT, 'Z', "Z", false, 0x001C0001},
        {"German u umlaut", SDL_SCANCODE_LEFTBRACKET, 0xFC, KMOD_NONE, 0, "\xFC", false,
         0x002F0001},
        {"Shift+u umlaut", SDL_SCANCODE_LEFTBRACKET, 0xFC, KMOD_LSHIFT, 0, "\xDC", false,
         0x002F0001},
        {"Caps+y diaeresis", SDL_SCANCODE_A, 0xFF, KMOD_CAPS, 0, "\x9F", false, 0x00040001},
        {"Caps+s caron", SDL_SCANCODE_S, 0x161, KMOD_CAPS, 0, "\x8A", false, 0x00160001},
        {"sharp s", SDL_SCANCODE_MINUS, 0xDF, KMOD_NONE, 0, "\xDF", false, 0x002D0001},
        {"Shift+sharp s", SDL_SCANCODE_MINUS, 0xDF, KMOD_LSHIFT, 0, "", false, 0x002D0001},
        {"Caps+division sign", SDL_SCANCODE_SLASH, 0xF7, KMOD_CAPS, 0, "\xF7", false, 0x00380001},
        // Letters the code page lacks become '?', never the Latin letter of
        // the same key: a Cyrillic layout's key of F is no fog command.
        {"Cyrillic a (on F)", SDL_SCANCODE_F, 0x430, KMOD_NONE, 0, "?", false, 0x00090001},
        {"Shift+Cyrillic a", SDL_SCANCODE_F, 0x430, KMOD_LSHIFT, 0, "?", false, 0x00090001},
        {"Greek pi (on P)", SDL_SCANCODE_P, 0x3C0, KMOD_CAPS, 0, "?", false, 0x00130001},
        // The keypad types nothing: no window of the program reads its
        // digits and operators.
        {"keypad 7 Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0, "", false, 0x005F0001},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, 0, "", false, 0x00570001},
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
        {"[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, 0, "[", false, 0x002F0001},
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
        {"Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, 'A', "a", true, 0x20040001},
        {"AltGr+x", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, 'X', "x", true, 0x201B0001},
        {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, VK_F4, "", true, 0x203D0001},
        {"Alt+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, VK_ESCAPE, "\x1B", true,
         0x20290001},
        {"Ctrl+Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_RALT, 'A', "", false, 0x20040001},
        {"Alt+Shift+f", SDL_SCANCODE_F, SDLK_f, KMOD_LALT | KMOD_LSHIFT, 'F', "F", true,
         0x20090001},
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
        EXPECT_EQ(TypedCharacters(key), c.typed);
        EXPECT_EQ(IsSystemKey(key), c.system);
        EXPECT_EQ(KeyFlags(key), c.flags);
    }
}

} // namespace
