// Transform: local and world pose, matrices and conversions. World values walk parent indices over
// the hierarchy's flat arrays and never touch other Transform objects.
//
// For an entry a: p_a, q_a, s_a its local pose, σ_a the signs of s_a (−0 counts as negative),
// M_σ(q) = (q.x·σy·σz, q.y·σx·σz, q.z·σx·σy, q.w) the mirror of a rotation by σ.
#include <cmath>

#include "Runtime/Foundation/Math/Simd/Float4.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"

namespace
{
// Compared with squared lengths, so it stands for a length of about 1e-15.
constexpr float kMinNormalizableSqrLength = 1e-30f;
constexpr float kMinInvertibleScale = 1e-9f;
// Each mask includes the one before: a rotation also moves what hangs below it, and a scale can
// move and mirror it as well.
constexpr uint32_t kKindsPosition = 1u << kTransformKindPosition;
constexpr uint32_t kKindsRotation = kKindsPosition | (1u << kTransformKindRotation);
constexpr uint32_t kKindsScale = kKindsRotation | (1u << kTransformKindScale);

Vector3f ScaleSigns(const Vector3f& s)
{
    // The result is never 0, even for a zero scale, so mirroring with it keeps a rotation at unit
    // length.
    return Vector3f(std::signbit(s.x) ? -1.0f : 1.0f, std::signbit(s.y) ? -1.0f : 1.0f, std::signbit(s.z) ? -1.0f : 1.0f);
}

Quaternionf Mirror(const Vector3f& sigma, const Quaternionf& q)
{
    // Signs (-1, 1, 1) keep x and negate y and z; three negative signs change nothing, as each
    // factor is a product of two. Applying the same signs twice gives q back, which the inverse
    // walk relies on.
    return Quaternionf(q.x * sigma.y * sigma.z, q.y * sigma.x * sigma.z, q.z * sigma.x * sigma.y, q.w);
}

// 1/s per component; 1 where |s| is too small to invert.
Vector3f InverseScale(const Vector3f& s)
{
    // A scale of 4 gives 0.25 and a scale of 0 gives 1, so a flattened axis passes through without
    // producing infinity.
    return Vector3f(std::fabs(s.x) < kMinInvertibleScale ? 1.0f : 1.0f / s.x,
                    std::fabs(s.y) < kMinInvertibleScale ? 1.0f : 1.0f / s.y,
                    std::fabs(s.z) < kMinInvertibleScale ? 1.0f : 1.0f / s.z);
}

// v = p_a + rotate(q_a, s_a ⊙ v): local point of entry a's space into its parent's space.
Vector3f ToParentSpace(const TransformTRS& a, const Vector3f& v)
{
    return a.position + RotateVectorByQuat(a.rotation, Scale(a.scale, v));
}

// The inverse: s'_a ⊙ rotate(conj(q_a), v − p_a).
Vector3f FromParentSpace(const TransformTRS& a, const Vector3f& v)
{
    return Scale(InverseScale(a.scale), RotateVectorByQuat(Conjugate(a.rotation), v - a.position));
}

// Inv(p, q, s) = diag(s') · R(conj q) · T(−p).
Matrix4x4f InverseTRS(const TransformTRS& a)
{
    // The scale acts last in the inverse, so it multiplies whole rows, the translation column
    // included.
    Matrix4x4f m;
    m.SetTRInverse(a.position, a.rotation);
    const Vector3f s = InverseScale(a.scale);
    for (int column = 0; column < 4; ++column)
    {
        m.Get(0, column) *= s.x;
        m.Get(1, column) *= s.y;
        m.Get(2, column) *= s.z;
    }
    return m;
}

// Entries from the root down to index's parent (root first).
void CollectAncestorsRootFirst(const TransformHierarchy& h, int32_t index, dynamic_array<int32_t>& path)
{
    for (int32_t a = h.parentIndices[index]; a != -1; a = h.parentIndices[a])
        path.push_back(a);
    // The path was collected from the parent upward and is reversed in place: [3, 1, 0] swaps its
    // ends to [0, 1, 3] and stops, as the middle one is already in place.
    for (size_t i = 0, j = path.size(); i + 1 < j; ++i, --j)
    {
        const int32_t kept = path[i];
        path[i] = path[j - 1];
        path[j - 1] = kept;
    }
}

// sin and cos of an angle given in turns, by one odd polynomial on a quarter turn.
float QuarterTurnPolynomial(float t)
{
    // Approximates sin(2πt) for t from -0.25 to 0.25; the first coefficient is 2π. At t = 0.25 the
    // bracket comes to about 4, so the result is 1. Outside that range it must not be used.
    const float t2 = t * t;
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}

float CosOfTurns(float u)
{
    // Taking off the nearest whole turn leaves at most half a turn, so the argument stays within
    // ±0.25. u = 0 gives 0.25 and so 1, u = 0.5 gives -0.25 and so -1, and u = 1.25 gives 0.
    return QuarterTurnPolynomial(0.25f - std::fabs(u - std::nearbyint(u)));
}

// The fourth column, each value taken from its own row: a matrix just stored a row at a time
// forwards to loads within one row, while the wider load across two rows that the compiler would
// make of adjacent floats waits until both stores reach the cache.
Vector3f WorldMatrixPosition(const TransformWorldMatrix& m)
{
    using Float4 = Float4Native;
    return Vector3f(Float4::Lane<3>(Float4::Load(m.rows[0])), Float4::Lane<3>(Float4::Load(m.rows[1])),
                    Float4::Lane<3>(Float4::Load(m.rows[2])));
}
} // namespace

