#pragma once

// Draws one frame: background, rotation step, lit and clipped mesh, swap.
void RenderFrame(void);

// The grey material of the model, for front and back faces.
void ApplyMaterial(void);

// One frame's rotation step on its own: modelRotation becomes the pending
// increment times modelRotation, as the GL library multiplies them, made
// orthonormal again. RenderFrame runs it while rotationActive is 1.
void ApplyRotationStep(void);
