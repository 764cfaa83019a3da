#pragma once

// Draws one frame: background, rotation step, lit and clipped mesh, swap.
// The mesh is viewerState.meshList when there is one, else DrawMesh.
void RenderFrame(void);

// Compiles DrawMesh's stream once into a new display list of the current
// context and keeps its name in viewerState.meshList; when the context gives
// no list name, meshList is 0 and frames draw the mesh in immediate mode.
void CompileMeshList(void);

// The grey material of the model, for front and back faces.
void ApplyMaterial(void);

// One frame's rotation step on its own: modelRotation becomes the pending
// increment times modelRotation, as the GL library multiplies them, made
// orthonormal again. RenderFrame runs it while rotationActive is 1.
void ApplyRotationStep(void);
