/*
 * Runs the realtime GI kit for the engine: loads precomputed data, hands it to the update manager
 * as systems and probe sets, and turns finished solutions into textures and probe coefficients.
 * LoadGIData makes the kit match the scene mapping through the two Sync functions, which diff
 * wanted hashes against added ones. Update, once per frame, takes finished outputs, queues changes
 * and starts the next solve. Data hashes key the loaded files, while the GUID inside the data keys
 * the live kit objects. The kit can work on its own thread, so it is flushed before data it uses
 * is freed.
 */
#include "Runtime/GI/Realtime/GIRuntimeManager.h"

#include <algorithm>
#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"
#include "Runtime/GI/Realtime/TavixGPUTexture.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr unsigned kGITextureHideFlags = 61;
constexpr int kGITextureTypeOutput = 3;
constexpr int kGITextureTypeDirectionality = 4;
constexpr int kColorSpaceLinear = 0;
constexpr int kColorSpaceSRGB = 1;
constexpr int kSolutionSpaceFormat = 6;
constexpr int kUpdateAllSystems = -1;
constexpr int kSettingsModeApplied = 2;
constexpr float kAppliedFourthSetting = 0.2f;
constexpr TextureFormat kGITextureFormat = kTexFormatRGBA32;
constexpr uint64_t kEnvironmentGuidLow = 0;
constexpr uint64_t kEnvironmentGuidHigh = 8;

GIKit::AnsiAllocator* s_KitAllocator = nullptr;
GIRuntimeManager* s_Manager = nullptr;

// The mapping lives inside the lightmap settings, so it is fetched anew for each use and is null
// when there are no settings.
GISceneMapping* GetMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetSceneMapping() : nullptr;
}

core::string Hex(const Hash128& hash)
{
    return Hash128ToHex(hash);
}

// Textures are kept as instance IDs, not pointers, so one that was destroyed elsewhere is found as
// null here instead of leaving a dangling pointer. ID 0 means that no texture was made.
Texture2D* FindTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = FindRegisteredObject(instanceID);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// The record's data is released and the hash leaves both sets. The hash is a copy: callers pass
// the map's own key, which the erase frees.
template <class Map>
void EraseLoadedData(Map& map, SortedHashSet<Hash128>& loaded, SortedHashSet<Hash128>& added, Hash128 hash)
{
    auto found = map.find(hash);
    if (found != map.end())
    {
        found->second.Release();
        map.erase(found);
    }
    loaded.Erase(hash);
    added.Erase(hash);
}

// Shutdown is reachable from here and from the player cleanup callback; whichever comes second
// finds s_Manager null and returns.
void CleanupGIModule(void*)
{
    ShutdownGIModule();
}

void InitializeGIModuleEntry(void* userData)
{
    InitializeGIModule(userData);
}

InitCleanupRegistrar s_GIModuleRegistrar(&InitializeGIModuleEntry, &CleanupGIModule);
} // namespace

// The hash and the GUID carry the same 128 bits, so the conversion loses nothing and ToHash128
// undoes it.
GIKit::GeoGuid ToGeoGuid(const Hash128& hash)
{
    return GIKit::GeoGuid{hash.u64[0], hash.u64[1]};
}

Hash128 ToHash128(const GIKit::GeoGuid& guid)
{
    Hash128 hash;
    hash.u64[0] = guid.a;
    hash.u64[1] = guid.b;
    return hash;
}

// --- module ---------------------------------------------------------------------------------

void InitializeGIModule(void*)
{
    if (s_Manager != nullptr)
        return;
    s_KitAllocator = TAVIX_NEW(GIKit::AnsiAllocator, MemoryLabel::GI);
    // The allocator is installed before the manager is made, because the manager later creates kit
    // objects with it.
    GIKit::SetAllocator(s_KitAllocator);
    s_Manager = TAVIX_NEW(GIRuntimeManager, MemoryLabel::GI);
    SetIRealtimeGI(s_Manager);
    EngineCallbackTable::Instance().playerCleanup().Register(&ShutdownGIModule, nullptr, nullptr);
    GetPlayerLoopCallbacks().entries[kLoopGlobalIllumination] = &GIUpdateHook;
}

// Undoes InitializeGIModule in reverse. The callbacks and the interface pointer go first, so that
// nothing reaches the manager while it is being deleted.
void ShutdownGIModule()
{
    if (s_Manager == nullptr)
        return;
    EngineCallbackTable::Instance().playerCleanup().Unregister(&ShutdownGIModule, nullptr);
    // The loop entry is cleared only if it still holds this module's hook; a hook installed later
    // by someone else stays.
    if (GetPlayerLoopCallbacks().entries[kLoopGlobalIllumination] == &GIUpdateHook)
        GetPlayerLoopCallbacks().entries[kLoopGlobalIllumination] = nullptr;
    SetIRealtimeGI(nullptr);
    TAVIX_DELETE(s_Manager, MemoryLabel::GI);
    s_Manager = nullptr;
    // The allocator outlives the manager, whose destructor still releases kit objects. Taking it
    // away earlier would leave those without an allocator.
    GIKit::SetAllocator(nullptr);
    TAVIX_DELETE(s_KitAllocator, MemoryLabel::GI);
    s_KitAllocator = nullptr;
}

GIRuntimeManager* GetGIRuntimeManager()
{
    return s_Manager;
}

void GIUpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// --- construction ---------------------------------------------------------------------------

GIRuntimeManager::GIRuntimeManager()
    : m_AlbedoRenderQueue(MemoryLabel::GI), m_AlbedoUpdateQueue(MemoryLabel::GI), m_ProbeOutput(MemoryLabel::DynamicArray),
      m_ProcessorCount(GetProcessorCount())
{
    // One fixed GUID names the environment for the whole run. AddSystem and AddProbeSet give it to
    // every kit object they add, so a single SetEnvironment call serves them all.
    m_EnvironmentGuid.u64[0] = kEnvironmentGuidLow;
    m_EnvironmentGuid.u64[1] = kEnvironmentGuidHigh;
}

