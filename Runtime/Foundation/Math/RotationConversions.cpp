/*
 * Converts rotations between Euler angles, matrices and quaternions, and builds them from
 * directions. The look and from-to quaternions are first built as a 3×3 matrix and then go through
 * the one matrix-to-quaternion routine. Matrices act on column vectors, so the rightmost factor of
 * a product applies first. Degenerate directions are caught by length or cosine thresholds before
 * any division by a length that could vanish.
 */
#include "Runtime/Foundation/Math/RotationConversions.h"

#include <cmath>

Matrix3x3f EulerToMatrix(const Vector3f& angles)
{
    const float cx = std::cos(angles.x), sx = std::sin(angles.x);
    const float cy = std::cos(angles.y), sy = std::sin(angles.y);
    const float cz = std::cos(angles.z), sz = std::sin(angles.z);
    const Matrix3x3f rx(1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx);
    const Matrix3x3f ry(cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy);
    const Matrix3x3f rz(cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f);
    return ry * rx * rz;
}

// The upper-left 3×3 of the rotation, written through get(row, column).
template <typename MatrixT>
static void WriteRotation(const Quaternionf& q, MatrixT& m)
{
    // The formula holds for unit q only. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives zz
    // = wz = 1, so column 0 becomes (0, 1, 0): x turns onto y.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out);
    // The shared helper writes just the upper-left 3×3, so the rest is set here and nothing of
    // out's earlier contents survives.
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.SetColumn(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// 1. Positive trace: w from the trace, x, y, z from the skew part.
// 2. Otherwise start from the largest diagonal element i (j, k the next axes cyclically).
// 3. Normalise either way.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    Quaternionf q;
    if (trace > 0.0f)
    {
        // For a rotation matrix trace + 1 = 4w², so s is 2w; identity has trace 3, giving s = 2
        // and w = 1. A positive trace keeps s above 1, so the division below is well conditioned.
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        // Taking the largest diagonal element keeps this root away from zero. A half turn about z
        // has diagonal (-1, -1, 1): i = 2, s = 2, so z = 1 and w = 0.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float axes[3];
        axes[i] = 0.5f * s;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        axes[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        axes[k] = (m.Get(k, i) + m.Get(i, k)) * s;
        q.x = axes[0];
        q.y = axes[1];
        q.z = axes[2];
    }
    out = q / Magnitude(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    MatrixToQuaternion(Matrix3x3f(m), out);
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    // Written as a negated >= so that a NaN length also takes this branch.
    if (!(forwardLength >= 1e-5f))
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;

    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    // The cross product vanishes when up is zero or parallel to forward, which leaves the roll
    // undefined. Since up is not normalised, a very short up fails here too.
    if (!(xLength >= 1e-5f))
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;

    // z and x are unit and perpendicular, so y needs no normalising; the check below rejects a
    // basis that rounding has spoiled, before out is touched.
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;

    out.SetColumn(0, x);
    out.SetColumn(1, y);
    out.SetColumn(2, z);
    return true;
}

bool QuaternionFromLookDirection(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    // A local matrix takes the identity written on failure, so the caller's quaternion stays as it
    // was.
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

// The vector-to-vector rotation of Möller and Hughes:
// 1. Nearly equal: identity.
// 2. Nearly opposite: reflect through a plane built from a vector perpendicular to from.
// 3. Otherwise e·I + h·v·vᵀ + [v]× with v = from × to, e = from · to, h = (1 − e) / (v · v).
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float e = Dot(from, to);
    if (double(e) > 0.999999)
    {
        out.SetIdentity();
        return;
    }

    if (double(e) < -0.999999)
    {
        Vector3f left(0.0f, from.z, -from.y); // from × (1, 0, 0)
        // from along x makes the first cross product zero. For from = (1, 0, 0) the second gives
        // left = (0, 0, 1) and up = (0, 1, 0), and the result is diag(-1, 1, -1), a half turn
        // about y.
        if (SqrMagnitude(left) < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x); // from × (0, 1, 0)
        left = left / Magnitude(left);
        const Vector3f up = Cross(left, from);
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
                out.Get(row, column) = up[row] * up[column] - from[row] * from[column] - left[row] * left[column];
        }
        return;
    }

    const Vector3f v = Cross(from, to);
    // For unit inputs v · v = 1 − e², so h equals 1 / (1 + e); the branches above keep v · v from
    // reaching zero. Turning x onto y gives e = 0, v = (0, 0, 1) and h = 1.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(2, 2) = e + hvz * v.z;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (!(fromLength >= 1e-5f) || !(toLength >= 1e-5f))
        return Quaternionf::identity;
    Matrix3x3f m;
    // Both vectors are scaled to unit length first, because the matrix form reads their dot
    // product as the cosine.
    FromToRotation(from / fromLength, to / toLength, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

// 1. A near-zero input: straight interpolation.
// 2. Nearly parallel: straight interpolation.
// 3. Rotate a's direction about a × b (any perpendicular when opposite) by t of the angle.
// 4. Scale the rotated direction by the interpolated length.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return Lerp(a, b, t);

    const float c = Dot(a, b) / (la * lb);
    // Here a × b is too short to give a reliable axis, and the arc hardly differs from the chord.
    if (c > 0.99999f)
        return Lerp(a, b, t);

    const Vector3f n = a / la;
    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        // Opposite vectors have no cross product to use as an axis, so the path sweeps t of a half
        // turn about an arbitrary perpendicular.
        axis = OrthoNormalVector(n);
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        // The two thresholds have already confined c to the domain of acos, so it needs no clamp.
        angle = std::acos(c) * t;
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    // With a = (1, 0, 0), b = (0, 3, 0) and t = 0.5, the direction turns 45° and the length is 2,
    // giving about (1.414, 1.414, 0).
    return rotation.MultiplyVector3(n) * ((1.0f - t) * la + t * lb);
}