Quaternionf NormalizeTransformRotation(const Quaternionf& rotation)
{
    const float sqrLength = SqrMagnitude(rotation);
    // The negated comparison also catches NaN, which fails every ordering test; infinity is caught
    // by isfinite. All of these become the identity, so no unusable rotation reaches the entry.
    if (!(sqrLength > kMinNormalizableSqrLength) || !std::isfinite(sqrLength))
        return Quaternionf::identity;
    return rotation * (1.0f / std::sqrt(sqrLength));
}

// --- Storing with the change test ---

void Transform::RecordPoseChanges(uint32_t kindsMask)
{
    // m_Hierarchy is used as it stands, so the hierarchy must exist by now; the setters store the
    // value first and record afterwards. The hierarchy holds one interest mask per kind, and only
    // the masks of the given kinds are combined.
    TransformHierarchy& h = *m_Hierarchy;
    uint32_t interest = 0;
    if ((kindsMask & (1u << kTransformKindPosition)) != 0)
        interest |= h.positionInterest;
    if ((kindsMask & (1u << kTransformKindRotation)) != 0)
        interest |= h.rotationInterest;
    if ((kindsMask & (1u << kTransformKindScale)) != 0)
        interest |= h.scaleInterest;
    TransformHierarchy::RecordChanges(h, m_HierarchyIndex, interest);
}

bool Transform::StorePosition(const Vector3f& position)
{
    TransformTRS& entry = Entry();
    // An equal value returns false, and the setters then skip the recording and the messages
    // altogether.
    if (entry.position == position)
        return false;
    entry.position = position;
    return true;
}

bool Transform::StoreRotation(const Quaternionf& rotation)
{
    // Normalizing comes before the comparison, so a scaled copy of a rotation, such as (0, 0, 0,
    // 2) for the identity, does not store unnormalized values.
    const Quaternionf normalized = NormalizeTransformRotation(rotation);
    TransformTRS& entry = Entry();
    if (entry.rotation == normalized)
        return false;
    entry.rotation = normalized;
    return true;
}

bool Transform::StoreScale(const Vector3f& scale)
{
    TransformTRS& entry = Entry();
    if (entry.scale == scale)
        return false;
    entry.scale = scale;
    // The scale type is derived from the scale and must be updated with it; writing entry.scale
    // elsewhere would leave the two out of step.
    m_Hierarchy->transformTypes[m_HierarchyIndex] = ComputeScaleType(scale);
    return true;
}

// --- Local pose ---

Vector3f Transform::GetLocalPosition()
{
    return Entry().position;
}

