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

// The three rows of T(p) · R(q) · S(s) for a unit quaternion q, built in registers.
struct LocalRows
{
    Float4::V r0, r1, r2;
};

LocalRows ComputeLocalRows(const TransformTRS& trs)
{
    const Quaternionf& q = trs.rotation;
    const Vector3f& s = trs.scale;
    const Vector3f& p = trs.position;
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return LocalRows{Float4::Set((1.0f - (yy + zz)) * s.x, (xy - wz) * s.y, (xz + wy) * s.z, p.x),
                     Float4::Set((xy + wz) * s.x, (1.0f - (xx + zz)) * s.y, (yz - wx) * s.z, p.y),
                     Float4::Set((xz - wy) * s.x, (yz + wx) * s.y, (1.0f - (xx + yy)) * s.z, p.z)};
}

// world = parent · local, row by row: each row of the result is a weighted sum of the local rows,
// the parent's translation landing in the fourth lane.
void ComposeWorld(const TransformWorldMatrix& parent, const TransformTRS& trs, TransformWorldMatrix& world)
{
    const LocalRows local = ComputeLocalRows(trs);
    for (int r = 0; r < 3; ++r)
    {
        const float* p = parent.rows[r];
        Float4::V row = Float4::Set(0.0f, 0.0f, 0.0f, p[3]);
        row = Float4::MulAdd(Float4::Splat(p[2]), local.r2, row);
        row = Float4::MulAdd(Float4::Splat(p[1]), local.r1, row);
        row = Float4::MulAdd(Float4::Splat(p[0]), local.r0, row);
        Float4::Store(world.rows[r], row);
    }
}

void StoreLocalAsWorld(const TransformTRS& trs, TransformWorldMatrix& world)
{
    const LocalRows local = ComputeLocalRows(trs);
    Float4::Store(world.rows[0], local.r0);
    Float4::Store(world.rows[1], local.r1);
    Float4::Store(world.rows[2], local.r2);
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

namespace
{
// 1. Walk up from index while the entries are stale (a valid entry has valid ancestors), at most
//    one chunk per pass; a longer chain brings its upper part up to date first.
// 2. Compose down the collected chain, each entry from its now valid parent, and mark them valid.
[[gnu::noinline]] const TransformWorldMatrix& UpdateStaleChain(TransformHierarchy& hierarchy, int32_t index)
{
    int32_t chain[kStaleChainChunk];
    int count = 0;
    int32_t above = index;
    while (above != -1 && hierarchy.worldMatrixStale[above] != 0)
    {
        if (count == kStaleChainChunk)
        {
            TransformHierarchy::GetWorldMatrix(hierarchy, above);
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
} // namespace

// The common case, a stale entry under a valid parent (a tree read parents first), is one product.
const TransformWorldMatrix& TransformHierarchy::UpdateWorldMatrix(TransformHierarchy& hierarchy, int32_t index)
{
    const int32_t parent = hierarchy.parentIndices[index];
    if (parent == -1)
        StoreLocalAsWorld(hierarchy.localTRS[index], hierarchy.worldMatrices[index]);
    else if (hierarchy.worldMatrixStale[parent] == 0)
        ComposeWorld(hierarchy.worldMatrices[parent], hierarchy.localTRS[index], hierarchy.worldMatrices[index]);
    else
        return UpdateStaleChain(hierarchy, index);
    hierarchy.worldMatrixStale[index] = 0;
    return hierarchy.worldMatrices[index];
}
