#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Vector3.h"

// Descriptive attribute classes of the API and the humanoid bone record. The engine looks up
// HideInInspector, SharedBetweenAnimatorsAttribute, the two image-effect markers and HumanBone by name.
namespace TavixEngine
{
// A component's place in the add-component menu ("/" separates levels) and its order among siblings.
class ComponentMenuAttribute : public System::Attribute
{
    VORTAN_CLASS(ComponentMenuAttribute, System::Attribute)

public:
    ComponentMenuAttribute() = default;
    explicit ComponentMenuAttribute(System::String* menu) : m_AddComponentMenu(menu) {}
    ComponentMenuAttribute(System::String* menu, int32_t order) : m_AddComponentMenu(menu), m_Ordering(order) {}
    System::String* get_componentMenu() { return m_AddComponentMenu; }
    int32_t get_componentOrder() { return m_Ordering; }

    System::String* m_AddComponentMenu = nullptr;
    int32_t m_Ordering = 0;
};

// A parameter's default value (any object, may be absent).
class ParameterDefaultAttribute : public System::Attribute
{
    VORTAN_CLASS(ParameterDefaultAttribute, System::Attribute)

public:
    ParameterDefaultAttribute() = default;
    explicit ParameterDefaultAttribute(System::Object* value) : m_Value(value) {}
    bool Equals(System::Object* other);
    int32_t GetHashCode();

    System::Object* m_Value = nullptr;
};

class DocsExclusionAttribute : public System::Attribute
{
    VORTAN_CLASS(DocsExclusionAttribute, System::Attribute)
};

class StructAlignmentAttribute : public System::Attribute
{
    VORTAN_CLASS(StructAlignmentAttribute, System::Attribute)

public:
    int32_t m_Align = 1;
};

class ImageEffectOpaque : public System::Attribute
{
    VORTAN_CLASS(ImageEffectOpaque, System::Attribute)
};

class ImageEffectTransformsToLDR : public System::Attribute
{
    VORTAN_CLASS(ImageEffectTransformsToLDR, System::Attribute)
};

class HideInInspector : public System::Attribute
{
    VORTAN_CLASS(HideInInspector, System::Attribute)
};

class SharedBetweenAnimatorsAttribute : public System::Attribute
{
    VORTAN_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute)
};

class ApiMemberMarkerAttribute : public System::Attribute
{
    VORTAN_CLASS(ApiMemberMarkerAttribute, System::Attribute)
};

// The component type a UI component needs on its object.
class RequiresComponentAttribute : public System::Attribute
{
    VORTAN_CLASS(RequiresComponentAttribute, System::Attribute)

public:
    RequiresComponentAttribute() = default;
    explicit RequiresComponentAttribute(System::Type* type) : m_Type(type) {}
    System::Type* m_Type = nullptr;
};

class FloatPropertyAttribute : public PropertyAttribute
{
    VORTAN_CLASS(FloatPropertyAttribute, PropertyAttribute)

public:
    static constexpr float kDefaultValue = 8.0f;
    FloatPropertyAttribute() = default;
    explicit FloatPropertyAttribute(float value) : m_Value(value) {}
    float m_Value = kDefaultValue;
};

// A bone's rotation limits (48 bytes of plain values, copied as a whole).
struct HumanLimit
{
    VORTAN_STRUCT(HumanLimit)

    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
    int32_t m_Reserved;
};
static_assert(sizeof(HumanLimit) == 48, "the limit record is 48 bytes");

// One entry of a humanoid avatar's bone mapping.
struct HumanBone
{
    VORTAN_STRUCT(HumanBone)

    System::String* get_boneName() { return m_BoneName; }
    void set_boneName(System::String* value) { m_BoneName = value; }
    System::String* get_humanName() { return m_HumanName; }
    void set_humanName(System::String* value) { m_HumanName = value; }

    System::String* m_BoneName;
    System::String* m_HumanName;
    HumanLimit limit;
};

// HumanBone as native code holds it: UTF-8 names owned by the record.
struct HumanBoneNative
{
    char* boneName;
    char* humanName;
    unsigned char limit[sizeof(HumanLimit)];
};

void HumanBoneToNative(const HumanBone& bone, HumanBoneNative& native);
void HumanBoneFromNative(const HumanBoneNative& native, HumanBone& bone);
// Frees the two names; the record may be marshalled into again.
void HumanBoneCleanupNative(HumanBoneNative& native);
} // namespace TavixEngine
