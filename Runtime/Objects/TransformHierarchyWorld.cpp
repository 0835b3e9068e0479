// Whole-subtree world queries over the hierarchy's flat arrays.
#include "Runtime/Objects/TransformHierarchy.h"

namespace
{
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
