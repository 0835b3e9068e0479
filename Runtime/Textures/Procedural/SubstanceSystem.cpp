#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/ProceduralKit/ProcKitLinker.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingExceptions.h"

namespace
{
SubstanceSystem* g_System = nullptr;

constexpr int kInboxKeepCapacity = 32;
constexpr double kWaitSleepSeconds = 0.001;
constexpr uint8_t kProcessorInUse = 9;
constexpr uint64_t kIdleBudgetBytes = 1;
constexpr int kUsageModePackedNormal = 3;
constexpr int kUsageModeNormal = 4;
// Engine texture formats the kit knows by its own codes; every other one is its code 0 (RGBA8).
constexpr std::pair<int32_t, uint8_t> kKitFormats[] = {{10, 1}, {12, 17}, {32, 7}, {33, 7}, {34, 11}};
constexpr const char* kOutputSizeName = "$outputsize";
constexpr const char* kRandomSeedName = "$randomseed";

uint32_t StableUid(uint64_t uid) { return static_cast<uint32_t>(uid >> 32); }
uint32_t CurrentUid(uint64_t uid) { return static_cast<uint32_t>(uid); }
void SetCurrentUid(uint64_t& uid, uint32_t current) { uid = (uid & 0xFFFFFFFF00000000ull) | current; }

bool IsSpecialConstant(const ProceduralMaterialData& item, const SubstanceInput& input)
{
    return (item.flags & kProceduralConstantSizeAndSeed) != 0 && (input.name == kOutputSizeName || input.name == kRandomSeedName);
}

uint8_t KitFormatOf(int32_t engineFormat)
{
    for (const auto& [engine, kit] : kKitFormats)
        if (engine == engineFormat)
            return kit;
    return 0;
}

void MarkBroken(std::vector<ProceduralMaterialData*>& items)
{
    for (ProceduralMaterialData* item : items)
        item->flags |= kProceduralBroken;
}

// The linker's current item during a pass, for the collision callback.
struct LinkPass
{
    ProceduralMaterialData* item = nullptr;
};

void OnCollision(void* user, int kind, uint32_t previous, uint32_t next)
{
    ProceduralMaterialData* item = static_cast<LinkPass*>(user)->item;
    if (item == nullptr)
        return;
    if (kind == ProcKit::kCollisionOutput)
    {
        for (SubstanceTextureRecord& record : item->textureRecords)
        {
            if (StableUid(record.textureUID) == previous)
                SetCurrentUid(record.textureUID, next);
            if (StableUid(record.alphaSourceUID) == previous)
                SetCurrentUid(record.alphaSourceUID, next);
        }
        return;
    }
    for (SubstanceInput& input : item->inputs)
        if (input.internalIdentifier == previous)
        {
            input.runtimeIdentifier = next;
            return;
        }
}
} // namespace

SubstanceCacheHooks g_CacheHooks;

void SetSubstanceCacheHooks(const SubstanceCacheHooks& hooks)
{
    g_CacheHooks = hooks;
}

SubstanceSystem* GetSubstanceSystem()
{
    return g_System;
}

void StartSubstanceSystem(int processorUsage)
{
    if (g_System == nullptr)
        g_System = TAVIX_NEW(SubstanceSystem, MemoryLabel::Substance, processorUsage);
}

void StopSubstanceSystem()
{
    if (g_System == nullptr)
        return;
    g_System->WaitForAll();
    TAVIX_DELETE(g_System, MemoryLabel::Substance);
    g_System = nullptr;
}

void ReleaseSubstanceLinkedData(SubstanceLinkedData& linked)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ReleaseHandle(linked);
    delete linked.engine;
    linked.engine = nullptr;
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* buffer = MemAlloc(size, static_cast<int>(std::max<size_t>(alignment, 16)), MemoryLabel::Substance, kAllocateOptionQuiet, "", __LINE__);
    if (buffer == nullptr)
        ErrorString(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", static_cast<int>(size)));
    return buffer;
}

void SubstanceSystem::OnFree(void* buffer)
{
    if (buffer != nullptr)
        TAVIX_FREE(MemoryLabel::Substance, buffer);
}

SubstanceSystem::SubstanceSystem(int processorUsage) : m_ProcessorUsage(processorUsage)
{
    m_Worker.SetName("Substance");
    m_Worker.Run(&SubstanceSystem::WorkerEntry, this);
    Push(SubstanceCommand{kSubstanceEnableGeneration});
}

SubstanceSystem::~SubstanceSystem()
{
    m_Quit.store(true);
    m_CommandsAvailable.Signal();
    m_Worker.Join(true);
    for (auto& [material, results] : m_Results)
        for (SubstanceOutputResult& result : results)
            OnFree(result.buffer);
    for (SubstanceCommand& command : m_Inbox)
        if (command.item != nullptr)
            TAVIX_DELETE(command.item, MemoryLabel::Substance);
    for (SubstanceCommand& command : m_Pending)
    {
        if (command.item != nullptr)
            TAVIX_DELETE(command.item, MemoryLabel::Substance);
        if (command.kind == kSubstanceReleaseHandle)
            delete command.engine;
    }
}

// --- Commands --------------------------------------------------------------------------------------

void SubstanceSystem::Push(SubstanceCommand command)
{
    m_Outstanding.fetch_add(1);
    m_Pending.push_back(std::move(command));
}

void SubstanceSystem::LockInbox()
{
    int32_t expected = 0;
    while (!m_InboxLock.compare_exchange_weak(expected, 1))
    {
        expected = 0;
        m_WorkerWaitsForLock.store(1);
        m_MainThreadDone.WaitFor(kWaitSleepSeconds);
    }
}

