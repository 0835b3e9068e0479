#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::Space)

namespace TavixEngine
{
// The script face of the transform hierarchy. Its state lives in the engine: every property is an
// internal call with the record by reference; the derived views and relative moves are computed here.
class Transform : public Component
{
    VORTAN_CLASS(Transform, Component)

public:
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();

    Vector3 GetEulerDegrees() { return get_rotation().GetEulerDegrees(); }
    void SetEulerDegrees(Vector3 value) { set_rotation(Quaternion::FromEulerVector(value)); }
    Vector3 GetLocalEulerDegrees() { return get_localRotation().GetEulerDegrees(); }
    void SetLocalEulerDegrees(Vector3 value) { set_localRotation(Quaternion::FromEulerVector(value)); }
    Vector3 GetRightAxis() { return Quaternion::RotateVector(get_rotation(), Vector3(1.0f, 0.0f, 0.0f)); }
    Vector3 GetUpAxis() { return Quaternion::RotateVector(get_rotation(), Vector3(0.0f, 1.0f, 0.0f)); }
    void SetUpAxis(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3(0.0f, 1.0f, 0.0f), value)); }
    Vector3 GetForwardAxis() { return Quaternion::RotateVector(get_rotation(), Vector3(0.0f, 0.0f, 1.0f)); }

    Transform* get_parentInternal();
    void set_parentInternal(Transform* parent);
    Transform* GetParent() { return get_parentInternal(); }
    // A layout transform warns (its layout is kept through SetParent with false), then re-parents.
    void AssignParent(Transform* parent);
    void SetParent(Transform* parent, bool worldPositionStays);
    void SetParentKeepWorld(Transform* parent) { SetParent(parent, true); }

    void TranslateLocal(Vector3 translation) { TranslateBy(translation, Space::Self); }
    // Any space but World moves along the transform's own axes.
    void TranslateBy(Vector3 translation, Space relativeTo);
    void RotateLocal(Vector3 eulerAngles) { RotateEuler(eulerAngles, Space::Self); }
    // Only Self turns in local terms; anything else turns about the world axes.
    void RotateEuler(Vector3 eulerAngles, Space relativeTo);
    void RotateEuler(float xAngle, float yAngle, float zAngle, Space relativeTo)
    {
        RotateEuler(Vector3(xAngle, yAngle, zAngle), relativeTo);
    }
    // Moves and turns about a world point; the angle in degrees.
    void RotateAroundPoint(Vector3 point, Vector3 axis, float angle);
    void RotateAroundInternal(Vector3 axis, float angle); // radians
    void RotateAround(Vector3 axis, float angle);         // radians
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAtTarget(Transform* target, Vector3 worldUp);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);

    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void SetAsFirstSibling();
    bool IsChildOf(Transform* parent);

    // Enumerates the children by index, reading the count at each step.
    class ChildEnumerator : public System::Object
    {
        VORTAN_CLASS(ChildEnumerator, System::Object)

    public:
        explicit ChildEnumerator(Transform* outer) : m_Outer(outer), m_CurrentIndex(-1) {}
        System::Object* get_Current();
        bool MoveNext();
        void Reset() { m_CurrentIndex = -1; }

        Transform* m_Outer;
        int32_t m_CurrentIndex;
    };
    ChildEnumerator* GetChildEnumerator();
};

// The layout transform: its stored fields through the engine, and the derived setters the UI
// framework's layout, scroll and selection code uses. Each step of a derived setter reads the current
// value and writes it back at once, so the engine sees the partial results.
class RectTransform : public Transform
{
    VORTAN_CLASS(RectTransform, Transform)

public:
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    class ReapplyDrivenProperties : public System::MulticastDelegate
    {
        VORTAN_CLASS(ReapplyDrivenProperties, System::MulticastDelegate)

    public:
        void Invoke(RectTransform* driven) { VortanDelegateCall<void, RectTransform*>(this, driven); }
    };

    // Lock-free: combine or remove, published by compare-and-swap against the value read.
    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    // Called by the engine by name for a rect transform whose driven properties are to be applied again.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    // Bottom-left, top-left, top-right, bottom-right; a null or short array logs an error.
    void GetLocalCorners(System::ArrayOf<Vector3>* corners);
    void GetWorldCorners(System::ArrayOf<Vector3>* corners);
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // The parent's rectangle size when the parent is exactly a rect transform, else (0, 0).
    Vector2 GetParentSize();

    static ReapplyDrivenProperties* reapplyDrivenProperties;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::RectTransform::Edge)
VORTAN_DECLARE_ENUM(TavixEngine::RectTransform::Axis)
