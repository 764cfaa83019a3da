/*
 * Works on a double copy of the 3x3 part and writes back only after all three columns succeed, so
 * the early return leaves the caller's matrix untouched.
 */
#include "render/rotation_orthonormalize.h"

#include <cmath>

void OrthonormalizeRotation(float matrix[16])
{
    double column[3][3];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            column[c][r] = matrix[4 * c + r];
        }
    }

    for (int c = 0; c < 3; ++c) {
        // Earlier columns already have unit length, so the plain dot product is the projection to
        // remove; column 0 keeps its direction.
        for (int earlier = 0; earlier < c; ++earlier) {
            double dot = 0.0;
            for (int r = 0; r < 3; ++r) {
                dot += column[c][r] * column[earlier][r];
            }
            for (int r = 0; r < 3; ++r) {
                column[c][r] -= dot * column[earlier][r];
            }
        }
        const double length = std::sqrt(column[c][0] * column[c][0] + column[c][1] * column[c][1] +
                                        column[c][2] * column[c][2]);
        // Negated so that a NaN length also returns.
        if (!(length > 0.0)) {
            return; // degenerate: nothing sensible to restore, keep what OpenGL gave
        }
        for (int r = 0; r < 3; ++r) {
            column[c][r] /= length;
        }
    }

    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            matrix[4 * c + r] = (float)column[c][r];
        }
    }
}
