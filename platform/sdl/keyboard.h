// Key mapping: what SDL's key symbols mean as Win32 key messages. Pure
// functions of the key and its modifiers; they need no display.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/platform.h"

namespace sdl_backend {

// The virtual-key code of a key, 0 for keys the program has no code for.
WPARAM VirtualKey(SDL_Keycode key);

// The Windows-1252 characters a key press types (WM_CHAR, or WM_SYSCHAR for
// a system key), from the key's symbol in the active layout and the modifiers.
std::string TypedCharacters(const SDL_Keysym& key);

// Whether the key makes WM_SYSKEYDOWN / WM_SYSKEYUP / WM_SYSCHAR.
bool IsSystemKey(const SDL_Keysym& key);

// A key message's lParam: repeat count 1, scan code, Alt held.
LPARAM KeyFlags(const SDL_Keysym& key);

} // namespace sdl_backend
