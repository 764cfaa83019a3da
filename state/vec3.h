#pragma once

// A point or direction: three 32-bit floats.
struct Vec3 {
    float x;
    float y;
    float z;
};
