/*
 * Drives the frame of the particle systems held in one shared list. Update begins the active
 * systems on the main thread, hands out collision budgets and frame deltas, then schedules one job
 * per system; it waits for the interacting ones and leaves the others running. SyncJobs waits for
 * those and runs the end passes, so main-thread code that touches particle data in between calls
 * it first. FinishUpdate does this late in the frame and then drops systems that have run dry.
 * Each listed system stores its own index, which Add and Remove must keep in step with the list.
 */
#include "Runtime/Particles/ParticleSystemManager.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr size_t kInitialSystemCapacity = 32;
// Job lists up to this many bytes stay on the stack.
constexpr size_t kStackJobListBytes = 2000;
constexpr size_t kStackJobEntries = kStackJobListBytes / sizeof(JobListEntry);
// Low-quality collision runs on one frame in this many plus one.
constexpr int kLowQualityCollisionInterval = 4;

ParticleSystemManager* g_ParticleSystemManager = nullptr;

// What the frame clock moved this frame: on a frame that only counts, the delta still holds its last
// value, and stepping by it would put the particles ahead of the time played.
float GetFrameDelta()
{
    // Without a time manager the result is 0, which Update takes as a frame with nothing to do.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameAdvance() : 0.0f;
}

// A job list on the stack when it is small, else in the temporary allocator.
class JobListScratch
{
public:
    // The capacity must cover every later Push, as Push does not check it. With 16-byte entries,
    // 124 systems need 1984 + 7 = 1991 bytes and stay on the stack, while 125 go to the allocator.
    explicit JobListScratch(size_t capacity)
        : m_Entries(capacity * sizeof(JobListEntry) + 7 < kStackJobListBytes
                        ? m_Stack
                        : static_cast<JobListEntry*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::TempAlloc, capacity * sizeof(JobListEntry), 8)))
    {
    }
    ~JobListScratch()
    {
        // The pointer itself tells where the entries live, so stack entries are never passed to
        // the allocator. A copy would point into the other object's array or free the same block
        // twice, hence the deleted copy operations.
        if (m_Entries != m_Stack)
            TAVIX_FREE(MemoryLabel::TempAlloc, m_Entries);
    }
    JobListScratch(const JobListScratch&) = delete;
    JobListScratch& operator=(const JobListScratch&) = delete;

    void Push(ParticleSystem* system) { m_Entries[m_Count++] = JobListEntry{&ParticleSystemUpdateJob, system}; }
    void SortByParticleCount() { OrderUpdateJobs(m_Entries, m_Count); }
    const JobListEntry* Entries() const { return m_Entries; }
    int Count() const { return m_Count; }

private:
    JobListEntry m_Stack[kStackJobEntries];
    JobListEntry* m_Entries;
    int m_Count = 0;
};
void ParticleSystemUpdateHook()
{
    // The loop entry can fire while no manager exists, before creation or after destruction, and
    // then does nothing.
    if (g_ParticleSystemManager != nullptr)
        g_ParticleSystemManager->Update();
}

void ParticleSystemLateHook()
{
    if (g_ParticleSystemManager != nullptr)
        g_ParticleSystemManager->FinishUpdate();
}

// Runs both halves back to back, so the jobs started here are also waited for before the callback
// returns.
void ParticleSystemSceneLoadedCallback()
{
    ParticleSystemUpdateHook();
    ParticleSystemLateHook();
}
} // namespace

void InstallParticleSystemLoopHooks()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.entries[kLoopParticleUpdate] = &ParticleSystemUpdateHook;
    loop.entries[kLoopParticleLateUpdate] = &ParticleSystemLateHook;
    EngineCallbackTable::Instance().afterSceneLoad().Register(&ParticleSystemSceneLoadedCallback, nullptr, nullptr);
}

void UninstallParticleSystemLoopHooks()
{
    EngineCallbackTable::Instance().afterSceneLoad().Unregister(&ParticleSystemSceneLoadedCallback, nullptr);
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return g_ParticleSystemManager;
}

void CreateParticleSystemManager()
{
    if (g_ParticleSystemManager == nullptr)
        g_ParticleSystemManager = TAVIX_NEW(ParticleSystemManager, MemoryLabel::Particles);
}

void DestroyParticleSystemManager()
{
    if (g_ParticleSystemManager == nullptr)
        return;
    // The global is cleared only after the delete, so code reached from the destructor, such as
    // the end passes in SyncJobs, still finds the manager.
    TAVIX_DELETE(g_ParticleSystemManager, MemoryLabel::Particles);
    g_ParticleSystemManager = nullptr;
}

