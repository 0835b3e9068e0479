#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// Descriptive attribute classes of the API (tools read them; the engine does not at run time).
// SerializeField, SerializePrivateVariables and FormerlySerializedAsAttribute, which the engine reads,
// are in EngineApi.h.
namespace TavixEngine
{
// The rule a generic API member's result type follows (the TypeRuleAttribute's number).
enum class TypeRule : int32_t
{
    ResultFromFirstTypeArgument = 0,
    ResultFromSecondTypeArgument = 1,
    ResultArrayOfFirstTypeArgument = 2,
    ResultAsFirstArgument = 3,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::TypeRule)

namespace TavixEngine
{
// Marks a scriptable object class whose assets are stored in binary form; no data.
class PreferBinarySerialization : public System::Attribute
{
    VORTAN_CLASS(PreferBinarySerialization, System::Attribute)
};

// The base of the attributes that describe how a script field is edited; no data.
class PropertyAttribute : public System::Attribute
{
    VORTAN_CLASS(PropertyAttribute, System::Attribute)
};

// The text of a parameter's default value ("0.0f", "Vector3.up", ...).
class DefaultValueTextAttribute : public System::Attribute
{
    VORTAN_CLASS(DefaultValueTextAttribute, System::Attribute)

public:
    explicit DefaultValueTextAttribute(System::String* text) : m_Text(text) {}
    System::String* GetValueText() { return m_Text; }
    System::String* m_Text;
};

class RangeLimitAttribute : public System::Attribute
{
    VORTAN_CLASS(RangeLimitAttribute, System::Attribute)

public:
    RangeLimitAttribute(float min, float max) : m_Min(min), m_Max(max) {}
    float m_Min;
    float m_Max;
};

class TooltipTextAttribute : public PropertyAttribute
{
    VORTAN_CLASS(TooltipTextAttribute, PropertyAttribute)

public:
    explicit TooltipTextAttribute(System::String* text) : m_Text(text) {}
    System::String* m_Text;
};

// Keeps the name of its rule: (int) boxes the number as TypeRule and takes the box's text.
class TypeRuleAttribute : public System::Attribute
{
    VORTAN_CLASS(TypeRuleAttribute, System::Attribute)

public:
    explicit TypeRuleAttribute(int32_t rule);
    explicit TypeRuleAttribute(System::String* text) : m_Text(text) {}
    System::String* ToString() { return m_Text; }
    System::String* m_Text;
};
} // namespace TavixEngine
