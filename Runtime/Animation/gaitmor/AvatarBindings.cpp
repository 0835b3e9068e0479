/*
 * Ties the transforms below a root to the nodes of an avatar skeleton and copies poses between the
 * two. Both bind functions first walk the hierarchy into a temporary list of path hashes and node
 * indices, then keep the matches in one allocated AvatarBindings record. That record is the state
 * the rest shares: the pose functions read its arrays, and a destruction callback registered with
 * the record's address nulls entries in them. The record must therefore stay at its address until
 * DestroyAvatarBindings has removed the callbacks.
 */
#include "Runtime/Animation/gaitmor/AvatarBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/gaitmor/XformKernels.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace gaitmor
{
namespace
{
// The length leaves out the terminating zero, so feeding "Hips", "/" and "Spine" in turn gives the
// same state as feeding "Hips/Spine" once.
uint32_t Feed(uint32_t state, const char* text)
{
    return Crc32Update(state, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

const char* NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

int32_t FindNameID(const AvatarConstant& avatar, uint32_t id)
{
    for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
    {
        if (avatar.m_SkeletonNameIDArray[i] == id)
            return int32_t(i);
    }
    return -1;
}

int32_t FindNode(const AvatarConstant* avatar, uint32_t id)
{
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    return skeleton != nullptr ? FindSkeletonNode(*skeleton, id) : -1;
}

// Event 2 of a bound transform: every entry of it goes at once.
void OnBoundTransformEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != Object::kDestroyEvent)
        return;
    auto& bindings = *static_cast<AvatarBindings*>(userData);
    // Entries are nulled in place and the counts stay as they are, so positions keep their
    // meaning: nodeTransforms[i] still belongs to node i, and scaleFlags[e] in
    // WriteExposedTransforms still matches exposed[e].
    for (uint64_t i = 0; i < bindings.nodeCount; ++i)
    {
        if (bindings.nodeTransforms[i] == object)
            bindings.nodeTransforms[i] = nullptr;
    }
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
    {
        if (bindings.exposed[i].transform == object)
            bindings.exposed[i].transform = nullptr;
    }
}

void Listen(AvatarBindings& bindings, Transform* transform)
{
    EventManager& events = GetEventManager();
    // A registration is identified by transform, function and record, so two records can watch one
    // transform, while a transform listed twice in one record is registered only once.
    if (transform != nullptr && !events.HasCallback(transform, &OnBoundTransformEvent, &bindings))
        events.AttachCallback(transform, &OnBoundTransformEvent, &bindings);
}

void AttachListeners(AvatarBindings& bindings)
{
    for (uint64_t i = 0; i < bindings.nodeCount; ++i)
        Listen(bindings, bindings.nodeTransforms[i]);
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
        Listen(bindings, bindings.exposed[i].transform);
}

void DetachListeners(AvatarBindings& bindings)
{
    EventManager* events = GetEventManagerPtr();
    if (events == nullptr)
        return;
    const auto detach = [&](Transform* transform) {
        if (transform != nullptr && events->HasCallback(transform, &OnBoundTransformEvent, &bindings))
            events->DetachCallback(transform, &OnBoundTransformEvent, &bindings);
    };
    for (uint64_t i = 0; i < bindings.nodeCount; ++i)
        detach(bindings.nodeTransforms[i]);
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
        detach(bindings.exposed[i].transform);
}

// T() makes pointers null and gives ExposedTransform its -1 defaults. The arrays are later freed
// without running destructors, so T must not need one. The result is null when the allocation
// fails.
template <class T>
T* NewArray(memory::Allocator& allocator, uint64_t count)
{
    auto* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) > 8 ? alignof(T) : 8));
    if (array != nullptr)
    {
        for (uint64_t i = 0; i < count; ++i)
            new (&array[i]) T();
    }
    return array;
}

// The skin's root bone node on the transform's game object, -1 when none.
int32_t SkinRootNode(const Transform& transform, const AvatarConstant* avatar)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    const auto* skin = gameObject != nullptr ? gameObject->GetComponent<SkinnedMeshRenderer>() : nullptr;
    const Mesh* mesh = skin != nullptr ? skin->GetSharedMesh() : nullptr;
    if (mesh == nullptr || mesh->GetRootBoneNameHash() == 0)
        return -1;
    return FindNode(avatar, mesh->GetRootBoneNameHash());
}
} // namespace

