#pragma once

#include <type_traits>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace TavixEngine::EventSystems
{
// The base of every UI component: the hooks the engine sends by name (all empty here) and two state
// queries. Subclasses override the hooks they need; callers that hold a base pointer reach an override
// through VortanCallVirtual.
class UiBehaviourBase : public VortanBehaviour
{
    VORTAN_CLASS(UiBehaviourBase, VortanBehaviour)

public:
    UiBehaviourBase() {}

    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    bool IsLive() { return get_isActiveAndEnabled(); }
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}
    bool HasBeenDestroyed() { return Object::Equal(this, nullptr); }

    // Through the managed slots: an override of a subclass answers.
    static bool IsLiveOf(UiBehaviourBase* behaviour) { return VortanCallVirtual<&UiBehaviourBase::IsLive>(behaviour); }
};

// Property setters assign through these and react only when the answer is true.
class ValueAssign : public System::Object
{
    VORTAN_CLASS(ValueAssign, System::Object)

public:
    // A reference field: unchanged when both are null or the current value's own equality accepts the
    // new one.
    template <class T>
    static bool AssignIfChanged(T*& field, T* value)
    {
        if (field == nullptr ? value == nullptr : VortanCallVirtual<&System::Object::Equals>(field, value))
            return false;
        field = value;
        return true;
    }
    // A plain value, compared as the value type's default comparer does (floats by ==, so NaN never
    // equals itself and -0 equals 0; records by their own equality).
    template <class T>
    static bool AssignValueIfChanged(T& field, T value)
    {
        if (DefaultEquals(field, value))
            return false;
        field = value;
        return true;
    }
    static bool AssignColorIfChanged(Color& field, Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }

private:
    template <class T>
    static bool DefaultEquals(const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
            return DefaultFloatEquals(a, b);
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return a == b;
        else
            return VortanCallVirtual<&System::Object::Equals>(VortanBoxValue(a), VortanBoxValue(b));
    }
    // The default comparer of a float type answers Equals: NaN equals NaN there, and -0 equals 0.
    template <class F>
    static bool DefaultFloatEquals(F a, F b)
    {
        return a == b || (a != a && b != b);
    }
};
} // namespace TavixEngine::EventSystems