void SubstanceSystem::UnlockInbox()
{
    m_InboxLock.store(0);
}

void SubstanceSystem::PostToMainThread(SubstanceCommand command, bool takeLock)
{
    if (takeLock)
        LockInbox();
    m_Outstanding.fetch_add(1);
    m_Inbox.push_back(std::move(command));
    if (takeLock)
        UnlockInbox();
}

SubstanceCommand* SubstanceSystem::FindPending(int32_t kind, int32_t materialID, const SubstanceLinkedData* linked)
{
    for (SubstanceCommand& command : m_Pending)
    {
        if (command.kind != kind || command.item == nullptr)
            continue;
        if (linked != nullptr ? command.item->linkedData == linked : command.item->instanceID == materialID)
            return &command;
    }
    return nullptr;
}

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool suspend)
{
    ProceduralMaterialData& data = material.GetData();
    if ((data.flags & kProceduralBroken) != 0)
        return;
    if ((data.flags & kProceduralFrozen) != 0)
        RaiseInvalidOperationException("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
                                       material.GetName(), "QueueSubstance");
    if (data.linkedData != nullptr && data.linkedData->engine != nullptr)
    {
        if (suspend)
        {
            if (FindPending(kSubstanceSuspendHandle, 0, data.linkedData) != nullptr)
                return;
            Push(SubstanceCommand{kSubstanceSuspendHandle, material.CreateWorkItem()});
            return;
        }
        if (SubstanceCommand* pending = FindPending(kSubstanceGenerate, data.instanceID, nullptr))
        {
            ProceduralMaterialData* fresh = material.CreateWorkItem();
            TAVIX_DELETE(pending->item, MemoryLabel::Substance);
            pending->item = fresh;
            material.LowerPendingGenerations();
            return;
        }
        Push(SubstanceCommand{kSubstanceGenerate, material.CreateWorkItem()});
        return;
    }
    if (data.loadingBehavior == kProceduralDoNothing || data.loadingBehavior == kProceduralDoNothingAndCache)
        data.flags |= kProceduralGenerationRequested;
    if (!QueueLink(material) && data.loadingBehavior != kProceduralBakeAndDiscard)
        material.LowerPendingGenerations();
}

bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    if (FindPending(kSubstanceAddToLinkList, material.GetData().instanceID, nullptr) != nullptr)
        return false;
    Push(SubstanceCommand{kSubstanceAddToLinkList, material.CreateWorkItem()});
    m_LinkRequests.fetch_add(1);
    return true;
}

void SubstanceSystem::AddAnimated(int32_t materialID)
{
    if (std::find(m_Animated.begin(), m_Animated.end(), materialID) == m_Animated.end())
        m_Animated.push_back(materialID);
}

void SubstanceSystem::RemoveAnimated(int32_t materialID)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), materialID), m_Animated.end());
}

void SubstanceSystem::ReleaseHandle(SubstanceLinkedData& linked)
{
    {
        Mutex::AutoLock lock(m_HandleLock);
        if (linked.engine != nullptr)
            m_HandleMaterials.erase(linked.engine);
        SubstanceLinkedData* expected = &linked;
        m_BudgetHolder.compare_exchange_strong(expected, nullptr);
    }
    if (linked.engine == nullptr)
        return;
    // The worker's current list may still use the handle: it releases it after that list.
    if (CurrentThreadIsMainThread() && m_WorkerBusy.load() != 0 && !m_Quit.load())
    {
        SubstanceCommand command{kSubstanceReleaseHandle};
        command.engine = std::exchange(linked.engine, nullptr);
        Push(std::move(command));
        return;
    }
    delete std::exchange(linked.engine, nullptr);
    m_ReleasedHandles.fetch_add(1);
}

// --- Main thread -----------------------------------------------------------------------------------

bool SubstanceSystem::IsBusy() const
{
    return m_Outstanding.load() > 0 || m_PendingOutputResults.load() > 0 || m_PendingFences.load() > 0;
}

void SubstanceSystem::ProcessMainCommand(SubstanceCommand& command)
{
    switch (command.kind)
    {
    case kSubstanceRecordHandle:
    {
        Mutex::AutoLock lock(m_HandleLock);
        m_HandleMaterials[command.engine].insert(command.materialID);
        break;
    }
    case kSubstanceReportError:
    {
        const Object* material = InstanceIDToObject(command.materialID);
        ErrorStringObject(Format("%s Material(%s) Error Code (%u)", command.text.c_str(), material != nullptr ? material->GetName() : "INVALID", command.code),
                          command.materialID);
        break;
    }
    case kSubstanceEnableGeneration: m_GenerationEnabled.store(1); break;
    case kSubstanceQueueSuspend:
        if (auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(command.materialID)))
            QueueSubstance(*material, true);
        break;
    case kSubstanceIntegrateAndGenerate:
    case kSubstanceIntegrate:
    {
        const int32_t id = command.item->instanceID;
        ProceduralMaterial::IntegrateWorkItem(command.item);
        command.item = nullptr;
        auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(id));
        if (command.kind == kSubstanceIntegrateAndGenerate && material != nullptr)
            QueueSubstance(*material, false);
        break;
    }
    case kSubstanceOutputResult:
        m_Results[command.materialID].push_back(SubstanceOutputResult{command.textureID, command.texture, command.buffer});
        m_PendingOutputResults.fetch_add(1);
        break;
    case kSubstanceGenerationDone:
        if (auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(command.materialID)))
            material->LowerPendingGenerations();
        break;
    default: break;
    }
}

