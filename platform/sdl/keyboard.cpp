// Key mapping from SDL's key symbols to virtual keys, typed control
// characters, system keys and key-message flags.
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

// The character a key press types when SDL reports no text for it: control
// characters, which SDL's text input leaves out. With Ctrl, the keys of
// letters and of [ \ ] type the ASCII control codes, and Return a line feed.
std::string ControlCharacters(const SDL_Keysym& key)
{
    const bool control = (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT);
    switch (key.sym) {
    case SDLK_ESCAPE:
        return std::string(1, '\x1B');
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return std::string(1, control ? '\n' : '\r');
    case SDLK_BACKSPACE:
        return std::string(1, '\b');
    case SDLK_TAB:
        return control ? std::string() : std::string(1, '\t');
    default:
        break;
    }
    if (!control) {
        return {};
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return std::string(1, (char)(1 + (key.sym - SDLK_a)));
    }
    switch (key.sym) {
    case SDLK_LEFTBRACKET:
        return std::string(1, '\x1B');
    case SDLK_BACKSLASH:
        return std::string(1, '\x1C');
    case SDLK_RIGHTBRACKET:
        return std::string(1, '\x1D');
    default:
        return {};
    }
}

// A key pressed with Alt (without Ctrl, which with Alt is AltGr on many
// layouts), and F10, are system keys: WM_SYSKEYDOWN, WM_SYSKEYUP, and
// WM_SYSCHAR for what they type. Window procedures that read WM_CHAR never
// see them; default processing gives Alt+F4 its meaning.
bool IsSystemKey(const SDL_Keysym& key)
{
    return ((key.mod & KMOD_ALT) && !(key.mod & KMOD_CTRL)) || key.sym == SDLK_F10;
}

LPARAM KeyFlags(const SDL_Keysym& key)
{
    LPARAM flags = 1 | ((LPARAM)(key.scancode & 0xFF) << 16);
    if (key.mod & KMOD_ALT) {
        flags |= (LPARAM)KF_ALTDOWN << 16;
    }
    return flags;
}

} // namespace sdl_backend
