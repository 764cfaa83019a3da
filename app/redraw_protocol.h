// Frames are drawn only from the message loop, when its queue is empty.
#pragma once

// C names, like the platform's functions: a preloaded probe recognises
// IdleRender in the idle slot by its plain name.
extern "C" {

// Asks for a frame at the next moment the message queue is empty.
void RequestRedraw(void);

// The idle handler: draws one frame, and stays installed while the model spins.
void IdleRender(void);

} // extern "C"