void SubstanceSystem::Update(bool skipAnimation)
{
    // 1. A link of everything requested so far.
    if (m_LinkRequests.exchange(0) > 0)
        Push(SubstanceCommand{kSubstanceLinkPending});
    // 2. The inbox, when the worker does not hold it.
    int32_t unlocked = 0;
    if (m_InboxLock.compare_exchange_strong(unlocked, 1))
    {
        std::vector<SubstanceCommand> inbox;
        inbox.swap(m_Inbox);
        if (static_cast<int>(inbox.capacity()) <= kInboxKeepCapacity)
            m_Inbox.reserve(inbox.capacity());
        UnlockInbox();
        if (m_WorkerWaitsForLock.exchange(0) != 0)
            m_MainThreadDone.Signal();
        // Commands posted from the worker were counted when posted.
        for (SubstanceCommand& command : inbox)
        {
            ProcessMainCommand(command);
            m_Outstanding.fetch_sub(1);
        }
    }
    // 3. The pending queue to an idle worker.
    int32_t idle = 0;
    if (!m_Pending.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_Pending.swap(m_WorkerList);
        m_CommandsAvailable.Signal();
    }
    // 4. Pixels of a texture input.
    ServeTextureInputRequest();
    // 5. Animated materials follow the game time.
    if (!m_Waiting && !skipAnimation && m_AnimationTime != nullptr)
    {
        const float time = m_AnimationTime();
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(m_Animated[i])))
            {
                material->UpdateAnimation(time);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // 6 and 7. Results of at most 40 materials, then a fence once none is left.
    UploadResults();
}

void SubstanceSystem::UploadResults()
{
    const int count = std::min(kMaxMaterialsUploadedPerUpdate, static_cast<int>(m_Results.size()));
    for (int handled = 0; handled < count; ++handled)
    {
        auto entry = m_Results.begin();
        auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(entry->first));
        for (SubstanceOutputResult& result : entry->second)
        {
            if (material != nullptr)
                if (auto* texture = DynamicObjectCast<ProceduralTexture>(InstanceIDToObject(result.textureID)))
                    texture->UploadSubstanceTexture(result.texture);
            OnFree(result.buffer);
            m_PendingOutputResults.fetch_sub(1);
        }
        if (material != nullptr)
        {
            ProceduralMaterialData& data = material->GetData();
            if ((data.flags & kProceduralAwaitingFirstResults) != 0)
            {
                data.flags &= ~kProceduralAwaitingFirstResults;
                if (data.linkedData != nullptr)
                    data.linkedData->awaitingFirstResults.fetch_sub(1);
            }
            material->LowerPendingGenerations();
        }
        m_Results.erase(entry);
    }
    if (count > 0 && m_PendingOutputResults.load() == 0 && IsGfxDevicePresent())
    {
        m_PendingFences.fetch_add(1);
        SubstanceCommand fence{kSubstanceWaitFence};
        fence.fence = GetGfxDevice().InsertCPUFence();
        Push(std::move(fence));
    }
}

void SubstanceSystem::ServeTextureInputRequest()
{
    int32_t requested = kTextureRequestAsked;
    if (!m_TextureRequest.requested.compare_exchange_strong(requested, kTextureRequestServing))
        return;
    OwnedImage& destination = *m_TextureRequest.destination;
    const auto* texture = DynamicObjectCast<Texture>(InstanceIDToObject(m_TextureRequest.textureID));
    bool filled = false;
    if (texture != nullptr)
    {
        destination.Reformat(std::max(1, texture->GetDataWidth()), std::max(1, texture->GetDataHeight()), kTexFormatRGBA32, true);
        filled = texture->ExtractImage(destination, kImageBlitCopy, false, 0);
        if (!filled)
        {
            const Object* material = InstanceIDToObject(m_TextureRequest.materialID);
            const char* name = material != nullptr ? material->GetName() : "";
            const auto* plain = DynamicObjectCast<Texture2D>(texture);
            if (plain != nullptr && plain->GetCPUData() == nullptr)
                ErrorStringObject(Format("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name),
                                  texture->GetInstanceID());
            else
                ErrorStringObject(Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it "
                                         "to RAW, then reimport the material",
                                         name),
                                  texture->GetInstanceID());
        }
        else if (texture->GetUsageMode() == kUsageModePackedNormal)
        {
            // A packed normal map becomes a full normal: x from alpha, y from green, z rebuilt.
            for (int y = 0; y < destination.GetHeight(); ++y)
            {
                uint8_t* row = destination.GetRowPtr(y);
                for (int x = 0; x < destination.GetWidth(); ++x)
                {
                    uint8_t* pixel = row + x * 4;
                    const float nx = pixel[3] / 127.5f - 1.0f;
                    const float ny = pixel[1] / 127.5f - 1.0f;
                    pixel[0] = pixel[3];
                    pixel[2] = static_cast<uint8_t>(std::min(255.0f, 255.0f * std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny))));
                    pixel[3] = 255;
                }
            }
        }
    }
    if (!filled)
    {
        destination.Reformat(1, 1, kTexFormatRGBA32, true);
        uint8_t* pixel = destination.GetRowPtr(0);
        pixel[0] = 255;
        pixel[1] = pixel[2] = 0;
        pixel[3] = 255;
    }
    else
        destination.FlipVertically();
    m_TextureRequest.requested.store(kTextureRequestNone);
    m_MainThreadDone.Signal();
}

