/*
 * Connects a clip set's curves to a live transform tree and builds the value arrays those curves
 * fill. The hierarchy form points transform curves straight at Transforms, while the avatar form
 * keeps none and reaches skeleton nodes through the bone indices of the bound value set. Both
 * forms walk the tree, decide how many constant curves to keep, carve one block, bind the property
 * curves, create and fill the value set, and attach destroy listeners last. The passes agree on a
 * curve's value slot by counting kinds in binding order with Ordinals, so they must see the same
 * kinds in the same order. Destruction detaches the listeners before it frees the memory.
 */
#include "Runtime/Animation/gaitmor/ControllerBindings.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/gaitmor/EulerRotation.h"
#include "Runtime/Animation/gaitmor/InPlaceAllocator.h"
#include "Runtime/Animation/gaitmor/LayerConstant.h"
#include "Runtime/Animation/gaitmor/RootMotion.h"
#include "Runtime/Animation/gaitmor/StateMachineConstant.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/gaitmor/BlendTreeConstant.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace gaitmor
{
namespace
{
constexpr float kRadiansToDegrees = 57.2957764f;
constexpr size_t kCurveAlignment = 8;

bool IsHumanoid(const AvatarConstant* avatar)
{
    // The skeleton must have at least one node, so an avatar with an empty human part counts as
    // not humanoid.
    return avatar != nullptr && !avatar->m_Human.IsNull() && !avatar->m_Human->m_Skeleton.IsNull() &&
           avatar->m_Human->m_Skeleton->m_NodeCount > 0;
}

bool HasSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_AvatarSkeleton.IsNull() && avatar->m_AvatarSkeleton->m_NodeCount > 0;
}

int32_t FindNode(const AvatarConstant* avatar, uint32_t path)
{
    // Without a skeleton the result is -1, the same value callers test for when a path names no
    // node.
    return HasSkeleton(avatar) ? FindSkeletonNode(*avatar->m_AvatarSkeleton, path) : -1;
}

// Counts transform curves by value array: rotation and Euler share the rotations.
struct Ordinals
{
    int32_t position = 0;
    int32_t rotation = 0;
    int32_t scale = 0;

    // The curve's ordinal in its array, advanced; -1 for a kind that is no transform curve.
    int32_t Next(uint32_t kind)
    {
        // The kinds position, rotation, Euler, scale, position get the ordinals 0, 0, 1, 0, 1.
        switch (kind)
        {
            case kBoundCurvePosition: return position++;
            case kBoundCurveRotation:
            case kBoundCurveEuler: return rotation++;
            case kBoundCurveScale: return scale++;
            default: return -1;
        }
    }
};

uint32_t ConstantFloatCount(uint32_t kind)
{
    // The width of one constant curve's values. It must match what RestValue writes, since
    // CountNonConstantTransformCurves steps through the constants by it.
    return kind == kBoundCurveRotation ? 4 : 3;
}

// Visits the transform, float and object reference curves, which lets listener code treat the
// three arrays as one.
template <class Function>
void ForEachCurve(ControllerBindings& bindings, Function function)
{
    for (uint64_t i = 0; i < bindings.transformCurveCount; ++i)
        function(bindings.transformCurves[i]);
    for (uint64_t i = 0; i < bindings.floatCurveCount; ++i)
        function(bindings.floatCurves[i]);
    for (uint64_t i = 0; i < bindings.pptrCurveCount; ++i)
        function(bindings.pptrCurves[i]);
}

// Called by the event manager with the bindings as user data. A destroyed object can be the target
// of several curves, so the search does not stop at the first match.
void OnTargetEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != Object::kDestroyEvent)
        return;
    ForEachCurve(*static_cast<ControllerBindings*>(userData), [object](BoundCurve& curve) {
        // Resetting the whole curve drops its target and value pointer together, so neither is
        // left pointing into the destroyed object.
        if (curve.target == object)
            curve = BoundCurve{};
    });
}

void AttachListeners(ControllerBindings& bindings)
{
    EventManager& events = GetEventManager();
    ForEachCurve(bindings, [&](BoundCurve& curve) {
        // Curves often share a target, such as the position and rotation of one transform. The
        // test keeps this to one callback per target for these bindings.
        if (curve.target != nullptr && !events.HasCallback(curve.target, &OnTargetEvent, &bindings))
            events.AttachCallback(curve.target, &OnTargetEvent, &bindings);
    });
}

