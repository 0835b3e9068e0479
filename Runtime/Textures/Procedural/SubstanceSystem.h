#pragma once

// The procedural system: queues generation requests of procedural materials, links their graphs and
// computes their outputs with ProcKit on a worker thread of its own, and hands the outputs back to
// the main thread, where Update uploads them into the materials' textures. The worker never touches
// an engine object: everything reaches the main thread through the inbox.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include "Platform/ProceduralKit/ProcKitEngine.h"

class OwnedImage;
class SubstanceLinkedData;

enum SubstanceCommandKind : int32_t
{
    kSubstanceRecordHandle = 0,
    kSubstanceSuspendHandle = 1,
    kSubstanceReportError = 2,
    kSubstanceLinkPending = 3,
    kSubstanceNothing = 4,
    kSubstanceEnableGeneration = 5,
    kSubstanceGenerate = 6,
    kSubstanceQueueSuspend = 7,
    kSubstanceAddToLinkList = 8,
    kSubstanceIntegrateAndGenerate = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceIntegrate = 11,
    kSubstanceOutputResult = 12,
    kSubstanceWaitFence = 13,
    kSubstanceGenerationDone = 14,
};

struct SubstanceCommand
{
    int32_t kind = kSubstanceNothing;
    ProceduralMaterialData* item = nullptr;
    int32_t materialID = 0;
    int32_t textureID = 0;
    SubstanceKitTexture texture;
    uint8_t* buffer = nullptr; // of texture, freed after its upload
    uint32_t code = 0;
    core::string text;
    ProcKit::Engine* engine = nullptr;
    uint32_t fence = 0;
};

// One computed (or cached) output on its way to its texture; the buffer is freed after the upload.
struct SubstanceOutputResult
{
    int32_t textureID = 0;
    SubstanceKitTexture texture;
    uint8_t* buffer = nullptr;
};
// Results of one computation by texture instance id.
using SubstanceResultMap = std::map<int32_t, SubstanceOutputResult>;

// The output cache, installed by its layer: load before a computation (true when every output with a
// texture came from it; the loaded outputs' stable UIDs in loaded), save after one. Worker thread.
struct SubstanceCacheHooks
{
    bool (*loadOutputs)(const ProceduralMaterialData& item, SubstanceResultMap& results, std::set<uint32_t>& loaded) = nullptr;
    void (*saveOutputs)(ProceduralMaterialData& item, const SubstanceResultMap& computed, const std::set<uint32_t>& loaded) = nullptr;
};
void SetSubstanceCacheHooks(const SubstanceCacheHooks& hooks);

// What WaitForAll reports: done of total work items, the fraction as done x scale / total.
struct SubstanceProgress
{
    int32_t total = 0;
    int32_t done = 0;
    float scale = 1.0f;
    float fraction = 0.0f;
};

class SubstanceSystem
{
public:
    static constexpr int kMaxMaterialsUploadedPerUpdate = 40;
    static constexpr uint64_t kActiveBudgets[4] = {64ull << 20, 128ull << 20, 256ull << 20, 0};
    static constexpr int kIdleBudgetIndex = 4;

    // processorUsage: 0 every processor, 1 the first alone, 2 the first half.
    explicit SubstanceSystem(int processorUsage);
    ~SubstanceSystem();

    void Update(bool skipAnimation);
    bool IsBusy() const;
    void WaitForAll(SubstanceProgress* progress = nullptr);
    void QueueSubstance(ProceduralMaterial& material, bool suspend);
    // False when a link of the material was already queued.
    bool QueueLink(ProceduralMaterial& material);
    // The game time animated materials follow (the time manager's); none: no animation.
    void SetAnimationClock(float (*clock)()) { m_AnimationTime = clock; }
    // Forgets a linked graph's handle that is being released.
    void RemoveHandle(SubstanceLinkedData& linked);
    void AddAnimated(int32_t materialID);
    void RemoveAnimated(int32_t materialID);
    // Kit engine handles linked since the start, for tests and figures.
    int32_t GetLinkCount() const { return m_LinkCount.load(); }
    // Kit computations run since the start.
    int32_t GetComputeCount() const { return m_ComputeCount.load(); }

    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* buffer);

    // The load counter: raised by each asset or scene load operation's start.
    std::atomic<int32_t> loadCounter{0};