void SubstanceSystem::WaitForAll(SubstanceProgress* progress)
{
    m_Waiting = true;
    if (progress != nullptr)
        progress->total += static_cast<int32_t>(m_LinkRequests.load());
    while (IsBusy())
    {
        Update(false);
        if (progress != nullptr)
        {
            progress->done = std::min(progress->done + m_LinkedSinceCheck.exchange(0), progress->total);
            progress->fraction = progress->total == 0 ? 1.0f : progress->done * progress->scale / static_cast<float>(progress->total);
        }
        ThreadSleep(kWaitSleepSeconds);
    }
    if (progress != nullptr && progress->total == 0)
        progress->fraction = 1.0f;
    m_Waiting = false;
}

// --- Worker ----------------------------------------------------------------------------------------

void* SubstanceSystem::WorkerEntry(void* self)
{
    static_cast<SubstanceSystem*>(self)->WorkerLoop();
    return nullptr;
}

void SubstanceSystem::WorkerLoop()
{
    for (;;)
    {
        m_CommandsAvailable.Wait();
        if (m_Quit.load())
            break;
        for (SubstanceCommand& command : m_WorkerList)
        {
            ProcessWorkerCommand(command);
            m_Outstanding.fetch_sub(1);
        }
        m_WorkerList.clear();
        m_WorkerBusy.store(0);
    }
    for (SubstanceCommand& command : m_WorkerList)
    {
        if (command.item != nullptr)
            TAVIX_DELETE(command.item, MemoryLabel::Substance);
        if (command.kind == kSubstanceReleaseHandle)
            delete command.engine;
    }
    for (ProceduralMaterialData* item : m_LinkList)
        TAVIX_DELETE(item, MemoryLabel::Substance);
    m_LinkList.clear();
}

void SubstanceSystem::ProcessWorkerCommand(SubstanceCommand& command)
{
    switch (command.kind)
    {
    case kSubstanceSuspendHandle: SuspendHandle(command.item); break;
    case kSubstanceLinkPending: LinkPending(); break;
    case kSubstanceEnableGeneration: m_GenerationEnabled.store(1); break;
    case kSubstanceGenerate: Generate(command.item); break;
    case kSubstanceAddToLinkList: m_LinkList.push_back(command.item); break;
    case kSubstanceReleaseHandle:
        delete command.engine;
        command.engine = nullptr;
        m_ReleasedHandles.fetch_add(1);
        break;
    case kSubstanceWaitFence:
        if (IsGfxDevicePresent())
            GetGfxDevice().WaitOnCPUFence(command.fence);
        m_PendingFences.fetch_sub(1);
        break;
    default: break;
    }
    command.item = nullptr;
}

void SubstanceSystem::SuspendHandle(ProceduralMaterialData* item)
{
    if (item->linkedData != nullptr)
        SetMemoryBudget(*item->linkedData, false);
    TAVIX_DELETE(item, MemoryLabel::Substance);
}

void SubstanceSystem::ReportError(const ProceduralMaterialData& item, const char* text, uint32_t code)
{
    SubstanceCommand command{kSubstanceReportError};
    command.materialID = item.instanceID;
    command.text = text;
    command.code = code;
    PostToMainThread(std::move(command), true);
}

void SubstanceSystem::LinkPending()
{
    PackSubstances(m_LinkList);
    bool generate = false;
    int32_t last = 0;
    for (ProceduralMaterialData* item : m_LinkList)
    {
        const bool doNothing = item->loadingBehavior == kProceduralDoNothing || item->loadingBehavior == kProceduralDoNothingAndCache;
        const bool integrateOnly = (item->flags & kProceduralBroken) != 0 || (doNothing && (item->flags & kProceduralGenerationRequested) == 0);
        generate = generate || (!integrateOnly && !doNothing);
        last = item->instanceID;
        m_LinkedSinceCheck.fetch_add(1);
        if (item->linkedData != nullptr && item->linkedData->engine != nullptr)
        {
            SubstanceCommand record{kSubstanceRecordHandle};
            record.engine = item->linkedData->engine;
            record.materialID = item->instanceID;
            PostToMainThread(std::move(record), true);
        }
        PostToMainThread(SubstanceCommand{integrateOnly ? kSubstanceIntegrate : kSubstanceIntegrateAndGenerate, item}, true);
    }
    if (generate && last != 0)
    {
        SubstanceCommand suspend{kSubstanceQueueSuspend};
        suspend.materialID = last;
        PostToMainThread(std::move(suspend), true);
    }
    m_LinkList.clear();
}