// Undoes AttachListeners. It finds the objects through the curves' targets, so it has to run while
// the curve arrays are still alive.
void DetachListeners(ControllerBindings& bindings)
{
    // The pointer form is used because the manager may be absent here, and then there is nothing
    // to detach from.
    EventManager* events = GetEventManagerPtr();
    if (events == nullptr)
        return;
    ForEachCurve(bindings, [&](BoundCurve& curve) {
        // After the first curve of a shared target has detached, this test is false for the
        // others.
        if (curve.target != nullptr && events->HasCallback(curve.target, &OnTargetEvent, &bindings))
            events->DetachCallback(curve.target, &OnTargetEvent, &bindings);
    });
}

// The rest value of constant curve i as floats (3 or 4); false when the curve has no rest value.
bool RestValue(const ClipBindingSet& set, uint32_t i, const TransformPathEntry* walk, const int32_t* walkIndex, const AvatarConstant* avatar,
               float* out)
{
    const TransformBinding& curve = set.transformBindings[i];
    Vector3f vector(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // A walk index array selects the hierarchy form, where rest values come from the live
    // transforms. Without one they come from the avatar's stored skeleton pose.
    if (walkIndex != nullptr)
    {
        // -1 marks a curve that matched no transform or was left out as a human bone.
        if (walkIndex[i] == -1)
            return false;
        Transform& transform = *walk[walkIndex[i]].transform;
        switch (curve.attribute)
        {
            case kBoundCurvePosition: vector = transform.GetLocalPosition(); break;
            case kBoundCurveScale: vector = transform.GetLocalScale(); break;
            case kBoundCurveRotation: rotation = transform.GetLocalRotation(); break;
            default: vector = QuaternionToEuler(transform.GetLocalRotation(), kOrderZXY) * kRadiansToDegrees; break;
        }
    }
    else
    {
        const int32_t node = FindNode(avatar, curve.path);
        // The node index is valid for the pose array only after this test, since FindNode reports
        // a missing path as -1.
        if (node == -1 || avatar->m_AvatarSkeletonPose.IsNull())
            return false;
        const math::xform& x = avatar->m_AvatarSkeletonPose->m_X[size_t(node)];
        switch (curve.attribute)
        {
            case kBoundCurvePosition: vector = Vector3f(x.t.x, x.t.y, x.t.z); break;
            case kBoundCurveScale: vector = Vector3f(x.s.x, x.s.y, x.s.z); break;
            case kBoundCurveRotation: rotation = Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w); break;
            default:
            {
                // the stored constants are degrees in both forms
                const math::float3 euler = math::QuaternionToEulerRadians(x.q);
                vector = Vector3f(euler.x, euler.y, euler.z) * kRadiansToDegrees;
                break;
            }
        }
    }
    // Four floats for a rotation and three for the other kinds, in step with ConstantFloatCount.
    if (curve.attribute == kBoundCurveRotation)
    {
        out[0] = rotation.x;
        out[1] = rotation.y;
        out[2] = rotation.z;
        out[3] = rotation.w;
    }
    else
    {
        out[0] = vector.x;
        out[1] = vector.y;
        out[2] = vector.z;
    }
    return true;
}

