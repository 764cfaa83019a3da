#include "model/mesh_model.h"

#include <iterator>

// The arrays themselves are generated at build time (mesh_data.cpp).
const MeshModel embeddedMesh = {
    meshTriangles,
    static_cast<int>(std::size(meshTriangles)),
    meshVertices,
    meshNormals,
};
