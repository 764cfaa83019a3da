// Rotation matrices built the way glRotatef builds them (axis normalised, angle in
// degrees), and how far a matrix has drifted from a rotation.
#pragma once

#include <algorithm>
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

// How far the rotation part (upper-left 3x3) of a column-order 4x4 matrix has
// drifted from a rotation.
struct RotationDrift {
    double length; // largest |column length - 1|
    double angle;  // largest |cosine| between two columns
};

inline RotationDrift DriftOf(const float m[16])
{
    auto dot = [&](int a, int b) {
        double sum = 0;
        for (int r = 0; r < 3; ++r) sum += double(m[4 * a + r]) * m[4 * b + r];
        return sum;
    };
    RotationDrift drift = {0, 0};
    for (int c = 0; c < 3; ++c)
        drift.length = std::max(drift.length, std::fabs(std::sqrt(dot(c, c)) - 1));
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            drift.angle =
                std::max(drift.angle, std::fabs(dot(a, b)) / std::sqrt(dot(a, a) * dot(b, b)));
    return drift;
}

// The determinant of the rotation part: 1 for a rotation, -1 for a mirror.
inline double Determinant3(const float m[16])
{
    auto e = [&](int row, int column) { return double(m[4 * column + row]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}