// Whether a state of the layer's state machine, in the layer's motion set, has a blend-tree leaf
// whose clip carries root motion curves.
bool LayerPlaysRootMotion(const ControllerConstant& controller, const LayerConstant& layer, const AnimationSet* animationSet)
{
    // Both the clips and a valid state machine index are needed to reach any clip, so a layer
    // lacking either one plays no root motion.
    if (animationSet == nullptr || layer.m_StateMachineIndex >= controller.m_StateMachineArray.size())
        return false;
    const StateMachineConstant& machine = *controller.m_StateMachineArray[layer.m_StateMachineIndex];
    for (const OffsetPtr<StateConstant>& state : machine.m_StateConstantArray)
    {
        // The motion set index selects one blend tree per state. States with no entry for this
        // set, or with a tree index that is negative or out of range, are passed over.
        if (layer.m_StateMachineMotionSetIndex >= state->m_BlendTreeConstantIndexArray.size())
            continue;
        const int32_t tree = state->m_BlendTreeConstantIndexArray[layer.m_StateMachineMotionSetIndex];
        if (tree < 0 || uint32_t(tree) >= state->m_BlendTreeConstantArray.size())
            continue;
        for (const OffsetPtr<BlendTreeNodeConstant>& node : state->m_BlendTreeConstantArray[size_t(tree)]->m_NodeArray)
        {
            // Nodes with children only blend, so clips are looked up on leaves. A leaf whose clip
            // ID is past the set's clips is skipped.
            if (node->m_ChildIndices.size() != 0 || node->m_ClipID >= animationSet->clipCount)
                continue;
            const AnimationClip* clip = animationSet->clips[node->m_ClipID].clip;
            const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
            if (muscle != nullptr && HasMotionCurves(*muscle))
                return true;
        }
    }
    return false;
}

// Which layers may move the root: the layer's mask weighs the root bone, or it is layer 0 with no
// mask naming it, or one of its clips moves the root.
void FillLayerRootMotion(BoundValueSet& values, const ControllerConstant& controller)
{
    const AvatarConstant* avatar = values.avatar;
    // Stays 0 when the avatar names no root motion bone, and the mask search below then looks for
    // a path hash of 0.
    uint32_t rootID = 0;
    if (avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 && HasSkeleton(avatar))
        rootID = avatar->m_AvatarSkeleton->m_ID[size_t(avatar->m_RootMotionBoneIndex)];
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *controller.m_LayerArray[l];
        bool listed = false;
        bool weighed = false;
        if (!layer.m_SkeletonMask.IsNull())
        {
            for (const SkeletonMaskElement& element : layer.m_SkeletonMask->m_Data)
            {
                if (element.m_PathHash != rootID)
                    continue;
                listed = true;
                // The first element with the root's hash decides, because the search ends there.
                weighed = element.m_Weight > 0.0f;
                break;
            }
        }
        // A mask that lists the root with weight 0 turns layer 0 off, unless one of the layer's
        // clips has motion curves. Layer 1 without a mask gets 1 only through such a clip.
        values.layerRootMotion[l] = (weighed || (l == 0 && !listed) || LayerPlaysRootMotion(controller, layer, values.animationSet)) ? 1 : 0;
    }
}

// Returns null only when the record itself cannot be allocated. If an inner array fails, its
// pointer stays null and the set is still returned, so code using the set tests the members it
// needs.
BoundValueSet* CreateBoundValueSet(const ControllerConstant* controller, const AnimationSet* animationSet, uint32_t count,
                                   const AvatarConstant* avatar, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(BoundValueSet), alignof(BoundValueSet));
    if (memory == nullptr)
        return nullptr;
    auto* values = new (memory) BoundValueSet();
    values->avatar = avatar;
    values->controller = controller;
    values->animationSet = animationSet;
    if (HasSkeleton(avatar))
    {
        const uint32_t nodes = avatar->m_AvatarSkeleton->m_NodeCount;
        values->boneCurves = static_cast<BoneValueIndices*>(allocator.Allocate(sizeof(BoneValueIndices) * nodes, alignof(BoneValueIndices)));
        // The null test sits in the loop condition, so a failed allocation skips the construction.
        for (uint32_t i = 0; values->boneCurves != nullptr && i < nodes; ++i)
            new (&values->boneCurves[i]) BoneValueIndices();
    }
    if (animationSet != nullptr && animationSet->values != nullptr)
    {
        // The value array is created from this clone, so a set with values also has its constant.
        // InitializeBoundValues relies on that when it dereferences the constant after testing the
        // values alone.
        values->constant = CloneValueArrayConstant(*animationSet->values, count, allocator);
        if (values->constant != nullptr)
            values->values = CreateValueArray(*values->constant, allocator);
    }
    if (controller != nullptr && controller->m_LayerCount > 0)
    {
        values->layerRootMotion = static_cast<uint8_t*>(allocator.Allocate(controller->m_LayerCount, 1));
        if (values->layerRootMotion != nullptr)
            FillLayerRootMotion(*values, *controller);
    }
    return values;
}

