// Rotation matrices built the way glRotatef builds them: axis normalised, angle in degrees.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

// The rotation by `degrees` about the axis (x, y, z), of any length but 0, as
// a column-order 4x4 matrix. Worked out in Real throughout: double for a
// reference, float for what a GL library computing in float gets.
template <typename Real>
std::array<Real, 16> AxisAngleRotation(Real degrees, Real x, Real y, Real z)
{
    const Real length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const Real a = degrees * (std::numbers::pi_v<Real> / 180);
    const Real c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {
        t * x * x + c,
        t * x * y + s * z,
        t * x * z - s * y,
        0,
        t * x * y - s * z,
        t * y * y + c,
        t * y * z + s * x,
        0,
        t * x * z + s * y,
        t * y * z - s * x,
        t * z * z + c,
        0,
        0,
        0,
        0,
        1,
    };
}
