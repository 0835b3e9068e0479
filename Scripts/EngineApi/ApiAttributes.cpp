/*
 * Describes the descriptive attribute classes, the TypeRule enumeration and NativeTrackedReference
 * to the script runtime, and defines the TypeRuleAttribute constructor that takes a number. Each
 * block ties a C++ type to its script name and lists the members the runtime knows by metadata.
 * The constructor depends on the enumeration block, because the text it stores is produced from a
 * boxed TypeRule.
 */
#include "Scripts/EngineApi/ApiAttributes.h"

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/NativeTrackedReference.h"

using namespace TavixEngine;

// These names are data as well as labels: building a TypeRuleAttribute from 2 stores the text of
// ResultArrayOfFirstTypeArgument, so renaming a value changes what ToString returns.
VORTAN_ENUM_BEGIN(TavixEngine::TypeRule, kImage, "TavixEngine", "TypeRule", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(ResultFromFirstTypeArgument);
    VORTAN_ENUM_VALUE(ResultFromSecondTypeArgument);
    VORTAN_ENUM_VALUE(ResultArrayOfFirstTypeArgument);
    VORTAN_ENUM_VALUE(ResultAsFirstArgument);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::PreferBinarySerialization, kImage, "TavixEngine", "PreferBinarySerialization",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::PropertyAttribute, kImage, "TavixEngine", "PropertyAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DefaultValueTextAttribute, kImage, "TavixEngine", "DefaultValueTextAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Text, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetValueText, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RangeLimitAttribute, kImage, "TavixEngine", "RangeLimitAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Min, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Max, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TooltipTextAttribute, kImage, "TavixEngine", "TooltipTextAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Text, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::TypeRuleAttribute, kImage, "TavixEngine", "TypeRuleAttribute",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Text, kVortanFieldAttrPrivate);
    // Registered as a virtual slot, so a call through System::Object's ToString reaches the stored
    // rule text.
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::NativeTrackedReference, kImage, "TavixEngine", "NativeTrackedReference",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
    // Internal calls that take such an object receive its m_Ptr field, not the managed object
    // itself.
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::m_Ptr>);
    VORTAN_METHOD(GetHashCode, kVortanMethodSlot);
    // The C++ name differs from the script name; the runtime finds this override as Equals.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
    // op_Equality is the metadata name behind the == operator, which is why it carries the
    // special-name flag.
    VORTAN_METHOD_NAMED(Equal, "op_Equality", kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

TypeRuleAttribute::TypeRuleAttribute(int32_t rule)
{
    // The text through the enumeration's virtual text method, on its box.
    m_Text = VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(static_cast<TypeRule>(rule)));
}
