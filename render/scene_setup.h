#pragma once

// One-time OpenGL state: fog parameters, projection, lights; resets modelRotation.
void InitializeScene(void);

// The orthographic projection from windowWidth/windowHeight.
void ApplyProjection(void);
