#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/ApiAttributes.h"

// What the engine asks about a script component class when it loads one, answered from the class's
// attributes, and the small attribute classes that carry them. Walks go from the class through its
// bases and stop before VortanBehaviour.
namespace TavixEngine
{
// One instance per game object: the class that carries it, and those derived from it.
class DisallowMultipleComponent : public System::Attribute
{
    VORTAN_CLASS(DisallowMultipleComponent, System::Attribute)
};

// Components that must be on the game object first: (type0[, type1[, type2]]).
class RequireComponent : public System::Attribute
{
    VORTAN_CLASS(RequireComponent, System::Attribute)

public:
    System::Type* m_Type0;
    System::Type* m_Type1;
    System::Type* m_Type2;
};

// Marks a class that only the editor runs.
class EditorScriptAttribute : public System::Attribute
{
    VORTAN_CLASS(EditorScriptAttribute, System::Attribute)
};

// Two numbers for a field's editor, (first, second).
class IntPairPropertyAttribute : public PropertyAttribute
{
    VORTAN_CLASS(IntPairPropertyAttribute, PropertyAttribute)

public:
    IntPairPropertyAttribute(int32_t first, int32_t second) : m_First(first), m_Second(second) {}
    int32_t m_First;
    int32_t m_Second;
};

class EmptyMarkerAttribute : public System::Attribute
{
    VORTAN_CLASS(EmptyMarkerAttribute, System::Attribute)
};

class IntValueAttribute : public System::Attribute
{
    VORTAN_CLASS(IntValueAttribute, System::Attribute)

public:
    int32_t GetValue() { return m_Value; }
    int32_t m_Value = 0;
};

class AttributeHelperEngine : public System::Object
{
    VORTAN_CLASS(AttributeHelperEngine, System::Object)

public:
    // The most basic class of the walk that carries DisallowMultipleComponent itself; null when none.
    static System::Type* GetParentTypeDisallowingMultipleInclusion(System::Type* type);
    // Own requirements first, then each base's, nulls dropped; one attribute on a class directly below
    // VortanBehaviour answers its three slots as they are. Null when nothing is required.
    static System::ArrayOf<System::Type*>* GetRequiredComponents(System::Type* type);
    static bool CheckIsEditorScript(System::Type* type);
    // DefaultExecutionOrder of the class or its nearest base that has one; 0 without.
    static int32_t GetDefaultExecutionOrderFor(System::Type* type);
    // The first attribute of class T on the type, inherited ones included; null when it has none. A null
    // type raises NullReferenceException.
    template <class T>
    static T* FirstAttributeOfType(System::Type* type)
    {
        System::ArrayOf<System::Object*>* found =
            VortanNotNull(type)->GetCustomAttributes(VortanApiClassGetSystemType(T::StaticClass()), true);
        if (found == nullptr || found->Length() == 0)
            return nullptr;
        return VortanCast<T>(found->Data()[0]);
    }
};
} // namespace TavixEngine
