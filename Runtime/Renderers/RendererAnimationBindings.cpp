/*
 * Connects animation curves to renderer state. GenerateBinding turns a curve's attribute string
 * into a 32-bit number, GetBindingType turns that number into an index for one target, and the
 * getters and setters then work from the target and that index, so no string is parsed while
 * values are applied. The binding objects are globals, except the receive-shadows one, which is
 * created on first registration. The Register and Unregister functions enter them under fixed
 * binding types and take them out again. A target that fails the class cast is ignored by the
 * setters and read as zero or null.
 */
#include "Runtime/Renderers/RendererAnimationBindings.h"

#include <cstring>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
// Keys under which the binding objects are registered below. Unregister looks a binding up by the
// same number, so both functions of a pair have to share one constant. The receive-shadows binding
// takes its key from GenericPropertyBinding instead.
constexpr int kBlendShapeBindingType = 20;
constexpr int kMaterialSlotBindingType = 21;
constexpr int kMaterialPropertyBindingType = 22;
constexpr int kRectTransformBindingType = 28;
constexpr int kSpriteBindingType = 23;
constexpr int kLineBindingType = 29;
constexpr int kTrailBindingType = 30;

// The sprite as an object reference, from curves named "m_Sprite".
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    // The float pair is inert in a binding for object references: a read gives 0 and a write is
    // dropped.
    float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
    void SetFloatValue(const BoundProperty&, float) const override {}
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override
    {
        // bound.index is not looked at, since a sprite renderer has one sprite. A target of
        // another class fails the cast and nothing is written.
        if (auto* renderer = DynamicObjectCast<SpriteRenderer>(bound.targetObject))
            renderer->SetSprite(PPtr<Sprite>(instanceID));
    }
    Object* GetPPtrValue(const BoundProperty& bound) const override
    {
        auto* renderer = DynamicObjectCast<SpriteRenderer>(bound.targetObject);
        // The inner cast resolves what GetSprite returns to a plain Sprite pointer, and the outer
        // one converts that to the base class the caller expects.
        return renderer != nullptr ? static_cast<Object*>(static_cast<Sprite*>(renderer->GetSprite())) : nullptr;
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        // A float curve is refused even when the name matches, because the value is an object
        // reference. outBinding stays untouched on refusal.
        if (!pptrCurve || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        // With a single property there is nothing to tell apart, so a constant serves as the
        // attribute.
        outBinding.attribute = 0;
        return true;
    }
    int GetBindingType(Object*, const GenericBinding&, int32_t& outIndex) const override
    {
        outIndex = 0;
        // For object curves the returned type is the class of the object the curve delivers. The
        // float bindings in this file return kBoundValueFloat instead, and some return -1 for a
        // failed bind.
        return ClassID::kSprite;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }
};

// The width multiplier of a line's or a trail's parameters, written through a private copy (build
// jobs may hold the shared one). Any float attribute name reaches it; the clip's binding type chose it.
class LineParametersPropertyBinding final : public IAnimationBinding
{
public:
    // The class id picks the cast at each access, which lets one class serve two global instances,
    // g_LineBinding and g_TrailBinding.
    explicit LineParametersPropertyBinding(int classID) : m_ClassID(classID) {}

    float GetFloatValue(const BoundProperty& bound) const override
    {
        // Stays null when the cast fails or the getter yields null, and the read then gives 0.
        const LineParameters* parameters = nullptr;
        if (m_ClassID == ClassID::kLineRenderer)
        {
            if (auto* line = DynamicObjectCast<LineRenderer>(bound.targetObject))
                parameters = line->GetParameters();
        }
        else if (auto* trail = DynamicObjectCast<TrailRenderer>(bound.targetObject))
            parameters = trail->GetParameters();
        return parameters != nullptr ? parameters->widthMultiplier : 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        if (m_ClassID == ClassID::kLineRenderer)
        {
            // GetParametersForWrite differs by class: the line gives a reference, the trail a
            // pointer that is tested before use.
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
        // The same CRC sequence as Crc32Of, which is defined further down. The hash covers the
        // whole attribute name, with no prefix taken off.
        outBinding.attribute = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(attribute), std::strlen(attribute)));
        return true;
    }
    int GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const override
    {
        // An object curve cannot carry a float, so binding fails and outIndex is left alone. The
        // check sits here because GenerateBinding of this class ignores the kind of curve.
        if (binding.isPPtrCurve != 0)
            return -1;
        outIndex = static_cast<int32_t>(binding.attribute);
        return kBoundValueFloat;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }

private:
    int m_ClassID;
};

// CRC-32 of the characters without the terminator. The text must not be null, as strlen reads it;
// the callers pass a tested attribute or a constant.
uint32_t Crc32Of(const char* text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

bool StartsWith(const char* text, const char* prefix)
{
    // strncmp stops at the end of a shorter text, so "mat" against "material." is false and
    // nothing past the terminator is read.
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The decimal index of "...[N]...": false without digits, with anything but digits before the
// "]", or when N does not fit an int32.
bool ParseBracketIndex(const char* text, int32_t& out)
{
    const char* open = std::strchr(text, '[');
    // The closing bracket is searched from the opening one on, which guarantees that the loop
    // below meets a "]" before the end of the string.
    if (open == nullptr || std::strchr(open, ']') == nullptr)
        return false;
    const char* p = open + 1;
    int64_t value = 0;
    if (*p == ']')
        return false;
    for (; *p != ']'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        // Digits build up from the left: "[12]" gives 1, then 12. The range test after each digit
        // keeps the value below 2.2e10, so the 64-bit sum cannot overflow, and "[2147483648]" is
        // refused on its last digit. out is written on success alone.
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            return false;
    }
    out = int32_t(value);
    return true;
}

// Material slots as object references, from curves named "m_Materials.Array.data[N]".
class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
    void SetFloatValue(const BoundProperty&, float) const override {}
    void SetPPtrValue(const BoundProperty& bound, int32_t instanceID) const override
    {
        auto* renderer = DynamicObjectCast<Renderer>(bound.targetObject);
        // The index comes from the curve's name and says nothing about how many materials this
        // renderer has, so the range is tested at each write. A slot out of range is skipped, not
        // added.
        if (renderer != nullptr && bound.index >= 0 && bound.index < renderer->GetMaterialCount())
            renderer->SetMaterial(PPtr<Material>(instanceID), bound.index);
    }
    Object* GetPPtrValue(const BoundProperty& bound) const override
    {
        auto* renderer = DynamicObjectCast<Renderer>(bound.targetObject);
        if (renderer == nullptr || bound.index < 0 || bound.index >= renderer->GetMaterialCount())
            return nullptr;
        return static_cast<Material*>(renderer->GetMaterial(bound.index));
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        int32_t index = 0;
        // The prefix includes the opening bracket, so the first bracket ParseBracketIndex finds is
        // the one around the slot number. "m_Materials.Array.data[2]" gives attribute 2.
        if (!pptrCurve || attribute == nullptr || !StartsWith(attribute, "m_Materials.Array.data[") || !ParseBracketIndex(attribute, index))
            return false;
        outBinding.attribute = uint32_t(index);
        return true;
    }
    int GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const override
    {
        // The slot number passes through unchanged. It is not compared with the target's material
        // count here; the getter and setter do that.
        outIndex = int32_t(binding.attribute);
        return ClassID::kMaterial;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }
};

// Material property values from curves named "material.<name>" (a float) or "material.<name>.<c>"
// (one component of a vector). The attribute's low 28 bits hold the name's hash, then the property
// id once bound; bits 28-29 the component, bit 30 a colour letter, bit 31 a float.
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    // Masks for the packed attribute, which keeps this layout from GenerateBinding through to
    // bound.index. The fields cover all 32 bits without overlap: 28 + 2 + 1 + 1.
    static constexpr uint32_t kIdMask = 0x0FFFFFFFu;
    static constexpr uint32_t kFloatBit = 1u << 31;
    static constexpr uint32_t kColorLetterBit = 1u << 30;
    static constexpr int kComponentShift = 28;
    // Components count from 0, so a curve ending in ".b" or in ".z" is the one that triggers the
    // GI update in SetFloatValue.
    static constexpr int kEmissionNotifyComponent = 2;
    // The largest dynamic lightmap index for which SetFloatValue still notifies the GI; 0xFFFE and
    // 0xFFFF are left out.
    static constexpr uint16_t kLastRealtimeLightmapIndex = 0xFFFD;
    static FastPropertyName EmissionColorName()
    {
        // A function-local static does the lookup on first use and not during static
        // initialisation; later calls copy the stored id.
        static const FastPropertyName name = ShaderPropertyID("_EmissionColor");
        return name;
    }

    // Reads in order of precedence: the renderer's own property sheet, then the first material
    // that has the property. With neither, the result is 0.
    float GetFloatValue(const BoundProperty& bound) const override
    {
        auto* renderer = DynamicObjectCast<Renderer>(bound.targetObject);
        if (renderer == nullptr)
            return 0.0f;
        // Taken as unsigned because the float flag is the top bit: a float binding arrives here as
        // a negative int32.
        const uint32_t attribute = uint32_t(bound.index);
        const FastPropertyName id(int32_t(attribute & kIdMask));
        const bool isFloat = (attribute & kFloatBit) != 0;
        const int component = int((attribute >> kComponentShift) & 3u);
        if (const ShaderPropertySheet* sheet = renderer->GetRendererData().m_CustomProperties)
        {
            // The kind is part of the search. A negative result means the sheet has no such entry,
            // and the materials are asked next.
            const int32_t index = sheet->FindPropertyIndex(id, isFloat ? kShaderPropFloat : kShaderPropVector);
            if (index >= 0)
                return isFloat ? sheet->GetFloatAt(index) : sheet->GetVectorAt(index)[component];
        }
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Material* material = renderer->GetMaterial(slot);
            // Empty slots and materials without the property are passed over, so if only the
            // second material has it, the value comes from that one.
            if (material == nullptr || !material->HasProperty(id))
                continue;
            if (isFloat)
                return material->GetFloat(id);
            const ColorRGBAf color = material->GetColor(id);
            // Laid out in the component order of GenerateBinding: ".g" is component 1 and reads
            // color.g.
            const float values[4] = {color.r, color.g, color.b, color.a};
            return values[component];
        }
        return 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        auto* renderer = DynamicObjectCast<Renderer>(bound.targetObject);
        if (renderer == nullptr)
            return;
        const uint32_t attribute = uint32_t(bound.index);
        const FastPropertyName id(int32_t(attribute & kIdMask));
        // The value goes into the renderer's property block. The materials, which other renderers
        // may share, are not changed.
        ShaderPropertySheet* sheet = renderer->GetPropertyBlockForWrite();
        if ((attribute & kFloatBit) != 0)
            sheet->SetFloat(id, 0, value);
        else
            sheet->SetVectorComponent(id, int((attribute >> kComponentShift) & 3u), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, value);
        // The hash has to follow the sheet's contents, so it is computed after the write.
        sheet->ComputeHash();
        // The blue component completes an animated emission colour: the GI runtime relights with it.
        const bool emissionBlue = (attribute & kFloatBit) == 0 && int((attribute >> kComponentShift) & 3u) == kEmissionNotifyComponent;
        if (emissionBlue && id == EmissionColorName() && renderer->GetDynamicLightmapIndex() <= kLastRealtimeLightmapIndex)
        {
            if (IRealtimeGI* gi = GetIRealtimeGI())
            {
                // The write above changed one component, so the whole vector is read back to give
                // the GI all four. Red and green are up to date here only if their curves were
                // applied before blue.
                const int32_t index = sheet->FindPropertyIndex(id, kShaderPropVector);
                const Vector4f v = index >= 0 ? sheet->GetVectorAt(index) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
                const ColorRGBAf color(v.x, v.y, v.z, v.w);
                gi->UpdateRendererEmissive(renderer, &color);
            }
        }
    }
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        static const char kPrefix[] = "material.";
        if (pptrCurve || attribute == nullptr || !StartsWith(attribute, kPrefix))
            return false;
        // sizeof counts the terminator, hence the minus one: the prefix has 9 characters and the
        // name starts at attribute + 9.
        const char* name = attribute + sizeof(kPrefix) - 1;
        const char* dot = std::strchr(name, '.');
        if (dot == nullptr)
        {
            if (*name == '\0')
                return false;
            // The returned id is dropped. The binding carries just the 28-bit name hash, and
            // GetBindingType builds the id from that.
            ShaderPropertyID(name);
            outBinding.attribute = NameHash28(name) | kFloatBit;
            return true;
        }
        // A dotted name needs a property before the first dot and exactly one character after it.
        // Refusing an empty suffix also matters for strchr below, which would match '\0' with the
        // terminator of kLetters.
        if (dot == name || dot[1] == '\0' || dot[2] != '\0')
            return false;
        static const char kLetters[] = "rgbaxyzw";
        const char* letter = std::strchr(kLetters, dot[1]);
        if (letter == nullptr)
            return false;
        // Positions 0 to 3 are r, g, b, a and 4 to 7 are x, y, z, w, so position & 3 is the
        // component in both sets. "material._Color.g" has position 1 and sets 0x50000000 above the
        // hash; "material._Color.y" has position 5 and sets 0x10000000.
        const int position = int(letter - kLetters);
        const core::string propertyName(name, size_t(dot - name));
        ShaderPropertyID(propertyName.c_str());
        outBinding.attribute = NameHash28(propertyName.c_str()) | (uint32_t(position & 3) << kComponentShift) |
                               (position < 4 ? kColorLetterBit : 0u);
        return true;
    }
    int GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const override
    {
        FastPropertyName id;
        id.InitFromNameHash(binding.attribute & kIdMask);
        // Swaps the hash for the property id and leaves the four flag bits as they were, so the
        // getter and setter need no lookup by hash.
        outIndex = int32_t((uint32_t(id.index) & kIdMask) | (binding.attribute & ~kIdMask));
        return kBoundValueFloat;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(); }
};

