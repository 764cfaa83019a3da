#include "model/mesh_model.h"

#include "platform/platform.h"

// Placeholder until the shell's data is generated: draws nothing.
void DrawMesh(void)
{
    glLineWidth(0.5f);
    glBegin(GL_TRIANGLES);
    glEnd();
}
