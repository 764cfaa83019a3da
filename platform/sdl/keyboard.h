// Keys: what SDL tells of a key, as the core takes it. Pure functions of the
// key and its modifiers; they need no display.
#pragma once

#include <SDL.h>

#include "platform/core/core.h"

namespace sdl_backend {

// The virtual-key code of a key, 0 for keys the program has no code for.
WPARAM VirtualKey(SDL_Keycode key);

// The key as the core takes it: its code, SDL's symbol for it in the active
// layout (the unmodified symbol: SDL reports no shifted one with the press),
// and the modifiers.
win32_core::KeyStroke KeyStrokeOf(const SDL_Keysym& key, bool repeat);

} // namespace sdl_backend
