/*
 * Computes the products, inverses, rotations and orthographic projections that the GL matrix calls
 * need, on column-major float arrays. The functions keep no state and return new values, so a
 * caller may assign a result over one of its own arguments. NormalMatrix builds on Inverse, and so
 * takes over its identity fallback for a singular matrix.
 */
#include "platform/web/gl/matrix.h"

#include <cmath>
#include <utility>

namespace webgl_subset {

Matrix Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix product = {};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Row of a times column of b. With a translation in b, elements 12 to 14, the
            // product's last column is that offset taken through a.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
            product[4 * column + row] = sum;
        }
    }
    return product;
}

Vector4 Transform(const Matrix& m, const Vector4& v)
{
    Vector4 result = {};
    for (int row = 0; row < 4; ++row) {
        // A translation by (1, 2, 3) takes (0, 0, 0, 1) to (1, 2, 3, 1), while a direction with w
        // = 0 is not moved.
        result[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    }
    return result;
}

Vector4 RowTimes(const Vector4& v, const Matrix& m)
{
    Vector4 result = {};
    for (int column = 0; column < 4; ++column) {
        result[column] = v[0] * m[4 * column] + v[1] * m[4 * column + 1] +
                         v[2] * m[4 * column + 2] + v[3] * m[4 * column + 3];
    }
    return result;
}

// Gauss-Jordan elimination with partial pivoting, in double.
Matrix Inverse(const Matrix& m)
{
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The left half is m turned to row-first indexing, the right half the identity. The
            // row steps that turn the left half into the identity turn the right half into the
            // inverse.
            a[row][column] = m[4 * column + row];
            a[row][4 + column] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) pivot = row;
        }
        // The largest candidate is exactly zero, so no row can supply a pivot and m is singular. A
        // nearly singular matrix still goes on.
        if (a[pivot][column] == 0.0) return Identity();
        for (int k = 0; k < 8; ++k) std::swap(a[column][k], a[pivot][k]);
        const double scale = 1.0 / a[column][column];
        for (int k = 0; k < 8; ++k) a[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            // Taken before the loop, which brings a[row][column] itself to zero.
            const double factor = a[row][column];
            for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[column][k];
        }
    }
    Matrix inverse = {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            inverse[4 * column + row] = (float)a[row][4 + column];
        }
    }
    return inverse;
}

std::array<float, 9> NormalMatrix(const Matrix& m)
{
    const Matrix inverse = Inverse(m);
    std::array<float, 9> normal = {};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The swapped indices do the transposing. A scale by 2 along x gives 0.5 in element 0,
            // which keeps normals perpendicular to the stretched surface.
            normal[3 * column + row] = inverse[4 * row + column];
        }
    }
    return normal;
}

Matrix Rotation(float degrees, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // An axis of zero length has no direction and would divide by zero below.
    if (length == 0.0f) return Identity();
    x /= length;
    y /= length;
    z /= length;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const float c = (float)std::cos(radians);
    const float s = (float)std::sin(radians);
    const float t = 1.0f - c;
    // Written column by column. For 90 degrees about z, c = 0, s = 1 and t = 1, so the first
    // column is (0, 1, 0): x turns to y, counter-clockwise.
    return {t * x * x + c,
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
            1};
}

Matrix Orthographic(double left, double right, double bottom, double top, double nearVal,
                    double farVal)
{
    Matrix m = Identity();
    // Each pair of bounds must differ, as the difference is a divisor. With left = 0 and right =
    // 800, m[0] is 0.0025 and m[12] is -1, so x = 0 goes to -1 and x = 800 to 1.
    m[0] = (float)(2.0 / (right - left));
    m[5] = (float)(2.0 / (top - bottom));
    m[10] = (float)(-2.0 / (farVal - nearVal));
    m[12] = (float)(-(right + left) / (right - left));
    m[13] = (float)(-(top + bottom) / (top - bottom));
    m[14] = (float)(-(farVal + nearVal) / (farVal - nearVal));
    return m;
}

} // namespace webgl_subset
