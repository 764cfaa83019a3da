/*
 * Feeds a mesh to OpenGL corner by corner, looking up normal and position through each triangle's
 * separate index lists.
 */
#include "model/draw_mesh_model.h"

#include "model/mesh_model.h"
#include "platform/platform.h"

void DrawMeshModel(const MeshModel* model)
{
    // Only visible as outline width when the caller has chosen wireframe.
    glLineWidth(0.5f);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < model->triangleCount; ++i) {
        const MeshTriangle* triangle = &model->triangles[i];
        for (int k = 0; k < 3; ++k) {
            const Vec3* normal = &model->normals[triangle->normalIndex[k]];
            const Vec3* vertex = &model->vertices[triangle->vertexIndex[k]];
            // glVertex3f emits the corner with whatever normal is current, so the normal has to be
            // set first.
            glNormal3f(normal->x, normal->y, normal->z);
            glVertex3f(vertex->x, vertex->y, vertex->z);
        }
    }
    glEnd();
}

void DrawMesh(void)
{
    DrawMeshModel(&embeddedMesh);
}
