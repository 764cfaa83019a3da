#pragma once

#include "app/vec3.h"

// The hemisphere point of client pixel (x, y) in a width x height window.
void ProjectToSphere(int x, int y, int width, int height, Vec3* out);

void BeginDrag(int button, int x, int y);
void DragTo(int x, int y);
void EndDrag(int button, int x, int y);
