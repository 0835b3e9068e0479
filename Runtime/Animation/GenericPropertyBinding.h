#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/ClassIDs.h"

// Lets clips drive component properties through registered getter and setter pairs, found by the
// CRC-32 of the property name. Holds at most kMaxProperties; a property's index is its registration
// order. Main thread.
class GenericPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int kMaxProperties = 16;
    // Value type ids (the engine's pseudo type ids).
    static constexpr int32_t kTypeBool = kBoundValueBool;
    static constexpr int32_t kTypeFloat = kBoundValueFloat;
    // The binding type and class a renderer's properties are registered under.
    static constexpr int kRendererBindingType = 26;

    using Getter = float (*)(Object* target, const BoundProperty& bound);
    using Setter = void (*)(Object* target, const BoundProperty& bound, float value);

    // Appends the property; a registration beyond kMaxProperties is refused with an error (false).
    bool Register(const char* name, int32_t valueType, Getter getter, Setter setter);
    uint32_t GetCount() const { return m_Count; }

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const override;
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

private:
    // -1 when no property has the hash.
    int FindHash(uint32_t hash) const;

    uint32_t m_Hashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    int32_t m_Types[kMaxProperties] = {};
    uint32_t m_Count = 0;
};

// The CRC-32 of the name's bytes up to its terminating zero.
uint32_t PropertyNameHash(const char* name);