// Frees what CreateBoundValueSet allocated, the record last. The avatar, controller and animation
// set are merely pointed to and are not released here.
void DestroyBoundValueSet(BoundValueSet* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    allocator.Deallocate(values->boneCurves);
    allocator.Deallocate(values->layerRootMotion);
    if (values->constant != nullptr)
        DestroyValueArrayConstant(values->constant, allocator);
    if (values->values != nullptr)
        DestroyValueArray(values->values, allocator);
    allocator.Deallocate(values);
}

// The skeleton node each kept transform curve drives: by its walk entry (hierarchy) or its path.
void FillBoneCurveIndices(ControllerBindings& bindings, const ClipBindingSet& set, uint32_t kept, const TransformPathEntry* walk,
                          const int32_t* walkIndex)
{
    BoundValueSet& values = *bindings.boundValues;
    if (values.boneCurves == nullptr)
        return;
    Ordinals ordinals;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = set.transformBindings[i].attribute;
        // Taken before the curve can be skipped, because a curve without a node still occupies a
        // slot. Moving it below the test would shift the slots of all later curves of that kind.
        const int32_t ordinal = ordinals.Next(kind);
        int32_t node = -1;
        if (walkIndex != nullptr)
            node = walkIndex[i] != -1 ? walk[walkIndex[i]].nodeIndex : -1;
        else
            node = FindNode(values.avatar, set.transformBindings[i].path);
        // An unknown node or a kind that is no transform curve leaves the bone indices as they
        // were.
        if (node == -1 || ordinal == -1)
            continue;
        // If two curves of one kind drive the same node, the later one wins. Rotation and Euler
        // curves both land in the quaternion index.
        BoneValueIndices& bone = values.boneCurves[node];
        if (kind == kBoundCurvePosition)
            bone.position = ordinal;
        else if (kind == kBoundCurveScale)
            bone.scale = ordinal;
        else
            bone.quaternion = ordinal;
    }
}

// Gives the value arrays their starting contents. The hierarchy form reads the bound transforms.
// The avatar form copies the skeleton pose through the bone indices, so FillBoneCurveIndices has
// to run first.
void InitializeBoundValues(ControllerBindings& bindings, bool hierarchy)
{
    BoundValueSet& set = *bindings.boundValues;
    if (set.values == nullptr)
        return;
    ValueArray& values = *set.values;
    if (hierarchy)
    {
        Ordinals ordinals;
        for (uint64_t i = 0; i < bindings.transformCurveCount; ++i)
        {
            const BoundCurve& curve = bindings.transformCurves[i];
            // Advanced for unbound curves as well. This works because the binder stores the kind
            // even on a curve that found no transform.
            const int32_t ordinal = ordinals.Next(uint32_t(curve.kind));
            if (curve.target == nullptr || ordinal == -1)
                continue;
            // The cast holds because transform curves get their targets from walk entries alone,
            // and those are Transforms.
            Transform& transform = *static_cast<Transform*>(curve.target);
            if (curve.kind == kBoundCurvePosition)
            {
                const Vector3f p = transform.GetLocalPosition();
                values.m_PositionValues[size_t(ordinal)] = math::float3{p.x, p.y, p.z};
            }
            else if (curve.kind == kBoundCurveScale)
            {
                const Vector3f s = transform.GetLocalScale();
                values.m_ScaleValues[size_t(ordinal)] = math::float3{s.x, s.y, s.z};
            }
            else
            {
                // Euler curves arrive here too, so their starting value is stored as a quaternion
                // like that of a rotation curve.
                const Quaternionf q = transform.GetLocalRotation();
                values.m_QuaternionValues[size_t(ordinal)] = math::float4{q.x, q.y, q.z, q.w};
            }
        }
    }
    else if (set.boneCurves != nullptr && !set.avatar->m_AvatarSkeletonPose.IsNull())
        SkeletonPoseToValues(*set.avatar->m_AvatarSkeletonPose, set.boneCurves, values);
    // Float curve i belongs to float value i. The second bound protects a value array shorter than
    // the curve list, and an unbound curve leaves its value untouched.
    for (uint64_t i = 0; i < bindings.floatCurveCount && i < values.m_FloatCount; ++i)
        if (bindings.floatCurves[i].kind != kBoundCurveUnbound)
            values.m_FloatValues[i] = GetBoundFloatValue(bindings.floatCurves[i]);
    for (uint64_t i = 0; i < bindings.pptrCurveCount && i < values.m_IntCount; ++i)
        if (bindings.pptrCurves[i].kind != kBoundCurveUnbound)
            values.m_IntValues[i] = GetBoundPPtrValue(bindings.pptrCurves[i]);
    const ControllerConstant* controller = set.controller;
    // The controller's default values are copied after the curve values. The slot array has one
    // entry per controller value, so it is used only when the two counts are equal.
    if (controller != nullptr && !controller->m_Values.IsNull() && !controller->m_DefaultValues.IsNull() && set.animationSet != nullptr &&
        set.animationSet->parameterSlots != nullptr && set.animationSet->parameterCount == controller->m_Values->m_ValueArray.size())
        CopyValueArrayToMap(*controller->m_Values, *controller->m_DefaultValues, *set.constant, values, set.animationSet->parameterSlots);
}