namespace
{
// What one packing pass keeps across its items: the batch, the link-time UIDs the outputs are
// selected by (per item, one per record), and the prototypes already pushed.
struct PackState
{
    std::vector<ProceduralMaterialData*> batch;
    std::map<ProceduralMaterialData*, std::vector<uint32_t>> linkUids;
    std::set<core::string> linkedPrototypes;
    bool pushed = false;
};

void MarkItemBroken(ProceduralMaterialData& item, const char* text)
{
    ErrorStringObject(text, item.instanceID);
    item.flags |= kProceduralBroken;
}

// Data without input UIDs takes them from a linked graph of its own; false when that graph fails.
bool TakeInputUidsFromOwnGraph(ProceduralMaterialData& item, const SubstancePackageData& package)
{
    ProcKit::Linker probe(ProcKit::kLinkerVersion);
    std::string error;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (probe.PushAssembly(package.packageBytes.data(), package.packageBytes.size(), error) != ProcKit::kStatusOk ||
        probe.Link(data, size, error) != ProcKit::kStatusOk)
        return false;
    std::unique_ptr<ProcKit::Engine> engine;
    if (ProcKit::Engine::Create(ProcKit::Context{&SubstanceSystem::OnMalloc}, data, size, engine, error) != ProcKit::kStatusOk)
        return true;
    for (SubstanceInput& input : item.inputs)
    {
        ProcKit::InputDesc description;
        if (engine->GetInputDesc(input.internalIndex, description) == ProcKit::kStatusOk)
            input.internalIdentifier = description.uid;
    }
    return true;
}

// The channels of a record's output: colour from its own output, alpha from its alpha source when
// it has one; a normal map flips green, a packed normal puts flipped green in every colour channel
// and red in alpha.
void OutputLayout(const SubstanceTextureRecord& record, uint32_t own, ProcKit::LayoutChannel layout[4])
{
    if (record.usageMode == kUsageModeNormal)
    {
        layout[0] = {own, 0, false}, layout[1] = {own, 1, true}, layout[2] = {own, 2, false}, layout[3] = {own, 3, false};
        return;
    }
    if (record.usageMode == kUsageModePackedNormal)
    {
        layout[0] = {own, 1, true}, layout[1] = {own, 1, true}, layout[2] = {own, 1, true}, layout[3] = {own, 0, false};
        return;
    }
    const bool alphaElsewhere = record.alphaSource != 0 && CurrentUid(record.alphaSourceUID) != 0;
    layout[0] = {own, 0, false};
    layout[1] = {own, 1, false};
    layout[2] = {own, 2, false};
    layout[3] = {alphaElsewhere ? CurrentUid(record.alphaSourceUID) : own, static_cast<uint8_t>(record.alphaSourceIsGrayscale ? 0 : 3),
                 record.alphaSourceIsInverted};
}

// An input that alters a record's alpha source alters the record too.
void AddAlphaAlteredTexture(ProceduralMaterialData& item, const SubstanceTextureRecord& record)
{
    for (SubstanceInput& input : item.inputs)
    {
        std::vector<uint32_t>& altered = input.alteredTexturesUID;
        if (std::binary_search(altered.begin(), altered.end(), StableUid(record.alphaSourceUID)) &&
            !std::binary_search(altered.begin(), altered.end(), StableUid(record.textureUID)))
        {
            altered.push_back(StableUid(record.textureUID));
            std::sort(altered.begin(), altered.end());
        }
    }
}

// Every record's output declared to the linker in its format; uids gets the UIDs after the shuffle.
bool DeclareOutputs(ProcKit::Linker& linker, ProceduralMaterialData& item, std::vector<uint32_t>& uids)
{
    for (SubstanceTextureRecord& record : item.textureRecords)
    {
        const uint32_t own = CurrentUid(record.textureUID);
        uids.push_back(own);
        ProcKit::LayoutChannel layout[4];
        OutputLayout(record, own, layout);
        uint32_t newUid = 0;
        const int status = linker.SetOutputFormat(own, KitFormatOf(record.engineFormat), static_cast<uint8_t>(record.mipmaps), layout, newUid);
        if (status != ProcKit::kStatusOk)
        {
            ErrorString(Format("Failed to pack substance (ShuffleOutputs, %d)", status));
            item.flags |= kProceduralBroken;
            return false;
        }
        uids.back() = newUid;
        SetCurrentUid(record.textureUID, newUid);
        if (record.alphaSource != 0)
            AddAlphaAlteredTexture(item, record);
    }
    return true;
}

// The output size and seed fixed in the graph when the material keeps them constant.
void FixConstantInputs(ProcKit::Linker& linker, const ProceduralMaterialData& item)
{
    if ((item.flags & kProceduralConstantSizeAndSeed) == 0)
        return;
    for (const SubstanceInput& input : item.inputs)
    {
        if (input.name != kOutputSizeName && input.name != kRandomSeedName)
            continue;
        const int32_t values[4] = {SaturatingTruncateToInt(input.value.scalar[0]), SaturatingTruncateToInt(input.value.scalar[1]),
                                   SaturatingTruncateToInt(input.value.scalar[2]), SaturatingTruncateToInt(input.value.scalar[3])};
        if (linker.FixInput(input.runtimeIdentifier, values) != ProcKit::kStatusOk)
            return;
    }
}

// One item's graph pushed and its outputs declared; false (the item broken) when it cannot join.
bool AddToLink(ProcKit::Linker& linker, ProceduralMaterialData& item, PackState& state)
{
    for (SubstanceTextureRecord& record : item.textureRecords)
        SetCurrentUid(record.textureUID, StableUid(record.textureUID));
    const SubstancePackageData* package = item.packageData;
    if (package == nullptr || package->packageBytes.empty())
    {
        MarkItemBroken(item, "Failed to initialize substance linker");
        return false;
    }
    if (!item.inputs.empty() && item.inputs[0].internalIdentifier == 0 && !TakeInputUidsFromOwnGraph(item, *package))
    {
        MarkItemBroken(item, "Failed to initialize substance linker");
        return false;
    }
    for (SubstanceInput& input : item.inputs)
        input.runtimeIdentifier = input.internalIdentifier;
    for (SubstanceTextureRecord& record : item.textureRecords)
        SetCurrentUid(record.alphaSourceUID, StableUid(record.alphaSourceUID));
    // One instance of the graph for every material, even of one prototype.
    if (!state.pushed || state.linkedPrototypes.count(item.prototypeName) != 0)
    {
        std::string error;
        if (linker.PushAssembly(package->packageBytes.data(), package->packageBytes.size(), error) != ProcKit::kStatusOk)
        {
            MarkItemBroken(item, Format("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory): %s", error.c_str()).c_str());
            return false;
        }
        state.pushed = true;
    }
    state.linkedPrototypes.insert(item.prototypeName);
    if (!DeclareOutputs(linker, item, state.linkUids[&item]))
        return false;
    FixConstantInputs(linker, item);
    return true;
}

// The batch's outputs selected, last item first; an item whose output the linker refuses leaves
// the batch broken. False when the selection cannot even start.
bool SelectBatchOutputs(ProcKit::Linker& linker, PackState& state)
{
    if (linker.SelectOutputs(ProcKit::kSelectClear, 0) != ProcKit::kStatusOk)
        return false;
    std::vector<ProceduralMaterialData*>& batch = state.batch;
    for (size_t i = batch.size(); i-- > 0;)
    {
        for (uint32_t uid : state.linkUids[batch[i]])
        {
            const int status = linker.SelectOutputs(ProcKit::kSelectOne, uid);
            if (status != ProcKit::kStatusOk)
            {
                ErrorString(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", status));
                batch[i]->flags |= kProceduralBroken;
                batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    return true;
}

// The linked graph of the batch with its engine; null (the batch broken) on failure. A lone item
// that shares linked data takes its prototype's graph from the package, linked once.
SubstanceLinkedData* LinkBatch(ProcKit::Linker& linker, std::vector<ProceduralMaterialData*>& batch)
{
    auto* linked = TAVIX_NEW(SubstanceLinkedData, MemoryLabel::Substance);
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string error;
    const bool shared = batch.size() == 1 && (batch[0]->flags & kProceduralShareLinkedData) != 0;
    SubstancePackageData* package = batch[0]->packageData;
    auto stored = shared ? package->linkedGraphs.find(batch[0]->prototypeName) : package->linkedGraphs.end();
    if (stored == package->linkedGraphs.end() && linker.Link(data, size, error) != ProcKit::kStatusOk)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", batch[0]->instanceID);
        MarkBroken(batch);
        linked->Release();
        return nullptr;
    }
    if (shared)
    {
        // The package keeps the linked graph of its prototype; the worker alone writes the map.
        if (stored == package->linkedGraphs.end())
        {
            stored = package->linkedGraphs.emplace(batch[0]->prototypeName, dynamic_array<uint8_t>(MemoryLabel::Substance)).first;
            stored->second.assign(data, data + size);
        }
        linked->graphData = stored->second.data();
        linked->graphSize = stored->second.size();
        linked->packageOwned = true;
    }
    else
    {
        linked->graph.assign(data, data + size);
        linked->graphData = linked->graph.data();
        linked->graphSize = linked->graph.size();
    }
    std::unique_ptr<ProcKit::Engine> engine;
    if (ProcKit::Engine::Create(ProcKit::Context{&SubstanceSystem::OnMalloc}, linked->graphData, linked->graphSize, engine, error) !=
        ProcKit::kStatusOk)
    {
        ErrorStringObject(Format("Failed to pack substances (substanceHandleInit): %s", error.c_str()), batch[0]->instanceID);
        MarkBroken(batch);
        linked->Release();
        return nullptr;
    }
    linked->engine = engine.release();
    return linked;
}

// Each input's index in the linked engine; false (the item broken) when one is missing.
bool BindInputs(const ProcKit::Engine& engine, ProceduralMaterialData& item)
{
    for (SubstanceInput& input : item.inputs)
    {
        input.internalIndex = static_cast<uint32_t>(-1);
        ProcKit::InputDesc description;
        for (uint32_t index = 0; engine.GetInputDesc(index, description) == ProcKit::kStatusOk; ++index)
            if (description.uid == input.runtimeIdentifier)
            {
                input.internalIndex = index;
                break;
            }
        if (input.internalIndex == static_cast<uint32_t>(-1) && !IsSpecialConstant(item, input))
        {
            MarkItemBroken(item, "Failed to pack substances (SubstanceInputDesc)");
            return false;
        }
    }
    return true;
}
} // namespace

// 1. Every item that can join pushes its graph and declares its outputs.
// 2. The batch's outputs are selected and linked into one graph with one engine.
// 3. Each item binds its inputs to the engine and shares the linked data.
void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& items)
{
    if (items.empty())
        return;
    ProcKit::Linker linker(ProcKit::kLinkerVersion);
    LinkPass pass;
    if (!linker.IsValid())
    {
        ErrorString("Failed to initialize substance linker");
        MarkBroken(items);
        return;
    }
    linker.SetCollisionCallback(&OnCollision, &pass);
    PackState state;
    for (ProceduralMaterialData* item : items)
    {
        if ((item->flags & kProceduralBroken) != 0 || item->loadingBehavior == kProceduralBakeAndDiscard)
            continue;
        pass.item = item;
        if (AddToLink(linker, *item, state))
            state.batch.push_back(item);
    }
    pass.item = nullptr;
    if (state.batch.empty())
        return;
    if (!SelectBatchOutputs(linker, state))
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(items);
        return;
    }
    if (state.batch.empty())
        return;
    SubstanceLinkedData* linked = LinkBatch(linker, state.batch);
    if (linked == nullptr)
        return;
    m_LinkCount.fetch_add(1);
    for (ProceduralMaterialData* item : state.batch)
    {
        if (!BindInputs(*linked->engine, *item))
            continue;
        linked->Retain();
        linked->awaitingFirstResults.fetch_add(1);
        item->flags |= kProceduralAwaitingFirstResults;
        if (item->linkedData != nullptr)
            item->linkedData->Release();
        item->linkedData = linked;
    }
    linked->Release();
}

void SubstanceSystem::SetMemoryBudget(SubstanceLinkedData& linked, bool active)
{
    if (linked.engine == nullptr)
        return;
    ProcKit::HardwareResources resources;
    const int processors = std::max(1, GetProcessorCount());
    for (int i = 0; i < ProcKit::kProcessorSlots; ++i)
    {
        bool excluded = i >= processors;
        if (m_ProcessorUsage == 1)
            excluded = excluded || i >= 1;
        else if (m_ProcessorUsage == 2)
            excluded = excluded || i >= std::max(1, processors / 2);
        resources.processors[i] = excluded ? ProcKit::kProcessorUnused : kProcessorInUse;
    }
    const int step = linked.budgetStep >= 0 && linked.budgetStep <= 3 ? linked.budgetStep : 0;
    resources.memoryBudget = active ? kActiveBudgets[step] : kIdleBudgetBytes;
    if (linked.engine->SetHardwareResources(resources) != ProcKit::kStatusOk)
        ErrorString("Failed to set substance memory budget");
}

void SubstanceSystem::ActivateHandle(SubstanceLinkedData& linked)
{
    Mutex::AutoLock lock(m_HandleLock);
    SubstanceLinkedData* previous = m_BudgetHolder.exchange(nullptr);
    if (previous != nullptr && previous != &linked)
        SetMemoryBudget(*previous, false);
    SetMemoryBudget(linked, true);
    m_BudgetHolder.store(&linked);
}

void SubstanceSystem::OnOutput(void* user, uint32_t outputUid, const ProcKit::OutputTexture& texture)
{
    auto* system = static_cast<SubstanceSystem*>(user);
    const auto found = system->m_OutputRecords.find(outputUid);
    if (found == system->m_OutputRecords.end() || system->m_Current == nullptr)
    {
        OnFree(texture.buffer);
        return;
    }
    const SubstanceTextureRecord& record = system->m_Current->textureRecords[static_cast<size_t>(found->second)];
    SubstanceOutputResult& result = system->m_CurrentResults[record.textureInstanceID];
    OnFree(result.buffer);
    result.textureID = record.textureInstanceID;
    result.buffer = texture.buffer;
    result.texture = SubstanceKitTexture{texture.buffer, texture.byteCount, texture.width, texture.height, texture.mipCount, texture.format};
}

void SubstanceSystem::PrepareImageInputs(ProceduralMaterialData& item, std::vector<std::unique_ptr<OwnedImage>>& images)
{
    // Each image input's pixels come from the main thread, which alone may read the texture.
    for (const SubstanceImageInput& input : item.imageInputs)
    {
        images.push_back(std::make_unique<OwnedImage>());
        m_TextureRequest.materialID = item.instanceID;
        m_TextureRequest.textureID = input.textureInstanceID;
        m_TextureRequest.destination = images.back().get();
        m_TextureRequest.requested.store(kTextureRequestAsked);
        while (m_TextureRequest.requested.load() != kTextureRequestNone && !m_Quit.load())
            m_MainThreadDone.WaitFor(kWaitSleepSeconds);
    }
}

bool SubstanceSystem::Compute(ProceduralMaterialData& item)
{
    if ((item.flags & kProceduralBroken) != 0)
        return true;
    SubstanceLinkedData* linked = item.linkedData;
    if (linked == nullptr || linked->engine == nullptr)
        return false;
    ProcKit::Engine& engine = *linked->engine;
    const bool caching = item.loadingBehavior == kProceduralCache || item.loadingBehavior == kProceduralDoNothingAndCache;
    std::set<uint32_t> loaded;
    if (caching && (item.flags & kProceduralCacheInvalid) == 0 && g_CacheHooks.loadOutputs != nullptr &&
        g_CacheHooks.loadOutputs(item, m_CurrentResults, loaded))
    {
        for (SubstanceInput& input : item.inputs)
            input.flags &= ~kSubstanceInputDirty;
        item.flags &= ~kProceduralRegenerateAll;
        return true;
    }
    ActivateHandle(*linked);
    const bool regenerateAll = (item.flags & kProceduralRegenerateAll) != 0;
    item.flags &= ~kProceduralRegenerateAll;
    std::vector<std::unique_ptr<OwnedImage>> images;
    std::set<uint32_t> wanted;
    bool work = false;
    size_t imageOrdinal = 0;
    // Pass 0 of the inputs: values of dirty and changed inputs, and image inputs.
    for (SubstanceInput& input : item.inputs)
    {
        const bool special = IsSpecialConstant(item, input);
        if (special && (input.flags & kSubstanceInputDirty) == 0)
            continue;
        const bool image = input.internalType == kSubstanceInputImage;
        work = work || (input.flags & kSubstanceInputDirty) != 0;
        if ((input.flags & (kSubstanceInputDirty | kSubstanceInputChanged)) == 0 && !image)
            continue;
        if (!special && input.internalIndex != static_cast<uint32_t>(-1))
        {
            int status = ProcKit::kStatusOk;
            switch (input.internalType)
            {
            case kSubstanceInputFloat1:
            case kSubstanceInputFloat2:
            case kSubstanceInputFloat3:
            case kSubstanceInputFloat4: status = engine.PushInput(input.internalIndex, input.internalType, 0, input.value.scalar); break;
            case kSubstanceInputInteger:
            case kSubstanceInputInteger2:
            case kSubstanceInputInteger3:
            case kSubstanceInputInteger4:
            {
                const int32_t values[4] = {SaturatingTruncateToInt(input.value.scalar[0]), SaturatingTruncateToInt(input.value.scalar[1]),
                                           SaturatingTruncateToInt(input.value.scalar[2]), SaturatingTruncateToInt(input.value.scalar[3])};
                status = engine.PushInput(input.internalIndex, input.internalType, 0, values);
                break;
            }
            case kSubstanceInputImage:
            {
                if (imageOrdinal >= item.imageInputs.size())
                {
                    ReportError(item, "Failed to apply substance input image", 0);
                    break;
                }
                if (images.empty())
                    PrepareImageInputs(item, images);
                const OwnedImage& pixels = *images[imageOrdinal++];
                const ProcKit::ImageValue value{pixels.GetData(), pixels.GetWidth(), pixels.GetHeight()};
                status = engine.PushInput(input.internalIndex, input.internalType, 0, &value);
                break;
            }
            default: ReportError(item, "Unsupported substance input type", 0); break;
            }
            if (status != ProcKit::kStatusOk)
                ReportError(item, "Failed to apply substance input", 0);
        }
        wanted.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
    if (regenerateAll || (item.flags & kProceduralReadable) != 0)
        for (const SubstanceTextureRecord& record : item.textureRecords)
            wanted.insert(StableUid(record.textureUID));
    // Pass 0 of the outputs: outputs without content, then the map of what is computed.
    for (const SubstanceTextureRecord& record : item.textureRecords)
        if (record.textureInstanceID != 0 && !record.hasContent)
        {
            wanted.insert(StableUid(record.textureUID));
            work = true;
        }
    m_OutputRecords.clear();
    std::vector<uint32_t> uids;
    for (size_t i = 0; i < item.textureRecords.size(); ++i)
    {
        const SubstanceTextureRecord& record = item.textureRecords[i];
        if (record.textureInstanceID != 0 && wanted.count(StableUid(record.textureUID)) != 0 && loaded.count(StableUid(record.textureUID)) == 0)
        {
            m_OutputRecords[CurrentUid(record.textureUID)] = static_cast<int32_t>(i);
            uids.push_back(CurrentUid(record.textureUID));
        }
    }
    if (uids.empty())
        work = false;
    else if (const int status = engine.PushOutputs(ProcKit::kPushOutputs, uids.data(), uids.size()); status != ProcKit::kStatusOk)
        ReportError(item, "Failed to apply substance texture outputs", static_cast<uint32_t>(status));
    // Pass 1: changed and hinted inputs are announced as hints; dirty ones are clean now.
    for (SubstanceInput& input : item.inputs)
    {
        if (IsSpecialConstant(item, input) && (input.flags & kSubstanceInputDirty) == 0)
            continue;
        if ((input.flags & (kSubstanceInputChanged | kSubstanceInputHint)) != 0)
        {
            work = true;
            input.flags &= ~kSubstanceInputChanged;
            if ((input.flags & kSubstanceInputNeverHint) == 0 && input.internalIndex != static_cast<uint32_t>(-1))
                if (const int status = engine.PushInput(input.internalIndex, input.internalType, ProcKit::kPushHint, nullptr); status != ProcKit::kStatusOk)
                    ReportError(item, "Failed to apply substance input as hint", static_cast<uint32_t>(status));
        }
        if ((input.flags & kSubstanceInputDirty) != 0)
        {
            work = true;
            input.flags &= ~kSubstanceInputDirty;
        }
    }
    if (!uids.empty())
        engine.PushOutputs(ProcKit::kPushOutputs | ProcKit::kPushHint, uids.data(), uids.size());
    if (!work && !regenerateAll && (item.flags & kProceduralReadable) == 0)
    {
        engine.Flush();
        return !m_CurrentResults.empty(); // outputs the cache gave still go to their textures
    }
    m_ComputeCount.fetch_add(1);
    if (const int status = engine.Compute(&SubstanceSystem::OnOutput, this); status != ProcKit::kStatusOk)
        ReportError(item, "Failed to start substance computation", static_cast<uint32_t>(status));
    engine.Flush();
    if (caching && (item.flags & (kProceduralCached | kProceduralCacheInvalid)) == 0 && g_CacheHooks.saveOutputs != nullptr)
        g_CacheHooks.saveOutputs(item, m_CurrentResults, loaded);
    return true;
}

void SubstanceSystem::Generate(ProceduralMaterialData* item)
{
    if (m_GenerationEnabled.load() == 0)
    {
        SubstanceCommand done{kSubstanceGenerationDone};
        done.materialID = item->instanceID;
        PostToMainThread(std::move(done), true);
        TAVIX_DELETE(item, MemoryLabel::Substance);
        return;
    }
    m_Current = item;
    m_CurrentResults.clear();
    const bool results = Compute(*item);
    const int32_t materialID = item->instanceID;
    LockInbox();
    PostToMainThread(SubstanceCommand{kSubstanceIntegrate, item}, false);
    if (results)
    {
        for (auto& [textureID, result] : m_CurrentResults)
        {
            SubstanceCommand output{kSubstanceOutputResult};
            output.materialID = materialID;
            output.textureID = textureID;
            output.texture = result.texture;
            output.buffer = result.buffer;
            PostToMainThread(std::move(output), false);
        }
    }
    else
    {
        SubstanceCommand done{kSubstanceGenerationDone};
        done.materialID = materialID;
        PostToMainThread(std::move(done), false);
        for (auto& [textureID, result] : m_CurrentResults)
            OnFree(result.buffer);
    }
    UnlockInbox();
    m_CurrentResults.clear();
    m_Current = nullptr;
}
