// 4x4 float matrices as GL keeps them: column-major, m[4 * column + row],
// products in GL's order (the new matrix on the right).
#pragma once

#include <array>

namespace webgl_subset {

using Matrix = std::array<float, 16>;
using Vector4 = std::array<float, 4>;

Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);
Vector4 Transform(const Matrix& m, const Vector4& v);
// v as a row vector times m: how a plane's coefficients go through the
// inverse of the matrix its points went through.
Vector4 RowTimes(const Vector4& v, const Matrix& m);
// The inverse, or the identity for a singular matrix (GL leaves the result
// undefined then).
Matrix Inverse(const Matrix& m);
// The transposed inverse of the upper 3x3, in a 3x3 column-major array: what
// takes normals to eye space.
std::array<float, 9> NormalMatrix(const Matrix& m);

Matrix Rotation(float degrees, float x, float y, float z);
Matrix Orthographic(double left, double right, double bottom, double top, double nearVal,
                    double farVal);

} // namespace webgl_subset
