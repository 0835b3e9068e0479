/*
 * Keeps a light component's parameters in a reference-counted data block and carries each change
 * on to the light manager, the halo list and the flare manager. The block may be shared with other
 * holders, so code that writes to it calls UnshareData first and then, in the setters, OnChanged,
 * which recomputes derived values and refreshes halo and flare. Registration copies the transform
 * and links the manager node; unregistration undoes the link, the halo and the flare. Loading goes
 * through Transfer, which also converts older stored versions, while CheckConsistency brings
 * values into range.
 */
#include "Runtime/Cameras/Light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/HaloList.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightPropertyBinding.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture.h"

TAVIX_IMPLEMENT_OBJECT(Light, 108, .initialize = &Light::InitializeClass, .cleanup = &Light::CleanupClass)

namespace
{
constexpr float kResetIntensity = 1.0f;
constexpr float kResetRange = 10.0f;
// Colour channels beyond this (in either sign) would overflow the light's linear colour.
constexpr float kMaximumColorChannel = 1.0e6f;
// Area sides beyond this would overflow the area light's reach.
constexpr float kMaximumAreaSide = 1.0e6f;
// The flare manager's mark for a slot a light fills.
constexpr int32_t kFlareOwnerLight = 6;
// Stored versions with older fields.
constexpr int kVersionWithoutCookieSize = 2;
constexpr int kVersionWithUnscaledIntensity = 5;
constexpr int kVersionWithLightmappedFlag = 6;
constexpr int32_t kBakedIndexLightmapped = -1;
constexpr int32_t kBakedIndexNotLightmapped = -2;
constexpr TransferMetaFlags kBakedIndexMetaFlags = 0x800001;

// Channels that are not finite take 1, the others stay within the bound.
void RepairColor(ColorRGBAf& color)
{
    for (int i = 0; i < 4; ++i)
        color[i] = std::isfinite(color[i]) ? std::clamp(color[i], -kMaximumColorChannel, kMaximumColorChannel) : 1.0f;
}

// Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 2.0 is clamped to 1
// and gives 255.
uint8_t PackUnit(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// A light without a game object counts as inactive. The halo and flare code relies on this when it
// reads the layer without another null test.
bool IsGameObjectActive(const Light& light)
{
    const GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

// Doubles the old value, then converts it in linear colour space. In gamma space 1.5 becomes 3.
float UpgradeStoredLightIntensity(float intensity, bool linearColorSpace)
{
    const float doubled = intensity * 2.0f;
    return linearColorSpace ? LinearToGammaSpace(doubled) : doubled;
}

// Alpha is scaled like the colour channels, and each channel saturates separately. Intensity 2
// with strength 1 gives a scale of 2, so a channel of 0.25 becomes 0.5 and is packed as 128.
ColorRGBA32 CalculateHaloColor(const SharedLightData& light, float haloStrength)
{
    const float scale = light.m_Intensity * LinearToGammaSpace(haloStrength);
    return ColorRGBA32(PackUnit(light.m_Color.r * scale), PackUnit(light.m_Color.g * scale), PackUnit(light.m_Color.b * scale),
                       PackUnit(light.m_Color.a * scale));
}

// An area light takes its longer side in place of the range: sides 2 and 3 at strength 0.5 give
// 1.5, while a point light of range 10 gives 5.
float CalculateHaloRadius(const SharedLightData& light, float haloStrength)
{
    if (light.m_Type == kLightArea)
        return haloStrength * std::max(light.m_AreaSize.x, light.m_AreaSize.y);
    return haloStrength * light.m_Range;
}

void Light::InitializeClass()
{
    // Lets data that still uses the first field name be matched to the second.
    RegisterFieldRename("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterLightPropertyBinding();
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void Light::CleanupClass()
{
    UnregisterLightPropertyBinding();
}

void Light::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Light>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
}

void Light::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    Light* light = static_cast<Light*>(receiver);
    // An unregistered light can ignore the move, because RegisterWithUpdateManager copies the
    // transform when the light is added.
    if (!light->IsAddedToManager())
        return;
    light->UnshareData();
    light->CopyTransform();
    light->OnChanged();
}

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_SharedData(TAVIX_NEW(SharedLightData, label, label))
{
    // The node repeats the data pointer, so whatever replaces or releases m_SharedData must update
    // the node as well.
    m_ManagerNode.light = m_SharedData;
    m_ManagerNode.owner = this;
}

Light::~Light()
{
    // Normally done by CleanupBeforeDestroy; a light freed without it must not stay listed anywhere.
    if (m_ManagerNode.IsLinked() || m_HaloHandle != 0 || m_FlareHandle != -1)
        UnregisterFromUpdateManager();
    ReleaseSharedData();
}

// The null test lets this run twice, from CleanupBeforeDestroy and again from the destructor.
// UnshareData and the getters must not be called afterwards, as they read the data without a test.
void Light::ReleaseSharedData()
{
    if (m_SharedData == nullptr)
        return;
    // Cleared before letting go, since another holder may keep the block alive after this light is
    // gone.
    m_SharedData->ClearLightEvents();
    m_SharedData->Release();
    m_SharedData = nullptr;
    m_ManagerNode.light = nullptr;
}

void Light::CleanupBeforeDestroy()
{
    // Goes first, while the data still exists; releasing earlier would null the light in a node
    // that may still be linked.
    Super::CleanupBeforeDestroy();
    ReleaseSharedData();
}

// Copy on write. A count of 1 means this light is the only holder and may write in place. With a
// count of 2, the other holder keeps the old block unchanged and this light moves to a copy, so
// pointers into the old block must not be kept across the call.
void Light::UnshareData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    const MemoryLabel label = GetMemoryLabel();
    SharedLightData* copy = TAVIX_NEW(SharedLightData, label, label);
    // The attached buffers themselves: a light unshares on every change while a job reads it.
    copy->CopyParametersFrom(*m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
    m_ManagerNode.light = copy;
}

// Without a game object or a transform, the previously stored placement stays.
void Light::CopyTransform()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->FindTransform())
            m_SharedData->SetTransform(*transform);
    }
}

