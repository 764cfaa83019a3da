#pragma once

#include "state/vec3.h"

// One triangle: vertex, normal and texture-coordinate indices per corner.
struct MeshTriangle {
    int vertexIndex[3];
    int normalIndex[3];
    int texCoordIndex[3];
};

struct MeshModel {
    const MeshTriangle* triangles;
    int triangleCount;
    const Vec3* vertices;
    const Vec3* normals;
};

// The built-in spiral shell, read-only static data.
extern const Vec3 meshVertices[90744];
// The zero normal and each face's outer and inner normal: 1 + 2 x 7562. Faces
// may share an edge-neighbour's pair when the normals are bit-identical, but no
// two neighbours of this shell have equal normals.
extern const Vec3 meshNormals[15125];
extern const MeshTriangle meshTriangles[30248];
extern const MeshModel embeddedMesh;
