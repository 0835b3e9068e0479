#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
namespace gaitmor
{
struct ControllerConstant;
}

// The common value layout of a set of clips: every distinct property any clip animates gets one
// slot of its kind, every clip a table from slot to its own curve, every layer a mask of the slots it
// may write. Transform slots whose value is one constant in every clip come after the animated ones,
// and a clip stops sampling after its last varying curve.

// Slot kinds: the value-type codes of the value-array constants.
enum ClipBindingKind : uint32_t
{
    kBindingFloat = gaitmor::kFloatType,
    kBindingObjectReference = gaitmor::kIntType,
    kBindingPosition = gaitmor::kPositionType,
    kBindingRotation = gaitmor::kQuaternionType,
    kBindingScale = gaitmor::kScaleType,
    kBindingNone = ValueConstant::kDefaultType,
};

// A clip index table's entry for a slot the clip does not animate.
constexpr uint16_t kNotAnimated = 0xFFFF;

struct TransformBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

// One clip's part of the evaluation: its slot-to-curve tables by kind (kNotAnimated where it has no
// curve), the Euler rotation order of each rotation slot (custom type - 10, 0 without an Euler
// curve) and how many of its curves need sampling.
struct AnimationSetClip
{
    AnimationClip* clip = nullptr;
    uint32_t curveCount = 0;
    uint16_t* positionIndex = nullptr;
    uint16_t* quaternionIndex = nullptr;
    uint16_t* eulerIndex = nullptr;
    uint16_t* scaleIndex = nullptr;
    uint16_t* floatIndex = nullptr;
    uint16_t* objectReferenceIndex = nullptr;
    uint16_t* rotationOrder = nullptr;
    const PPtr<Object>* objectReferenceMapping = nullptr;
    uint32_t objectReferenceMappingCount = 0;
};

// The evaluation record of the clip set.
struct AnimationSet
{
    uint32_t clipCount = 0;
    AnimationSetClip* clips = nullptr;
    uint32_t positionCount = 0;
    uint32_t rotationCount = 0;
    uint32_t scaleCount = 0;
    uint32_t floatCount = 0;
    uint32_t objectReferenceCount = 0;
    // Per controller parameter: the float slot of the curve that drives it, or -1.
    uint32_t parameterCount = 0;
    int32_t* parameterSlots = nullptr;
    // One entry per slot: floats (attribute hash, 1, slot), object references (attribute hash, 3,
    // slot), then transforms (path hash, 6/7/8, slot).
    ValueArrayConstant* values = nullptr;
    uint32_t layerCount = 0;
    gaitmor::ValueArrayMask** layerMasks = nullptr;
    int32_t gravityWeightIndex = -1;
    bool hasRootMotion = false;
};

struct ClipBindingSet
{
    uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t objectReferenceBindingCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    uint32_t animatedTransformCount = 0;
    uint32_t transformBindingCount = 0;
    TransformBinding* transformBindings = nullptr;
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    AnimationSet* animationSet = nullptr;
};

// Whether two bindings name one property: rotations as quaternion (2) and Euler angles (4) count as
// one, and their custom types are then not compared.
bool SameBindingProperty(const GenericBinding& a, const GenericBinding& b);
uint32_t BindingLookupHash(const GenericBinding& binding);
// The floats a binding's curves occupy.
uint32_t BindingCurveCount(const GenericBinding& binding);

// The set for clips (null entries and clips without a muscle constant animate nothing), layerCount
// masks (all slots enabled) and, with parameters, the curve-driven parameters. Null when the
// allocator fails.
ClipBindingSet* BuildClipBindingSet(AnimationClip* const* clips, size_t clipCount, uint32_t layerCount, const ValueArrayConstant* parameters,
                                    gaitmor::memory::Allocator& allocator);
// For a controller constant and its clip list (references that do not resolve animate nothing): each
// layer's mask follows its skeleton mask. Null without a constant.
ClipBindingSet* BuildClipBindingSet(const gaitmor::ControllerConstant* constant, const dynamic_array<PPtr<AnimationClip>>& clips,
                                    gaitmor::memory::Allocator& allocator);
void DestroyClipBindingSet(ClipBindingSet* set, gaitmor::memory::Allocator& allocator);