void CollectTransformPaths(Transform* transform, uint32_t crcState, dynamic_array<TransformPathEntry>& entries, const AvatarConstant* avatar,
                           bool matchByPath)
{
    TransformPathEntry entry;
    entry.pathHash = Crc32End(crcState);
    entry.transform = transform;
    if (matchByPath)
        entry.nodeIndex = FindNode(avatar, entry.pathHash);
    else
        entry.nodeIndex = avatar != nullptr ? FindNameID(*avatar, entry.pathHash) : -1;
    // Pushing before the recursion puts parents ahead of children and earlier siblings ahead of
    // later ones, the order that decides ties in BindAvatarToHierarchy.
    entries.push_back(entry);
    for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
    {
        Transform* child = transform->GetChild(c);
        // Each child starts from a fresh copy, so the separator fed for one sibling does not leak
        // into the next. At the root the state is still Crc32Begin(), so a child hashes as "Hips"
        // and its own child as "Hips/Spine", without a leading slash.
        uint32_t state = crcState;
        if (state != Crc32Begin())
            state = Feed(state, "/");
        CollectTransformPaths(child, Feed(state, NameOf(*child)), entries, avatar, matchByPath);
    }
}

AvatarBindings* BindAvatarToHierarchy(Transform* root, const AvatarConstant* avatar, memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> entries(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, Crc32Begin(), entries, avatar, true);
    AvatarBindings* bindings = CreateBlobTarget<AvatarBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    bindings->nodeCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    const GameObject* rootObject = root->GetGameObjectPtr();
    bindings->rootInstanceID = rootObject != nullptr ? rootObject->GetInstanceID() : 0;
    // Without skeleton nodes the record is still returned, holding the root's instance ID but no
    // arrays, so a null result means that an allocation failed.
    if (bindings->nodeCount == 0)
        return bindings;
    bindings->nodeTransforms = NewArray<Transform*>(allocator, bindings->nodeCount);
    bindings->defaultPose = CreateSkeletonPose(*skeleton, allocator);
    if (bindings->nodeTransforms == nullptr || bindings->defaultPose == nullptr)
    {
        DestroyAvatarBindings(bindings, allocator);
        return nullptr;
    }

    // The marks: the hips' node with its ancestors, then every human node (generic avatars: none).
    dynamic_array<uint8_t> marked(MemoryLabel::TempAlloc);
    marked.resize_initialized(size_t(bindings->nodeCount), 0);
    if (avatar->m_HumanSkeletonIndexCount > 0)
    {
        // Marks the starting node and everything above it: from node 4 with parent 2, whose parent
        // is 0, nodes 4, 2 and 0 are marked. The walk ends because a valid skeleton stores each
        // parent before its child, as ValidSkeleton demands.
        for (int32_t n = avatar->m_HumanSkeletonIndexArray[0]; n >= 0; n = skeleton->m_Node[n].m_ParentId)
            marked[size_t(n)] = 1;
        for (uint32_t j = 0; j < avatar->m_HumanSkeletonIndexCount; ++j)
        {
            if (avatar->m_HumanSkeletonIndexArray[j] >= 0)
                marked[size_t(avatar->m_HumanSkeletonIndexArray[j])] = 1;
        }
    }
    for (const TransformPathEntry& entry : entries)
    {
        // Two siblings both named "Arm" share a path hash and so a node index. The first takes the
        // node and clears its mark; the second finds 0 and is skipped.
        if (entry.nodeIndex < 0 || marked[size_t(entry.nodeIndex)] == 0)
            continue;
        bindings->nodeTransforms[entry.nodeIndex] = entry.transform;
        bindings->bindFlags = kAvatarNodesBound;
        marked[size_t(entry.nodeIndex)] = 0; // the first in walk order wins
    }
    // Has to follow the loop above, since only entries already filled are read. Nodes without a
    // transform keep the values CreateSkeletonPose gave them.
    ReadDefaultPoseFromTransforms(*bindings, *bindings->defaultPose);
    AttachListeners(*bindings);
    return bindings;
}

