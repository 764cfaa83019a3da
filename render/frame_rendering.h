#pragma once

// Draws one frame: background, rotation step, lit and clipped mesh, swap.
void RenderFrame(void);

// The grey material of the model, for front and back faces.
void ApplyMaterial(void);
