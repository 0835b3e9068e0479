#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/ClassIDs.h"

// What animation curves of a light drive: thirteen fields by attribute name (hashed by CRC-32),
// written through the light's setters where it has them so its shared data, halo and flare follow.
class LightPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kClassID = ClassID::kLight;
    static constexpr int kBindingType = 25;
    static constexpr int kAttributeCount = 13;

    LightPropertyBinding();

    float GetFloatValue(const BoundProperty& bound) const override;
    void SetFloatValue(const BoundProperty& bound, float value) const override;
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    // The attribute's hash is stored whether or not it is one of the thirteen.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    // The value type of the bound attribute (its index out), -1 for an object reference or another name.
    int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const override;
    core::string AttributeNameFromPath(const GenericBinding& binding) const override;
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

    // The attribute number of a hash; -1 when none.
    int FindAttribute(uint32_t hash) const;

private:
    uint32_t m_Hashes[kAttributeCount];
};

// From the Light class's registration, after its field renames; the clean-up undoes it.
void RegisterLightPropertyBinding();
void UnregisterLightPropertyBinding();
LightPropertyBinding* GetLightPropertyBinding();