// Blend-shape weights of skinned renderers from curves named "blendShape.<channel>".
class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override
    {
        auto* renderer = DynamicObjectCast<SkinnedMeshRenderer>(bound.targetObject);
        // GetBlendShapeWeight checks the range itself and gives 0 for a channel the mesh does not
        // have.
        return renderer != nullptr ? renderer->GetBlendShapeWeight(bound.index) : 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        // SetBlendShapeWeight logs an error and writes nothing when the index lies outside the
        // current mesh's channels.
        if (auto* renderer = DynamicObjectCast<SkinnedMeshRenderer>(bound.targetObject))
            renderer->SetBlendShapeWeight(bound.index, value);
    }
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        static const char kPrefix[] = "blendShape.";
        if (pptrCurve || attribute == nullptr || !StartsWith(attribute, kPrefix))
            return false;
        // Only the channel name after the 11-character prefix is hashed, because GetBindingType
        // compares it with the name hash of each channel.
        outBinding.attribute = Crc32Of(attribute + sizeof(kPrefix) - 1);
        return true;
    }
    int GetBindingType(Object* target, const GenericBinding& binding, int32_t& outIndex) const override
    {
        auto* renderer = DynamicObjectCast<SkinnedMeshRenderer>(target);
        Mesh* mesh = renderer != nullptr ? renderer->GetSharedMesh() : nullptr;
        if (mesh == nullptr)
            return -1;
        const BlendShapeChannelArray& channels = mesh->GetBlendShapeData().channels;
        for (size_t c = 0; c < channels.size(); ++c)
        {
            // A linear search in which the first matching hash wins. The index fits the mesh the
            // renderer has at this moment; with another mesh the same index may mean another
            // channel or none.
            if (channels[c].nameHash == binding.attribute)
            {
                outIndex = int32_t(c);
                return kBoundValueFloat;
            }
        }
        return -1;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding& binding) const override
    {
        return Format("%s%u]", kWeightsPath, binding.attribute);
    }
    // "m_BlendShapeWeights.Array.data[N]" of a renderer whose mesh has channel N: "blendShape.<name>".
    core::string SerializedPathToAttribute(Object* target, const char* path) const override
    {
        auto* renderer = DynamicObjectCast<SkinnedMeshRenderer>(target);
        Mesh* mesh = renderer != nullptr ? renderer->GetSharedMesh() : nullptr;
        int32_t index = -1;
        // The order of the tests matters: the size comparison reads the index after
        // ParseBracketIndex has set it. The parser yields no negative numbers, so the cast to
        // size_t keeps the value.
        if (mesh == nullptr || path == nullptr || !StartsWith(path, kWeightsPath) || !ParseBracketIndex(path, index) ||
            size_t(index) >= mesh->GetBlendShapeData().channels.size())
            return core::string();
        // For example, "m_BlendShapeWeights.Array.data[1]" on a mesh whose channel 1 is called
        // Smile gives "blendShape.Smile".
        return Format("blendShape.%s", mesh->GetBlendShapeData().channels[size_t(index)].name.c_str());
    }