// The order matters: ClearAll needs a living update manager to remove systems, and the manager
// must be released before the thread group whose workers it uses.
GIRuntimeManager::~GIRuntimeManager()
{
    if (LightProbes* probes = GetLightProbes())
    {
        // The probes may hold a pointer to m_ProbeOutput, which dies with this object; it is
        // withdrawn only if it is this one.
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
            probes->SetRealtimeCoefficients(nullptr);
    }
    ClearAll();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
    if (m_EnvironmentBuffer != nullptr)
        TAVIX_FREE(MemoryLabel::GI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    delete[] m_LightFalloffTable;
    m_LightFalloffTable = nullptr;
}

// Empties the kit and then the data behind it, leaving the update manager itself alive. Without a
// manager the two Sync calls return early, and the loops further down release the data instead.
void GIRuntimeManager::ClearAll()
{
    UnloadUnusedSystemData();
    const SortedHashSet<Hash128> none;
    SyncSystems(none, true);
    SyncProbeSets(none, true, nullptr);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Update();
        // The kit destroys its systems on its own thread: their atlas counts are back once it is idle.
        m_UpdateManager->FlushCommands();
    }
    // Whatever was loaded but never added to the kit.
    while (!m_DataStore.m_SystemData.empty())
        EraseSystemData(m_DataStore.m_SystemData.begin()->first);
    while (!m_DataStore.m_ProbeSetData.empty())
        EraseProbeSetData(m_DataStore.m_ProbeSetData.begin()->first);
    m_AlbedoRenderQueue.clear();
    m_AlbedoUpdateQueue.clear();
    for (auto& [hash, set] : m_AtlasTextures)
    {
        ReleaseAtlasTextures(*set);
        // A set still in use stays allocated: a kit system may give its count back later.
        if (set->useCount.load() <= 0)
            TAVIX_DELETE(set, MemoryLabel::GI);
    }
    m_AtlasTextures.clear();
    // Forgetting the lights and the environment hash makes the next Update compare against an
    // empty state.
    m_Lights.Reset();
    m_EnvironmentHash = Hash128();
}

void GIRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

// --- IRealtimeGI ----------------------------------------------------------------------------

bool GIRuntimeManager::QueueRendererAlbedoUpdate(int rendererInstanceID)
{
    const GISceneMapping* mapping = GetMapping();
    if (mapping == nullptr)
        return false;
    // A default hash means that the renderer belongs to no system. The queue holds system GUIDs,
    // the same keys as m_Systems, not data hashes.
    const Hash128 hash = mapping->GetInputSystemHashForRenderer(rendererInstanceID);
    if (hash == Hash128())
        return false;
    m_AlbedoRenderQueue.push_back(hash);
    return true;
}

void GIRuntimeManager::QueueAllAlbedoUpdates()
{
    for (const auto& [guid, system] : m_Systems)
        m_AlbedoRenderQueue.push_back(guid);
}

void GIRuntimeManager::LoadSceneGI(int sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    TavixScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    // The scene manager keeps the build-settings path of a scene loaded by build index.
    const core::string& path = scene->GetPath();
    // A scene at Levels/Town.scene has its data in the folder Levels/GI/Town.
    const core::string folder =
        JoinPath(JoinPath(RemoveLastPathComponent(path), "GI"), RemovePathExtension(GetLastPathComponent(path)));
    LoadGIData(folder);
}

// Brings loaded data and kit objects in line with the current scene mapping. New data is read
// first, then added to the kit, and only afterwards is data outside the mapping erased. A hash
// that fails to load does not stop the others.
void GIRuntimeManager::LoadGIData(const core::string& folder)
{
    FlushUpdateManager();
    SortedHashSet<Hash128> targetSystems;
    SortedHashSet<Hash128> targetProbeSets;
    if (const GISceneMapping* mapping = GetMapping())
    {
        dynamic_array<Hash128> hashes(MemoryLabel::TempAlloc);
        mapping->GetRadiositySystemHashes(hashes);
        for (const Hash128& hash : hashes)
            targetSystems.Insert(hash);
        hashes.clear();
        mapping->GetProbeSetHashes(hashes);
        for (const Hash128& hash : hashes)
            targetProbeSets.Insert(hash);
    }
    LightProbes* probes = GetLightProbes();
    // The lookup gives each probe set its first probe. AddProbeSet depends on it, so it is rebuilt
    // before any set is added.
    if (probes != nullptr)
        probes->BuildProbeSetLookup();
    LoadSystemData(folder, targetSystems);
    LoadProbeSetData(folder, targetProbeSets);
    const size_t probeCount = probes != nullptr ? static_cast<size_t>(probes->GetPositionCount()) : 0;
    // Resizing also zeroes the output, so it is done when the number of probes changes or when the
    // set of probe sets does; otherwise the running values are kept.
    if (probeCount != m_ProbeOutput.size() || !(targetProbeSets == m_DataStore.m_LoadedProbeSets))
        ResizeProbeOutput(probeCount);
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
    SyncSystems(targetSystems, true);
    SyncProbeSets(targetProbeSets, true, probes);
    // Freshly read hashes sit in the new sets until the kit has been offered them and count as
    // loaded from here on. Both sets are updated before the stale check, so that it sees
    // everything held in memory.
    for (const Hash128& hash : m_DataStore.m_NewSystems.GetRecords())
        m_DataStore.m_LoadedSystems.Insert(hash);
    m_DataStore.m_NewSystems.Clear();
    for (const Hash128& hash : m_DataStore.m_NewProbeSets.GetRecords())
        m_DataStore.m_LoadedProbeSets.Insert(hash);
    m_DataStore.m_NewProbeSets.Clear();
    // Stale hashes are collected first because EraseSystemData removes them from the very set this
    // loop walks.
    dynamic_array<Hash128> stale(MemoryLabel::TempAlloc);
    for (const Hash128& hash : m_DataStore.m_LoadedSystems.GetRecords())
    {
        if (!targetSystems.Contains(hash))
            stale.push_back(hash);
    }
    for (const Hash128& hash : stale)
        EraseSystemData(hash);
    stale.clear();
    for (const Hash128& hash : m_DataStore.m_LoadedProbeSets.GetRecords())
    {
        if (!targetProbeSets.Contains(hash))
            stale.push_back(hash);
    }
    for (const Hash128& hash : stale)
        EraseProbeSetData(hash);
    // Normally this finds no difference. It gives data that was loaded but not accepted in the
    // first round a second attempt.
    SyncSystems(m_DataStore.m_LoadedSystems, true);
    SyncProbeSets(m_DataStore.m_LoadedProbeSets, true, probes);
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(&m_ProbeOutput);
    if (GetGISettings().m_EnableRealtimeLightmaps)
    {
        QueueAllAlbedoUpdates();
        // A value no environment is expected to hash to, so the next UpdateEnvironment sends the
        // sky again. A default hash would not do, because it stands for an environment without
        // data.
        m_EnvironmentHash.u64[0] = ~uint64_t(0);
        m_EnvironmentHash.u64[1] = ~uint64_t(0);
    }
    PublishOutputTextures();
}

