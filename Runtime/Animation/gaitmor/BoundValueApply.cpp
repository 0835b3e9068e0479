/*
 * Stores the value arrays of an evaluated frame in the objects bound to a controller's curves.
 * Float and object-reference curves go through a setter chosen by the curve's kind, and ChangeRuns
 * gathers the reported changes, notifying a target when a different one turns up or at the final
 * flush. Transform curves bypass that path: each takes the next value of its own type and calls
 * the transform's setter directly. The root is written separately through fixed indices, and its
 * changes are flushed at once.
 */
#include "Runtime/Animation/gaitmor/BoundValueApply.h"

#include <cstring>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace gaitmor
{
namespace
{
// Notifies a target once for a run of its changed curves. A target's own notification (or an
// activation) runs scripts that may destroy the pending target: it is found again by id first.
class ChangeRuns
{
public:
    void Changed(Object* target)
    {
        // Only neighbouring changes are merged. Changes on A, A, B, A notify A when B arrives, B
        // when A returns, and A again at the last flush.
        if (target == m_Pending)
            return;
        // Read before the flush: the notification it sends may destroy this target.
        const int32_t targetID = target->GetInstanceID();
        Flush();
        m_Pending = target;
        m_PendingID = targetID;
    }
    void Flush()
    {
        Object* pending = m_Pending;
        // Cleared before the notification, so a later Flush with no new change sends nothing.
        m_Pending = nullptr;
        // The lookup goes by id because the pending pointer may dangle by now; comparing the
        // result with it also rejects a different object found under that id.
        if (pending != nullptr && FindRegisteredObject(m_PendingID) == pending)
            pending->OnAfterLoad(kAfterLoadPropertyWrite);
    }

private:
    Object* m_Pending = nullptr;
    int32_t m_PendingID = 0;
};

// Writes one bound curve; a change joins its target's run.
template <class Set>
void ApplyCurve(BoundCurve& curve, ChangeRuns& runs, Set set)
{
    if (curve.kind == kBoundCurveUnbound || !set(curve))
        return;
    Object* target = curve.target;
    if (target != nullptr)
        runs.Changed(target);
}

// Compared as stored bits: a NaN written again is no change.
inline bool StoreFloat(float& stored, float value)
{
    // Bits also tell 0.0f from -0.0f, which == would call equal, so going from one to the other
    // counts as a change.
    const bool changed = std::memcmp(&stored, &value, sizeof(float)) != 0;
    stored = value;
    return changed;
}

Vector3f ToVector(const math::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const math::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
} // namespace

bool SetBoundFloatValue(BoundCurve& curve, float value)
{
    // Strict on both sides: a value equal to either threshold is false, and so is NaN, since both
    // comparisons fail.
    const bool on = value < -kBoundBoolThreshold || value > kBoundBoolThreshold;
    switch (curve.kind)
    {
        case kBoundCurveActiveState:
            static_cast<GameObject*>(curve.target)->SetActive(on);
            return false;
        case kBoundCurveBoolField:
        {
            auto* stored = static_cast<uint8_t*>(curve.valuePtr);
            const uint8_t next = on ? 1 : 0;
            const bool changed = *stored != next;
            *stored = next;
            return changed;
        }
        case kBoundCurveFloatField: return StoreFloat(*static_cast<float*>(curve.valuePtr), value);
        default:
            // Kinds without a case here go to the custom binding when there is one; valuePtr is
            // not touched.
            if (curve.binding != nullptr)
                curve.binding->SetFloatValue(curve.Property(), value);
            return false;
    }
}

bool SetBoundPPtrValue(BoundCurve& curve, int32_t instanceID)
{
    if (curve.kind != kBoundCurveObjectReference)
    {
        if (curve.binding != nullptr)
            curve.binding->SetPPtrValue(curve.Property(), instanceID);
        return false;
    }
    Object* object = instanceID != 0 ? FindRegisteredObject(instanceID) : nullptr;
    ScriptingObject* next = object != nullptr ? GetScriptingObjectForNative(object) : nullptr;
    auto* stored = static_cast<ScriptingObject**>(curve.valuePtr);
    // Compares wrapper pointers, so assigning the object already stored is not reported.
    const bool changed = *stored != next;
    *stored = next;
    return changed;
}

void ApplyFloatCurves(const ControllerBindings& bindings, const ValueArray& values)
{
    ChangeRuns runs;
    // Value i belongs to curve i. With 5 curves and 3 values, curves 3 and 4 are left as they are.
    for (uint64_t i = 0; i < bindings.floatCurveCount && i < values.m_FloatCount; ++i)
    {
        const float value = values.m_FloatValues[i];
        BoundCurve& curve = bindings.floatCurves[i];
        if (curve.kind == kBoundCurveFloatField)
        {
            // the common case, without the call
            if (StoreFloat(*static_cast<float*>(curve.valuePtr), value))
                runs.Changed(curve.target);
            continue;
        }
        ApplyCurve(curve, runs, [value](BoundCurve& bound) { return SetBoundFloatValue(bound, value); });
    }
    // No further target arrives to push out the last run; without this call its notification would
    // be lost.
    runs.Flush();
}

void ApplyPPtrCurves(const ControllerBindings& bindings, const ValueArray& values)
{
    ChangeRuns runs;
    for (uint64_t i = 0; i < bindings.pptrCurveCount && i < values.m_IntCount; ++i)
    {
        const int32_t id = values.m_IntValues[i];
        ApplyCurve(bindings.pptrCurves[i], runs, [id](BoundCurve& curve) { return SetBoundPPtrValue(curve, id); });
    }
    runs.Flush();
}

// Each value type has its own counter. Curves ordered position, rotation, position, scale read
// position 0, rotation 0, position 1 and scale 0.
void WriteTransformCurves(const ControllerBindings& bindings, const ValueArray& values, const Transform* skip)
{
    uint32_t position = 0;
    uint32_t rotation = 0;
    uint32_t scale = 0;
    for (uint64_t i = 0; i < bindings.transformCurveCount; ++i)
    {
        const BoundCurve& curve = bindings.transformCurves[i];
        auto* transform = static_cast<Transform*>(curve.target);
        const bool write = transform != nullptr && transform != skip;
        switch (curve.kind)
        {
            case kBoundCurvePosition:
                if (write && position < values.m_PositionCount)
                    transform->SetLocalPosition(ToVector(values.m_PositionValues[position]));
                // Advances even when nothing was written. If a skipped or null target held the
                // counter back, later curves of this type would take the value before their own.
                ++position;
                break;
            case kBoundCurveRotation:
            case kBoundCurveEuler: // the evaluation delivers Euler curves as quaternions
                if (write && rotation < values.m_QuaternionCount)
                    transform->SetLocalRotation(ToQuaternion(values.m_QuaternionValues[rotation]));
                ++rotation;
                break;
            case kBoundCurveScale:
                if (write && scale < values.m_ScaleCount)
                    transform->SetLocalScale(ToVector(values.m_ScaleValues[scale]));
                ++scale;
                break;
            default: break;
        }
    }
}

void WriteRootTransform(const ControllerBindings& bindings, const ValueArray& values, Transform* root, bool rootMotionApplied)
{
    if (root == nullptr)
        return;
    if (!rootMotionApplied)
    {
        // -1 marks an absent curve; the cast makes any other negative index huge, so it fails the
        // count check.
        if (bindings.rootPositionIndex != -1 && uint32_t(bindings.rootPositionIndex) < values.m_PositionCount)
            root->SetLocalPosition(ToVector(values.m_PositionValues[size_t(bindings.rootPositionIndex)]));
        if (bindings.rootRotationIndex != -1 && uint32_t(bindings.rootRotationIndex) < values.m_QuaternionCount)
            root->SetLocalRotation(ToQuaternion(values.m_QuaternionValues[size_t(bindings.rootRotationIndex)]));
    }
    if (bindings.rootScaleIndex != -1 && uint32_t(bindings.rootScaleIndex) < values.m_ScaleCount)
        root->SetLocalScale(ToVector(values.m_ScaleValues[size_t(bindings.rootScaleIndex)]));
    FlushTransformChanges(root);
}

// Follows the index tests of WriteRootTransform but not its count checks. With only a position
// curve and root motion applied it returns false, since that position would not be written.
bool HasRootTransformCurves(const ControllerBindings& bindings, bool rootMotionApplied)
{
    if (rootMotionApplied)
        return bindings.rootScaleIndex != -1;
    return bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1;
}
} // namespace gaitmor
