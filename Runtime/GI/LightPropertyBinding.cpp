/*
 * Connects animation curves to the fields of a light. A curve's attribute name is hashed when the
 * binding is generated, the hash is later resolved to an index into one fixed table, and float
 * reads and writes switch on that index. Reads come straight from the light's shared data, while
 * writes first unshare it and then go through a setter, a follow-up call or a plain store,
 * depending on the field. One global instance is handed to the animation binding registry and must
 * leave it before being deleted.
 */
#include "Runtime/GI/LightPropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/SharedLightData.h"

namespace
{
// The values index kAttributeNames and m_Hashes, so both lists must keep the same order. The
// colour channels must stay at 0 to 3 because the index is also used as the colour component.
enum LightAttribute
{
    kColorRed,
    kColorGreen,
    kColorBlue,
    kColorAlpha,
    kCookieSize,
    kDrawHalo,
    kIntensity,
    kRange,
    kShadowStrength,
    kShadowBias,
    kShadowNormalBias,
    kShadowNearPlane,
    kSpotAngle,
};

constexpr const char* kAttributeNames[LightPropertyBinding::kAttributeCount] = {
    "m_Color.r",     "m_Color.g", "m_Color.b",           "m_Color.a",         "m_CookieSize",
    "m_DrawHalo",    "m_Intensity", "m_Range",           "m_Shadows.m_Strength", "m_Shadows.m_Bias",
    "m_Shadows.m_NormalBias", "m_Shadows.m_NearPlane", "m_SpotAngle"};

uint32_t HashOf(const char* attribute)
{
    // The terminating zero is not part of the hash, as strlen stops before it.
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(attribute), std::strlen(attribute)));
}

LightPropertyBinding* g_Binding = nullptr;
} // namespace

LightPropertyBinding::LightPropertyBinding()
{
    // Hashing the names once here lets every later lookup compare integers instead of strings.
    for (int i = 0; i < kAttributeCount; ++i)
        m_Hashes[i] = HashOf(kAttributeNames[i]);
}

int LightPropertyBinding::FindAttribute(uint32_t hash) const
{
    for (int i = 0; i < kAttributeCount; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

bool LightPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    // An object-reference curve cannot drive a number. The hash is kept for a name the light lacks too:
    // the type tree that binds it next hashes names the same way.
    if (attribute == nullptr || pptrCurve)
        return false;
    const uint32_t hash = HashOf(attribute);
    outBinding.attribute = hash;
    if (FindAttribute(hash) < 0)
        return false;
    outBinding.customType = static_cast<uint8_t>(kBindingType);
    return true;
}

int LightPropertyBinding::GetBindingType(Object*, const GenericBinding& binding, int32_t& outIndex) const
{
    // An object-reference curve gets index -1 without a lookup, even if its hash matches a light
    // attribute.
    outIndex = binding.isPPtrCurve != 0 ? -1 : FindAttribute(binding.attribute);
    if (outIndex < 0)
        return -1;
    return outIndex == kDrawHalo ? kBoundValueBool : kBoundValueFloat;
}

core::string LightPropertyBinding::AttributeNameFromPath(const GenericBinding& binding) const
{
    const int index = FindAttribute(binding.attribute);
    return index < 0 ? core::string() : core::string(kAttributeNames[index]);
}

float LightPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    const Light* light = DynamicObjectCast<Light>(bound.targetObject);
    if (light == nullptr)
        return 0.0f;
    const SharedLightData& data = light->GetSharedLightData();
    switch (bound.index)
    {
    case kColorRed: case kColorGreen: case kColorBlue: case kColorAlpha: return data.m_Color[bound.index];
    case kCookieSize: return data.m_CookieSize;
    case kDrawHalo: return data.m_DrawHalo ? 1.0f : 0.0f;
    case kIntensity: return data.m_Intensity;
    // Area lights keep their range in a separate field, so the light type decides which one is
    // read.
    case kRange: return data.m_Type == kLightArea ? data.m_AreaRange : data.m_Range;
    case kShadowStrength: return data.m_Shadows.m_Strength;
    case kShadowBias: return data.m_Shadows.m_Bias;
    case kShadowNormalBias: return data.m_Shadows.m_NormalBias;
    case kShadowNearPlane: return data.m_Shadows.m_NearPlane;
    case kSpotAngle: return data.m_SpotAngle;
    default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    Light* light = DynamicObjectCast<Light>(bound.targetObject);
    // The index is checked before unsharing, so a bad binding leaves the light's data untouched.
    if (light == nullptr || bound.index < 0 || bound.index >= kAttributeCount)
        return;
    // Unsharing has to come before the reference is taken, so that the writes below land in the
    // data this light holds afterwards.
    light->UnshareData();
    SharedLightData& data = light->GetSharedLightData();
    switch (bound.index)
    {
    case kColorRed: case kColorGreen: case kColorBlue: case kColorAlpha:
    {
        // A curve drives one channel, so the whole colour is read, one component replaced and the
        // result set. Index 1 with value 0.5 changes green and keeps red, blue and alpha.
        ColorRGBAf color = light->GetColor();
        color[bound.index] = value;
        light->SetColor(color);
        break;
    }
    case kCookieSize:
    case kSpotAngle:
        (bound.index == kCookieSize ? data.m_CookieSize : data.m_SpotAngle) = value;
        // The raw value is stored first, then checked, and only then announced as a change.
        light->CheckConsistency();
        light->OnChanged();
        break;
    case kDrawHalo:
        // Any non-zero value turns the halo on, so an interpolated 0.25 counts as true, and so
        // does NaN.
        data.m_DrawHalo = value != 0.0f;
        light->UpdateHalo();
        break;
    case kIntensity: light->SetIntensity(value); break;
    // NaN needs its own test: std::max(NaN, 0.0f) compares false and would return NaN. A value of
    // -3 becomes 0.
    case kRange: light->SetRange(std::isnan(value) ? 0.0f : std::max(value, 0.0f)); break;
    case kShadowStrength: data.m_Shadows.m_Strength = value; break;
    case kShadowBias: data.m_Shadows.m_Bias = value; break;
    case kShadowNormalBias: data.m_Shadows.m_NormalBias = value; break;
    case kShadowNearPlane: data.m_Shadows.m_NearPlane = value; break;
    default: break;
    }
}

void RegisterLightPropertyBinding()
{
    // A repeated call keeps the existing instance and just registers it again.
    if (g_Binding == nullptr)
        g_Binding = TAVIX_NEW(LightPropertyBinding, MemoryLabel::Animation);
    RegisterAnimationBinding(LightPropertyBinding::kClassID, LightPropertyBinding::kBindingType, g_Binding);
}

void UnregisterLightPropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // The registry entry is removed only while it still points to this instance, so a binding
    // registered later under the same type stays. This must precede the delete, or the registry
    // would keep a dangling pointer.
    if (GetAnimationBinding(LightPropertyBinding::kBindingType) == g_Binding)
        UnregisterAnimationBinding(LightPropertyBinding::kBindingType);
    TAVIX_DELETE(g_Binding, MemoryLabel::Animation);
    // Clearing the pointer lets a later registration create a new instance.
    g_Binding = nullptr;
}

LightPropertyBinding* GetLightPropertyBinding()
{
    return g_Binding;
}
