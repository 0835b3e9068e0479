#include "Runtime/Renderers/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/GI/GISceneMappingTransfer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecodeParams.h"

TAVIX_IMPLEMENT_OBJECT(LightmapSettings, 157, .initialize = &LightmapSettings::InitializeClass,
                       .cleanup = &LightmapSettings::CleanupClass)

namespace
{
constexpr const char* kLightmapsModeNames[] = {"Non-Directional", "Directional", "Directional Specular"};
constexpr int kLastVersionWithoutModes = 3;
constexpr int kLastVersionWithoutRealtimeSwitch = 1;
constexpr int kLoadModeAdditive = 1;
constexpr int kLoadModeAdditiveFlagged = 5;
const Vector4f kRealtimeDecodeGamma(5.0f, 1.0f / 2.2f, 0.0f, 0.0f);
const Vector4f kRealtimeDecodeLinear(5.0f, 1.0f, 0.0f, 0.0f);

// A mode for messages: its name, or the number for a stored value outside the names.
core::string ModeText(int32_t mode)
{
    const char* name = LightmapsModeName(mode);
    return name != nullptr ? core::string(name) : Format("%d", mode);
}

LightmapSettings* SettingsOfScene(const TavixScene* scene)
{
    return scene != nullptr ? DynamicObjectCast<LightmapSettings>(scene->GetManager(kLightmapSettingsSlot)) : nullptr;
}

// Every renderer whose index is at or above the remap's threshold (and not reserved) moves by delta.
void ShiftRuntimeRenderers(const GIAtlasShift& lightmaps, const GIAtlasShift& atlases)
{
    if ((!lightmaps.IsShift() || lightmaps.delta == 0) && (!atlases.IsShift() || atlases.delta == 0))
        return;
    dynamic_array<Object*> renderers(MemoryLabel::TempAlloc);
    CollectRuntimeRenderers(renderers);
    for (Object* object : renderers)
    {
        Renderer& renderer = *static_cast<Renderer*>(object);
        const uint16_t baked = renderer.GetLightmapIndex();
        if (lightmaps.IsShift() && baked < kFirstReservedLightmapIndex && baked >= lightmaps.threshold)
            renderer.SetLightmapIndex(ShiftLightmapIndex(baked, lightmaps.delta));
        const uint16_t realtime = renderer.GetDynamicLightmapIndex();
        if (atlases.IsShift() && realtime < kFirstReservedLightmapIndex && realtime >= atlases.threshold)
            renderer.SetDynamicLightmapIndex(ShiftLightmapIndex(realtime, atlases.delta));
    }
}

void CopyMapping(GISceneMapping& to, GISceneMapping& from)
{
    to.GetRenderers() = from.GetRenderers();
    to.GetSystems() = from.GetSystems();
    to.GetProbesets() = from.GetProbesets();
    to.GetSceneRanges() = from.GetSceneRanges();
    to.GetSystemAtlases() = from.GetSystemAtlases();
    to.GetTerrainChunks() = from.GetTerrainChunks();
    to.RebuildRendererIndex();
}
} // namespace

const char* LightmapsModeName(int32_t mode)
{
    return mode >= 0 && mode <= kLightmapsModeDirectionalSpecular ? kLightmapsModeNames[mode] : nullptr;
}

uint16_t ShiftLightmapIndex(uint16_t index, int64_t delta)
{
    if (index >= kFirstReservedLightmapIndex)
        return index;
    const int64_t shifted = static_cast<int64_t>(index) + delta;
    return shifted >= 0 && shifted < kFirstReservedLightmapIndex ? static_cast<uint16_t>(shifted) : kNoLightmapIndex;
}

// --- Snapshot ---

SharedLightmapSettingsData::SharedLightmapSettingsData()
    : ThreadSharedObject(MemoryLabel::Default)
    , m_LightmapTextureIDs(MemoryLabel::Default)
    , m_RealtimeLightmapTextureIDs(MemoryLabel::Default)
{
}

SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject(MemoryLabel::Default)
    , m_LightmapsMode(other.m_LightmapsMode)
    , m_LightmapTextureIDs(other.m_LightmapTextureIDs)
    , m_RealtimeLightmapTextureIDs(other.m_RealtimeLightmapTextureIDs)
{
}

