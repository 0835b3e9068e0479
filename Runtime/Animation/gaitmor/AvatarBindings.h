#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Transform;

// Which transform below an animator's binding root stands for which avatar skeleton node, in the full
// form (the hierarchy is kept) and the exposed form (only direct children of the root). Transforms
// are named by the CRC-32 of their path below the root ("/"-joined names; the root itself 0). The
// record holds its transforms weakly: a destroyed transform is nulled in it at once. Main thread.
namespace gaitmor
{
struct TransformPathEntry
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t nodeIndex = -1;
};

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t skeletonNode = -1;
    int32_t rootNode = -1; // the node whose global pose places it (a skin's root bone, else skeletonNode)
};

constexpr int32_t kAvatarNodesBound = 3;

struct alignas(8) AvatarBindings
{
    uint64_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    int32_t bindFlags = 0; // kAvatarNodesBound when any node has a transform
    int32_t rootInstanceID = 0;
    uint64_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;
    SkeletonPose* defaultPose = nullptr;
};

// Depth first, a transform before its children: each entry's path hash (crcState carried down, no
// separator directly below the root) and its node, by the skeleton ids (matchByPath) or by
// m_SkeletonNameIDArray. Start with crcState = Crc32Begin() at the root.
void CollectTransformPaths(Transform* transform, uint32_t crcState, dynamic_array<TransformPathEntry>& entries, const AvatarConstant* avatar,
                           bool matchByPath);

// Full form: the human bones and the ancestors of the hips, first transform in walk order wins; a
// generic avatar binds nothing. The default pose is read from the bound transforms.
AvatarBindings* BindAvatarToHierarchy(Transform* root, const AvatarConstant* avatar, memory::Allocator& allocator);
// Exposed form: direct children of root whose path names a skeleton node, or that carry a skinned
// mesh whose root bone is one.
AvatarBindings* BindAvatarToExposedTransforms(Transform* root, const AvatarConstant* avatar, memory::Allocator& allocator);
// Local positions and rotations of the bound transforms (scales stay as the pose holds them).
void ReadDefaultPoseFromTransforms(const AvatarBindings& bindings, SkeletonPose& pose);
// Detaches the destruction listeners, then frees the arrays, the pose and the record; null does nothing.
void DestroyAvatarBindings(AvatarBindings* bindings, memory::Allocator& allocator);
// Nodes from firstNode on that have a transform get the pose's t and q (deferred notification).
void WritePoseToBoundTransforms(const AvatarBindings& bindings, const SkeletonPose& pose, size_t firstNode);
// Each exposed transform placed from its node of the global pose, relative to node 0 (the animator's
// root): local position and rotation, and scale where scaleFlags (one per exposed transform, may
// be null) says a scale curve drives it.
void WriteExposedTransforms(const AvatarBindings& bindings, const SkeletonPose& globalPose, const uint8_t* scaleFlags);
// Sends the changes the writes left pending below transform.
void FlushTransformChanges(Transform* transform);
} // namespace gaitmor
