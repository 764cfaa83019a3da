#pragma once

// The side of the viewer's square window: four fifths of the screen's
// shorter side, so that the whole square is on a portrait screen too.
int WindowSideForScreen(void);