void Light::Reset()
{
    Super::Reset();
    UnshareData();
    m_SharedData->Reset();
    // Written after the block's own reset, so the owner is right whatever that reset leaves.
    m_SharedData->m_OwnerInstanceID = GetInstanceID();
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareData();
    m_SharedData->CheckConsistency();
    // Stored data may hold any intensity; the light maths take [0, 8].
    m_SharedData->m_Intensity = std::clamp(m_SharedData->m_Intensity, 0.0f, kMaximumIntensity);
    RepairColor(m_SharedData->m_Color);
    m_SharedData->m_AreaSize.x = std::min(m_SharedData->m_AreaSize.x, kMaximumAreaSide);
    m_SharedData->m_AreaSize.y = std::min(m_SharedData->m_AreaSize.y, kMaximumAreaSide);
    // A range that is infinite or not a number falls back to 10; finite ranges are left to the
    // block's own check above.
    if (!std::isfinite(m_SharedData->m_Range))
        m_SharedData->m_Range = kResetRange;
    if (!std::isfinite(m_BounceIntensity))
        m_BounceIntensity = 1.0f;
}

void Light::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    UnshareData();
    m_SharedData->m_OwnerInstanceID = GetInstanceID();
    // A light loaded from disk skips this and takes its transform when it is registered.
    if ((modeFlags & kAfterLoadFromDisk) == 0 && GetEnabled() && IsGameObjectActive(*this))
        CopyTransform();
    OnChanged();
}

// Needs every new parameter already stored. The unshare costs only a count test when the caller
// has done it, and the derived values are computed before halo and flare are refreshed.
void Light::OnChanged()
{
    UnshareData();
    m_SharedData->Precalc();
    UpdateHalo();
    UpdateFlare();
}

void Light::RegisterWithUpdateManager()
{
    UnshareData();
    // Comes before AddLight, so the manager never receives a light with an outdated placement.
    CopyTransform();
    if (LightManager* manager = GetLightManager())
        manager->AddLight(m_ManagerNode);
    UpdateHalo();
    UpdateFlare();
}

// Each registration is tested by itself and its handle reset, so a second call does nothing. The
// empty marks differ: 0 for the halo, -1 for the flare.
void Light::UnregisterFromUpdateManager()
{
    if (m_ManagerNode.IsLinked())
    {
        if (LightManager* manager = GetLightManager())
            manager->RemoveLight(m_ManagerNode);
    }
    if (m_HaloHandle != 0)
    {
        if (HaloList* halos = GetHaloList())
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().SetActive(m_FlareHandle, false);
        m_FlareHandle = -1;
    }
}

