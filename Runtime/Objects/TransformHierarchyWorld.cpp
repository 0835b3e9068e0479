// Whole-subtree world queries over the hierarchy's flat arrays, and the cached world matrices.
#include "Runtime/Objects/TransformHierarchy.h"

#include "Runtime/Foundation/Math/Simd/Float4.h"

namespace
{
#if defined(__SSE2__)
using Float4 = Float4Sse2;
#else
using Float4 = Float4Scalar;
#endif

// T(p) · R(q) · S(s) for a unit quaternion q, as three rows of four.
void LocalRows(const TransformTRS& trs, float rows[3][4])
{
    const Quaternionf& q = trs.rotation;
    const Vector3f& s = trs.scale;
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    rows[0][0] = (1.0f - (yy + zz)) * s.x;
    rows[0][1] = (xy - wz) * s.y;
    rows[0][2] = (xz + wy) * s.z;
    rows[0][3] = trs.position.x;
    rows[1][0] = (xy + wz) * s.x;
    rows[1][1] = (1.0f - (xx + zz)) * s.y;
    rows[1][2] = (yz - wx) * s.z;
    rows[1][3] = trs.position.y;
    rows[2][0] = (xz - wy) * s.x;
    rows[2][1] = (yz + wx) * s.y;
    rows[2][2] = (1.0f - (xx + yy)) * s.z;
    rows[2][3] = trs.position.z;
}

// world = parent · local, row by row: each row of the result is a weighted sum of the local rows,
// the parent's translation landing in the fourth lane.
void ComposeWorld(const TransformWorldMatrix& parent, const TransformTRS& trs, TransformWorldMatrix& world)
{
    float local[3][4];
    LocalRows(trs, local);
    const Float4::V l0 = Float4::Load(local[0]);
    const Float4::V l1 = Float4::Load(local[1]);
    const Float4::V l2 = Float4::Load(local[2]);
    for (int r = 0; r < 3; ++r)
    {
        const float* p = parent.rows[r];
        const float translation[4] = {0.0f, 0.0f, 0.0f, p[3]};
        Float4::V row = Float4::Load(translation);
        row = Float4::MulAdd(Float4::Splat(p[2]), l2, row);
        row = Float4::MulAdd(Float4::Splat(p[1]), l1, row);
        row = Float4::MulAdd(Float4::Splat(p[0]), l0, row);
        Float4::Store(world.rows[r], row);
    }
}

void StoreLocalAsWorld(const TransformTRS& trs, TransformWorldMatrix& world)
{
    LocalRows(trs, world.rows);
}

// Stale entries brought up to date per pass before recursing further up; deep trees stay off the
// stack's limits.
constexpr int kStaleChainChunk = 64;
// An affine map: columns x, y, z of the rotation-scale part, then the translation.
struct Affine
{
    Vector3f x, y, z, t;
};

// T(p) · R(q) · S(s) for a unit quaternion q.
Affine LocalAffine(const TransformTRS& trs)
{
    const Quaternionf& q = trs.rotation;
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Affine a;
    a.x = Vector3f(1.0f - (yy + zz), xy + wz, xz - wy) * trs.scale.x;
    a.y = Vector3f(xy - wz, 1.0f - (xx + zz), yz + wx) * trs.scale.y;
    a.z = Vector3f(xz + wy, yz - wx, 1.0f - (xx + yy)) * trs.scale.z;
    a.t = trs.position;
    return a;
}

Vector3f Apply(const Affine& m, const Vector3f& v)
{
    return m.x * v.x + m.y * v.y + m.z * v.z;
}

// parent · local
Affine Compose(const Affine& parent, const Affine& local)
{
    return Affine{Apply(parent, local.x), Apply(parent, local.y), Apply(parent, local.z), Apply(parent, local.t) + parent.t};
}
} // namespace

// 1. The start entry's world map from its ancestors (root first).
// 2. Along the chain, each entry's map is its parent's (already computed: parents come first) times
//    its own; the maps are kept by entry index.
void CalculateSubtreeWorldPositions(const TransformHierarchy& hierarchy, int32_t index, dynamic_array<Vector3f>& positions)
{
    Affine start = LocalAffine(hierarchy.localTRS[index]);
    for (int32_t a = hierarchy.parentIndices[index]; a != -1; a = hierarchy.parentIndices[a])
        start = Compose(LocalAffine(hierarchy.localTRS[a]), start);

    const uint32_t count = hierarchy.deepChildCount[index];
    dynamic_array<Affine> world(MemoryLabel::TempAlloc);
    world.resize_uninitialized(hierarchy.capacity, true);
    if (world.size() != hierarchy.capacity)
        return;
    const size_t first = positions.size();
    positions.resize_uninitialized(first + count);
    if (positions.size() != first + count)
        return;
    world[static_cast<size_t>(index)] = start;
    positions[first] = start.t;
    int32_t entry = hierarchy.nextIndices[index];
    for (uint32_t n = 1; n < count; ++n, entry = hierarchy.nextIndices[entry])
    {
        const Affine& parent = world[static_cast<size_t>(hierarchy.parentIndices[entry])];
        const Affine composed = Compose(parent, LocalAffine(hierarchy.localTRS[entry]));
        world[static_cast<size_t>(entry)] = composed;
        positions[first + n] = composed.t;
    }
}

// 1. Walk up from index while the entries are stale (a valid entry has valid ancestors), at most
//    one chunk per pass; a longer chain brings its upper part up to date first.
// 2. Compose down the collected chain, each entry from its now valid parent, and mark them valid.
const TransformWorldMatrix& TransformHierarchy::GetWorldMatrix(TransformHierarchy& hierarchy, int32_t index)
{
    if (hierarchy.worldMatrixStale[index] == 0)
        return hierarchy.worldMatrices[index];

    int32_t chain[kStaleChainChunk];
    int count = 0;
    int32_t above = index;
    while (above != -1 && hierarchy.worldMatrixStale[above] != 0)
    {
        if (count == kStaleChainChunk)
        {
            GetWorldMatrix(hierarchy, above);
            break;
        }
        chain[count++] = above;
        above = hierarchy.parentIndices[above];
    }
    while (count-- > 0)
    {
        const int32_t entry = chain[count];
        const int32_t parent = hierarchy.parentIndices[entry];
        if (parent == -1)
            StoreLocalAsWorld(hierarchy.localTRS[entry], hierarchy.worldMatrices[entry]);
        else
            ComposeWorld(hierarchy.worldMatrices[parent], hierarchy.localTRS[entry], hierarchy.worldMatrices[entry]);
        hierarchy.worldMatrixStale[entry] = 0;
    }
    return hierarchy.worldMatrices[index];
}
