#pragma once

#include "model/mesh_model.h"

// Sends the given mesh as one batch of immediate-mode triangles; DrawMesh is
// this applied to the built-in mesh.
void DrawMeshModel(const MeshModel* model);