// Brings the halo in line with the current state: adds, updates or removes it. The handle is
// forgotten even when the halo list no longer exists.
void Light::UpdateHalo()
{
    HaloList* halos = GetHaloList();
    const bool wantsHalo = m_SharedData->m_DrawHalo && IsGameObjectActive(*this) && GetEnabled();
    if (!wantsHalo || halos == nullptr)
    {
        if (m_HaloHandle != 0 && halos != nullptr)
            halos->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    const RenderSettings* settings = GetRenderSettings();
    // Without render settings the strength is 0, which also makes the radius 0.
    const float strength = settings != nullptr ? settings->m_HaloStrength : 0.0f;
    if (m_HaloHandle == 0)
    {
        m_HaloHandle = halos->AddHalo();
        // Still 0, so the next change tries again to add the halo.
        if (m_HaloHandle == 0)
            return;
    }
    HaloEntry* entry = halos->Find(m_HaloHandle);
    if (entry == nullptr)
        return;
    entry->position = m_SharedData->GetWorldPosition();
    entry->color = CalculateHaloColor(*m_SharedData, strength);
    entry->radius = CalculateHaloRadius(*m_SharedData, strength);
    // One bit for the object's layer: layer 5 gives 1 << 5 = 32.
    entry->layerMask = 1u << (GetGameObjectPtr()->GetLayer() & 31u);
}

void Light::UpdateFlare()
{
    // The id test comes first so that an unset flare is not looked up. A set id whose object
    // cannot be found counts as no flare.
    const bool flareResolves = m_Flare.GetInstanceID() != 0 && static_cast<Object*>(m_Flare) != nullptr;
    if (flareResolves && IsGameObjectActive(*this) && GetEnabled())
    {
        FlareManager& flares = GetFlareManager();
        // A slot already held is reused, so repeated updates rewrite one slot instead of adding
        // more.
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettings();
        FlareSlot& slot = flares.GetSlot(m_FlareHandle);
        const float intensity = m_SharedData->m_Intensity;
        const ColorRGBAf& color = m_SharedData->m_Color;
        slot.color = ColorRGBAf(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
        slot.directional = m_SharedData->m_Type == kLightDirectional;
        // For a directional light this field carries the forward direction instead of a point in
        // the world.
        slot.position = slot.directional ? m_SharedData->GetForward() : m_SharedData->GetWorldPosition();
        slot.flare = m_Flare.GetInstanceID();
        slot.ignoreLayers = 1u << (GetGameObjectPtr()->GetLayer() & 31u);
        slot.reserved = kFlareOwnerLight;
        // Without render settings the flare keeps full brightness, and its fade speed is 0.
        slot.brightness = settings != nullptr ? settings->m_FlareStrength : 1.0f;
        slot.fadeSpeed = settings != nullptr ? settings->m_FlareFadeSpeed : 0.0f;
        return;
    }
    // Reached when the flare was removed, the light disabled or its object deactivated; the slot
    // is switched off and forgotten.
    if (m_FlareHandle != -1)
    {
        GetFlareManager().SetActive(m_FlareHandle, false);
        m_FlareHandle = -1;
    }
}

int32_t Light::GetLightType() const
{
    return m_SharedData->m_Type;
}

void Light::SetLightType(int32_t type)
{
    UnshareData();
    // Types outside the known span go to the nearest end, which relies on kLightSpot being the
    // lowest value and kLightArea the highest.
    m_SharedData->m_Type = std::clamp<int32_t>(type, kLightSpot, kLightArea);
    OnChanged();
}

ColorRGBAf Light::GetColor() const
{
    return m_SharedData->m_Color;
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareData();
    m_SharedData->m_Color = color;
    // A channel that is not a number, or too large, would reach every lit pixel.
    RepairColor(m_SharedData->m_Color);
    OnChanged();
}

float Light::GetIntensity() const
{
    return m_SharedData->m_Intensity;
}

void Light::SetIntensity(float intensity)
{
    UnshareData();
    // NaN passes a clamp unchanged.
    m_SharedData->m_Intensity = std::isnan(intensity) ? kResetIntensity : std::clamp(intensity, 0.0f, kMaximumIntensity);
    OnChanged();
}

float Light::GetRange() const
{
    return m_SharedData->m_Range;
}

void Light::SetRange(float range)
{
    UnshareData();
    // Negative ranges become 0, while infinite or non-numeric ones take the default: -5 gives 0,
    // NaN gives 10.
    m_SharedData->m_Range = std::isfinite(range) ? std::max(range, 0.0f) : kResetRange;
    OnChanged();
}

void Light::SetSpotAngle(float angle)
{
    UnshareData();
    // Kept strictly between 0 and 180 degrees: 200 becomes 179, and NaN becomes 30.
    m_SharedData->m_SpotAngle = std::isfinite(angle) ? std::clamp(angle, 1.0f, 179.0f) : 30.0f;
    OnChanged();
}

void Light::SetCullingMask(uint32_t mask)
{
    UnshareData();
    m_SharedData->m_CullingMask = mask;
    OnChanged();
}

void Light::SetRenderMode(int32_t mode)
{
    UnshareData();
    m_SharedData->m_RenderMode = std::clamp<int32_t>(mode, kLightRenderModeAuto, kLightRenderModeNotImportant);
    OnChanged();
}

void Light::SetDrawHalo(bool drawHalo)
{
    UnshareData();
    m_SharedData->m_DrawHalo = drawHalo;
    OnChanged();
}

// The flare reference belongs to the component and not to the shared block, so neither an unshare
// nor a recalculation is needed.
void Light::SetFlare(PPtr<Object> flare)
{
    m_Flare = flare;
    UpdateFlare();
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    // Only transfers that change fields need a private block: reading, and remapping, which
    // rewrites references in place. Writing leaves the block shared.
    if constexpr (kIsReadTransfer<TransferFunction> || std::is_same_v<TransferFunction, PPtrRemapper>)
        UnshareData();
    SharedLightData& data = *m_SharedData;
    transfer.Transfer(data.m_Type, "m_Type");
    TransferColorValue(transfer, data.m_Color, "m_Color");
    transfer.Transfer(data.m_Intensity, "m_Intensity");
    transfer.Transfer(data.m_Range, "m_Range");
    transfer.Transfer(data.m_SpotAngle, "m_SpotAngle");
    bool readCookieSize = true;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Versions up to 2 hold no cookie size, so it is derived from the spot angle, which has to
        // be read before this: 30 degrees gives 60.
        if (transfer.StoredVersionAtMost(kVersionWithoutCookieSize))
        {
            readCookieSize = false;
            data.m_CookieSize = data.m_SpotAngle * 2.0f;
        }
    }
    if (readCookieSize)
        transfer.Transfer(data.m_CookieSize, "m_CookieSize");
    ShadowSettings& shadows = data.m_Shadows;
    TransferNestedRecord(transfer, "m_Shadows", "ShadowSettings", &shadows, kNoTransferMetaFlags, [&](auto& t) {
        t.Transfer(shadows.m_Type, "m_Type");
        t.Transfer(shadows.m_Resolution, "m_Resolution");
        t.Transfer(shadows.m_CustomResolution, "m_CustomResolution");
        t.Transfer(shadows.m_Strength, "m_Strength");
        t.Transfer(shadows.m_Bias, "m_Bias");
        t.Transfer(shadows.m_NormalBias, "m_NormalBias");
        t.Transfer(shadows.m_NearPlane, "m_NearPlane");
    });
    transfer.Transfer(data.m_Cookie, "m_Cookie");
    transfer.Transfer(data.m_DrawHalo, "m_DrawHalo");
    TransferAlign(transfer);
    bool readBakedIndex = true;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kVersionWithLightmappedFlag))
        {
            readBakedIndex = false;
            // Seeds the flag from the current index, in case the stored data lacks the field. The
            // old format knew only yes or no, which becomes -1 or -2.
            bool lightmapped = data.m_BakedIndex >= 0;
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            data.m_BakedIndex = lightmapped ? kBakedIndexLightmapped : kBakedIndexNotLightmapped;
        }
    }
    if (readBakedIndex)
        transfer.Transfer(data.m_BakedIndex, "m_BakedIndex", kBakedIndexMetaFlags);
    TransferAlign(transfer);
    if constexpr (kIsJsonTransfer<TransferFunction>)
        transfer.Transfer(m_Flare, "m_Flare");
    else
        transfer.TransferWithTypeString(m_Flare, "m_Flare", "PPtr<Flare>");
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    // The mask passes through a BitField and is copied back; on writing, this stores the same bits
    // again.
    BitField cullingMask(data.m_CullingMask);
    TransferBitFieldValue(transfer, cullingMask, "m_CullingMask");
    data.m_CullingMask = cullingMask.m_Bits;
    transfer.Transfer(data.m_Lightmapping, "m_Lightmapping");
    TransferVector2Value(transfer, data.m_AreaSize, "m_AreaSize");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Must follow the reading of m_Intensity, and applies to versions up to 5. Version 2 data
        // meets all three version tests in this method.
        if (transfer.StoredVersionAtMost(kVersionWithUnscaledIntensity))
            data.m_Intensity = UpgradeStoredLightIntensity(data.m_Intensity, GetActiveColorSpace() == kLinearColorSpace);
    }
}

// The template's body is in this file, so the transfer types used elsewhere are instantiated here.
TAVIX_IMPLEMENT_TRANSFER(Light)
TAVIX_IMPLEMENT_JSON_TRANSFER(Light)
