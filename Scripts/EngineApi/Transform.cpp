/*
 * Registers the transform classes with the script runtime and implements them on top of engine
 * internal calls. Poses live in the engine: getters fetch a fresh record and setters send one
 * back, so compound moves here are read, compute and write sequences whose order matters. Rect
 * transforms add layout arithmetic that rewrites anchors, size and anchored position together to
 * keep a chosen edge or corner in place. One static handler list, shared by the rect transforms,
 * is updated without a lock and called when driven properties must be applied again.
 */
#include "Scripts/EngineApi/Transform.h"

#include "Scripts/EngineApi/Logging.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Runtime/Vortan/InternalCalls/TransformBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_ENUM_BEGIN(TavixEngine::Space, kImage, "TavixEngine", "Space", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(World);
    VORTAN_ENUM_VALUE(Self);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::Transform, kImage, "TavixEngine", "Transform", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_position, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_position, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_localPosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_localPosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_rotation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_rotation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_localRotation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_localRotation, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_localScale, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_localScale, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_lossyScale, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_worldToLocalMatrix, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // The string is the name scripts see, while the C++ method has its own. The C++ side can be
    // renamed freely, but changing the string breaks scripts that use the property.
    VORTAN_METHOD_NAMED(GetEulerDegrees, "get_eulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetEulerDegrees, "set_eulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetLocalEulerDegrees, "get_localEulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetLocalEulerDegrees, "set_localEulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetRightAxis, "get_right", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetUpAxis, "get_up", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetUpAxis, "set_up", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetForwardAxis, "get_forward", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Private to scripts, which use the parent property instead; its setter adds the layout
    // warning before it comes here.
    VORTAN_METHOD(get_parentInternal, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_parentInternal, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetParent, "get_parent", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(AssignParent, "set_parent", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetParent, kVortanMethodAttrPublic);
    // Shares the script name SetParent with the entry above. The two are told apart by their
    // parameters, so their signatures must stay different.
    VORTAN_METHOD_NAMED(SetParentKeepWorld, "SetParent", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(TranslateLocal, "Translate", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(TranslateBy, "Translate", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(RotateLocal, "Rotate", kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RotateEuler, void (Transform::*)(Vector3, Space), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RotateEuler, void (Transform::*)(float, float, float, Space), kVortanMethodAttrPublic);
    // Scripts see both this method and the axis-and-angle RotateAround below under one name; the
    // extra point parameter separates them.
    VORTAN_METHOD_NAMED(RotateAroundPoint, "RotateAround", kVortanMethodAttrPublic);
    VORTAN_METHOD(RotateAroundInternal, kVortanMethodAttrPublic);
    VORTAN_METHOD(RotateAround, kVortanMethodAttrPublic);
    VORTAN_METHOD(LookAt, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(LookAtTarget, "LookAt", kVortanMethodAttrPublic);
    VORTAN_METHOD(TransformDirection, kVortanMethodAttrPublic);
    VORTAN_METHOD(InverseTransformDirection, kVortanMethodAttrPublic);
    VORTAN_METHOD(TransformPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(InverseTransformPoint, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_childCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetChild, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAsFirstSibling, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsChildOf, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(GetChildEnumerator, "GetEnumerator", kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::Transform::ChildEnumerator, TavixEngine::Transform, "Enumerator",
                          kVortanTypeAttrNestedPrivate | kVortanTypeAttrSealed)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    VORTAN_FIELD(m_Outer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CurrentIndex, kVortanFieldAttrPrivate);
    // These entries fill the slots of the IEnumerator interface declared above, which is how a
    // script loop over a transform reaches them.
    VORTAN_METHOD(get_Current, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RectTransform, kImage, "TavixEngine", "RectTransform",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_rect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_anchorMin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_anchorMin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_anchorMax, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_anchorMax, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_anchoredPosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_anchoredPosition, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sizeDelta, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_sizeDelta, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_pivot, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_pivot, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // One list for the whole program, not one per rect transform; the driven object is passed to
    // the handlers as an argument.
    VORTAN_STATIC_FIELD(reapplyDrivenProperties, kVortanFieldAttrPrivate);
    VORTAN_METHOD(add_reapplyDrivenProperties, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(remove_reapplyDrivenProperties, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SendReapplyDrivenProperties, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetLocalCorners, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetWorldCorners, kVortanMethodAttrPublic);
    VORTAN_METHOD(set_offsetMin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_offsetMax, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetInsetAndSizeFromParentEdge, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSizeWithCurrentAnchors, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetParentSize, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::RectTransform::ReapplyDrivenProperties, TavixEngine::RectTransform, "ReapplyDrivenProperties",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_ENUM_BEGIN(TavixEngine::RectTransform::Edge, kImage, "TavixEngine", "Edge", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Left);
    VORTAN_ENUM_VALUE(Right);
    VORTAN_ENUM_VALUE(Top);
    VORTAN_ENUM_VALUE(Bottom);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::RectTransform::Axis, kImage, "TavixEngine", "Axis", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Horizontal);
    VORTAN_ENUM_VALUE(Vertical);
VORTAN_ENUM_END()

RectTransform::ReapplyDrivenProperties* RectTransform::reapplyDrivenProperties = nullptr;

namespace
{
constexpr const char* kLayoutParentWarning =
    "Parent of RectTransform is being set with parent property. Consider using the SetParent method instead, with "
    "the worldPositionStays argument set to false. This will retain local orientation and scale rather than world "
    "orientation and scale, which can prevent common UI scaling issues.";

// One struct accessor pair: the record crosses by reference.
template <class Tag, class Value, class Record>
Value GetRecord(Transform* self)
{
    // Cleared first so the result is defined before the engine fills it in.
    Record record{};
    VortanCallInternal<Tag>(self, record);
    return std::bit_cast<Value>(record);
}

template <class Tag, class Record, class Value>
void SetRecord(Transform* self, const Value& value)
{
    // Value is the script type and Record the engine type. The bit cast refuses to compile if
    // their sizes differ, but swapped fields of equal size would pass unnoticed.
    Record record = std::bit_cast<Record>(value);
    VortanCallInternal<Tag>(self, record);
}
} // namespace

// --- Poses --------------------------------------------------------------------------------------------
Vector3 Transform::get_position()
{
    return GetRecord<Transform_get_position, Vector3, Vector3f>(this);
}

void Transform::set_position(Vector3 value)
{
    SetRecord<Transform_set_position, Vector3f>(this, value);
}

Vector3 Transform::get_localPosition()
{
    return GetRecord<Transform_get_localPosition, Vector3, Vector3f>(this);
}

void Transform::set_localPosition(Vector3 value)
{
    SetRecord<Transform_set_localPosition, Vector3f>(this, value);
}

Quaternion Transform::get_rotation()
{
    return GetRecord<Transform_get_rotation, Quaternion, Quaternionf>(this);
}

void Transform::set_rotation(Quaternion value)
{
    SetRecord<Transform_set_rotation, Quaternionf>(this, value);
}

Quaternion Transform::get_localRotation()
{
    return GetRecord<Transform_get_localRotation, Quaternion, Quaternionf>(this);
}

void Transform::set_localRotation(Quaternion value)
{
    SetRecord<Transform_set_localRotation, Quaternionf>(this, value);
}

Vector3 Transform::get_localScale()
{
    return GetRecord<Transform_get_localScale, Vector3, Vector3f>(this);
}

void Transform::set_localScale(Vector3 value)
{
    SetRecord<Transform_set_localScale, Vector3f>(this, value);
}

Vector3 Transform::get_lossyScale()
{
    return GetRecord<Transform_get_lossyScale, Vector3, Vector3f>(this);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    return GetRecord<Transform_get_worldToLocalMatrix, Matrix4x4, Matrix4x4f>(this);
}

// --- Parents ------------------------------------------------------------------------------------------
Transform* Transform::get_parentInternal()
{
    return static_cast<Transform*>(VortanCallInternal<Transform_get_parentInternal>(this));
}

void Transform::set_parentInternal(Transform* parent)
{
    VortanCallInternal<Transform_set_parentInternal>(this, parent);
}

void Transform::AssignParent(Transform* parent)
{
    // Compares the exact class, which is enough because RectTransform is registered as sealed.
    if (m_VortanClass == RectTransform::StaticClass())
    {
        Debug::LogWarningWithContext(System::String::New(kLayoutParentWarning), this);
    }
    // The warning is only advice: the parent is changed either way.
    set_parentInternal(parent);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    // Goes straight to the engine, so choosing worldPositionStays explicitly does not trigger the
    // warning given by AssignParent.
    VortanCallInternal<Transform_SetParent>(this, parent, worldPositionStays);
}

// --- Relative moves -----------------------------------------------------------------------------------
void Transform::TranslateBy(Vector3 translation, Space relativeTo)
{
    // Works on the world position in both modes; the mode only decides how the translation is
    // read.
    Vector3 position = get_position();
    // Any value other than World counts as local. If TransformDirection turns (0, 0, 1) into (1,
    // 0, 0), a transform at (5, 0, 0) moves to (6, 0, 0), while World would take it to (5, 0, 1).
    if (relativeTo != Space::World)
        position = position + TransformDirection(translation);
    else
        position = position + translation;
    set_position(position);
}

void Transform::RotateEuler(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion turn = Quaternion::FromEulerDegrees(eulerAngles.x, eulerAngles.y, eulerAngles.z);
    // Self multiplies the turn on the right of the local rotation, so it happens about the
    // transform's own axes. Any other value takes the world path below, where R * (Inverse(R) * T
    // * R) reduces to T * R for rotation R and turn T, apart from rounding. Swapping the operands
    // in either path would swap the meaning of the two modes.
    if (relativeTo == Space::Self)
    {
        set_localRotation(Quaternion::Multiply(get_localRotation(), turn));
        return;
    }
    // The world turn expressed in the transform's frame; each use of the rotation reads it again.
    set_rotation(Quaternion::Multiply(
        get_rotation(), Quaternion::Multiply(Quaternion::Multiply(Quaternion::Inverse(get_rotation()), turn), get_rotation())));
}

// Moves the transform along a circle around the point and turns it by the same angle, so it keeps
// the same side towards the point. The angle is in degrees.
void Transform::RotateAroundPoint(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 position = get_position();
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    // Rotates the arm from the point to the transform, not the position itself. With the point at
    // (1, 0, 0), the transform at (3, 0, 0) and 180 degrees about y, the arm (2, 0, 0) becomes
    // (-2, 0, 0) and the new position is (-1, 0, 0).
    const Vector3 offset = Quaternion::RotateVector(turn, position - point);
    set_position(point + offset);
    // The move above leaves the orientation alone, so it is turned separately. This call takes
    // radians, while AngleAxis was given degrees: 180 becomes about 3.1416.
    RotateAroundInternal(axis, angle * Quaternion::kDegreesToRadians);
}

void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    Vector3f engineAxis = axis.ToEngine();
    VortanCallInternal<Transform_RotateAroundInternal>(this, engineAxis, angle);
}

void Transform::RotateAround(Vector3 axis, float angle)
{
    Vector3f engineAxis = axis.ToEngine();
    // The angle is passed on without conversion, unlike in RotateAroundPoint.
    VortanCallInternal<Transform_RotateAround>(this, engineAxis, angle);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    Vector3f position = worldPosition.ToEngine();
    Vector3f up = worldUp.ToEngine();
    VortanCallInternal<Transform_LookAt>(this, position, up);
}

void Transform::LookAtTarget(Transform* target, Vector3 worldUp)
{
    // Uses the engine objects' own equality and not a bare pointer test. When it reports the
    // target as null, the rotation is left as it was.
    if (Equal(target, nullptr))
        return;
    // Takes the target's position at this moment; the transform does not follow the target
    // afterwards.
    LookAt(target->get_position(), worldUp);
}

// --- Conversions --------------------------------------------------------------------------------------
namespace
{
// Shared by the four conversions below, which differ only in the engine call named by the tag.
// Input and output are separate records, so the engine never reads a vector it has partly
// overwritten.
template <class Tag>
Vector3 Convert(Transform* self, Vector3 value)
{
    Vector3f in = value.ToEngine();
    Vector3f result{};
    VortanCallInternal<Tag>(self, in, result);
    return Vector3::FromEngine(result);
}
} // namespace

Vector3 Transform::TransformDirection(Vector3 direction)
{
    return Convert<Transform_TransformDirection>(this, direction);
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    return Convert<Transform_InverseTransformDirection>(this, direction);
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    return Convert<Transform_TransformPoint>(this, position);
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    return Convert<Transform_InverseTransformPoint>(this, position);
}

// --- Children -----------------------------------------------------------------------------------------
int32_t Transform::get_childCount()
{
    return VortanCallInternal<Transform_get_childCount>(this);
}

Transform* Transform::GetChild(int32_t index)
{
    // The index is not checked here, and a null result from the engine passes through the cast as
    // null.
    return static_cast<Transform*>(VortanCallInternal<Transform_GetChild>(this, index));
}

void Transform::SetAsFirstSibling()
{
    VortanCallInternal<Transform_SetAsFirstSibling>(this);
}

bool Transform::IsChildOf(Transform* parent)
{
    return VortanCallInternal<Transform_IsChildOf>(this, parent);
}

Transform::ChildEnumerator* Transform::GetChildEnumerator()
{
    // A new enumerator per call carries its own index, so nested loops over the same transform do
    // not disturb each other.
    return VortanNew<ChildEnumerator>(this);
}

System::Object* Transform::ChildEnumerator::get_Current()
{
    // Looks the child up at the moment of reading and holds no copy, so the answer follows the
    // current child order. It is meaningful after MoveNext has returned true.
    return VortanNotNull(m_Outer)->GetChild(m_CurrentIndex);
}

bool Transform::ChildEnumerator::MoveNext()
{
    // Read again at every step, so children added or removed during a loop change where it ends.
    const int32_t count = VortanNotNull(m_Outer)->get_childCount();
    // Increments before comparing, so the index has to start at -1 for the first step to reach
    // child 0. With two children the index goes 0, 1, 2 and the results are true, true, false.
    return ++m_CurrentIndex < count;
}

// --- RectTransform ------------------------------------------------------------------------------------
Rect RectTransform::get_rect()
{
    return GetRecord<RectTransform_get_rect, Rect, Rectf>(this);
}

// Writes a getter and a setter for one Vector2 property. The name is pasted into both the method
// names and the engine call tags, so it must match the tags exactly.
#define TAVIX_RECT_FIELD(name)                                                                                   \
    Vector2 RectTransform::get_##name()                                                                          \
    {                                                                                                            \
        return GetRecord<RectTransform_get_##name, Vector2, Vector2f>(this);                                     \
    }                                                                                                            \
    void RectTransform::set_##name(Vector2 value)                                                                \
    {                                                                                                            \
        SetRecord<RectTransform_set_##name, Vector2f>(this, value);                                              \
    }
// Expands to get_anchorMin and set_anchorMin, which use RectTransform_get_anchorMin and
// RectTransform_set_anchorMin.
TAVIX_RECT_FIELD(anchorMin)
TAVIX_RECT_FIELD(anchorMax)
TAVIX_RECT_FIELD(anchoredPosition)
TAVIX_RECT_FIELD(sizeDelta)
TAVIX_RECT_FIELD(pivot)
#undef TAVIX_RECT_FIELD

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    for (;;)
    {
        // Snapshot of the list that the new one is built from; the exchange below checks that it
        // is still current.
        ReapplyDrivenProperties* current = reapplyDrivenProperties;
        // Combine leaves the existing list untouched and returns a new one, or just the handler if
        // the list was null.
        auto* next = VortanCast<ReapplyDrivenProperties>(System::Delegate::Combine(current, handler));
        // Stores the new list only if the field still holds the snapshot. If another thread
        // changed it in between, the loop starts over from the newer list; a plain assignment
        // could lose that thread's handler.
        if (System::Threading::Interlocked::CompareExchange(&reapplyDrivenProperties, next, current) == current)
            return;
    }
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    for (;;)
    {
        ReapplyDrivenProperties* current = reapplyDrivenProperties;
        // Remove returns null once the last handler is gone, and the unchanged list when the
        // handler is not in it. Both results are valid to store.
        auto* next = VortanCast<ReapplyDrivenProperties>(System::Delegate::Remove(current, handler));
        if (System::Threading::Interlocked::CompareExchange(&reapplyDrivenProperties, next, current) == current)
            return;
    }
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // Tests and calls the same local copy. Reading the field twice would let another thread clear
    // it between the test and the call.
    if (ReapplyDrivenProperties* handlers = reapplyDrivenProperties)
        handlers->Invoke(driven);
}

namespace
{
constexpr int32_t kCornerCount = 4;
constexpr const char* kLocalCornersError = "Calling GetLocalCorners with an array that is null or has less than 4 elements.";
constexpr const char* kWorldCornersError = "Calling GetWorldCorners with an array that is null or has less than 4 elements.";

// The null test must stay first, because the length is read through the pointer. Longer arrays are
// accepted, and their elements past the fourth are left alone.
bool HasRoomForCorners(System::ArrayOf<Vector3>* corners)
{
    return corners != nullptr && corners->Length() >= kCornerCount;
}
} // namespace

void RectTransform::GetLocalCorners(System::ArrayOf<Vector3>* corners)
{
    if (!HasRoomForCorners(corners))
    {
        // Reports the problem and returns without throwing, leaving the caller's array unchanged.
        Debug::LogError(System::String::New(kLocalCornersError));
        return;
    }
    // Fills the corners from the minimum corner, then up, across and down. A rectangle with
    // minimum (-50, -25), width 100 and height 50 gives (-50, -25), (-50, 25), (50, 25), (50,
    // -25). Callers index into this order, so it must not change.
    const Rect r = get_rect();
    (*corners)[0] = Vector3(r.m_XMin, r.m_YMin, 0.0f);
    (*corners)[1] = Vector3(r.m_XMin, r.m_YMin + r.m_Height, 0.0f);
    (*corners)[2] = Vector3(r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0.0f);
    (*corners)[3] = Vector3(r.m_XMin + r.m_Width, r.m_YMin, 0.0f);
}

void RectTransform::GetWorldCorners(System::ArrayOf<Vector3>* corners)
{
    // Checked here as well as in GetLocalCorners so that the logged message names the method the
    // caller used.
    if (!HasRoomForCorners(corners))
    {
        Debug::LogError(System::String::New(kWorldCornersError));
        return;
    }
    // The caller's array doubles as working space: it holds the local corners first, and the loop
    // then overwrites them in place.
    GetLocalCorners(corners);
    Transform* transform = get_transform();
    // Runs over the four corners and not the array length, so extra elements are not transformed.
    for (int32_t i = 0; i < kCornerCount; ++i)
        (*corners)[i] = transform->TransformPoint((*corners)[i]);
}

// Moves the lower-left corner to the given offset from the anchors while the upper-right corner
// stays where it is.
void RectTransform::set_offsetMin(Vector2 value)
{
    // The present offset must be worked out before either write below. Position (0, 0), size (100,
    // 100) and pivot (0.5, 0.5) give (-50, -50).
    const Vector2 current = get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot());
    const Vector2 offset = value - current;
    // Moving the lower corner up shrinks the rectangle. Continuing the example, a value of (-30,
    // -50) makes the offset (20, 0) and the size (80, 100).
    set_sizeDelta(get_sizeDelta() - offset);
    // The pivot point shifts by the part of the change that lies beyond it. In the example x
    // becomes 20 * 0.5 = 10, so the left edge is 10 - 40 = -30 as asked and the right edge is
    // still 10 + 40 = 50.
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, Vector2::One() - get_pivot()));
}

// Mirror image of set_offsetMin: the upper-right corner moves and the lower-left one stays.
void RectTransform::set_offsetMax(Vector2 value)
{
    // With position (0, 0), size (100, 100) and pivot (0, 0), the present offset is (100, 100).
    const Vector2 current = get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2::One() - get_pivot());
    const Vector2 offset = value - current;
    set_sizeDelta(get_sizeDelta() + offset);
    // Scales by the pivot itself, as the fixed corner is now the lower one. Asking for (130, 100)
    // in the example widens the rectangle by 30 and leaves the position at (0, 0), because the
    // pivot sits on the fixed corner.
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, get_pivot()));
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    // Values outside the four edges count as the left edge.
    const int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    // Right and Top lie at the 1 end of the parent's anchor range, Left and Bottom at the 0 end.
    const bool fromFarEdge = edge == Edge::Right || edge == Edge::Top;
    const float anchorValue = fromFarEdge ? 1.0f : 0.0f;

    // Both anchors get the same value on this axis, so their span there is zero and sizeDelta
    // becomes the size itself. The other axis keeps its anchors.
    Vector2 anchor = get_anchorMin();
    anchor.SetComponent(axis, anchorValue);
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    anchor.SetComponent(axis, anchorValue);
    set_anchorMax(anchor);

    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.SetComponent(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().GetComponent(axis);
    // Places the pivot so that the chosen edge sits inset units inside the parent. For size 100,
    // inset 10 and pivot 0.25, the left edge gives 10 + 25 = 35, and the right edge gives -10 - 75
    // = -85, which puts that edge at -85 + 75 = -10 from its anchor.
    position.SetComponent(axis, fromFarEdge ? -inset - size * (1.0f - pivot) : inset + size * pivot);
    set_anchoredPosition(position);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // The enum value is used directly as the vector component, so Horizontal has to stay 0 and
    // Vertical 1.
    const int32_t index = static_cast<int32_t>(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const float parentSize = GetParentSize().GetComponent(index);
    // The share of the parent that the anchors already cover. It is zero when they coincide, and
    // sizeDelta is then simply the size.
    const float span = get_anchorMax().GetComponent(index) - get_anchorMin().GetComponent(index);
    // The anchored part grows with the parent, so sizeDelta holds just the remainder. With a
    // parent of 800 and anchors at 0.25 and 0.75, a size of 500 gives 500 - 400 = 100, and a size
    // of 300 gives -100.
    sizeDelta.SetComponent(index, size - parentSize * span);
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    Transform* parent = GetParent();
    // The liveness test comes before the class is read, as there may be no parent. Without a live
    // rect transform as parent the size counts as zero, so SetSizeWithCurrentAnchors stores the
    // requested size unchanged.
    if (!Object::IsAlive(parent) || parent->m_VortanClass != RectTransform::StaticClass())
        return Vector2::Zero();
    // The class check above is what makes this unchecked cast valid.
    const Rect r = static_cast<RectTransform*>(parent)->get_rect();
    return Vector2(r.m_Width, r.m_Height);
}
