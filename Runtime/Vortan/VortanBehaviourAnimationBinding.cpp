/*
 * Lets animation curves drive the enabled flag of a script behaviour through one shared binding
 * object. The object holds no state: each call gets its target through the BoundProperty and casts
 * it again, so a missing or foreign target reads as 0 and ignores writes. Registration and removal
 * both go by the binding type number.
 */
#include "Runtime/Vortan/VortanBehaviourAnimationBinding.h"

#include <cstring>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{

// Animates a script behaviour's enabled state: a float near zero is off.
class VortanBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    static constexpr int kBindingType = 24;

    float GetFloatValue(const BoundProperty& bound) const override
    {
        auto* behaviour = DynamicObjectCast<VortanBehaviour>(bound.targetObject);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        // Both signs count as on: -1 enables, while 0.0005 disables. NaN fails both comparisons
        // and therefore disables too.
        if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(bound.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding&) const override
    {
        // Only a float curve on exactly "m_Enabled" is accepted; the GenericBinding is left as the
        // caller passed it.
        return !pptrCurve && attribute != nullptr && std::strcmp(attribute, "m_Enabled") == 0;
    }
    int GetBindingType(Object*, const GenericBinding&, int32_t& outIndex) const override
    {
        outIndex = 0;
        return kBoundValueBool;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }
};
VortanBehaviourPropertyBinding g_EnabledBinding;
} // namespace

void RegisterVortanBehaviourAnimationBinding()
{
    RegisterAnimationBinding(ClassID::kVortanBehaviour, VortanBehaviourPropertyBinding::kBindingType, &g_EnabledBinding);
}

void UnregisterVortanBehaviourAnimationBinding()
{
    // The slot is cleared only while it still holds this binding, so another one registered under
    // the same type stays.
    if (GetAnimationBinding(VortanBehaviourPropertyBinding::kBindingType) == &g_EnabledBinding)
        UnregisterAnimationBinding(VortanBehaviourPropertyBinding::kBindingType);
}
