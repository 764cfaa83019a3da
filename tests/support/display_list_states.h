// The five states in which a frame drawn through the mesh's display list and
// one drawn in immediate mode must be the same picture: at rest, fog,
// wireframe, a turned model, and all of them together. Shared by the pixel
// tests of the Linux build and of the Windows build.
#pragma once

#include <array>

#include "tests/support/rotation_matrix.h"

struct DisplayListState {
    const char* what;
    int fogEnabled;
    int wireframeEnabled;
    bool turned;
};

inline constexpr DisplayListState displayListStates[] = {
    {"at rest", 0, 0, false},
    {"fog", 1, 0, false},
    {"wireframe", 0, 1, false},
    {"turned", 0, 0, true},
    {"fog, wireframe, turned", 1, 1, true},
};

// The rotation of a state: 37 degrees about a skew axis for a turned model,
// so that no pixel lands on a pixel of another view; none otherwise.
inline std::array<float, 16> DisplayListStateRotation(const DisplayListState& state)
{
    if (!state.turned) {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }
    const std::array<double, 16> skew = AxisAngleRotation(37.0, 0.3, -0.5, 0.8);
    std::array<float, 16> turned;
    for (int i = 0; i < 16; ++i) {
        turned[i] = static_cast<float>(skew[i]);
    }
    return turned;
}