Quaternionf Transform::GetLocalRotation()
{
    return Entry().rotation;
}

Vector3f Transform::GetLocalScale()
{
    return Entry().scale;
}

void Transform::SetLocalPositionNotify(const Vector3f& position)
{
    if (!StorePosition(position))
        return;
    // The change is recorded before the messages go out, because handlers run inside
    // SetChangedFlags and may change the transform again.
    RecordPoseChanges(kKindsPosition);
    SetChangedFlags(kTransformPositionChanged);
}

void Transform::SetLocalRotationNotify(const Quaternionf& rotation)
{
    if (!StoreRotation(rotation))
        return;
    RecordPoseChanges(kKindsRotation);
    SetChangedFlags(kTransformRotationChanged);
}

void Transform::SetLocalScaleNotify(const Vector3f& scale)
{
    if (!StoreScale(scale))
        return;
    RecordPoseChanges(kKindsScale);
    // A scale change reports all three flags, while SetLocalScale leaves only the scale bit
    // pending.
    SetChangedFlags(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (!StorePosition(position))
        return;
    RecordPoseChanges(kKindsPosition);
    // No message is sent here. The bit waits in the hierarchy until SendPendingChanges, or a
    // MarkChanged over this entry, delivers it.
    m_Hierarchy->pendingMessageFlags[m_HierarchyIndex] |= kTransformPositionChanged;
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (!StoreRotation(rotation))
        return;
    RecordPoseChanges(kKindsRotation);
    m_Hierarchy->pendingMessageFlags[m_HierarchyIndex] |= kTransformRotationChanged;
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (!StoreScale(scale))
        return;
    RecordPoseChanges(kKindsScale);
    m_Hierarchy->pendingMessageFlags[m_HierarchyIndex] |= kTransformScaleChanged;
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    // All three stores run before any test, so an unchanged position can't keep the rotation or
    // scale from being stored, and one message covers them all.
    const bool positionChanged = StorePosition(position);
    const bool rotationChanged = StoreRotation(rotation);
    const bool scaleChanged = StoreScale(scale);
    if (scaleChanged)
    {
        RecordPoseChanges(kKindsScale);
        SetChangedFlags(kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
    }
    else if (positionChanged || rotationChanged)
    {
        RecordPoseChanges(rotationChanged ? kKindsRotation : kKindsPosition);
        // Both flags are sent even if only one value changed; the recorded kinds are the more
        // exact ones.
        SetChangedFlags(kTransformPositionChanged | kTransformRotationChanged);
    }
}

// --- World pose ---

// From the cached world matrix: reading the positions of a tree whose root moved composes each
// entry once instead of walking every entry to the root.
Vector3f Transform::GetPosition()
{
    return WorldMatrixPosition(TransformHierarchy::GetWorldMatrix(Hierarchy(), m_HierarchyIndex));
}

Quaternionf Transform::GetRotation()
{
    const TransformHierarchy& h = Hierarchy();
    Quaternionf r = h.localTRS[m_HierarchyIndex].rotation;
    for (int32_t a = h.parentIndices[m_HierarchyIndex]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& entry = h.localTRS[a];
        // Each ancestor's scale signs mirror the rotation gathered so far before its own rotation
        // is applied, so negative scales above turn the result while their size has no effect.
        r = entry.rotation * Mirror(ScaleSigns(entry.scale), r);
    }
    return r;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& h = Hierarchy();
    // The local position is already in the parent's space, so the walk starts there and this
    // entry's own scale plays no part. A child at x = 1 under a parent at x = 10 with scale 2 ends
    // at 10 + 2 · 1 = 12.
    Vector3f v = h.localTRS[m_HierarchyIndex].position;
    Quaternionf r = h.localTRS[m_HierarchyIndex].rotation;
    for (int32_t a = h.parentIndices[m_HierarchyIndex]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& entry = h.localTRS[a];
        v = ToParentSpace(entry, v);
        r = entry.rotation * Mirror(ScaleSigns(entry.scale), r);
    }
    position = v;
    rotation = r;
}

Matrix3x3f Transform::GetWorldScaleMatrix()
{
    Matrix4x4f rotation;
    rotation.SetRotationTranslation(Vector3f::zero, GetRotation());
    Matrix3x3f result(rotation);
    // The transpose of a rotation is its inverse, so the product removes the world rotation from
    // the world matrix and leaves scale and any skew.
    result.Transpose();
    result *= Matrix3x3f(GetLocalToWorldMatrix());
    return result;
}

Vector3f Transform::GetLossyScale()
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    // Only the diagonal is returned, so skew from rotated children under uneven scales is lost;
    // GetWorldScaleMatrix keeps it.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f Transform::WorldToParentSpace(const Vector3f& position)
{
    TransformHierarchy& h = Hierarchy();
    if (h.parentIndices[m_HierarchyIndex] == -1)
        return position;
    // The outermost transform has to be undone first, but parent links lead only upward, hence the
    // collected path. For a parent at x = 10 with scale 2, world x = 12 gives (12 - 10) / 2 = 1.
    dynamic_array<int32_t> path(MemoryLabel::TempAlloc);
    CollectAncestorsRootFirst(h, m_HierarchyIndex, path);
    Vector3f v = position;
    for (int32_t a : path)
        v = FromParentSpace(h.localTRS[a], v);
    return v;
}

// The inverse of the world rotation walk: r = M_σa(conj(q_a) · r) from the root down to the parent.
Quaternionf Transform::WorldToParentRotation(const Quaternionf& rotation)
{
    TransformHierarchy& h = Hierarchy();
    if (h.parentIndices[m_HierarchyIndex] == -1)
        return rotation;
    dynamic_array<int32_t> path(MemoryLabel::TempAlloc);
    CollectAncestorsRootFirst(h, m_HierarchyIndex, path);
    Quaternionf r = rotation;
    for (int32_t a : path)
    {
        const TransformTRS& entry = h.localTRS[a];
        // The steps of GetRotation are undone in reverse: first the ancestor's rotation, then its
        // mirroring, which is its own inverse.
        r = Mirror(ScaleSigns(entry.scale), Conjugate(entry.rotation) * r);
    }
    return r;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPositionNotify(WorldToParentSpace(position));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetLocalRotationNotify(WorldToParentRotation(rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Storing the position before converting the rotation is harmless, as the conversion reads
    // only the ancestors' entries.
    const bool positionChanged = StorePosition(WorldToParentSpace(position));
    const bool rotationChanged = StoreRotation(WorldToParentRotation(rotation));
    if (!positionChanged && !rotationChanged)
        return;
    RecordPoseChanges(rotationChanged ? kKindsRotation : kKindsPosition);
    SetChangedFlags(kTransformPositionChanged | kTransformRotationChanged);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    // The change is still recorded for the interested systems; only the message and the pending
    // bit are left out.
    if (StorePosition(WorldToParentSpace(position)))
        RecordPoseChanges(kKindsPosition);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    if (StoreRotation(WorldToParentRotation(rotation)))
        RecordPoseChanges(kKindsRotation);
}

// v = axis / |axis| · angle, θ = |v|; the turn (v·sin(θ/2)/θ, cos(θ/2)) is applied on the left of the
// world rotation. sin and cos come from one polynomial in turns: u = (θ/2) / 2π.
void Transform::RotateAroundInternal(const Vector3f& axis, float angle)
{
    const float sqrLength = SqrMagnitude(axis);
    // The angle is in radians and the axis may have any length. A zero axis gives v = 0 and thus
    // no turn, and a negative angle flips v while theta stays positive.
    const Vector3f v = sqrLength > kMinNormalizableSqrLength ? axis * (angle / std::sqrt(sqrLength)) : Vector3f::zero;
    const float theta = Magnitude(v);
    Quaternionf turn = Quaternionf::identity;
    if (theta != 0.0f)
    {
        const float u = (theta * 0.5f) / (2.0f * kPI);
        const float c = CosOfTurns(u);
        // cos shifted back by a quarter turn is sin. Axis (0, 2, 0) with angle π/2 gives v = (0,
        // π/2, 0), u = 0.125 and c = s ≈ 0.707, so the turn is about (0, 0.707, 0, 0.707).
        const float s = CosOfTurns(u - 0.25f);
        const Vector3f xyz = v * (s / theta);
        turn = Quaternionf(xyz.x, xyz.y, xyz.z, c);
    }
    SetRotation(turn * GetRotation());
}

// --- Matrices and conversions ---

Matrix4x4f TransformHierarchy::ComputeLocalToWorldMatrix(const TransformTRS* localTRS, const int32_t* parentIndices, int32_t index)
{
    // Works on the two arrays alone, with no Transform needed. Ancestors multiply from the left on
    // the way up, so a point passes through its own entry first and the root last.
    const TransformTRS& own = localTRS[index];
    Matrix4x4f m;
    m.SetTRS(own.position, own.rotation, own.scale);
    for (int32_t a = parentIndices[index]; a != -1; a = parentIndices[a])
    {
        const TransformTRS& entry = localTRS[a];
        Matrix4x4f parent;
        parent.SetTRS(entry.position, entry.rotation, entry.scale);
        m = parent * m;
    }
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    const TransformHierarchy& h = Hierarchy();
    // Composed anew on each call, unlike GetPosition, which reads the cached world matrix.
    return TransformHierarchy::ComputeLocalToWorldMatrix(h.localTRS, h.parentIndices, m_HierarchyIndex);
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    const TransformHierarchy& h = Hierarchy();
    // The inverse of P · C is C⁻¹ · P⁻¹, so the own inverse comes first and ancestors are appended
    // on the right, which lets one walk upward do. An axis with near-zero scale counts as scale 1,
    // so there the product is no true inverse.
    Matrix4x4f m = InverseTRS(h.localTRS[m_HierarchyIndex]);
    for (int32_t a = h.parentIndices[m_HierarchyIndex]; a != -1; a = h.parentIndices[a])
        m = m * InverseTRS(h.localTRS[a]);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixWithoutScale()
{
    Vector3f position;
    Quaternionf rotation;
    // Ancestor scales still shape the position and their signs the rotation; what is missing from
    // the matrix is the scaling of its axes.
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetRotationTranslation(position, rotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixWithoutScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    return GetLocalToWorldMatrix().MultiplyPoint3(point);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    TransformHierarchy& h = Hierarchy();
    dynamic_array<int32_t> path(MemoryLabel::TempAlloc);
    CollectAncestorsRootFirst(h, m_HierarchyIndex, path);
    Vector3f v = point;
    for (int32_t a : path)
        v = FromParentSpace(h.localTRS[a], v);
    // The ancestors bring the point into the parent's space, as in WorldToParentSpace; this last
    // step undoes the transform's own entry too.
    return FromParentSpace(h.localTRS[m_HierarchyIndex], v);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    const TransformHierarchy& h = Hierarchy();
    // The own scale is left out entirely, and ancestors contribute only their signs, so the length
    // is kept. Under an unrotated parent with scale (-3, 1, 1), the direction (1, 0, 0) becomes
    // (-1, 0, 0).
    Vector3f d = RotateVectorByQuat(h.localTRS[m_HierarchyIndex].rotation, direction);
    for (int32_t a = h.parentIndices[m_HierarchyIndex]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& entry = h.localTRS[a];
        d = RotateVectorByQuat(entry.rotation, Scale(ScaleSigns(entry.scale), d));
    }
    return d;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    TransformHierarchy& h = Hierarchy();
    dynamic_array<int32_t> path(MemoryLabel::TempAlloc);
    CollectAncestorsRootFirst(h, m_HierarchyIndex, path);
    Vector3f d = direction;
    for (int32_t a : path)
    {
        const TransformTRS& entry = h.localTRS[a];
        // Undoes one step of TransformDirection: the rotation was applied last there, so it goes
        // first here, and multiplying by the signs again cancels them.
        d = Scale(ScaleSigns(entry.scale), RotateVectorByQuat(Conjugate(entry.rotation), d));
    }
    return RotateVectorByQuat(Conjugate(h.localTRS[m_HierarchyIndex].rotation), d);
}
