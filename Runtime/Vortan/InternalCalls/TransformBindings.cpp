/*
 * Answers the script calls on transforms and rect transforms. Receiver turns the script object
 * into the native type or raises, and the chosen member function then does the work. Plain
 * getters, setters and conversions share a few templates that take the member function as a
 * template argument; calls needing extra checks or choices have functions of their own. Nothing is
 * stored here, and RegisterTransformBindings picks the member function for each call.
 */
#include "Runtime/Vortan/InternalCalls/TransformBindings.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

using UI::RectTransform;

namespace
{
// Shorter look directions keep the rotation (9.9999997e-06 as a float).
constexpr float kMinLookDirectionLength = 1e-5f;

// T is the type the call needs. An object that exists but is not a T fails the cast and raises the
// same kind of exception as a missing one, so callers can use the reference without a test.
template <class T>
T& Receiver(ScriptingObject* self)
{
    auto* native = DynamicObjectCast<T>(ScriptingObjectToNativeOrRaise(self));
    if (native == nullptr)
        RaiseNullException("%s", "");
    return *native;
}

// A parent argument: null is the root; a destroyed one is refused as a null receiver is.
Transform* ParentArgument(ScriptingObject* parent)
{
    return parent != nullptr ? &Receiver<Transform>(parent) : nullptr;
}

// Get is a template argument, so each use becomes an ordinary function whose address can be
// registered. The result is copied into the caller's reference.
template <class Record, Record (Transform::*Get)()>
void GetImpl(ScriptingObject* self, Record& value)
{
    value = (Receiver<Transform>(self).*Get)();
}

// A transform without a parent has its stored position as its world position: the world matrix need
// not be brought up to date to read it.
void GetPositionImpl(ScriptingObject* self, Vector3f& value)
{
    Transform& transform = Receiver<Transform>(self);
    value = transform.GetParent() == nullptr ? transform.GetLocalPosition() : transform.GetPosition();
}

// Record is taken as a non-const reference, the same shape as in GetImpl, though the setter itself
// receives it as const.
template <class Record, void (Transform::*Set)(const Record&)>
void SetImpl(ScriptingObject* self, Record& value)
{
    (Receiver<Transform>(self).*Set)(value);
}

// Reads value and writes only result, so the caller's input is left unchanged.
template <Vector3f (Transform::*Convert)(const Vector3f&)>
void ConvertImpl(ScriptingObject* self, Vector3f& value, Vector3f& result)
{
    result = (Receiver<Transform>(self).*Convert)(value);
}

ScriptingObject* GetParentImpl(ScriptingObject* self)
{
    // For a root the native parent is null and is handed to the wrapper lookup as it is.
    return GetScriptingObjectForNative(Receiver<Transform>(self).GetParent());
}

void SetParentInternalImpl(ScriptingObject* self, ScriptingObject* parent)
{
    Transform& transform = Receiver<Transform>(self);
    // The parent is resolved before SetParent is entered, so a destroyed or wrongly typed parent
    // raises while the hierarchy is still unchanged. This setter has no flag argument and always
    // asks for the world position to stay.
    transform.SetParent(ParentArgument(parent), Transform::kWorldPositionStays);
}

void SetParentImpl(ScriptingObject* self, ScriptingObject* parent, bool worldPositionStays)
{
    Transform& transform = Receiver<Transform>(self);
    // False passes 0, meaning no flags, which is the one difference from SetParentInternalImpl.
    transform.SetParent(ParentArgument(parent), worldPositionStays ? Transform::kWorldPositionStays : 0u);
}

void RotateAroundImpl(ScriptingObject* self, Vector3f& axis, float angle)
{
    Receiver<Transform>(self).RotateAroundInternal(axis, angle);
}

void LookAtImpl(ScriptingObject* self, Vector3f& worldPosition, Vector3f& worldUp)
{
    Transform& transform = Receiver<Transform>(self);
    const Vector3f direction = worldPosition - transform.GetPosition();
    Quaternionf rotation = Quaternionf::identity;
    // When no rotation can be built from the direction and the up vector, a fallback that ignores
    // the up vector is tried below.
    if (!QuaternionFromLookDirection(direction, worldUp, rotation))
    {
        const float length = Magnitude(direction);
        // Too short a direction says nothing about where to look, so the rotation is left alone.
        // The test also protects the division by length below from zero.
        if (length <= kMinLookDirectionLength)
            return;
        Matrix3x3f turn;
        // Turns the +Z axis onto the direction, which is first scaled to length 1. From (0, 2, 0)
        // to a target at (0, 5, 0) the direction is (0, 3, 0), its length 3, and +Z is turned onto
        // (0, 1, 0).
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length, turn);
        MatrixToQuaternion(turn, rotation);
    }
    transform.SetRotation(rotation);
}

int32_t GetChildCountImpl(ScriptingObject* self)
{
    return static_cast<int32_t>(Receiver<Transform>(self).GetChildrenCount());
}

ScriptingObject* GetChildImpl(ScriptingObject* self, int32_t index)
{
    Transform& transform = Receiver<Transform>(self);
    // With 3 children, 0 to 2 are accepted, and 3 or -1 raises. The negative test comes first
    // because the cast to size_t would turn -1 into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return GetScriptingObjectForNative(transform.GetChild(static_cast<size_t>(index)));
}

void SetAsFirstSiblingImpl(ScriptingObject* self)
{
    Receiver<Transform>(self).SetSiblingIndex(0);
}