// The record and its curve arrays in one block; exposedCount bytes of scale flags in the exposed form.
ControllerBindings* CarveBindings(memory::Allocator& allocator, uint64_t transforms, uint64_t floats, uint64_t pptrs, uint64_t exposedCount)
{
    // Rounds the flag bytes up to a multiple of 8 so the curves after them stay aligned: 5 flags
    // take 8 bytes, 9 take 16 and 0 take none.
    const size_t flagBytes = (size_t(exposedCount) + kCurveAlignment - 1) & ~(kCurveAlignment - 1);
    const size_t bytes = kControllerBindingsBytes + flagBytes + sizeof(BoundCurve) * size_t(transforms + floats + pptrs);
    void* block = allocator.Allocate(bytes, memory::kOneBlockAlignment);
    if (block == nullptr)
        return nullptr;
    // Clears the scale flags as well, so a flag that is never written later reads as 0.
    std::memset(block, 0, bytes);
    memory::InPlaceAllocator carve(block, bytes);
    // The carving order is record, flags, then the three curve arrays. The total above counts
    // these same parts, so a new array must be added in both places.
    auto* bindings = new (carve.Allocate(sizeof(ControllerBindings), alignof(ControllerBindings))) ControllerBindings();
    if (exposedCount > 0)
        bindings->exposedScaleFlags = static_cast<uint8_t*>(carve.Allocate(size_t(exposedCount), 1));
    // An empty array gets a null pointer and takes no space from the block.
    const auto curves = [&](uint64_t count) {
        return count == 0 ? nullptr : new (carve.Allocate(sizeof(BoundCurve) * size_t(count), kCurveAlignment)) BoundCurve[count];
    };
    bindings->transformCurveCount = transforms;
    bindings->transformCurves = curves(transforms);
    bindings->floatCurveCount = floats;
    bindings->floatCurves = curves(floats);
    bindings->pptrCurveCount = pptrs;
    bindings->pptrCurves = curves(pptrs);
    return bindings;
}

// The first entry in walk order wins when several transforms have the same path hash. The result
// points into the walk, so it is valid only while the walk is alive and unchanged.
const TransformPathEntry* FindEntry(const dynamic_array<TransformPathEntry>& walk, uint32_t path)
{
    for (const TransformPathEntry& entry : walk)
        if (entry.pathHash == path)
            return &entry;
    return nullptr;
}

// Curve i is bound from binding i, which holds because the curve counts were taken from the same
// set. The place function is what differs between the two forms: by path hash or by skeleton node.
// When it finds no transform, the curve stays as it was carved.
void BindPropertyCurves(ControllerBindings& bindings, const ClipBindingSet& set, const dynamic_array<TransformPathEntry>& walk,
                        Transform* (*place)(const dynamic_array<TransformPathEntry>&, const GenericBinding&, const AvatarConstant*),
                        const AvatarConstant* avatar)
{
    AnimationBindingRegistry& registry = CreateAnimationBindingRegistry();
    for (uint64_t i = 0; i < bindings.floatCurveCount; ++i)
        if (Transform* transform = place(walk, set.floatBindings[i], avatar))
            BindFloatCurve(registry, set.floatBindings[i], *transform, bindings.floatCurves[i]);
    for (uint64_t i = 0; i < bindings.pptrCurveCount; ++i)
        if (Transform* transform = place(walk, set.objectReferenceBindings[i], avatar))
            BindPPtrCurve(registry, set.objectReferenceBindings[i], *transform, bindings.pptrCurves[i]);
}

