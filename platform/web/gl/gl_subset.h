// The GL 1.1 subset over WebGL: the entry points the viewer calls, with GL's
// meanings, drawn through the WebGL context that is current. A backend starts
// it once it has made a context current and stops it before the context goes.
#pragma once

namespace webgl_subset {

// GL's initial state for a new context, whose viewport is the drawing
// buffer's size (width x height), as a window's is when first made current.
void StartContext(int width, int height);
// The current context's drawing buffer has a new size (the page's viewport
// changed): its viewport follows, as a new window's would. The program sets
// none of its own.
void ResizeDrawable(int width, int height);
// Forgets the context's state, display lists included.
void StopContext();

} // namespace webgl_subset