bool IsChildOfImpl(ScriptingObject* self, ScriptingObject* parent)
{
    Transform& transform = Receiver<Transform>(self);
    // The parent is resolved as a receiver here, so null raises instead of answering false; only
    // the SetParent calls read null as the root.
    return transform.IsChildOf(Receiver<Transform>(parent));
}

void GetRectImpl(ScriptingObject* self, Rectf& value)
{
    value = Receiver<RectTransform>(self).GetRect();
}

// Separate from GetImpl because these getters are const members of RectTransform that return a
// reference; the value is copied out before the call ends.
template <const Vector2f& (RectTransform::*Get)() const>
void RectGetImpl(ScriptingObject* self, Vector2f& value)
{
    value = (Receiver<RectTransform>(self).*Get)();
}

template <void (RectTransform::*Set)(const Vector2f&)>
void RectSetImpl(ScriptingObject* self, Vector2f& value)
{
    (Receiver<RectTransform>(self).*Set)(value);
}
} // namespace

// The member functions named here decide what each script property does; the compiler accepts any
// other with a matching signature, so a mix-up such as anchorMin with anchorMax would still build.
void RegisterTransformBindings()
{
    RegisterInternalCall<Transform_get_position>(&GetPositionImpl);
    RegisterInternalCall<Transform_set_position>(&SetImpl<Vector3f, &Transform::SetPosition>);
    RegisterInternalCall<Transform_get_localPosition>(&GetImpl<Vector3f, &Transform::GetLocalPosition>);
    RegisterInternalCall<Transform_set_localPosition>(&SetImpl<Vector3f, &Transform::SetLocalPositionNotify>);
    RegisterInternalCall<Transform_get_rotation>(&GetImpl<Quaternionf, &Transform::GetRotation>);
    RegisterInternalCall<Transform_set_rotation>(&SetImpl<Quaternionf, &Transform::SetRotation>);
    RegisterInternalCall<Transform_get_localRotation>(&GetImpl<Quaternionf, &Transform::GetLocalRotation>);
    RegisterInternalCall<Transform_set_localRotation>(&SetImpl<Quaternionf, &Transform::SetLocalRotationNotify>);
    RegisterInternalCall<Transform_get_localScale>(&GetImpl<Vector3f, &Transform::GetLocalScale>);
    RegisterInternalCall<Transform_set_localScale>(&SetImpl<Vector3f, &Transform::SetLocalScaleNotify>);
    RegisterInternalCall<Transform_get_lossyScale>(&GetImpl<Vector3f, &Transform::GetLossyScale>);
    RegisterInternalCall<Transform_get_worldToLocalMatrix>(&GetImpl<Matrix4x4f, &Transform::GetWorldToLocalMatrix>);
    RegisterInternalCall<Transform_get_parentInternal>(&GetParentImpl);
    RegisterInternalCall<Transform_set_parentInternal>(&SetParentInternalImpl);
    RegisterInternalCall<Transform_SetParent>(&SetParentImpl);
    RegisterInternalCall<Transform_RotateAroundInternal>(&RotateAroundImpl);
    // Both script names run the same function, so a change to RotateAroundImpl affects both.
    RegisterInternalCall<Transform_RotateAround>(&RotateAroundImpl);
    RegisterInternalCall<Transform_LookAt>(&LookAtImpl);
    RegisterInternalCall<Transform_TransformDirection>(&ConvertImpl<&Transform::TransformDirection>);
    RegisterInternalCall<Transform_InverseTransformDirection>(&ConvertImpl<&Transform::InverseTransformDirection>);
    RegisterInternalCall<Transform_TransformPoint>(&ConvertImpl<&Transform::TransformPoint>);
    RegisterInternalCall<Transform_InverseTransformPoint>(&ConvertImpl<&Transform::InverseTransformPoint>);
    RegisterInternalCall<Transform_get_childCount>(&GetChildCountImpl);
    RegisterInternalCall<Transform_GetChild>(&GetChildImpl);
    RegisterInternalCall<Transform_SetAsFirstSibling>(&SetAsFirstSiblingImpl);
    RegisterInternalCall<Transform_IsChildOf>(&IsChildOfImpl);
    RegisterInternalCall<RectTransform_get_rect>(&GetRectImpl);
    RegisterInternalCall<RectTransform_get_anchorMin>(&RectGetImpl<&RectTransform::GetAnchorMin>);
    RegisterInternalCall<RectTransform_set_anchorMin>(&RectSetImpl<&RectTransform::SetAnchorMin>);
    RegisterInternalCall<RectTransform_get_anchorMax>(&RectGetImpl<&RectTransform::GetAnchorMax>);
    RegisterInternalCall<RectTransform_set_anchorMax>(&RectSetImpl<&RectTransform::SetAnchorMax>);
    RegisterInternalCall<RectTransform_get_anchoredPosition>(&RectGetImpl<&RectTransform::GetAnchoredPosition>);
    RegisterInternalCall<RectTransform_set_anchoredPosition>(&RectSetImpl<&RectTransform::SetAnchoredPosition>);
    RegisterInternalCall<RectTransform_get_sizeDelta>(&RectGetImpl<&RectTransform::GetSizeDelta>);
    RegisterInternalCall<RectTransform_set_sizeDelta>(&RectSetImpl<&RectTransform::SetSizeDelta>);
    RegisterInternalCall<RectTransform_get_pivot>(&RectGetImpl<&RectTransform::GetPivot>);
    RegisterInternalCall<RectTransform_set_pivot>(&RectSetImpl<&RectTransform::SetPivot>);
}
