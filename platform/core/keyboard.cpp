// Keys: the key messages a key makes and what it types, as Windows'
// keyboard layouts and TranslateMessage give them, from what the platform
// tells of the key. Every backend reports keys here; none decides what a key
// types.
#include "platform/core/core_state.h"

namespace win32_core {
namespace {

// Ctrl and Alt together are AltGr on many layouts.
bool ControlOnly(const KeyStroke& key)
{
    return key.control && !key.alt;
}

// Keys held with Alt (not AltGr), and F10, are system keys: WM_SYSKEYDOWN,
// WM_SYSKEYUP, and WM_SYSCHAR for what they type. Window procedures that read
// WM_CHAR never see them; default processing gives Alt+F4 its meaning.
bool IsSystemKey(const KeyStroke& key)
{
    return (key.alt && !key.control) || key.virtualKey == VK_F10;
}

// A key message's lParam: repeat count 1, the scan code, Alt held.
LPARAM KeyFlags(const KeyStroke& key)
{
    WORD high = key.scanCode;
    if (key.alt) {
        high |= KF_ALTDOWN;
    }
    return MAKELPARAM(1, high);
}

// The upper case of a letter the code page has; 0 for anything else (no
// letter, or a letter without an upper case there, such as sharp s).
uint32_t UpperCase(uint32_t code)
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

bool IsLetter(uint32_t code)
{
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

std::string One(uint32_t code)
{
    return std::string(1, CodePointToCp1252(code));
}

// Ctrl (without Alt) types an ASCII control code with letters and [ \ ], and
// nothing with other characters.
std::string ControlCharacters(uint32_t character)
{
    if (IsLetter(character) || character == '[' || character == '\\' || character == ']') {
        return std::string(1, (char)(character & 0x1F));
    }
    return {};
}

// What the layout's character is with Shift and Caps Lock, where the platform
// gives the key's unmodified symbol: letters change case; other keys' shifted
// symbols are not known, and type nothing rather than the wrong character.
std::string ModifiedSymbol(const KeyStroke& key)
{
    if (key.control && key.alt) {
        return {}; // AltGr's level is not in the symbol either
    }
    const uint32_t upper = UpperCase(key.character);
    if (upper != 0) {
        return One(key.shift != key.capsLock ? upper : key.character);
    }
    if (key.shift && key.character != ' ') {
        return {};
    }
    return One(key.character);
}

// What TranslateMessage makes of a key press, as Windows-1252 characters.
std::string TypedCharacters(const KeyStroke& key)
{
    switch (key.virtualKey) {
    case VK_ESCAPE:
        return "\x1B";
    case VK_RETURN:
        return ControlOnly(key) ? "\n" : "\r";
    case VK_BACK:
        return ControlOnly(key) ? "\x7F" : "\b";
    case VK_TAB:
        return ControlOnly(key) ? "" : "\t";
    case VK_SPACE:
        return " ";
    default:
        break;
    }
    const uint32_t character = key.character;
    if (character < 0x20 || character == 0x7F || character > 0x10FFFF) {
        return {}; // a key without a character
    }
    if (ControlOnly(key)) {
        return ControlCharacters(character);
    }
    // A character the code page lacks is '?', as Windows converts it: never
    // the Latin letter of the same key.
    return key.characterModified ? One(character) : ModifiedSymbol(key);
}

} // namespace

void ReportKeyPress(HWND window, const KeyStroke& key)
{
    if (!IsWindow(window)) {
        return;
    }
    LPARAM flags = KeyFlags(key);
    if (key.repeat) {
        flags |= (LPARAM)KF_REPEAT << 16;
    }
    PostKeyMessage(window, IsSystemKey(key) ? WM_SYSKEYDOWN : WM_KEYDOWN, key.virtualKey, flags,
                   TypedCharacters(key));
}

void ReportKeyRelease(HWND window, const KeyStroke& key)
{
    if (!IsWindow(window)) {
        return;
    }
    // A released key was down before, and is going up.
    PostToWindow(window, IsSystemKey(key) ? WM_SYSKEYUP : WM_KEYUP, key.virtualKey,
                 KeyFlags(key) | ((LPARAM)(KF_REPEAT | KF_UP) << 16));
}

} // namespace win32_core