Transform* PlaceByPath(const dynamic_array<TransformPathEntry>& walk, const GenericBinding& binding, const AvatarConstant*)
{
    const TransformPathEntry* entry = FindEntry(walk, binding.path);
    return entry != nullptr ? entry->transform : nullptr;
}

// On the walk entry of the curve's skeleton node; a path that is no node goes to the first transform
// that matched no name id (the root comes first).
Transform* PlaceByNode(const dynamic_array<TransformPathEntry>& walk, const GenericBinding& binding, const AvatarConstant* avatar)
{
    const int32_t node = FindNode(avatar, binding.path);
    // A skeleton node that no walked transform carries gives null, and the curve is then not
    // bound.
    for (const TransformPathEntry& entry : walk)
        if (entry.nodeIndex == node)
            return entry.transform;
    return nullptr;
}

// The full number of values in the set. The binders subtract the dropped transform curves: with 20
// values, 12 transform bindings and 10 kept, 20 + 10 - 12 = 18 are cloned. Without a value array
// the count is 0, and CreateBoundValueSet does not use it.
uint32_t ConstantCount(const ClipBindingSet& set)
{
    return set.animationSet != nullptr && set.animationSet->values != nullptr ? set.animationSet->values->m_ValueArray.size() : 0;
}
} // namespace

// Returns the length of the prefix of transform bindings to keep. It ends after the last constant
// curve that differs from its rest value, so equal ones before it stay. With 4 animated curves out
// of 8 and only curve 5 differing, the result is 6: curve 4 is kept and curves 6 and 7 are
// dropped.
uint32_t CountNonConstantTransformCurves(const ClipBindingSet& set, const TransformPathEntry* walk, const int32_t* walkIndex,
                                         const AvatarConstant* avatar)
{
    // Animated curves come first in the bindings and are kept without a test.
    uint32_t result = set.animatedTransformCount;
    uint32_t offset = 0;
    for (uint32_t i = set.animatedTransformCount; i < set.transformBindingCount; ++i)
    {
        const uint32_t floats = ConstantFloatCount(set.transformBindings[i].attribute);
        float rest[4] = {};
        // A curve whose constants run past the stored values, or that has no rest value, does not
        // extend the prefix.
        if (offset + floats <= set.constantValueCount && RestValue(set, i, walk, walkIndex, avatar, rest))
        {
            for (uint32_t c = 0; c < floats; ++c)
                if (std::fabs(rest[c] - set.constantValues[offset + c]) > kConstantCurveTolerance)
                    result = i + 1;
        }
        // Moves on for skipped curves too, or the later curves would read their neighbours'
        // constants.
        offset += floats;
    }
    return result;
}

