/*
 * Connects animation curves to renderer properties through three file-level binding objects, one
 * for the sprite and two of a shared class for line and trail widths. GenerateBinding accepts or
 * refuses a curve by its attribute, GetBindingType tells which kind of value it carries, and the
 * getters and setters then cast the bound object and read or write it. The bindings change no
 * state of their own, so one object serves all renderers of its class. The register and unregister
 * functions pair each object with its class and binding type.
 */
#include "Runtime/Meshes/RendererAnimationBindings.h"

#include <cstring>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"

namespace
{
constexpr int kFloatValueType = 100002;
constexpr int kSpriteClassID = 213;
constexpr int kSpriteRendererClassID = 212;
constexpr int kLineRendererClassID = 120;
constexpr int kTrailRendererClassID = 96;
constexpr int kSpriteBindingType = 23;
constexpr int kLineBindingType = 29;
constexpr int kTrailBindingType = 30;

// The sprite as an object reference, from curves named "m_Sprite".
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
    void SetFloatValue(const BoundProperty&, float) const override {}
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override
    {
        // A target of another class fails the cast and the write is dropped.
        if (auto* renderer = DynamicObjectCast<SpriteRenderer>(bound.targetObject))
            renderer->SetSprite(PPtr<Sprite>(instanceID));
    }
    Object* GetPPtrValue(const BoundProperty& bound) const override
    {
        auto* renderer = DynamicObjectCast<SpriteRenderer>(bound.targetObject);
        // Null stands both for a target of the wrong class and for a renderer without a sprite.
        return renderer != nullptr ? static_cast<Object*>(static_cast<Sprite*>(renderer->GetSprite())) : nullptr;
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        // Only object-reference curves pass, and the null test has to come before strcmp reads the
        // name.
        if (!pptrCurve || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        // The sprite is the one property of this binding, so no hash is needed to tell attributes
        // apart.
        outBinding.attribute = 0;
        return true;
    }
    int GetBindingType(Object*, const GenericBinding&, int32_t& outIndex) const override
    {
        outIndex = 0;
        // The class of the referenced object is returned as the value type, in contrast to the
        // float type of the width binding.
        return kSpriteClassID;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }
};

// The width multiplier of a line's or a trail's parameters, written through a private copy (build
// jobs may hold the shared one). Any float attribute name reaches it; the clip's binding type chose it.
class LineParametersPropertyBinding final : public IAnimationBinding
{
public:
    explicit LineParametersPropertyBinding(int classID) : m_ClassID(classID) {}

    float GetFloatValue(const BoundProperty& bound) const override
    {
        const LineParameters* parameters = nullptr;
        if (m_ClassID == kLineRendererClassID)
        {
            if (auto* line = DynamicObjectCast<LineRenderer>(bound.targetObject))
                parameters = line->GetParameters();
        }
        else if (auto* trail = DynamicObjectCast<TrailRenderer>(bound.targetObject))
            parameters = trail->GetParameters();
        // A failed cast and missing parameters both end here as width 0.
        return parameters != nullptr ? parameters->widthMultiplier : 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        if (m_ClassID == kLineRendererClassID)
        {
            // The line hands out a reference, so there is nothing to test. The trail below hands
            // out a pointer that may be null, and the write is then skipped.
            if (auto* line = DynamicObjectCast<LineRenderer>(bound.targetObject))
                line->GetParametersForWrite().widthMultiplier = value;
        }
        else if (auto* trail = DynamicObjectCast<TrailRenderer>(bound.targetObject))
        {
            if (LineParameters* parameters = trail->GetParametersForWrite())
                parameters->widthMultiplier = value;
        }
    }
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool, GenericBinding& outBinding) const override
    {
        if (attribute == nullptr)
            return false;
        // The name is hashed without its terminating zero. The curve kind is not looked at here;
        // GetBindingType answers -1 for object-reference curves.
        outBinding.attribute = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(attribute), std::strlen(attribute)));
        return true;
    }
    int GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const override
    {
        if (binding.isPPtrCurve != 0)
            return -1;
        // The hash keeps its 32 bits but may read as negative: 0x80000000 becomes -2147483648.
        outIndex = static_cast<int32_t>(binding.attribute);
        return kFloatValueType;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

private:
    int m_ClassID;
};

// These have static lifetime, so the addresses handed over at registration stay valid until
// program exit.
SpriteRendererAnimationBinding g_SpriteBinding;
LineParametersPropertyBinding g_LineBinding(kLineRendererClassID);
LineParametersPropertyBinding g_TrailBinding(kTrailRendererClassID);

void Unregister(int bindingType, const IAnimationBinding* binding)
{
    // Another binding may have taken over this type in the meantime; comparing the pointers keeps
    // cleanup from removing it.
    if (GetAnimationBinding(bindingType) == binding)
        UnregisterAnimationBinding(bindingType);
}
} // namespace

void RegisterSpriteRendererAnimationBinding()
{
    RegisterAnimationBinding(kSpriteRendererClassID, kSpriteBindingType, &g_SpriteBinding);
}

void UnregisterSpriteRendererAnimationBinding()
{
    Unregister(kSpriteBindingType, &g_SpriteBinding);
}

void RegisterLineRendererAnimationBinding()
{
    RegisterAnimationBinding(kLineRendererClassID, kLineBindingType, &g_LineBinding);
}

void UnregisterLineRendererAnimationBinding()
{
    Unregister(kLineBindingType, &g_LineBinding);
}

void RegisterTrailRendererAnimationBinding()
{
    RegisterAnimationBinding(kTrailRendererClassID, kTrailBindingType, &g_TrailBinding);
}

void UnregisterTrailRendererAnimationBinding()
{
    Unregister(kTrailBindingType, &g_TrailBinding);
}
