#pragma once

#include "state/vec3.h"

// The hemisphere point of client pixel (x, y) in a width x height window.
void ProjectToSphere(int x, int y, int width, int height, Vec3* out);

// The drag operations change the trackball's fields of viewerState and draw
// nothing. DragTo and EndDrag return 1 when what they changed must be shown
// (the caller then asks for a frame), 0 when they changed nothing; a press
// alone never needs a frame.
void BeginDrag(int button, int x, int y);
int DragTo(int x, int y);
int EndDrag(int button, int x, int y);