// --- update manager -------------------------------------------------------------------------

int GIRuntimeManager::ComputeWorkerThreadCount(int processorCount)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const int usage = settings != nullptr ? settings->GetRuntimeCPUUsage() : kDefaultCPUUsage;
    const float fraction = std::clamp(static_cast<float>(usage) / 100.0f, 0.0f, 1.0f);
    // The usage percentage is clamped and the product rounded down: 8 processors at 25 percent
    // give 2 workers, and 4 processors at 10 percent give 0.4, which becomes the minimum of 1.
    int count = static_cast<int>(static_cast<float>(processorCount) * fraction);
    count = std::min(count, processorCount);
    return count > 1 ? count : 1;
}

// Replaces the update manager and its thread group, needed when the worker count changes. Systems
// and probe sets leave the old manager with their data kept in memory, then enter the new one from
// the loaded sets. On failure m_UpdateManager stays null, and Update returns at its first check.
void GIRuntimeManager::RecreateUpdateManager()
{
    const SortedHashSet<Hash128> none;
    SyncSystems(none, false);
    SyncProbeSets(none, false, nullptr);
    if (m_UpdateManager != nullptr)
    {
        // The removals queued above must run before the manager goes, since it is their commands
        // that take the systems out.
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Release(); // stops its thread and the thread group's workers
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Release();
        m_ThreadGroup = nullptr;
    }
    // The new manager knows no lights and no environment, so the records of what was sent are
    // cleared and the next Update sends them again.
    m_Lights.Reset();
    m_EnvironmentHash = Hash128();
    m_WorkerThreadCount = ComputeWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = TAVIX_NEW(HLRTThreadGroup, MemoryLabel::GI, m_WorkerThreadCount);
    GIKit::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_MaxSystemsPerUpdate = 4;
    properties.m_ThreadGroup = m_ThreadGroup;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_UseWorkerThread = m_UseWorkerThread;
    m_UpdateManager = GIKit::KitNew<HLRTManager>("HLRTManager (properties)", properties);
    if (m_UpdateManager == nullptr)
    {
        ErrorString("Failed to create the GI update manager.");
        return;
    }
    // Forced, because the record still matches the settings and would otherwise suppress the call,
    // leaving the new manager without them.
    UpdateSettings(true);
    SyncSystems(m_DataStore.m_LoadedSystems, true);
    SyncProbeSets(m_DataStore.m_LoadedProbeSets, true, GetLightProbes());
}

// Sends the solver settings when a value differs from the last applied record, when the record is
// marked changed, or when forced. Without lightmap settings each value is 1. Every send also asks
// all systems to update, since a new scale alters each result.
void GIRuntimeManager::UpdateSettings(bool force)
{
    if (m_UpdateManager == nullptr)
        return;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const GISettings* settings = lightmaps != nullptr ? &const_cast<LightmapSettings*>(lightmaps)->GetGISettings() : nullptr;
    const float bounce = settings != nullptr ? settings->m_BounceScale : 1.0f;
    const float indirect = settings != nullptr ? settings->m_IndirectOutputScale : 1.0f;
    const float coherence = settings != nullptr ? settings->m_TemporalCoherenceThreshold : 1.0f;
    UpdateSettingsRecord& record = m_UpdateSettings;
    if (!force && bounce == record.bounceScale && indirect == record.indirectOutputScale &&
        coherence == record.temporalCoherenceThreshold && record.settingsChanged == 0 && record.mode == kSettingsModeApplied)
        return;
    record.fourth = kAppliedFourthSetting;
    record.settingsChanged = 0;
    record.bounceScale = bounce;
    record.indirectOutputScale = indirect;
    record.temporalCoherenceThreshold = coherence;
    record.mode = kSettingsModeApplied;
    GIKit::SolveSettings solve;
    solve.bounceScale = bounce;
    solve.indirectOutputScale = indirect;
    m_UpdateManager->SetSolveSettings(solve);
    m_UpdateManager->UpdateAllSystems(kUpdateAllSystems);
}

// --- per frame ------------------------------------------------------------------------------