private:
    static constexpr char kWeightsPath[] = "m_BlendShapeWeights.Array.data[";
};

// The local z of a rect transform, from curves named "m_LocalPosition.z" (its x and y follow from the
// layout).
class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty& bound) const override
    {
        auto* rect = DynamicObjectCast<UI::RectTransform>(bound.targetObject);
        return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
    }
    void SetFloatValue(const BoundProperty& bound, float value) const override
    {
        auto* rect = DynamicObjectCast<UI::RectTransform>(bound.targetObject);
        if (rect == nullptr)
            return;
        Vector3f position = rect->GetLocalPosition();
        // An unchanged z ends here and saves both the write and the OnAfterLoad call below. x and
        // y are carried over from the position just read.
        if (position.z == value)
            return;
        position.z = value;
        rect->SetLocalPosition(position);
        // Comes after the write, so that the transform's after-load step sees the new position.
        rect->OnAfterLoad(kAfterLoadPropertyWrite);
    }
    void SetPPtrValue(const BoundProperty&, int32_t) const override {}
    Object* GetPPtrValue(const BoundProperty&) const override { return nullptr; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override
    {
        if (pptrCurve || attribute == nullptr || std::strcmp(attribute, kLocalZ) != 0)
            return false;
        // The hash of the one accepted name, which GetBindingType checks by computing it again.
        outBinding.attribute = Crc32Of(kLocalZ);
        return true;
    }
    int GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const override
    {
        if (binding.attribute != Crc32Of(kLocalZ))
            return -1;
        outIndex = 0;
        return kBoundValueFloat;
    }
    core::string AttributeNameFromPath(const GenericBinding&) const override { return core::string(); }
    core::string PathFromAttribute(const GenericBinding&) const override { return core::string(kLocalZ); }
    core::string SerializedPathToAttribute(Object*, const char* path) const override
    {
        return path != nullptr && std::strcmp(path, kLocalZ) == 0 ? core::string(kLocalZ) : core::string();
    }

private:
    static constexpr const char* kLocalZ = "m_LocalPosition.z";
};