// Binds transform curves directly to the Transforms whose path hashes match. The walk and its
// indices are temporary, and the bindings keep the Transform pointers rather than the entries.
// Returns null without a root or when the block cannot be allocated.
ControllerBindings* BindControllerToHierarchy(const ClipBindingSet& set, Transform* root, const AvatarConstant* avatar,
                                              const ControllerConstant* controller, bool allowConstantSkip, memory::Allocator& allocator)
{
    if (root == nullptr)
        return nullptr;
    dynamic_array<TransformPathEntry> walk(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, Crc32Begin(), walk, avatar, true);
    dynamic_array<int32_t> walkIndex(MemoryLabel::TempAlloc);
    // Starting at -1 means the curves skipped in the loop below count as unmatched everywhere
    // else.
    walkIndex.resize_initialized(set.transformBindingCount, -1);
    const bool humanoid = IsHumanoid(avatar) && !avatar->m_HumanSkeletonReverseIndexArray.IsNull();
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const TransformPathEntry* entry = FindEntry(walk, set.transformBindings[i].path);
        if (entry == nullptr)
            continue;
        // human bones follow the human pose, never transform curves
        if (humanoid && entry->nodeIndex != -1 && avatar->m_HumanSkeletonReverseIndexArray[size_t(entry->nodeIndex)] != -1)
            continue;
        walkIndex[i] = int32_t(entry - walk.begin());
    }
    // Must be known before carving, since it sets the length of the transform curve array. With
    // skipping not allowed, all bindings are kept.
    const uint32_t kept =
        allowConstantSkip ? CountNonConstantTransformCurves(set, walk.data(), walkIndex.data(), avatar) : set.transformBindingCount;

    ControllerBindings* bindings = CarveBindings(allocator, kept, set.floatBindingCount, set.objectReferenceBindingCount, 0);
    if (bindings == nullptr)
        return nullptr;
    Ordinals ordinals;
    for (uint32_t i = 0; i < kept; ++i)
    {
        BoundCurve& curve = bindings->transformCurves[i];
        // Stored before the unmatched test, because InitializeBoundValues counts its ordinals from
        // these kinds.
        curve.kind = int32_t(set.transformBindings[i].attribute);
        const int32_t ordinal = ordinals.Next(set.transformBindings[i].attribute);
        if (walkIndex[i] == -1)
            continue;
        curve.target = walk[size_t(walkIndex[i])].transform;
        bindings->bindFlags |= curve.kind == kBoundCurveScale ? kBoundScaleCurveFlags : kBoundTransformCurveFlags;
        // For curves on the root itself the slot is remembered as well, so the root's values can
        // be found without a search. Rotation and Euler share one index.
        if (curve.target != root)
            continue;
        if (curve.kind == kBoundCurvePosition)
            bindings->rootPositionIndex = ordinal;
        else if (curve.kind == kBoundCurveScale)
            bindings->rootScaleIndex = ordinal;
        else
            bindings->rootRotationIndex = ordinal;
    }
    BindPropertyCurves(*bindings, set, walk, &PlaceByPath, avatar);
    bindings->boundValues =
        CreateBoundValueSet(controller, set.animationSet, ConstantCount(set) + kept - set.transformBindingCount, avatar, allocator);
    // True only when no constant curve was kept. With 4 animated and 6 kept of 8 it is false,
    // although two were dropped. It is also true when skipping is allowed and the set has no
    // constant curves.
    bindings->constantCurvesSkipped = allowConstantSkip && kept == set.animatedTransformCount;
    if (bindings->boundValues != nullptr)
    {
        // Filled before the values are initialized, in the same order as in the avatar form, where
        // the initialization reads these indices.
        FillBoneCurveIndices(*bindings, set, kept, walk.data(), walkIndex.data());
        InitializeBoundValues(*bindings, true);
    }
    // Runs after the curves have their targets, since the targets are what it listens to.
    AttachListeners(*bindings);
    return bindings;
}

