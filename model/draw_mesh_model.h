#pragma once

#include "model/mesh_model.h"

// Sends the given mesh as one batch of immediate-mode triangles.
void DrawMeshModel(const MeshModel* model);

// Sends the built-in mesh so. The viewer sends it once per context, into a
// display list (CompileMeshList).
void DrawMesh(void);