void ParticleSystemUpdateJob(void* data)
{
    auto* system = static_cast<ParticleSystem*>(data);
    // Budget and delta were stored in the system before scheduling, so the job reads neither the
    // clock nor the manager.
    system->Update(system->GetStorage(), 0, system->GetCollisionBudget(), system->GetFrameDelta());
}

bool CompareParticleCountDescending(const ParticleSystem* a, const ParticleSystem* b)
{
    // Must stay a strict comparison, as std::stable_sort needs equal counts to compare false both
    // ways. Those systems then keep their list order.
    return a->GetStorage().Count() > b->GetStorage().Count();
}

void OrderUpdateJobs(JobListEntry* jobs, int count)
{
    // Lists longer than the limit keep their order, which affects only the order in which jobs are
    // handed out. Sorting has to come before scheduling, because it reads particle counts that
    // running jobs may change.
    if (count > ParticleSystemManager::kMaxSortedJobs)
        return;
    std::stable_sort(jobs, jobs + count, [](const JobListEntry& a, const JobListEntry& b) {
        return CompareParticleCountDescending(static_cast<const ParticleSystem*>(a.userData), static_cast<const ParticleSystem*>(b.userData));
    });
}

ParticleSystemManager::ParticleSystemManager() : m_Systems(MemoryLabel::DynamicArray)
{
    m_Systems.reserve(kInitialSystemCapacity);
    RandomState::Seed(m_Random, 0u);
    RandomState::Seed(m_Random, GetClockSeed());
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeParticleSystem))
        list->Register(&ParticleSystemRenderer::PrepareRenderersCallback, nullptr, nullptr);
}

ParticleSystemManager::~ParticleSystemManager()
{
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeParticleSystem))
        list->Unregister(&ParticleSystemRenderer::PrepareRenderersCallback, nullptr);
    if (m_LightsCallbackRegistered)
        GetLightCullingCallbacks().Unregister(&ParticleSystemRenderer::ParticleLightsCullingCallback, nullptr);
    // Jobs must be over before the systems are let go. The index -1 then marks each one as
    // unlisted, so a later Remove would return at once.
    SyncJobs(false);
    for (ParticleSystem* system : m_Systems)
        system->SetManagerIndex(-1);
}

void ParticleSystemManager::RegisterLightsCullingCallback()
{
    // The flag holds the result of Register, so a failed attempt is tried again on the next call
    // and the destructor withdraws only what was registered.
    if (!m_LightsCallbackRegistered)
        m_LightsCallbackRegistered = GetLightCullingCallbacks().Register(&ParticleSystemRenderer::ParticleLightsCullingCallback, nullptr, nullptr);
}

void ParticleSystemManager::Add(ParticleSystem& system)
{
    if (system.GetManagerIndex() != -1)
        return;
    if (m_Systems.size() == m_Systems.capacity())
        m_Systems.reserve(m_Systems.empty() ? 1 : m_Systems.capacity() * 2);
    // The size before the push is the slot the system is about to take. An index other than -1
    // means it is already listed, so adding twice has no effect.
    system.SetManagerIndex(static_cast<int>(m_Systems.size()));
    m_Systems.push_back(&system);
}

void ParticleSystemManager::Remove(ParticleSystem& system)
{
    const int index = system.GetManagerIndex();
    if (index == -1)
        return;
    system.SetManagerIndex(-1);
    // The last system fills the gap, so removal needs no shifting but changes the order. Removing
    // B from A, B, C, D gives A, D, C, with the index of D now 1.
    ParticleSystem* last = m_Systems.back();
    m_Systems.pop_back();
    if (last != &system)
    {
        m_Systems[static_cast<size_t>(index)] = last;
        last->SetManagerIndex(index);
    }
}

void ParticleSystemManager::Update()
{
    const float dt = GetFrameDelta();
    if (dt == 0.0f || !GetGlobalPlayStateFlag())
        return;
    WaitForRenderFence();

    // The index stays put after a removal, since the last system has moved into that slot and must
    // be visited too.
    for (size_t i = 0; i < m_Systems.size();)
    {
        ParticleSystem* system = m_Systems[i];
        const GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive())
        {
            system->BeginUpdate(0, dt);
            ++i;
        }
        else
            system->RemoveFromManager();
    }
    // Set once the systems have begun, so the next SyncJobs runs their end passes even if the
    // queued list is empty.
    m_JobsInFlight = true;

    DistributeCollisionBudget();
    // Either list may receive every system, so both get room for the full count.
    JobListScratch interacting(m_Systems.size());
    JobListScratch other(m_Systems.size());
    for (ParticleSystem* system : m_Systems)
    {
        system->SetFrameDelta(dt);
        if (system->HasInteractingModules())
            interacting.Push(system);
        else
            other.Push(system);
    }
    interacting.SortByParticleCount();
    other.SortByParticleCount();
    ScheduleJobList(m_InteractingJobs, interacting.Entries(), interacting.Count(), kJobBatchImmediate);
    ScheduleJobList(m_OtherJobs, other.Entries(), other.Count(), kJobBatchQueued);
    // Only the interacting jobs are finished on return. Their end passes still wait for SyncJobs,
    // along with those of the other systems.
    if (!m_InteractingJobs.IsEmpty())
        WaitForJobs(m_InteractingJobs);
}