// Binds against the avatar's skeleton instead of the transform tree, so the block holds no
// transform curves and the kept ones exist as value slots tied to nodes. Float and object
// reference curves still need live objects, which is why the tree is walked here too.
ControllerBindings* BindControllerToAvatar(const ClipBindingSet& set, Transform* root, const AvatarConstant* avatar,
                                           const ControllerConstant* controller, const AvatarBindings* exposed, bool allowConstantSkip,
                                           memory::Allocator& allocator)
{
    if (root == nullptr)
        return nullptr;
    dynamic_array<TransformPathEntry> walk(MemoryLabel::TempAlloc);
    CollectTransformPaths(root, Crc32Begin(), walk, avatar, false);
    // The null walk arguments make the comparison use the avatar's skeleton pose.
    const uint32_t kept = allowConstantSkip ? CountNonConstantTransformCurves(set, nullptr, nullptr, avatar) : set.transformBindingCount;
    const uint64_t exposedCount = exposed != nullptr ? exposed->exposedCount : 0;
    ControllerBindings* bindings = CarveBindings(allocator, 0, set.floatBindingCount, set.objectReferenceBindingCount, exposedCount);
    if (bindings == nullptr)
        return nullptr;

    // Works out which exposed transforms can change scale, either through a scale curve of their
    // own or through one on an ancestor.
    if (exposedCount > 0 && HasSkeleton(avatar))
    {
        const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
        dynamic_array<uint8_t> scaled(MemoryLabel::TempAlloc);
        scaled.resize_initialized(skeleton.m_NodeCount, 0);
        // Looks at all bindings rather than the kept ones, so a dropped constant scale curve still
        // marks its node.
        for (uint32_t i = 0; i < set.transformBindingCount; ++i)
        {
            const int32_t node = set.transformBindings[i].attribute == kBoundCurveScale ? FindNode(avatar, set.transformBindings[i].path) : -1;
            if (node != -1)
                scaled[size_t(node)] = 1;
        }
        const bool humanoid = IsHumanoid(avatar) && !avatar->m_HumanSkeletonReverseIndexArray.IsNull();
        // One forward pass carries a mark down a whole chain as long as parents have lower indices
        // than their children. With a mark on node 2, child 3 and grandchild 4 become marked.
        for (uint32_t n = 1; n < skeleton.m_NodeCount; ++n)
        {
            const int32_t parent = skeleton.m_Node[n].m_ParentId;
            // A human bone loses its mark, which also stops the mark from passing to its children.
            // If node 3 in that chain is a human bone, node 4 stays clear unless it has a scale
            // curve itself.
            if (humanoid && avatar->m_HumanSkeletonReverseIndexArray[n] != -1)
                scaled[n] = 0;
            else if (parent >= 0 && scaled[size_t(parent)] != 0)
                scaled[n] = 1;
        }
        for (uint64_t e = 0; e < exposedCount; ++e)
        {
            // An exposed entry without a valid skeleton node gets the flag 0.
            const int32_t node = exposed->exposed[e].skeletonNode;
            bindings->exposedScaleFlags[e] = node >= 0 && uint32_t(node) < skeleton.m_NodeCount ? scaled[size_t(node)] : 0;
        }
    }
    BindPropertyCurves(*bindings, set, walk, &PlaceByNode, avatar);
    bindings->boundValues =
        CreateBoundValueSet(controller, set.animationSet, ConstantCount(set) + kept - set.transformBindingCount, avatar, allocator);
    bindings->constantCurvesSkipped = allowConstantSkip && kept == set.animatedTransformCount;
    if (bindings->boundValues != nullptr)
    {
        // Null walk arguments again, so nodes are found by path in the avatar's skeleton.
        FillBoneCurveIndices(*bindings, set, kept, nullptr, nullptr);
        InitializeBoundValues(*bindings, false);
    }
    AttachListeners(*bindings);
    return bindings;
}

// Listeners go first because they are found through the curves in the block. The value set was
// allocated separately and needs its own release, and the last call frees the record together with
// its flags and curve arrays.
void DestroyControllerBindings(ControllerBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    DetachListeners(*bindings);
    DestroyBoundValueSet(bindings->boundValues, allocator);
    allocator.Deallocate(bindings);
}

// Reads the value the target holds now. The field kinds go straight through the value pointer, so
// the curve must be bound and its target alive. Bool fields and the active state become 1 or 0.
float GetBoundFloatValue(const BoundCurve& curve)
{
    switch (curve.kind)
    {
        case kBoundCurveFloatField: return *static_cast<const float*>(curve.valuePtr);
        case kBoundCurveBoolField: return *static_cast<const uint8_t*>(curve.valuePtr) != 0 ? 1.0f : 0.0f;
        case kBoundCurveActiveState: return static_cast<const GameObject*>(curve.target)->IsActive() ? 1.0f : 0.0f;
        // Other kinds go through the binding object, and a curve without one reads 0.
        default: return curve.binding != nullptr ? curve.binding->GetFloatValue(curve.Property()) : 0.0f;
    }
}

int32_t GetBoundPPtrValue(const BoundCurve& curve)
{
    if (curve.kind == kBoundCurveObjectReference)
    {
        // The value pointer addresses the field, not the object in it, so a reference assigned
        // after binding is seen here.
        ScriptingObject* stored = *static_cast<ScriptingObject* const*>(curve.valuePtr);
        Object* native = stored != nullptr ? ScriptingObjectToNative(stored) : nullptr;
        return native != nullptr ? native->GetInstanceID() : 0;
    }
    Object* object = curve.binding != nullptr ? curve.binding->GetPPtrValue(curve.Property()) : nullptr;
    // An empty reference gives the instance ID 0, as in the field case above.
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace gaitmor
