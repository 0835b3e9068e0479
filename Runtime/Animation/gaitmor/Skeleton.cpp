#include "Runtime/Animation/gaitmor/Skeleton.h"

#include <cstring>
#include <new>

namespace gaitmor
{
namespace
{
constexpr size_t kHeaderAlignment = 8;
constexpr size_t kIndexAlignment = 4;
constexpr size_t kVectorAlignment = 16;
constexpr uint8_t kAllBitsSet = 0xFF;
} // namespace

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(Skeleton), kHeaderAlignment);
    if (header == nullptr)
        return nullptr;
    Skeleton* skeleton = new (header) Skeleton();
    if (nodeCount != 0)
    {
        void* nodes = allocator.Allocate(sizeof(Node) * nodeCount, kIndexAlignment);
        void* ids = nodes != nullptr ? allocator.Allocate(sizeof(uint32_t) * nodeCount, kIndexAlignment) : nullptr;
        if (ids == nullptr)
        {
            allocator.Deallocate(nodes);
            allocator.Deallocate(header);
            return nullptr;
        }
        std::memset(nodes, kAllBitsSet, sizeof(Node) * nodeCount);
        std::memset(ids, 0, sizeof(uint32_t) * nodeCount);
        skeleton->m_NodeCount = nodeCount;
        skeleton->m_Node.Set(static_cast<Node*>(nodes));
        skeleton->m_ID.Set(static_cast<uint32_t*>(ids));
    }
    if (axesCount != 0)
    {
        void* axes = allocator.Allocate(sizeof(Axes) * axesCount, kVectorAlignment);
        if (axes == nullptr)
        {
            DestroySkeleton(skeleton, allocator);
            return nullptr;
        }
        for (uint32_t i = 0; i < axesCount; ++i)
            new (static_cast<Axes*>(axes) + i) Axes();
        skeleton->m_AxesCount = axesCount;
        skeleton->m_AxesArray.Set(static_cast<Axes*>(axes));
    }
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton->m_ID.Get());
    allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_NodeCount = source.m_NodeCount;
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
    {
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    }
    return -1;
}

int32_t* BuildSkeletonIndexMap(int32_t* out, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
        out[i] = FindSkeletonNode(b, a.m_ID[i]);
    return out;
}

int32_t* BuildReverseIndexMap(int32_t* out, const int32_t* map, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t j = 0; j < b.m_NodeCount; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
    {
        if (map[i] != -1)
            out[map[i]] = int32_t(i);
    }
    return out;
}
} // namespace gaitmor
