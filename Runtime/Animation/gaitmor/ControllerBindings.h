#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/AvatarBindings.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"

class Transform;

// An animator's controller resolved against its own objects: its transform, float and
// object-reference curves bound, the value array the evaluation writes, which skeleton node each
// transform curve drives and which layers may move the root. A destroyed target's curves are zeroed
// at once (they read as unbound). Main thread.
namespace gaitmor
{
struct BoundValueSet
{
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    BoneValueIndices* boneCurves = nullptr; // one per avatar skeleton node
    uint8_t* layerRootMotion = nullptr;     // one per controller layer
    const AvatarConstant* avatar = nullptr;
    const ControllerConstant* controller = nullptr;
    const AnimationSet* animationSet = nullptr;
};

struct alignas(8) ControllerBindings
{
    uint64_t transformCurveCount = 0;
    BoundCurve* transformCurves = nullptr;
    uint64_t floatCurveCount = 0;
    BoundCurve* floatCurves = nullptr;
    uint64_t pptrCurveCount = 0;
    BoundCurve* pptrCurves = nullptr;
    uint8_t* exposedScaleFlags = nullptr;
    int32_t bindFlags = 0;
    BoundValueSet* boundValues = nullptr;
    bool constantCurvesSkipped = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};
constexpr size_t kControllerBindingsBytes = 88;
static_assert(sizeof(ControllerBindings) == kControllerBindingsBytes, "the record heads its one block");

// bindFlags of a bound transform curve.
constexpr int32_t kBoundScaleCurveFlags = 11;
constexpr int32_t kBoundTransformCurveFlags = 3;
// A constant curve whose every component lies this close to the rest value can be skipped.
constexpr float kConstantCurveTolerance = 1e-5f;

// Full form: transform curves on the transforms below root by path, human bones dropped.
ControllerBindings* BindControllerToHierarchy(const ClipBindingSet& set, Transform* root, const AvatarConstant* avatar,
                                              const ControllerConstant* controller, bool allowConstantSkip, memory::Allocator& allocator);
// Exposed form: no transform curve is bound; the exposed transforms learn which nodes scale.
ControllerBindings* BindControllerToAvatar(const ClipBindingSet& set, Transform* root, const AvatarConstant* avatar,
                                           const ControllerConstant* controller, const AvatarBindings* exposed, bool allowConstantSkip,
                                           memory::Allocator& allocator);
// Detaches the listeners, destroys the value set and frees the block; null does nothing.
void DestroyControllerBindings(ControllerBindings* bindings, memory::Allocator& allocator);

// The transform curves to keep: all up to the last constant one that differs from its rest value
// (walkIndex per transform curve in hierarchy mode, null in exposed mode).
uint32_t CountNonConstantTransformCurves(const ClipBindingSet& set, const TransformPathEntry* walk, const int32_t* walkIndex,
                                         const AvatarConstant* avatar);

// The current value of a bound curve (kinds 5-7 and custom); an instance id for references.
float GetBoundFloatValue(const BoundCurve& curve);
int32_t GetBoundPPtrValue(const BoundCurve& curve);
} // namespace gaitmor
