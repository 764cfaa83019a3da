// Keys: SDL's key symbols as virtual keys, and a key event as the core takes
// it. What a key types is the core's to say.
#include "platform/sdl/keyboard.h"

namespace sdl_backend {

WPARAM VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE) {
        return (WPARAM)key;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    default:
        return 0;
    }
}

// SDL's key symbol is what the key types in the active layout without
// modifiers (a French layout's 'a' on the key marked A there, a Cyrillic
// letter, German u umlaut); keys without a character (the keypad, F keys)
// have symbols outside Unicode. Text input (input methods) is not used.
win32_core::KeyStroke KeyStrokeOf(const SDL_Keysym& key, bool repeat)
{
    win32_core::KeyStroke stroke;
    stroke.virtualKey = VirtualKey(key.sym);
    stroke.scanCode = (BYTE)(key.scancode & 0xFF);
    stroke.character = (key.sym & SDLK_SCANCODE_MASK) ? 0 : (uint32_t)key.sym;
    stroke.characterModified = false;
    stroke.shift = (key.mod & KMOD_SHIFT) != 0;
    stroke.control = (key.mod & KMOD_CTRL) != 0;
    stroke.alt = (key.mod & KMOD_ALT) != 0;
    stroke.capsLock = (key.mod & KMOD_CAPS) != 0;
    stroke.repeat = repeat;
    return stroke;
}

} // namespace sdl_backend