AvatarBindings* BindAvatarToExposedTransforms(Transform* root, const AvatarConstant* avatar, memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> entries(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, Crc32Begin(), entries, avatar, false);
    AvatarBindings* bindings = CreateBlobTarget<AvatarBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    dynamic_array<ExposedTransform> kept(MemoryLabel::TempAlloc);
    for (const TransformPathEntry& entry : entries)
    {
        if (entry.transform->GetParent() != root)
            continue;
        ExposedTransform record{entry.transform, entry.nodeIndex, entry.nodeIndex};
        // The skin's root bone replaces only rootNode. A child whose path gives node 7 and whose
        // skin gives 3 is recorded as 7 and 3; with no path match it becomes -1 and 3 and is still
        // kept.
        const int32_t skinRoot = SkinRootNode(*entry.transform, avatar);
        if (skinRoot >= 0)
            record.rootNode = skinRoot;
        if (record.rootNode != -1)
            kept.push_back(record);
    }
    if (!kept.empty())
    {
        bindings->exposed = NewArray<ExposedTransform>(allocator, kept.size());
        if (bindings->exposed == nullptr)
        {
            DestroyAvatarBindings(bindings, allocator);
            return nullptr;
        }
        bindings->exposedCount = kept.size();
        std::memcpy(bindings->exposed, kept.data(), sizeof(ExposedTransform) * kept.size());
    }
    AttachListeners(*bindings);
    return bindings;
}

void ReadDefaultPoseFromTransforms(const AvatarBindings& bindings, SkeletonPose& pose)
{
    for (uint64_t i = 0; i < bindings.nodeCount && i < pose.m_Count; ++i)
    {
        Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const Vector3f t = transform->GetLocalPosition();
        const Quaternionf q = transform->GetLocalRotation();
        pose.m_X[i].t = math::float3{t.x, t.y, t.z, 0.0f};
        pose.m_X[i].q = math::float4{q.x, q.y, q.z, q.w};
    }
}

void DestroyAvatarBindings(AvatarBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Must come first: detaching reads the arrays freed below, and a callback left registered
    // would carry the address of a freed record.
    DetachListeners(*bindings);
    if (bindings->nodeTransforms != nullptr)
        allocator.Deallocate(bindings->nodeTransforms);
    if (bindings->exposed != nullptr)
        allocator.Deallocate(bindings->exposed);
    DestroySkeletonPose(bindings->defaultPose, allocator);
    allocator.Deallocate(bindings);
}

// The pose is indexed by node without a length test, so it must hold at least nodeCount entries. A
// firstNode of 1 leaves the transform of node 0 as it is.
void WritePoseToBoundTransforms(const AvatarBindings& bindings, const SkeletonPose& pose, size_t firstNode)
{
    for (uint64_t i = firstNode; i < bindings.nodeCount; ++i)
    {
        Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const math::xform& x = pose.m_X[i];
        transform->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
        transform->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
    }
}

namespace
{
// A root scale component this close to 0 divides as 1: the exposed transform keeps its own size.
constexpr float kSmallestRootScale = 1e-9f;

float SafeScale(float s) { return std::fabs(s) < kSmallestRootScale ? 1.0f : s; }
} // namespace

void WriteExposedTransforms(const AvatarBindings& bindings, const SkeletonPose& globalPose, const uint8_t* scaleFlags)
{
    if (globalPose.m_Count == 0)
        return;
    const math::xform& root = globalPose.m_X[0];
    // The conjugate equals the inverse only for a unit quaternion, hence the normalization first.
    const math::float4 inverse = math::QuatConj(math::QuatNormalize(root.q));
    const math::float3 scale{SafeScale(root.s.x), SafeScale(root.s.y), SafeScale(root.s.z), 0.0f};
    for (uint64_t e = 0; e < bindings.exposedCount; ++e)
    {
        const ExposedTransform& exposed = bindings.exposed[e];
        if (exposed.transform == nullptr || exposed.rootNode < 0 || uint32_t(exposed.rootNode) >= globalPose.m_Count)
            continue;
        const math::xform& x = globalPose.m_X[exposed.rootNode];
        // Brings the node into the root's frame: subtract, rotate back, then divide by the scale.
        // With an unrotated root at x = 1 scaled by 2, a node at x = 5 gets local x = (5 - 1) / 2
        // = 2.
        const math::float3 offset = math::QuatRotate(inverse, math::float3{x.t.x - root.t.x, x.t.y - root.t.y, x.t.z - root.t.z, 0.0f});
        const math::float4 q = math::QuatMul(inverse, x.q);
        exposed.transform->SetLocalPosition(Vector3f(offset.x / scale.x, offset.y / scale.y, offset.z / scale.z));
        exposed.transform->SetLocalRotation(Quaternionf(q.x, q.y, q.z, q.w));
        if (scaleFlags != nullptr && scaleFlags[e] != 0)
            exposed.transform->SetLocalScale(Vector3f(x.s.x / scale.x, x.s.y / scale.y, x.s.z / scale.z));
    }
}

// The write functions above do not call this themselves; the caller runs it once they are done.
// Null is ignored.
void FlushTransformChanges(Transform* transform)
{
    if (transform != nullptr)
        transform->SendPendingChanges();
}
} // namespace gaitmor