// --- Object ---

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_Shared(TAVIX_NEW(SharedLightmapSettingsData, MemoryLabel::Default))
    , m_Lightmaps(MemoryLabel::DynamicArray)
    , m_SceneLightmapRanges(MemoryLabel::DynamicArray)
{
}

LightmapSettings::~LightmapSettings()
{
    ReleaseSharedData();
}

void LightmapSettings::ReleaseSharedData()
{
    if (m_Shared != nullptr)
        m_Shared->Release();
    m_Shared = nullptr;
}

void LightmapSettings::InitializeClass()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneObjectsReadyCallbacks().Register(&OnSceneLoaded, nullptr, nullptr);
    table.sceneUnloadedCallbacks().Register(&OnSceneUnloaded, nullptr, nullptr);
    table.activeSceneChangedCallbacks().Register(&OnActiveSceneChanged, nullptr, nullptr);
}

void LightmapSettings::CleanupClass()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneObjectsReadyCallbacks().Unregister(&OnSceneLoaded, nullptr);
    table.sceneUnloadedCallbacks().Unregister(&OnSceneUnloaded, nullptr);
    table.activeSceneChangedCallbacks().Unregister(&OnActiveSceneChanged, nullptr);
}

void LightmapSettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    RebuildLightmapTextureIDs();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_RuntimeCPUUsage = kDefaultRuntimeCPUUsage;
    m_GISettings.Reset();
}

SharedLightmapSettingsData* LightmapSettings::GetSharedData()
{
    if (m_Shared == nullptr)
        m_Shared = TAVIX_NEW(SharedLightmapSettingsData, MemoryLabel::Default);
    return m_Shared;
}

SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData* shared = GetSharedData();
    shared->Retain();
    return shared;
}

void LightmapSettings::UnshareData()
{
    if (m_Shared == nullptr || m_Shared->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = TAVIX_NEW(SharedLightmapSettingsData, MemoryLabel::Default, *m_Shared);
    m_Shared->Release();
    m_Shared = copy;
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    GetSharedData()->m_LightmapsMode = mode;
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTextureIDs();
}

TextureID LightmapSettings::GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetBuiltinBlackTextureID();
}

void LightmapSettings::RebuildLightmapTextureIDs()
{
    UnshareData();
    dynamic_array<LightmapTextureIDPair>& ids = GetSharedData()->m_LightmapTextureIDs;
    ids.clear();
    ids.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
    {
        const Texture2D* lightmap = data.m_Lightmap;
        const Texture2D* indirect = data.m_IndirectLightmap;
        ids.push_back({GetTextureIDOrBlack(lightmap), GetTextureIDOrBlack(indirect)});
    }
}

void LightmapSettings::SetRealtimeLightmapTextureIDs(const RealtimeLightmapTextureIDs* ids, int count)
{
    UnshareData();
    dynamic_array<RealtimeLightmapTextureIDs>& triples = GetSharedData()->m_RealtimeLightmapTextureIDs;
    triples.clear();
    if (ids != nullptr && count > 0)
        triples.assign(ids, ids + count);
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = PPtr<LightProbes>(m_LightProbes.GetInstanceID());
    return probes != nullptr && probes->GetPositionCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = PPtr<LightProbes>(m_LightProbes.GetInstanceID());
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const Texture2D* first = m_Lightmaps.empty() ? nullptr : static_cast<Texture2D*>(m_Lightmaps[0].m_Lightmap);
    if (first == nullptr)
        return GetEncodedTextureDecodeParams(0, false);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && first->GetStoredColorSpace() != 0;
    return GetEncodedTextureDecodeParams(first->GetUsageMode(), linear);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues()
{
    return GetActiveColorSpace() == kGammaColorSpace ? kRealtimeDecodeGamma : kRealtimeDecodeLinear;
}

// --- Scene ranges ---

void LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return;
    if (m_Lightmaps.size() + lightmaps.size() >= kFirstReservedLightmapIndex)
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                           static_cast<int>(lightmaps.size()), kMaximumLightmapCount));
        return;
    }
    GISceneRange range{};
    range.sceneHandle = sceneHandle;
    range.firstSystem = static_cast<int32_t>(m_Lightmaps.size());
    range.systemCount = static_cast<int32_t>(lightmaps.size());
    m_Lightmaps.reserve(m_Lightmaps.size() + lightmaps.size());
    for (const LightmapData& data : lightmaps)
        m_Lightmaps.push_back(data);
    m_SceneLightmapRanges.push_back(range);
    RebuildLightmapTextureIDs();
}

GIAtlasShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    constexpr GIAtlasShift kNoShift{-1, 0};
    const int index = FindSceneRange(m_SceneLightmapRanges, sceneHandle);
    if (index < 0)
        return kNoShift;
    const GISceneRange range = m_SceneLightmapRanges[static_cast<size_t>(index)];
    const size_t first = std::min(static_cast<size_t>(std::max(range.firstSystem, 0)), m_Lightmaps.size());
    const size_t end = std::min(first + static_cast<size_t>(std::max(range.systemCount, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(first, end);
    m_SceneLightmapRanges.erase(static_cast<size_t>(index), static_cast<size_t>(index) + 1);
    const bool wasLast = static_cast<size_t>(index) == m_SceneLightmapRanges.size();
    for (size_t i = static_cast<size_t>(index); i < m_SceneLightmapRanges.size(); ++i)
        m_SceneLightmapRanges[i].firstSystem -= static_cast<int32_t>(end - first);
    RebuildLightmapTextureIDs();
    if (wasLast)
        return kNoShift;
    return GIAtlasShift{static_cast<int32_t>(end), -static_cast<int32_t>(end - first)};
}

void LightmapSettings::AssignAllToScene(int32_t sceneHandle)
{
    m_SceneMapping.ResetSceneRanges(sceneHandle);
    if (!m_Lightmaps.empty())
    {
        m_SceneLightmapRanges.clear();
        GISceneRange range{};
        range.sceneHandle = sceneHandle;
        range.firstSystem = 0;
        range.systemCount = static_cast<int32_t>(m_Lightmaps.size());
        m_SceneLightmapRanges.push_back(range);
    }
}

// --- Scene callbacks ---

void LightmapSettings::OnSceneLoaded(int sceneHandle, void* loadedObjects, int loadMode)
{
    if (loadMode == kLoadModeAdditive || loadMode == kLoadModeAdditiveFlagged)
    {
        LightmapSettings* loaded = nullptr;
        dynamic_array<Object*> renderers(MemoryLabel::TempAlloc);
        if (const AfterLoadQueue* queue = static_cast<const AfterLoadQueue*>(loadedObjects))
        {
            for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
            {
                for (const AfterLoadQueue::Item& item : queue->GetBucket(bucket))
                {
                    // The queued class decides first: a scene's other objects cost no id lookup.
                    if (item.type != nullptr && !::IsDerivedFrom(item.type, TypeOf<LightmapSettings>()) &&
                        !::IsDerivedFrom(item.type, TypeOf<Renderer>()))
                        continue;
                    Object* object = FindRegisteredObject(item.instanceID);
                    if (object == nullptr)
                        continue;
                    if (loaded == nullptr && object->Is<LightmapSettings>())
                        loaded = static_cast<LightmapSettings*>(object);
                    else if (object->Is<Renderer>())
                        renderers.push_back(object);
                }
            }
        }
        MergeAdditiveScene(sceneHandle, loaded, renderers);
    }
    else if (LightmapSettings* current = GetLightmapSettings())
    {
        current->AssignAllToScene(sceneHandle);
    }
    if (IRealtimeGI* gi = GetIRealtimeGI())
        gi->LoadSceneGI(sceneHandle);
}

void LightmapSettings::MergeAdditiveScene(int32_t sceneHandle, LightmapSettings* loaded, const dynamic_array<Object*>& loadedRenderers)
{
    LightmapSettings* current = GetLightmapSettings();
    if (loaded == nullptr || current == nullptr || loaded == current)
        return;
    GISceneMapping& loadedMapping = loaded->m_SceneMapping;
    if (!loaded->m_Lightmaps.empty() || !loadedMapping.GetSystems().empty())
    {
        if (loaded->GetLightmapsMode() != current->GetLightmapsMode())
        {
            const core::string currentName = ModeText(current->GetLightmapsMode());
            WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                                 "Loaded: %s. Will use: %s.",
                                 currentName.c_str(), ModeText(loaded->GetLightmapsMode()).c_str(), currentName.c_str()));
        }
        const int64_t lightmapOffset = static_cast<int64_t>(current->m_Lightmaps.size());
        const int64_t atlasOffset = static_cast<int64_t>(current->m_SceneMapping.GetSystemAtlases().size());
        if (lightmapOffset != 0 || atlasOffset != 0)
        {
            for (Object* object : loadedRenderers)
            {
                Renderer& renderer = *static_cast<Renderer*>(object);
                renderer.SetLightmapIndex(ShiftLightmapIndex(renderer.GetLightmapIndex(), lightmapOffset));
                renderer.SetDynamicLightmapIndex(ShiftLightmapIndex(renderer.GetDynamicLightmapIndex(), atlasOffset));
            }
        }
        current->AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (!loadedMapping.GetSystems().empty())
        {
            if (loadedMapping.GetSceneRanges().empty())
                loadedMapping.AddSceneRange(sceneHandle, 0, static_cast<int32_t>(loadedMapping.GetSystems().size()));
            current->m_SceneMapping.AddSceneMapping(sceneHandle, loadedMapping);
        }
    }
    if (loaded->HasLightProbes())
        current->m_LightProbes = loaded->m_LightProbes;
}

