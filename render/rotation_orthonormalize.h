#pragma once

// Makes the upper-left 3x3 of a column-order 4x4 matrix orthonormal again
// (Gram-Schmidt on its columns, in double precision). Float products drift
// away from a rotation over millions of frames; this keeps them one.
void OrthonormalizeRotation(float matrix[16]);