void ParticleSystemManager::DistributeCollisionBudget()
{
    dynamic_array<ParticleSystem*> shared(MemoryLabel::TempAlloc);
    for (ParticleSystem* system : m_Systems)
    {
        const int quality = system->GetCollisionModule().quality;
        if (quality != system->CollisionQualitySeen())
        {
            // A change of quality restarts the cycle. Low quality starts at 4 and counts 4, 3, 2,
            // 1, 0, so collision first runs on the fifth frame and on every fifth one after that.
            system->CollisionFrameInterval() = system->CollisionCountdown() = quality == CollisionModule::kQualityLow ? kLowQualityCollisionInterval : 0;
            system->CollisionQualitySeen() = quality;
        }
        system->SetCollisionBudget(0);
        if (system->UsesWorldCollisionThisFrame())
        {
            // High quality gets one unit per particle and takes nothing from the shared total.
            if (quality == CollisionModule::kQualityHigh)
                system->SetCollisionBudget(system->GetStorage().Count());
            else
                shared.push_back(system);
        }
        int& countdown = system->CollisionCountdown();
        countdown = countdown != 0 ? countdown - 1 : system->CollisionFrameInterval();
    }
    if (shared.empty())
        return;
    int total = GetCurrentQualityLevel().particleRaycastBudget;
    // The early return above rules out a division by zero. With a total of 256 and systems of 10,
    // 100 and 300 particles, the share is 85 and this pass grants 10, 85 and 85, leaving 76.
    const int share = std::max(total / static_cast<int>(shared.size()), 0);
    for (ParticleSystem* system : shared)
    {
        const int budget = std::min(share, system->GetStorage().Count());
        system->SetCollisionBudget(budget);
        total = std::max(total - budget, 0);
    }
    for (ParticleSystem* system : shared)
    {
        // What small systems left over goes to the rest in list order. In the same example the
        // second system gets 15 more and the third the remaining 61, ending at 10, 100 and 146,
        // which adds up to 256.
        const int extra = std::min(system->GetStorage().Count() - system->GetCollisionBudget(), total);
        system->SetCollisionBudget(system->GetCollisionBudget() + extra);
        total -= extra;
    }
}

void ParticleSystemManager::SyncJobs(bool waitForRenderFence)
{
    if (m_JobsInFlight)
    {
        // Only the queued jobs need a wait here, as Update has already waited for the interacting
        // ones.
        if (!m_OtherJobs.IsEmpty())
            WaitForJobs(m_OtherJobs);
        // Cleared before the end passes, so a SyncJobs call made from within one does not start
        // them again.
        m_JobsInFlight = false;
        if (GetFrameDelta() != 0.0f)
        {
            // An end pass may stop a system but never removes one: the list stays as it is here.
            for (size_t i = 0; i < m_Systems.size(); ++i)
                m_Systems[i]->EndUpdate();
        }
    }
    if (waitForRenderFence)
        WaitForRenderFence();
}

void ParticleSystemManager::FinishUpdate()
{
    // Particle counts and the emission state are settled only after the jobs and end passes, so
    // this has to come before the loop that tests them.
    SyncJobs(true);
    for (size_t i = 0; i < m_Systems.size();)
    {
        ParticleSystem* system = m_Systems[i];
        // Both conditions are needed: a system with no particles that may still emit stays listed.
        if (system->GetStorage().Count() == 0 && system->GetState().emissionStopped)
        {
            system->GetState().playState = kParticlePlayStateStopped;
            system->RemoveFromManager();
        }
        else
            ++i;
    }
}

void ParticleSystemManager::WaitForRenderFence()
{
    if (m_RenderFence == 0)
        return;
    if (IsGfxDevicePresent())
        GetGfxDevice().WaitOnCPUFence(m_RenderFence);
    // Zero stands for no fence. It is reset even without a graphics device, so the same fence is
    // never waited for twice.
    m_RenderFence = 0;
}