float GetReceiveShadows(Object* target, const BoundProperty&)
{
    auto* renderer = DynamicObjectCast<Renderer>(target);
    // The flag is offered to animation as a float: 1 for true, 0 for false or for a target that is
    // no renderer.
    return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object* target, const BoundProperty&, float value)
{
    constexpr float kThreshold = 0.001f;
    // Values within 0.001 of zero on either side count as false, 0.001 itself included; 0.5 and -1
    // count as true. NaN fails both comparisons and so gives false.
    if (auto* renderer = DynamicObjectCast<Renderer>(target))
        renderer->SetReceiveShadows(value < -kThreshold || value > kThreshold);
}

// Registration hands out the addresses of these globals, which last as long as the program.
// g_RendererProperties is the exception: a heap object made by RegisterRendererAnimationBindings
// and deleted by its counterpart.
RendererAnimationBinding g_MaterialSlotBinding;
RendererMaterialAnimationBinding g_MaterialPropertyBinding;
GenericPropertyBinding* g_RendererProperties = nullptr;
BlendshapePropertyBinding g_BlendShapeBinding;
RectTransformPropertyBinding g_RectTransformBinding;
SpriteRendererAnimationBinding g_SpriteBinding;
LineParametersPropertyBinding g_LineBinding(ClassID::kLineRenderer);
LineParametersPropertyBinding g_TrailBinding(ClassID::kTrailRenderer);

