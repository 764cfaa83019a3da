// OrthonormalizeRotation: what it does to one matrix. What it does for a model
// left spinning for a million frames is in tests/gl/render_pixels_test.cpp,
// through the program's own rotation step and the real GL library.

#include "render/rotation_orthonormalize.h"

#include "tests/support/rotation_matrix.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Matrix {
    float m[16]; // column order
};

double Column(const Matrix& a, int column, int row)
{
    return a.m[4 * column + row];
}

// The rotation by `degrees` about (x, y, z), in double, rounded to float.
Matrix Rotation(double degrees, double x, double y, double z)
{
    const std::array<double, 16> m = AxisAngleRotation(degrees, x, y, z);
    Matrix out;
    for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(m[i]);
    return out;
}

Matrix Orthonormalized(Matrix a)
{
    OrthonormalizeRotation(a.m);
    return a;
}

void ExpectNear(const Matrix& actual, const Matrix& expected, double tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ", element " << i;
}

const Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

TEST(OrthonormalizeRotation, LeavesARotationAsItIs)
{
    const struct {
        const char* what;
        Matrix rotation;
        double tolerance;
    } cases[] = {
        {"identity", identity, 0},
        {"half turn about y", {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}, 0},
        {"quarter turn about z", {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0},
        {"2 degrees about y", Rotation(-2, 0, 0.2, 0), 1.2e-7},
        {"137 degrees about a skew axis", Rotation(137, 0.3, -0.5, 0.81), 1.2e-7},
        {"the small trackball step", Rotation(0.208, 0.0023, 0.0015, 0.0001), 1.2e-7},
    };
    for (const auto& c : cases)
        ExpectNear(Orthonormalized(c.rotation), c.rotation, c.tolerance, c.what);
}

// A rotation times an upper-triangular matrix with a positive diagonal has
// that rotation as its Gram-Schmidt factor: columns grown or shrunk, and each
// leaning toward the earlier ones, come back to the rotation itself.
TEST(OrthonormalizeRotation, ReturnsADriftedMatrixToTheRotationItCameFrom)
{
    const struct {
        const char* what;
        double scale[3];
        double lean[3]; // second column toward first; third toward first, second
    } cases[] = {
        {"all columns 3 % too long", {1.03, 1.03, 1.03}, {0, 0, 0}},
        {"each column its own length", {0.74, 1.26, 1.001}, {0, 0, 0}},
        {"sheared and scaled", {1.02, 0.97, 1.05}, {0.01, -0.02, 0.015}},
    };
    const Matrix rotations[] = {Rotation(137, 0.3, -0.5, 0.81), Rotation(-64, 1, 0, 0)};
    for (const Matrix& rotation : rotations) {
        for (const auto& c : cases) {
            const double u[3][3] = {
                {c.scale[0], c.lean[0], c.lean[1]}, {0, c.scale[1], c.lean[2]}, {0, 0, c.scale[2]}};
            Matrix drifted = rotation;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row) {
                    double sum = 0;
                    for (int k = 0; k < 3; ++k) sum += Column(rotation, k, row) * u[k][column];
                    drifted.m[4 * column + row] = static_cast<float>(sum);
                }
            const Matrix result = Orthonormalized(drifted);
            ExpectNear(result, rotation, 3e-7, c.what);
            EXPECT_NEAR(Determinant3(result.m), 1.0, 3e-7) << c.what;
        }
    }
}

TEST(OrthonormalizeRotation, MakesAnyNearRotationOrthonormalAndKeepsItsHandedness)
{
    const Matrix rotation = Rotation(73, -0.2, 0.9, 0.4);
    // Perturbations of every element, not of the triangular kind above.
    const float perturbations[][9] = {
        {0.01f, -0.02f, 0.005f, 0.015f, 0.0f, -0.01f, 0.02f, 0.01f, -0.005f},
        {-0.03f, 0.01f, 0.02f, 0.0f, 0.04f, 0.01f, -0.02f, -0.01f, 0.03f},
    };
    for (const auto& p : perturbations) {
        Matrix drifted = rotation;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) drifted.m[4 * column + row] += p[3 * column + row];
        const Matrix result = Orthonormalized(drifted);
        const RotationDrift drift = DriftOf(result.m);
        EXPECT_LT(drift.length, 2e-7);
        EXPECT_LT(drift.angle, 2e-7);
        EXPECT_NEAR(Determinant3(result.m), 1.0, 3e-7);
        // No further from the rotation than the perturbation took it.
        ExpectNear(result, rotation, 0.1, "perturbed rotation");
    }
}

TEST(OrthonormalizeRotation, TouchesOnlyTheRotationPart)
{
    Matrix a = Rotation(40, 1, 1, 0);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) a.m[4 * c + r] *= 1.1f;
    a.m[3] = 0.25f, a.m[7] = -0.5f, a.m[11] = 0.125f;
    a.m[12] = 7, a.m[13] = -3, a.m[14] = 2, a.m[15] = 0.5f;
    const Matrix result = Orthonormalized(a);
    for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(result.m[i], a.m[i]) << "element " << i;
    EXPECT_LT(DriftOf(result.m).length, 2e-7);
}

TEST(OrthonormalizeRotation, LeavesADegenerateMatrixAloneRatherThanMakeNaNs)
{
    const Matrix cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, // the state before set-up
        {{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, // second column along the first
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, // no third column
    };
    for (const Matrix& degenerate : cases) {
        const Matrix result = Orthonormalized(degenerate);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(result.m[i], degenerate.m[i]) << "element " << i;
    }
}

} // namespace
