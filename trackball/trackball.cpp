#include "trackball/trackball.h"

#include <cmath>

#include "state/viewer_state.h"

// The float nearest pi/2 (bit pattern 0x3FC90FDB), used as a float would be.
static const double quarterTurn = 1.5707964f;

static const int leftButton = 1;

// The mix of float and double below is deliberate, and bit for bit: it is the
// trackball's arithmetic as the viewer has always done it (py and the squares
// were float variables, the rest double expressions). A drag step's increment
// is the difference of two such points, and the spin a release leaves repeats
// that increment every frame, so each rounding here shows in where the model
// turns. trackball_projection_test.cpp pins points that every tidying of the
// types would move.
void ProjectToSphere(int x, int y, int width, int height, Vec3* out)
{
    const double px = (2.0 * x - width) / width;
    const float py = (float)((height - 2.0 * y) / height);
    const double pxSquared = px * px;
    const float pySquared = py * py;

    double d = std::sqrt(pxSquared + pySquared);
    if (!(d < 1.0)) {
        d = 1.0; // on or outside the rim circle, or not a number
    }
    const double z = std::cos(d * quarterTurn);

    const double n = std::sqrt(z * z + (double)(float)pxSquared + (double)pySquared);
    const double scale = 1.0 / n;
    out->x = (float)(px * scale);
    out->y = (float)(py * scale);
    out->z = (float)(z * scale);
}

void BeginDrag(int button, int x, int y)
{
    if (button != leftButton) {
        return;
    }
    viewerState.rotationActive = 1;
    viewerState.dragActive = 1;
    viewerState.spinContinues = 0;
    viewerState.dragStartX = x;
    viewerState.dragStartY = y;
    ProjectToSphere(x, y, viewerState.windowWidth, viewerState.windowHeight,
                    &viewerState.lastSpherePoint);
}

int DragTo(int x, int y)
{
    if (viewerState.dragActive == 0) {
        return 0;
    }
    Vec3 current;
    ProjectToSphere(x, y, viewerState.windowWidth, viewerState.windowHeight, &current);
    const Vec3 last = viewerState.lastSpherePoint;

    const double dx = (double)current.x - last.x;
    const double dy = (double)current.y - last.y;
    const double dz = (double)current.z - last.z;
    viewerState.rotationAngle = (float)(90.0 * std::sqrt(dx * dx + dy * dy + dz * dz));

    // last x current, taken in double (the products of floats are exact
    // there) and rounded to float once per component.
    viewerState.rotationAxis.x = (float)((double)last.y * current.z - (double)last.z * current.y);
    viewerState.rotationAxis.y = (float)((double)last.z * current.x - (double)last.x * current.z);
    viewerState.rotationAxis.z = (float)((double)last.x * current.y - (double)last.y * current.x);

    viewerState.lastSpherePoint = current;
    return 1;
}

int EndDrag(int button, int x, int y)
{
    if (button != leftButton || viewerState.rotationActive != 1) {
        return 0;
    }
    viewerState.dragActive = 0;
    if (x == viewerState.dragStartX && y == viewerState.dragStartY) {
        // A click: stop where the model stands.
        viewerState.rotationAngle = 0.0f;
        viewerState.spinContinues = 0;
        viewerState.rotationActive = 0;
    } else {
        viewerState.spinContinues = 1;
    }
    return 1;
}