void LightmapSettings::OnSceneUnloaded(int sceneHandle)
{
    LightmapSettings* current = GetLightmapSettings();
    if (current == nullptr)
        return;
    GIAtlasShift atlases{-1, 0};
    const int range = current->m_SceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
        atlases = current->m_SceneMapping.RemoveSceneMapping(range);
    // The kit lets go of the systems the mapping no longer names; nothing is read.
    if (IRealtimeGI* gi = GetIRealtimeGI())
        gi->LoadGIData(core::string());
    const GIAtlasShift lightmaps = current->RemoveSceneLightmaps(sceneHandle);
    ShiftRuntimeRenderers(lightmaps, atlases);
}

void LightmapSettings::OnActiveSceneChanged(TavixScene* previous, TavixScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    LightmapSettings* from = SettingsOfScene(previous);
    LightmapSettings* to = SettingsOfScene(next);
    if (from == nullptr || to == nullptr)
        return;
    to->m_LightProbes = from->m_LightProbes;
    if (from != to)
    {
        to->m_Lightmaps = from->m_Lightmaps;
        to->m_SceneLightmapRanges = from->m_SceneLightmapRanges;
        CopyMapping(to->m_SceneMapping, from->m_SceneMapping);
    }
    to->RebuildLightmapTextureIDs();
    const dynamic_array<RealtimeLightmapTextureIDs>& realtime = from->GetSharedData()->m_RealtimeLightmapTextureIDs;
    if (from != to)
        to->SetRealtimeLightmapTextureIDs(realtime.data(), static_cast<int>(realtime.size()));
}

// --- Stored form ---

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    if constexpr (kIsReadTransfer<TransferFunction>)
        UnshareData();
    TransferNestedRecord(transfer, "m_GISceneMapping", "GISceneMapping", &m_SceneMapping, kNoTransferMetaFlags,
                         [&](auto& t) { m_SceneMapping.Transfer(t); });
    transfer.TransferWithTypeString(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>");
    TransferArrayOf(transfer, m_Lightmaps, "m_Lightmaps", "vector", [](TransferFunction& t, LightmapData& data) {
        TransferNestedRecord(t, "data", "LightmapData", &data, kNoTransferMetaFlags, [&](auto& f) {
            f.Transfer(data.m_Lightmap, "m_Lightmap");
            f.Transfer(data.m_IndirectLightmap, "m_IndirectLightmap");
        });
    });
    int32_t mode = GetSharedData()->m_LightmapsMode;
    transfer.Transfer(mode, "m_LightmapsMode");
    TransferAlign(transfer);
    TransferNestedRecord(transfer, "m_GISettings", "GISettings", &m_GISettings, kNoTransferMetaFlags,
                         [&](auto& t) { m_GISettings.Transfer(t); });
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            if (transfer.StoredVersionAtMost(kLastVersionWithoutModes))
                mode = kLightmapsModeDirectional;
            if (transfer.StoredVersionAtMost(kLastVersionWithoutRealtimeSwitch))
            {
                m_GISettings.m_EnableBakedLightmaps = true;
                m_GISettings.m_EnableRealtimeLightmaps = false;
            }
        }
        GetSharedData()->m_LightmapsMode = mode;
    }
}

TAVIX_IMPLEMENT_TRANSFER(LightmapSettings)

LightmapSettings* GetLightmapSettings()
{
    return DynamicObjectCast<LightmapSettings>(GetManagerBySlot(kLightmapSettingsSlot));
}
