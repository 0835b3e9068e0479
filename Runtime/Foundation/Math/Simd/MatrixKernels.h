#pragma once

#include <cstddef>

class Matrix4x4f;

// Four-wide matrix kernels. Pure functions: no state, no allocation, no locks; concurrent calls
// must not share outputs. Pointers must be valid; nothing is checked.

// Copies the sixteen floats. Note the order: source first.
void CopyMatrix4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// dst may be src.
void MatrixTranspose4x4(const Matrix4x4f* src, Matrix4x4f* dst);
// out = lhs · rhs. Both inputs are read in full before out is written, so out may be either.
void MatrixMultiply4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
// out[i] = base · a[i] · b[i] for i < count (count ≥ 1). out may be a (each product is stored only
// after a[i] and b[i] have been read).
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
