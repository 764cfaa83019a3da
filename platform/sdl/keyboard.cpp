// Key mapping from SDL's key symbols to virtual keys, typed characters,
// system keys and key-message flags.
#include "platform/sdl/keyboard.h"

#include "platform/sdl/backend.h"

namespace sdl_backend {

using win32_core::CodePointToCp1252;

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

// Ctrl without Alt (the two are AltGr) types an ASCII control code with the
// keys of letters and of [ \ ] (Ctrl+[ is Esc), and nothing with the others.
static std::string ControlCharacters(SDL_Keycode sym)
{
    if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_LEFTBRACKET && sym <= SDLK_RIGHTBRACKET)) {
        return std::string(1, (char)(sym & 0x1F));
    }
    return {};
}

// The upper case of a letter the code page has; 0 for anything else (no
// letter, or a letter without an upper case there, such as sharp s).
static uint32_t UpperCase(uint32_t code)
{
    if (code >= 'a' && code <= 'z') {
        return code - 0x20;
    }
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7) {
        return code - 0x20;
    }
    switch (code) {
    case 0xFF:
        return 0x178;
    case 0x153: // oe
    case 0x161: // s caron
        return code - 1;
    case 0x17E: // z caron
        return 0x17D;
    default:
        return 0;
    }
}

// What TranslateMessage makes of a key press. SDL's key symbol is what the
// key types in the active layout without modifiers (a French layout's 'a' on
// the key marked A there, a Cyrillic letter, German u umlaut); Shift and
// Caps Lock change the case of letters. A layout's other shifted symbols
// (Shift+1) SDL does not report with the press: those type nothing rather
// than the wrong character, and so does the keypad, whose digits and
// operators no window of the program reads. Text input (input methods) is
// not used.
std::string TypedCharacters(const SDL_Keysym& key)
{
    const bool control = (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT);
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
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
    if (control) {
        return ControlCharacters(key.sym);
    }
    if ((key.mod & KMOD_CTRL) && (key.mod & KMOD_ALT)) {
        return {}; // AltGr's level is not in the key symbol either
    }
    const uint32_t code = (uint32_t)key.sym;
    if (code < 0x20 || code == 0x7F || code > 0x10FFFF) { // also keys without a character
        return {};
    }
    const char typed = CodePointToCp1252(code);
    if (typed == '?' && code != '?') {
        return std::string(1, typed); // outside the code page, as Windows converts it
    }
    const uint32_t upper = UpperCase(code);
    if (upper != 0) {
        const bool capital = shift != ((key.mod & KMOD_CAPS) != 0);
        return std::string(1, CodePointToCp1252(capital ? upper : code));
    }
    if (shift && code != ' ') {
        return {};
    }
    return std::string(1, typed);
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