private:
    struct TextureInputRequest
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        OwnedImage* destination = nullptr;
        std::atomic<int32_t> requested{0};
    };

    static void* WorkerEntry(void* self);
    void WorkerLoop();
    void Push(SubstanceCommand command);
    void PostToMainThread(SubstanceCommand command, bool takeLock);
    void LockInbox();
    void UnlockInbox();
    void ProcessMainCommand(SubstanceCommand& command);
    void ProcessWorkerCommand(SubstanceCommand& command);
    SubstanceCommand* FindPending(int32_t kind, int32_t materialID, const SubstanceLinkedData* linked);
    void ServeTextureInputRequest();
    void UploadResults();

    // Worker side.
    void LinkPending();
    // Gives the item's linked graph the idle budget and destroys the item.
    void SuspendHandle(ProceduralMaterialData* item);
    void PackSubstances(std::vector<ProceduralMaterialData*>& items);
    void Generate(ProceduralMaterialData* item);
    bool Compute(ProceduralMaterialData& item);
    void ActivateHandle(SubstanceLinkedData& linked);
    void SetMemoryBudget(SubstanceLinkedData& linked, bool active);
    void PrepareImageInputs(ProceduralMaterialData& item, std::vector<std::unique_ptr<OwnedImage>>& images);
    void ReportError(const ProceduralMaterialData& item, const char* text, uint32_t code);
    static void OnOutput(void* user, uint32_t outputUid, const ProcKit::OutputTexture& texture);

    int m_ProcessorUsage;
    Semaphore m_CommandsAvailable;
    Semaphore m_MainThreadDone;
    Thread m_Worker;
    std::atomic<bool> m_Quit{false};
    std::atomic<int32_t> m_Outstanding{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    std::vector<SubstanceCommand> m_Pending;
    std::vector<SubstanceCommand> m_WorkerList;
    std::vector<SubstanceCommand> m_Inbox;
    std::atomic<int32_t> m_InboxLock{0};
    std::atomic<int32_t> m_WorkerWaitsForLock{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::atomic<int32_t> m_LinkCount{0};
    std::atomic<int32_t> m_ComputeCount{0};
    std::atomic<int32_t> m_LinkedSinceCheck{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    // The worker's current computation: output UID -> record index, and its results.
    ProceduralMaterialData* m_Current = nullptr;
    std::map<uint32_t, int32_t> m_OutputRecords;
    SubstanceResultMap m_CurrentResults;
    std::map<int32_t, std::vector<SubstanceOutputResult>> m_Results; // by material id
    std::atomic<int32_t> m_PendingOutputResults{0};
    std::atomic<int32_t> m_PendingFences{0};
    std::atomic<int32_t> m_GenerationEnabled{0};
    TextureInputRequest m_TextureRequest;
    std::vector<int32_t> m_Animated;
    std::atomic<SubstanceLinkedData*> m_BudgetHolder{nullptr};
    bool m_Waiting = false;
    float (*m_AnimationTime)() = nullptr;
    std::map<ProcKit::Engine*, std::set<int32_t>> m_HandleMaterials;
};

// The system, or null when the procedural module is not running (every caller then skips).
SubstanceSystem* GetSubstanceSystem();
// The procedural module's start-up (before any procedural material loads) and shutdown.
void StartSubstanceSystem(int processorUsage);
void StopSubstanceSystem();
// Frees a linked graph's kit handle (the last reference of its record).
void ReleaseSubstanceLinkedData(SubstanceLinkedData& linked);
