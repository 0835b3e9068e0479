#include "Scripts/EngineApi/Transform.h"

#include "Scripts/EngineApi/Logging.h"

#include <bit>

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
    VORTAN_METHOD_NAMED(GetEulerDegrees, "get_eulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetEulerDegrees, "set_eulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetLocalEulerDegrees, "get_localEulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetLocalEulerDegrees, "set_localEulerAngles", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetRightAxis, "get_right", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetUpAxis, "get_up", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(SetUpAxis, "set_up", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetForwardAxis, "get_forward", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_parentInternal, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_parentInternal, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(GetParent, "get_parent", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD_NAMED(AssignParent, "set_parent", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetParent, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(SetParentKeepWorld, "SetParent", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(TranslateLocal, "Translate", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(TranslateBy, "Translate", kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(RotateLocal, "Rotate", kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RotateEuler, void (Transform::*)(Vector3, Space), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(RotateEuler, void (Transform::*)(float, float, float, Space), kVortanMethodAttrPublic);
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
    VORTAN_METHOD(get_Current, kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MoveNext, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(Reset, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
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
VORTAN_CLASS_END()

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
    Record record{};
    VortanCallInternal<Tag>(self, record);
    return std::bit_cast<Value>(record);
}

template <class Tag, class Record, class Value>
void SetRecord(Transform* self, const Value& value)
{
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
    if (m_VortanClass == RectTransform::StaticClass())
    {
        Debug::LogWarningWithContext(System::String::New(kLayoutParentWarning), this);
    }
    set_parentInternal(parent);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    VortanCallInternal<Transform_SetParent>(this, parent, worldPositionStays);
}

// --- Relative moves -----------------------------------------------------------------------------------
void Transform::TranslateBy(Vector3 translation, Space relativeTo)
{
    Vector3 position = get_position();
    if (relativeTo != Space::World)
        position = position + TransformDirection(translation);
    else
        position = position + translation;
    set_position(position);
}

void Transform::RotateEuler(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion turn = Quaternion::FromEulerDegrees(eulerAngles.x, eulerAngles.y, eulerAngles.z);
    if (relativeTo == Space::Self)
    {
        set_localRotation(Quaternion::Multiply(get_localRotation(), turn));
        return;
    }
    // The world turn expressed in the transform's frame; each use of the rotation reads it again.
    set_rotation(Quaternion::Multiply(
        get_rotation(), Quaternion::Multiply(Quaternion::Multiply(Quaternion::Inverse(get_rotation()), turn), get_rotation())));
}

void Transform::RotateAroundPoint(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 position = get_position();
    const Quaternion turn = Quaternion::AngleAxis(angle, axis);
    const Vector3 offset = Quaternion::RotateVector(turn, position - point);
    set_position(point + offset);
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
    if (Equal(target, nullptr))
        return;
    LookAt(target->get_position(), worldUp);
}

// --- Conversions --------------------------------------------------------------------------------------
namespace
{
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
    return VortanNew<ChildEnumerator>(this);
}

System::Object* Transform::ChildEnumerator::get_Current()
{
    return VortanNotNull(m_Outer)->GetChild(m_CurrentIndex);
}

bool Transform::ChildEnumerator::MoveNext()
{
    const int32_t count = VortanNotNull(m_Outer)->get_childCount();
    return ++m_CurrentIndex < count;
}

// --- RectTransform ------------------------------------------------------------------------------------
Rect RectTransform::get_rect()
{
    return GetRecord<RectTransform_get_rect, Rect, Rectf>(this);
}

#define TAVIX_RECT_FIELD(name)                                                                                   \
    Vector2 RectTransform::get_##name()                                                                          \
    {                                                                                                            \
        return GetRecord<RectTransform_get_##name, Vector2, Vector2f>(this);                                     \
    }                                                                                                            \
    void RectTransform::set_##name(Vector2 value)                                                                \
    {                                                                                                            \
        SetRecord<RectTransform_set_##name, Vector2f>(this, value);                                              \
    }
TAVIX_RECT_FIELD(anchorMin)
TAVIX_RECT_FIELD(anchorMax)
TAVIX_RECT_FIELD(anchoredPosition)
TAVIX_RECT_FIELD(sizeDelta)
TAVIX_RECT_FIELD(pivot)
#undef TAVIX_RECT_FIELD