void Unregister(int bindingType, const IAnimationBinding* binding)
{
    // Clears the entry only while it still holds this object, so a binding registered later under
    // the same type by other code survives.
    if (GetAnimationBinding(bindingType) == binding)
        UnregisterAnimationBinding(bindingType);
}
} // namespace

void RegisterSpriteRendererAnimationBinding()
{
    RegisterAnimationBinding(ClassID::kSpriteRenderer, kSpriteBindingType, &g_SpriteBinding);
}

void UnregisterSpriteRendererAnimationBinding()
{
    Unregister(kSpriteBindingType, &g_SpriteBinding);
}

void RegisterLineRendererAnimationBinding()
{
    RegisterAnimationBinding(ClassID::kLineRenderer, kLineBindingType, &g_LineBinding);
}

void UnregisterLineRendererAnimationBinding()
{
    Unregister(kLineBindingType, &g_LineBinding);
}

void RegisterTrailRendererAnimationBinding()
{
    RegisterAnimationBinding(ClassID::kTrailRenderer, kTrailBindingType, &g_TrailBinding);
}

void UnregisterTrailRendererAnimationBinding()
{
    Unregister(kTrailBindingType, &g_TrailBinding);
}

void RegisterRendererAnimationBindings()
{
    RegisterAnimationBinding(ClassID::kRenderer, kMaterialSlotBindingType, &g_MaterialSlotBinding);
    RegisterAnimationBinding(ClassID::kRenderer, kMaterialPropertyBindingType, &g_MaterialPropertyBinding);
    // The object and its property are set up once. A second call registers the same pointer again
    // without adding the property twice.
    if (g_RendererProperties == nullptr)
    {
        g_RendererProperties = TAVIX_NEW(GenericPropertyBinding, MemoryLabel::Animation);
        g_RendererProperties->Register("m_ReceiveShadows", GenericPropertyBinding::kTypeBool, &GetReceiveShadows, &SetReceiveShadows);
    }
    RegisterAnimationBinding(ClassID::kRenderer, GenericPropertyBinding::kRendererBindingType, g_RendererProperties);
    RegisterAnimationBinding(ClassID::kRectTransform, kRectTransformBindingType, &g_RectTransformBinding);
}

void UnregisterRendererAnimationBindings()
{
    Unregister(kMaterialSlotBindingType, &g_MaterialSlotBinding);
    Unregister(kMaterialPropertyBindingType, &g_MaterialPropertyBinding);
    Unregister(kRectTransformBindingType, &g_RectTransformBinding);
    if (g_RendererProperties != nullptr)
    {
        // Taken out before the delete, as the registration would otherwise keep a pointer to freed
        // memory. The null afterwards lets a later registration build a new object.
        Unregister(GenericPropertyBinding::kRendererBindingType, g_RendererProperties);
        TAVIX_DELETE(g_RendererProperties, MemoryLabel::Animation);
        g_RendererProperties = nullptr;
    }
}

void RegisterBlendShapeAnimationBinding()
{
    // Called from SkinnedMeshRenderer::InitializeClass; CleanupClass calls the counterpart.
    RegisterAnimationBinding(ClassID::kSkinnedMeshRenderer, kBlendShapeBindingType, &g_BlendShapeBinding);
}

void UnregisterBlendShapeAnimationBinding()
{
    Unregister(kBlendShapeBindingType, &g_BlendShapeBinding);
}
