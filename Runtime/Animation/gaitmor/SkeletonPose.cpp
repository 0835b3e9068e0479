#include "Runtime/Animation/gaitmor/SkeletonPose.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gaitmor
{
using math::affineX;
using math::float4;
using math::xform;

namespace
{
constexpr size_t kHeaderAlignment = 8;
constexpr size_t kVectorAlignment = 16;

template <class T>
SkeletonPoseT<T>* CreatePose(uint32_t count, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(SkeletonPoseT<T>), kHeaderAlignment);
    if (header == nullptr)
        return nullptr;
    SkeletonPoseT<T>* pose = new (header) SkeletonPoseT<T>();
    if (count == 0)
        return pose;
    void* elements = allocator.Allocate(sizeof(T) * count, kVectorAlignment);
    if (elements == nullptr)
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i)
        new (static_cast<T*>(elements) + i) T();
    pose->m_Count = count;
    pose->m_X.Set(static_cast<T*>(elements));
    return pose;
}

template <class T>
void DestroyPose(SkeletonPoseT<T>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}
} // namespace

SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator)
{
    return CreatePose<xform>(count, allocator);
}

AffinePose* CreateAffinePose(uint32_t count, memory::Allocator& allocator)
{
    return CreatePose<affineX>(count, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void DestroyAffinePose(AffinePose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    std::copy(source.m_X.Get(), source.m_X.Get() + count, destination.m_X.Get());
}

void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (index[i] >= 0)
            destination.m_X[index[i]] = source.m_X[i];
    }
}

void SkeletonPoseToAffine(const SkeletonPose& pose, AffinePose& affine)
{
    const uint32_t count = std::min(pose.m_Count, affine.m_Count);
    const xform* source = pose.m_X.Get();
    affineX* destination = affine.m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = math::XformToAffine(source[i]);
}

void ComputeGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_NodeCount == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_NodeCount; ++i)
        g[i] = math::ComposeXform(g[nodes[i].m_ParentId], l[i]);
}

void ComputeGlobalAffinePose(const Skeleton& skeleton, const AffinePose& local, AffinePose& global)
{
    if (skeleton.m_NodeCount == 0)
        return;
    const Node* nodes = skeleton.m_Node.Get();
    const affineX* l = local.m_X.Get();
    affineX* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_NodeCount; ++i)
        g[i] = math::MulAffine(g[nodes[i].m_ParentId], l[i]);
}

// The chains recurse towards the stop node; depth is the chain's length, a few dozen at most.
void ComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node] = local.m_X[node];
        return;
    }
    if (node != stop)
        ComputeGlobalChain(skeleton, local, global, parent, stop);
    global.m_X[node] = math::ComposeXform(global.m_X[parent], local.m_X[node]);
}

void ComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node] = global.m_X[node];
            return;
        }
        local.m_X[node] = math::RelativeXform(global.m_X[parent], global.m_X[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

void ComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node].q = local.m_X[node].q;
        return;
    }
    if (node != stop)
        ComputeGlobalRotationChain(skeleton, local, global, parent, stop);
    global.m_X[node].q = math::QuatNormalize(math::QuatMul(global.m_X[parent].q, local.m_X[node].q));
}

void ComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node].q = global.m_X[node].q;
            return;
        }
        local.m_X[node].q = math::QuatNormalize(math::QuatMul(math::QuatConj(global.m_X[parent].q), global.m_X[node].q));
        if (node == stop)
            return;
        node = parent;
    }
}

float4 GlobalRotationWithScaleSigns(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    float4 r = local.m_X[node].q;
    for (int32_t a = skeleton.m_Node[node].m_ParentId; a != -1; a = skeleton.m_Node[a].m_ParentId)
    {
        const math::float3& s = local.m_X[a].s;
        const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
        // Each component flips when the other two axes disagree in sign.
        if (ny != nz)
            r.x = -r.x;
        if (nx != nz)
            r.y = -r.y;
        if (nx != ny)
            r.z = -r.z;
        r = math::QuatMul(local.m_X[a].q, r);
    }
    return r;
}
} // namespace gaitmor