void GIRuntimeManager::Update()
{
    // The frame step. Finished outputs are taken first, then changes are queued, then the next
    // solve starts; taking the outputs later would let the new solve write into memory that is
    // being uploaded.
    if (!GetGISettings().m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    // The CPU usage setting can change at run time. The thread group is built with a fixed number
    // of workers, so a new count means a new manager.
    if (ComputeWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount)
    {
        RecreateUpdateManager();
        if (m_UpdateManager == nullptr)
            return;
    }
    // A solve still running costs this frame nothing: the call returns instead of waiting, and
    // queued albedo work stays queued for a later frame.
    if (m_UpdateManager->IsUpdateBusy())
        return;
    // The worker is idle now: the last update's outputs are complete and nothing writes the atlas
    // memory while it is uploaded. Outputs are taken here, before the next update is issued.
    CommitAndUploadOutputs();
    // The probe sets' outputs of the finished update.
    bool probesChanged = false;
    for (const auto& [guid, probeSet] : m_ProbeSets)
    {
        if (m_UpdateManager->TakeNewProbeOutput(probeSet))
            probesChanged = true;
    }
    // Albedo renders queued since the last update; each rendered one becomes a kit update below.
    for (const Hash128& hash : m_AlbedoRenderQueue)
    {
        // A system whose render fails is dropped from the queue and comes back only when something
        // queues it again.
        if (RenderSystemAlbedo(hash))
            m_AlbedoUpdateQueue.push_back(hash);
    }
    m_AlbedoRenderQueue.clear();
    // Environment, lights, settings and albedo are all handed over before the manager's Update
    // below, so one solve sees them together.
    UpdateEnvironment();
    UpdateLights();
    UpdateSettings(false);
    for (const Hash128& hash : m_AlbedoUpdateQueue)
    {
        if (!IssueAlbedoUpdate(hash))
            ErrorString("Failed to issue albedo update.");
    }
    m_AlbedoUpdateQueue.clear();
    m_UpdateManager->Update();
    // Without a worker thread the update ran right here: its outputs are ready this frame.
    if (!m_UpdateManager->HasWorkerThread())
    {
        CommitAndUploadOutputs();
        for (const auto& [guid, probeSet] : m_ProbeSets)
        {
            if (m_UpdateManager->TakeNewProbeOutput(probeSet))
                probesChanged = true;
        }
    }
    // Atlas textures no system uses and none waits to upload go.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        GIAtlasTextures* set = it->second;
        // Both counts must be zero: a system may still write into the atlas memory, or an upload
        // may still need the textures.
        if (set->useCount.load() == 0 && set->pendingCount.load() == 0)
        {
            ReleaseAtlasTextures(*set);
            TAVIX_DELETE(set, MemoryLabel::GI);
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
    // Listeners are called once per frame at most, however many probe sets changed, and only after
    // all outputs are in place.
    if (probesChanged)
        GetLightProbesChangedCallbacks().Invoke();
}

// Works in two passes so that an atlas shared by several systems is uploaded once: first each new
// solution is committed and its set marked, then each marked texture is applied. Slots 0 and 1 are
// marked here; slot 2 is marked only when a system is added. The caller must make sure that no
// solve is running.
void GIRuntimeManager::CommitAndUploadOutputs()
{
    for (const auto& [guid, system] : m_Systems)
    {
        GIKit::SolutionSpace* space = system->m_MainThreadSolution;
        GIAtlasTextures* set = system->m_AtlasTextures;
        if (space == nullptr || !m_UpdateManager->IsNewOutputAvailable(space))
            continue;
        m_UpdateManager->CommitOutput(space);
        if (set != nullptr)
        {
            set->uploadPending[0] = true;
            set->uploadPending[1] = true;
        }
    }
    for (const auto& [hash, set] : m_AtlasTextures)
    {
        for (int slot = 0; slot < GIAtlasTextures::kTextureCount; ++slot)
        {
            if (!set->uploadPending[slot])
                continue;
            // Cleared before the lookup, so a texture that no longer exists does not keep the set
            // pending.
            set->uploadPending[slot] = false;
            if (Texture2D* texture = FindTexture(set->textures[slot]))
                texture->Apply(false, false);
        }
    }
}

// True only when each system has a solution and none of its atlas textures waits for upload. With
// no systems at all the answer is true.
bool GIRuntimeManager::AreAllSystemOutputsCurrent() const
{
    for (const auto& [guid, system] : m_Systems)
    {
        if (m_UpdateManager == nullptr || !m_UpdateManager->IsSolutionAvailable(system->m_MainThreadSolution))
            return false;
        if (const GIAtlasTextures* set = system->m_AtlasTextures)
        {
            for (bool pending : set->uploadPending)
            {
                if (pending)
                    return false;
            }
        }
    }
    return true;
}

// --- systems and probe sets -----------------------------------------------------------------

bool GIRuntimeManager::LoadSystemData(const core::string& folder, const SortedHashSet<Hash128>& targets)
{
    bool result = true;
    GISystemDataMap& map = m_DataStore.m_SystemData;
    for (const Hash128& hash : targets.GetRecords())
    {
        // Data already in memory is neither read again nor listed as new, so repeated loads cost
        // only the missing hashes.
        if (map.find(hash) != map.end())
            continue;
        // The loaders fill one map entry step by step, and the first failure skips the rest. The
        // hash counts as new only when all parts are present.
        bool ok = GIDataStore::LoadInputWorkspace(folder, hash, map) && GIDataStore::LoadVisibilityData(folder, hash, map);
        if (ok && GIDataStore::LoadSystemCore(folder, hash, map))
        {
            if (!GIDataStore::LoadRGBXTexture(folder, hash, map) || !GIDataStore::LoadEcmData(folder, hash, map))
            {
                EraseSystemData(hash);
                ok = false;
            }
        }
        else
            ok = false;
        ok = ok && GIDataStore::LoadClusterAlbedoData(folder, hash, map);
        if (ok)
            m_DataStore.m_NewSystems.Insert(hash);
        else
        {
            // A partly read entry is of no use to the kit and would keep the hash from being read again.
            EraseSystemData(hash);
            ErrorString(Format("Failed loading GI system data for hash: 0x%s", Hex(hash).c_str()));
        }
        result = result && ok;
    }
    return result;
}

bool GIRuntimeManager::LoadProbeSetData(const core::string& folder, const SortedHashSet<Hash128>& targets)
{
    bool result = true;
    GIProbeSetDataMap& map = m_DataStore.m_ProbeSetData;
    for (const Hash128& hash : targets.GetRecords())
    {
        // As with systems, a set already in memory is left as it is.
        if (map.find(hash) != map.end())
            continue;
        bool ok = GIDataStore::LoadProbeSetCore(folder, hash, map);
        if (ok && !GIDataStore::LoadProbeSetPositions(folder, hash, map))
        {
            EraseProbeSetData(hash);
            ok = false;
        }
        if (ok)
            m_DataStore.m_NewProbeSets.Insert(hash);
        result = result && ok;
    }
    return result;
}

// Frees memory the kit may be reading. The system has to be out of the kit and the manager flushed
// before this is called, as SyncSystems does.
void GIRuntimeManager::EraseSystemData(const Hash128& dataHash)
{
    EraseLoadedData(m_DataStore.m_SystemData, m_DataStore.m_LoadedSystems, m_DataStore.m_NewSystems, dataHash);
}

void GIRuntimeManager::EraseProbeSetData(const Hash128& dataHash)
{
    EraseLoadedData(m_DataStore.m_ProbeSetData, m_DataStore.m_LoadedProbeSets, m_DataStore.m_NewProbeSets, dataHash);
}

// Makes the kit's systems match the targets. Removals come before additions, because rebuilt data
// can carry the same GUID under a new data hash, and the new system would otherwise collide with
// the old one. With unload false the data stays in memory, ready to be added again.
void GIRuntimeManager::SyncSystems(const SortedHashSet<Hash128>& targets, bool unload)
{
    dynamic_array<Hash128> toAdd(MemoryLabel::TempAlloc);
    dynamic_array<GIAddedRecord> toRemove(MemoryLabel::TempAlloc);
    if (DiffSortedHashSets(m_AddedSystems, targets, toAdd, toRemove) == 0)
        return;
    if (m_UpdateManager == nullptr)
        return;
    for (const GIAddedRecord& record : toRemove)
    {
        auto found = m_Systems.find(record.guid);
        if (found != m_Systems.end())
        {
            GIKit::SolutionSpace* space = found->second->m_MainThreadSolution;
            // The solution space is allocated apart from the system, so it is given back on its
            // own before the system is removed.
            if (space != nullptr)
                m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1);
            m_Systems.erase(found);
        }
        m_UpdateManager->RemoveSystem(ToGeoGuid(record.guid), 0);
        m_SystemDataHashByGuid.erase(record.guid);
        m_AddedSystems.Erase(record.dataHash);
    }
    for (const Hash128& hash : toAdd)
        AddSystem(hash);
    m_UpdateManager->UpdateAllSystems(kUpdateAllSystems);
    if (unload)
    {
        for (const GIAddedRecord& record : toRemove)
        {
            // RemoveSystem is carried out by the kit as a command; the flush lets it finish before
            // the memory the system reads is freed.
            FlushUpdateManager();
            EraseSystemData(record.dataHash);
        }
    }
}

// Builds one kit system: allocate it, find its place in the atlas, wrap the pixels as kit
// textures, then create the solution space that ties them together. The bookkeeping is written
// last, so a failure on the way leaves no record and a later sync can try again.
void GIRuntimeManager::AddSystem(const Hash128& dataHash)
{
    auto found = m_DataStore.m_SystemData.find(dataHash);
    if (found == m_DataStore.m_SystemData.end() || found->second.systemCore == nullptr)
    {
        ErrorString(Format("Error adding GI system data: %s. RadiosityData is missing.", Hex(dataHash).c_str()));
        return;
    }
    RadiosityData& data = found->second;
    Hash128 guid;
    // The GUID stored in the core data equals the input system hash, which is why it can be used
    // to search the scene mapping.
    std::memcpy(guid.u64, &data.systemCore->guid, sizeof(guid.u64));
    const core::string guidText = Hex(guid);
    GIKit::BaseSystem* allocated = m_UpdateManager->AllocateSystem(data.inputWorkspace, data.visibilityData, 1);
    if (allocated == nullptr)
    {
        ErrorString(Format("Error adding GI system %s: Failed to allocate system.", guidText.c_str()));
        return;
    }
    // Correct only as long as the manager's AllocateSystem really creates an AtlasedSystem.
    AtlasedSystem* system = static_cast<AtlasedSystem*>(allocated);
    const GISceneMapping* mapping = GetMapping();
    const GISystemAtlasInformation* atlas = mapping != nullptr ? mapping->FindAtlasForSystemHash(guid) : nullptr;
    // The kit writes into a part of the atlas, so the step between rows is that of the whole
    // atlas: 512 texels of 4 bytes give 2048, whatever the width of the system.
    const int rowPitch = atlas != nullptr ? static_cast<int>(GetRowSizeInBytes(atlas->atlasSize, kGITextureFormat)) : 0;
    GIKit::IGpuTexture* textures[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int output = 0; output < kOutputCount; ++output)
    {
        uint8_t* pixels = AcquireSystemOutput(guid, system, output);
        // Even without pixels a texture is made for the output, with a row pitch of 0 and a null
        // target, so the system can be solved though nothing is shown.
        TavixGPUTextureUpdater* updater =
            TavixGPUTextureUpdater::Create(GIKit::kOutputKindSystem, pixels != nullptr ? rowPitch : 0, data.systemCore->outputWidth,
                                           data.systemCore->outputHeight, pixels, GetActiveColorSpace(), output);
        textures[output] = TavixGPUTexture::Create(updater);
    }
    GIKit::SolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(data.systemCore, textures, kSolutionSpaceFormat);
    if (space == nullptr)
    {
        ErrorString(Format("Error adding GI system %s: Failed to allocate system solution space.", guidText.c_str()));
        // The kit did not take the textures over, so they are released here.
        for (GIKit::IGpuTexture* texture : textures)
        {
            if (texture != nullptr)
                texture->Release();
        }
        // The kit drops the system again, so its atlas counts come back and nothing is left behind.
        m_UpdateManager->RemoveSystem(ToGeoGuid(guid), 0);
        return;
    }
    // The allocation's command sets the kit's field on the update thread.
    system->m_MainThreadSolution = space;
    using EnvironmentSetter = GIKit::SetParameterCommand<GIKit::BaseSystem, GIKit::GeoGuid>;
    m_UpdateManager->EnqueueCommand(EnvironmentSetter(ToGeoGuid(guid), &GIKit::BaseSystem::SetEnvironmentGuid, ToGeoGuid(m_EnvironmentGuid)));
    m_AddedSystems.Insert(GIAddedRecord{dataHash, guid});
    m_Systems[guid] = system;
    m_SystemDataHashByGuid[guid] = dataHash;
    // The new system has no albedo in the kit yet, so its render is queued for the next Update.
    m_AlbedoRenderQueue.push_back(guid);
}

// Returns the address where the kit writes this system's rectangle, creating the atlas textures
// when needed. The address points into a texture's own pixel memory, so the set must not be
// released while the system lives; the use count guards this. Null means that the system has no
// usable place in an atlas.
uint8_t* GIRuntimeManager::AcquireSystemOutput(const Hash128& inputSystemHash, AtlasedSystem* system, int output)
{
    const GISceneMapping* mapping = GetMapping();
    const GISystemInformation* info = mapping != nullptr ? mapping->FindSystem(inputSystemHash) : nullptr;
    const GISystemAtlasInformation* atlas = info != nullptr ? mapping->GetAtlasForSystem(info) : nullptr;
    if (info == nullptr || atlas == nullptr)
    {
        system->m_AtlasTextures = nullptr;
        return nullptr;
    }
    // The kit writes the whole output rectangle: it must lie inside the atlas texture.
    auto dataHash = m_SystemDataHashByGuid.find(inputSystemHash);
    // While AddSystem runs, its GUID is not in the map yet, so the data is normally found through
    // the hash in the scene mapping further down.
    const RadiosityData* data = nullptr;
    if (dataHash != m_SystemDataHashByGuid.end())
    {
        auto found = m_DataStore.m_SystemData.find(dataHash->second);
        data = found != m_DataStore.m_SystemData.end() ? &found->second : nullptr;
    }
    if (data == nullptr)
    {
        auto found = m_DataStore.m_SystemData.find(info->radiositySystemHash);
        data = found != m_DataStore.m_SystemData.end() ? &found->second : nullptr;
    }
    const int64_t width = data != nullptr && data->systemCore != nullptr ? data->systemCore->outputWidth : 0;
    const int64_t height = data != nullptr && data->systemCore != nullptr ? data->systemCore->outputHeight : 0;
    const int64_t size = atlas->atlasSize;
    // The sums are 64-bit, so large offsets cannot wrap around. In an atlas of 512, an offset of
    // 448 with a width of 64 ends at 512 and fits; a width of 65 is refused.
    if (size <= 0 || info->atlasOffsetX < 0 || info->atlasOffsetY < 0 || width <= 0 || height <= 0 ||
        info->atlasOffsetX + width > size || info->atlasOffsetY + height > size)
    {
        ErrorString(Format("GI system %s: its output (%lld x %lld at %d, %d) does not lie inside its %lld x %lld atlas.",
                           Hex(inputSystemHash).c_str(), static_cast<long long>(width), static_cast<long long>(height),
                           info->atlasOffsetX, info->atlasOffsetY, static_cast<long long>(size), static_cast<long long>(size)));
        system->m_AtlasTextures = nullptr;
        return nullptr;
    }
    // The atlas's texture set, shared by every system in it.
    GIAtlasTextures* set = nullptr;
    auto existing = m_AtlasTextures.find(atlas->atlasHash);
    if (existing == m_AtlasTextures.end())
    {
        set = TAVIX_NEW(GIAtlasTextures, MemoryLabel::GI);
        m_AtlasTextures[atlas->atlasHash] = set;
    }
    else
    {
        set = existing->second;
        // Each call for an output of a system takes one use of an existing set; a set made above
        // keeps the count it was constructed with.
        set->useCount.fetch_add(1);
    }
    // Output 1 has slot 1 to itself, and any other output writes to slot 0. Slot 2 is never an
    // output target.
    const int slot = output == 1 ? 1 : 0;
    // Only the first system in an atlas creates the texture; later ones find it. One that was
    // destroyed meanwhile is made again.
    if (FindTexture(set->textures[slot]) == nullptr)
    {
        Texture2D* texture = CreateGITexture(atlas->atlasSize, atlas->atlasSize, kGITextureTypeOutput, "Tavix GI SystemTex RGBM");
        set->textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        set->uploadPending[slot] = true;
    }
    // The directional output also needs the directionality texture.
    if (output == 1)
    {
        Texture2D* directionality = FindTexture(set->textures[2]);
        if (directionality == nullptr)
        {
            directionality =
                CreateGITexture(atlas->atlasSize, atlas->atlasSize, kGITextureTypeDirectionality, "Tavix GI SystemTex Directionality");
            set->textures[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
        }
        // The directionality image comes ready-made with the loaded data, so it is copied once per
        // system here and not written by the solver.
        const GIKit::GeoRGBXTexture* rgbx = data != nullptr ? data->rgbxTexture : nullptr;
        uint8_t* target = directionality != nullptr ? directionality->GetWritableLevelData(0, 0) : nullptr;
        if (rgbx != nullptr && target != nullptr)
        {
            // The image is blitted with the same bounds as the output it belongs to.
            const int64_t w = rgbx->GetWidth(), h = rgbx->GetHeight();
            if (w < 0 || h < 0 || info->atlasOffsetX + w > size || info->atlasOffsetY + h > size)
                ErrorString(Format("GI system %s: its directionality image (%lld x %lld) does not fit its atlas.",
                                   Hex(inputSystemHash).c_str(), static_cast<long long>(w), static_cast<long long>(h)));
            else
            {
                const size_t rowSize = static_cast<size_t>(GetRowSizeInBytes(size, kGITextureFormat));
                // Copied row by row, since the source rows are tightly packed while the target
                // rows span the atlas: at offset 2, 1 in an atlas of 512, the first row lands at
                // byte 1 * 2048 + 2 * 4 = 2056.
                for (int64_t y = 0; y < h; ++y)
                    std::memcpy(target + static_cast<size_t>(info->atlasOffsetY + y) * rowSize +
                                    static_cast<size_t>(info->atlasOffsetX) * 4u,
                                rgbx->GetTexels() + static_cast<size_t>(y * w), static_cast<size_t>(w) * 4u);
            }
        }
        set->uploadPending[2] = true;
    }
    Texture2D* texture = FindTexture(set->textures[slot]);
    // The set is recorded even if the pixels turn out to be unavailable, because its use has
    // already been counted.
    system->m_AtlasTextures = set;
    uint8_t* pixels = texture != nullptr ? texture->GetWritableLevelData(0, 0) : nullptr;
    if (pixels == nullptr)
        return nullptr;
    // The system's rectangle inside the atlas.
    return pixels + static_cast<size_t>(info->atlasOffsetY) * static_cast<size_t>(GetRowSizeInBytes(size, kGITextureFormat)) +
           static_cast<size_t>(info->atlasOffsetX) * static_cast<size_t>(GetBytesPerPixel(kGITextureFormat));
}

// The counterpart of SyncSystems for probe sets, with the same order of removal, addition and
// flushed unload. The ranges are needed only for additions: with null, AddProbeSet adds nothing,
// which suits the calls that pass an empty target.
void GIRuntimeManager::SyncProbeSets(const SortedHashSet<Hash128>& targets, bool unload, const LightProbes* probeRanges)
{
    dynamic_array<Hash128> toAdd(MemoryLabel::TempAlloc);
    dynamic_array<GIAddedRecord> toRemove(MemoryLabel::TempAlloc);
    if (DiffSortedHashSets(m_AddedProbeSets, targets, toAdd, toRemove) == 0)
        return;
    if (m_UpdateManager == nullptr)
        return;
    for (const GIAddedRecord& record : toRemove)
    {
        m_UpdateManager->RemoveProbeSet(ToGeoGuid(record.guid));
        m_SystemDataHashByGuid.erase(record.guid);
        m_ProbeSets.erase(record.guid);
        m_AddedProbeSets.Erase(record.dataHash);
    }
    for (const Hash128& hash : toAdd)
        AddProbeSet(hash, probeRanges);
    m_UpdateManager->UpdateAllSystems(kUpdateAllSystems);
    if (unload)
    {
        for (const GIAddedRecord& record : toRemove)
        {
            FlushUpdateManager();
            EraseProbeSetData(record.dataHash);
        }
    }
}

// Points a kit probe set at its slice of m_ProbeOutput, so solved coefficients arrive there
// without a copy. The slice starts at the offset the light probes give for the data hash; a set
// they do not know is skipped without an error.
void GIRuntimeManager::AddProbeSet(const Hash128& dataHash, const LightProbes* probeRanges)
{
    auto found = m_DataStore.m_ProbeSetData.find(dataHash);
    if (found == m_DataStore.m_ProbeSetData.end() || found->second.probeSetCore == nullptr)
    {
        ErrorString(Format("Error adding GI probeset %s: Data not available.", Hex(dataHash).c_str()));
        return;
    }
    GIProbeSetData& data = found->second;
    const Hash128 guid = ToHash128(data.probeSetCore->guid);
    const int32_t first = probeRanges != nullptr ? probeRanges->FindProbeSetOffset(dataHash) : -1;
    if (first < 0)
        return;
    // The kit writes every probe of the set: they must all lie inside the probe output.
    if (static_cast<uint64_t>(first) + data.probeSetCore->probeCount > m_ProbeOutput.size())
    {
        ErrorString(Format("Error adding GI probe set %s: probes %d to %llu lie outside the %zu light probes.",
                           Hex(dataHash).c_str(), first,
                           static_cast<unsigned long long>(static_cast<uint64_t>(first) + data.probeSetCore->probeCount),
                           m_ProbeOutput.size()));
        return;
    }
    // The kit sees plain floats, so SphericalHarmonicsL2 must consist of nothing but its
    // coefficients in the order the kit writes them.
    float* output = reinterpret_cast<float*>(m_ProbeOutput.data() + first);
    GIKit::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(data.probeSetCore, output);
    if (probeSet == nullptr)
    {
        ErrorString(Format("Error adding GI probe set: Failed to allocate probe set %s.", Hex(dataHash).c_str()));
        return;
    }
    using EnvironmentSetter = GIKit::SetParameterCommand<GIKit::BaseProbeSet, GIKit::GeoGuid>;
    m_UpdateManager->EnqueueCommand(
        EnvironmentSetter(ToGeoGuid(guid), &GIKit::BaseProbeSet::SetEnvironmentGuid, ToGeoGuid(m_EnvironmentGuid)));
    m_ProbeSets[guid] = probeSet;
    m_SystemDataHashByGuid[guid] = dataHash;
    m_AddedProbeSets.Insert(GIAddedRecord{dataHash, guid});
}

// Frees data that no live system uses, for instance because adding it failed. The flush comes
// first, as earlier removals may still be queued, and the hashes are gathered beforehand because
// erasing changes the map.
void GIRuntimeManager::UnloadUnusedSystemData()
{
    dynamic_array<Hash128> unused(MemoryLabel::TempAlloc);
    for (const auto& [hash, data] : m_DataStore.m_SystemData)
    {
        const int index = m_AddedSystems.Find(hash);
        if (index < 0 || m_Systems.find(m_AddedSystems[static_cast<size_t>(index)].guid) == m_Systems.end())
            unused.push_back(hash);
    }
    if (!unused.empty())
        FlushUpdateManager();
    for (const Hash128& hash : unused)
        EraseSystemData(hash);
}

// Changes the array the kit writes to. Added probe sets are taken out, with their data kept, and
// put back afterwards, since resizing may move the memory and the ranges may have shifted.
void GIRuntimeManager::ResizeProbeOutput(size_t count)
{
    FlushUpdateManager();
    // The kit's probe sets point into this array: the ones it holds get their new place.
    SortedHashSet<Hash128> probeSets;
    for (const GIAddedRecord& record : m_AddedProbeSets.GetRecords())
        probeSets.Insert(record.dataHash);
    // With unload false the data survives, so the same sets can be added again below without
    // reading files.
    if (m_UpdateManager != nullptr && probeSets.Size() != 0)
        SyncProbeSets(SortedHashSet<Hash128>(), false, nullptr);
    m_ProbeOutput.resize_initialized(count, SphericalHarmonicsL2());
    // Clears the elements that were already there as well, so no probe shows coefficients that
    // belonged to a different probe before.
    for (SphericalHarmonicsL2& sh : m_ProbeOutput)
        sh = SphericalHarmonicsL2();
    if (m_UpdateManager != nullptr && probeSets.Size() != 0)
        SyncProbeSets(probeSets, false, GetLightProbes());
}

// Goes from data hash to GUID to live system, then to the atlas set the system shares. Null covers
// a slot out of range, a system that was not added and one without an atlas.
Texture2D* GIRuntimeManager::GetSystemOutputTexture(const Hash128& radiosityHash, int slot) const
{
    if (slot < 0 || slot >= GIAtlasTextures::kTextureCount)
        return nullptr;
    const int index = m_AddedSystems.Find(radiosityHash);
    if (index < 0)
        return nullptr;
    auto system = m_Systems.find(m_AddedSystems[static_cast<size_t>(index)].guid);
    if (system == m_Systems.end() || system->second->m_AtlasTextures == nullptr)
        return nullptr;
    return FindTexture(system->second->m_AtlasTextures->textures[slot]);
}

// Gives the lightmap settings one triple of texture IDs per atlas, in the order of the mapping's
// atlas list. An atlas without textures still gets an entry, filled with black, so that the later
// atlases keep their index.
void GIRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const GISceneMapping& mapping = settings->GetSceneMapping();
    dynamic_array<RealtimeLightmapTextureIDs> ids(MemoryLabel::TempAlloc);
    for (const GISystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        // The first system is enough to find the textures, because all systems of an atlas share
        // one set. An index out of range leaves the three slots black.
        const int first = atlas.firstSystemId;
        const GISystemInformation* system =
            first >= 0 && static_cast<size_t>(first) < mapping.GetSystems().size() ? &mapping.GetSystems()[first] : nullptr;
        Texture2D* textures[GIAtlasTextures::kTextureCount] = {nullptr, nullptr, nullptr};
        if (system != nullptr)
        {
            for (int slot = 0; slot < GIAtlasTextures::kTextureCount; ++slot)
                textures[slot] = GetSystemOutputTexture(system->radiositySystemHash, slot);
            if (textures[0] == nullptr)
                WarningString(Format("GI output for inputsystem: %s (%s) is missing.", Hex(system->inputSystemHash).c_str(),
                                     Hex(system->radiositySystemHash).c_str()));
        }
        ids.push_back(RealtimeLightmapTextureIDs{LightmapSettings::GetTextureIDOrBlack(textures[0]),
                                                 LightmapSettings::GetTextureIDOrBlack(textures[1]),
                                                 LightmapSettings::GetTextureIDOrBlack(textures[2])});
    }
    settings->SetRealtimeLightmapTextureIDs(ids.data(), static_cast<int>(ids.size()));
}

// Destroys the textures but not the set itself, which the callers free. It refuses while the use
// count is above zero, since the kit could still write into the pixels.
void GIRuntimeManager::ReleaseAtlasTextures(GIAtlasTextures& set)
{
    if (set.useCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t& id : set.textures)
    {
        if (Texture2D* texture = FindTexture(id))
            DestroyAndFreeObject(texture);
        // A zeroed ID makes a second release of the same set do nothing.
        id = 0;
    }
}

// --- textures -------------------------------------------------------------------------------

Texture2D* CreateGITexture(int width, int height, int textype, const char* name)
{
    // Makes a texture with a single mip level; output textures and the directionality texture
    // differ in usage mode and colour space. Callers keep the instance ID, so the texture lives
    // until ReleaseAtlasTextures destroys it.
    Texture2D* texture = CreateTexture2DInstance(kAfterLoadCreated, MemoryLabel::BaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, kGITextureFormat, 0, 1, -1))
    {
        // A texture that could not be set up is already an object of its own and has to be
        // destroyed, not just dropped.
        DestroyAndFreeObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const bool output = textype == kGITextureTypeOutput;
    texture->SetUsageMode(output ? 2 : 0);
    texture->SetStoredColorSpaceNoDirtyNoApply(output ? kColorSpaceLinear : kColorSpaceSRGB);
    // Starts from zeros, so the parts of an atlas no system has written yet hold no leftover
    // memory. A texture of 64 x 64 clears 64 * 4 * 64 = 16384 bytes.
    if (uint8_t* pixels = texture->GetWritableLevelData(0, 0))
        std::memset(pixels, 0, static_cast<size_t>(GetRowSizeInBytes(width, kGITextureFormat)) * static_cast<size_t>(height));
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}
