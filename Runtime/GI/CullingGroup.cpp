/*
 * Culls the bounding spheres that scripts supply and reports state changes back to the script
 * side. CullAndSendCullingGroupEvents first disposes groups left behind by finalizers, then has
 * parallel jobs write one state byte per sphere, waits for them, and sends events for the groups
 * that target the camera. The group list and the marker of the group now sending belong to the
 * main thread; the pending-disposal list is shared between threads and has a mutex. Script
 * handlers run in the middle of the send loop and may destroy the group being sent, so the code
 * checks for that before touching it again.
 */
#include "Runtime/GI/CullingGroup.h"

#include <algorithm>
#include <mutex>

#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GI/OcclusionCulling.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
// Stride of the threshold array: the limit of band k sits at index 4k, so the fill in
// SetDistanceBands and the read in DistanceBand must agree on it.
constexpr int kFloatsPerThreshold = 4;

// Null before the init step and after cleanup. SetListed does nothing then, so a group created
// outside that span stays unlisted.
dynamic_array<CullingGroup*>* s_CullingGroups = nullptr;

// Groups whose finalizer ran off the main thread, waiting for the main thread to dispose them.
std::mutex s_PendingDisposalMutex;
// Created by the first off-thread finalizer and null again once drained; touched only under the
// mutex.
dynamic_array<CullingGroup*>* s_PendingDisposals = nullptr;

// The group whose events are being sent, and whether its own handler disposed it meanwhile.
CullingGroup* s_SendingGroup = nullptr;
// Tells SendEvents that its own object is gone without reading that object.
bool s_SendingGroupDisposed = false;

void InitCullingGroups(void*)
{
    CullingGroupManager::Create();
}

void CleanupCullingGroups(void*)
{
    CullingGroupManager::Destroy();
}

const InitCleanupRegistrar s_CullingGroupRegistrar(&InitCullingGroups, &CleanupCullingGroups, 0);

// Bits that combine: 3 asks for both tests. With 0 the jobs still rewrite each state, keeping its
// band and dropping the visible bit.
enum CullingGroupMode : int32_t
{
    kCullingGroupModeVisibility = 1,
    kCullingGroupModeDistanceBands = 2,
};

// What a job needs of one group, copied on the main thread so that workers do not touch the
// CullingGroup itself. The pointers still lead into the group's arrays and the script's spheres,
// which must stay in place until the jobs are done.
struct CullingGroupJobEntry
{
    const Sphere* spheres;
    uint8_t* states;
    const float* thresholds; // replicated four times
    int32_t thresholdCount;
    int32_t mode;
    Vector3f reference;
    bool clearBeyondLastBand;
};

// One cull's groups and the pieces of their spheres per job (TempJobAlloc, one block).
struct CullingGroupJobData
{
    const SceneCullingParameters* parameters;
    void* occlusionQuery;
    CullingGroupJobEntry* groups;
    JobBlockPiece* pieces;
    // pieceOwners[p] is the index in groups of the group that piece p belongs to. Block b runs
    // blockPieceCount[b] consecutive pieces, starting at blockFirstPiece[b].
    int32_t* pieceOwners;
    int32_t* blockFirstPiece;
    int32_t* blockPieceCount;
};

// Example: with squared thresholds 100 and 400, a sphere of radius 5 whose center is 15 away gives
// t = 225 - 25 = 200, which is above 100 but not above 400, so the band is 1.
uint8_t DistanceBand(const Sphere& sphere, const CullingGroupJobEntry& group)
{
    const Vector3f offset = sphere.center - group.reference;
    const float t = Dot(offset, offset) - sphere.radius * sphere.radius;
    int32_t band = 0;
    // Stops at the first threshold that is not exceeded, which finds the right band only when the
    // thresholds ascend. Past all of them the result equals thresholdCount.
    while (band < group.thresholdCount && t > group.thresholds[band * kFloatsPerThreshold])
        ++band;
    return static_cast<uint8_t>(band);
}

// Writes only the states from first to first + count - 1, so pieces of the same group can run in
// different jobs without a lock as long as they do not overlap.
void CullSpheres(const CullingGroupJobData& data, const CullingGroupJobEntry& group, size_t first, size_t count)
{
    uint8_t* states = group.states + first;
    const Sphere* spheres = group.spheres + first;
    const bool bands = (group.mode & kCullingGroupModeDistanceBands) != 0;
    const bool visibility = (group.mode & kCullingGroupModeVisibility) != 0;
    // Stays null when there is no occlusion query or no interface; the loop then does the plane
    // test itself.
    RendererCullingInterface* occlusion =
        visibility && data.occlusionQuery != nullptr ? GetRendererCullingInterface() : nullptr;
    const SceneCullingParameters& parameters = *data.parameters;
    // One pass per sphere: band, then the plane test (unless occlusion answers it below), then the
    // beyond-the-last-band rule.
    for (size_t i = 0; i < count; ++i)
    {
        // Starting from the band alone clears the visible bit of the previous cull, so a sphere
        // has to pass this cull's test to be visible. A group without bands keeps the band bits it
        // already has.
        uint8_t state = bands ? DistanceBand(spheres[i], group) : static_cast<uint8_t>(states[i] & kCullingGroupBandMask);
        if (visibility && occlusion == nullptr &&
            IntersectSphereOptimizedPlanes(spheres[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount))
            state |= kCullingGroupVisibleBit;
        // A band equal to thresholdCount means beyond the last threshold. With two thresholds,
        // 0x82 (visible, band 2) becomes 0x02, while 0x81 stays visible.
        if (group.clearBeyondLastBand && (state & kCullingGroupBandMask) >= group.thresholdCount)
            state &= kCullingGroupBandMask;
        states[i] = state;
    }
    if (occlusion != nullptr)
    {
        occlusion->CullSpheres(data.occlusionQuery, spheres, static_cast<int>(count), states, kCullingGroupVisibleBit);
        // Visibility was only just answered for these spheres, after the loop above had applied
        // the rule, so it is applied again to the new bits.
        if (group.clearBeyondLastBand)
        {
            for (size_t i = 0; i < count; ++i)
            {
                if ((states[i] & kCullingGroupBandMask) >= group.thresholdCount)
                    states[i] &= kCullingGroupBandMask;
            }
        }
    }
}

void CullingGroupJob(void* userData, unsigned block)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    const int32_t first = data.blockFirstPiece[block];
    for (int32_t p = first; p < first + data.blockPieceCount[block]; ++p)
        CullSpheres(data, data.groups[data.pieceOwners[p]], data.pieces[p].start, data.pieces[p].count);
}

// The record and its arrays share one allocation, so this single free releases them all. The label
// must match the one used in CullCullingGroups.
void FreeCullingGroupJobData(void* userData)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, userData);
}

// One pass of events: spheres whose state differs from the last reported one (first pass: only the
// visible ones), then the script side is called. Nothing of the group is touched after the call: its
// handler may dispose it.
void SendEventPass(CullingGroup& group, uint8_t* previousStates, bool visibleOnly)
{
    const int32_t count = group.GetSphereCount();
    const uint8_t* current = group.GetCurrentStates();
    // Sized for the case that every sphere changed. At least one element is requested because a
    // pass also calls the script side when there are no spheres.
    CullingGroupEvent* events = static_cast<CullingGroupEvent*>(
        TAVIX_MALLOC(MemoryLabel::TempAlloc, sizeof(CullingGroupEvent) * static_cast<size_t>(std::max(count, 1))));
    int32_t eventCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // A hidden sphere skipped in the first pass keeps its old previous state, so the second
        // pass still finds it. Example: 0x00 to 0x80 is sent first; 0x80 to 0x01 waits for the
        // second pass.
        if (current[i] == previousStates[i] || (visibleOnly && (current[i] & kCullingGroupVisibleBit) == 0))
            continue;
        CullingGroupEvent& event = events[eventCount++];
        event.index = i;
        event.previousState = previousStates[i];
        event.currentState = current[i];
        // Marked as reported before the script call, because the group may no longer exist
        // afterwards. This also happens when there is no script method to call.
        previousStates[i] = current[i];
    }
    ScriptingMethod* method = GetCoreScriptingClasses().cullingGroupSendEvents;
    ScriptingObjectPtr scriptObject = group.GetScriptObject();
    if (method != nullptr)
    {
        ScriptingInvocation invocation(method);
        invocation.AddObject(scriptObject);
        invocation.AddIntPtr(reinterpret_cast<intptr_t>(events));
        invocation.AddInt(eventCount);
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
    }
    // The events live only as long as the call, so the script side must not keep the pointer.
    TAVIX_FREE(MemoryLabel::TempAlloc, events);
}
} // namespace

// --- Group ---

CullingGroup::CullingGroup(ScriptingObjectPtr scriptObject)
    : m_ScriptObjectHandle(ScriptingGCHandleNew(scriptObject))
    , m_CurrentStates(MemoryLabel::Culling)
    , m_PreviousStates(MemoryLabel::Culling)
    , m_Thresholds(MemoryLabel::Culling)
    , m_SecondHandle(kScriptingGCHandleNone)
{
}

CullingGroup::~CullingGroup()
{
    // Must be set while SendEvents is still on the stack: it is what stops the second pass from
    // running on a destroyed group.
    if (this == s_SendingGroup)
        s_SendingGroupDisposed = true;
    CullingGroupManager::SetListed(*this, false);
    ScriptingGCHandleFree(m_ScriptObjectHandle);
    ScriptingGCHandleFree(m_SecondHandle);
}

CullingGroup* CullingGroup::Create(ScriptingObjectPtr scriptObject)
{
    CullingGroup* group = TAVIX_NEW(CullingGroup, MemoryLabel::Culling, scriptObject);
    CullingGroupManager::SetListed(*group, true);
    return group;
}

// Accepts null. The label has to be the one Create allocated under.
void CullingGroup::Dispose(CullingGroup* group)
{
    if (group != nullptr)
        TAVIX_DELETE(group, MemoryLabel::Culling);
}

void CullingGroup::FinalizerFailure(CullingGroup* group)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
                "likely result in a crash.");
    if (group == nullptr)
        return;
    if (CurrentThreadIsMainThread())
    {
        Dispose(group);
        return;
    }
    // The list belongs to the main thread: the group waits there for its disposal.
    std::lock_guard<std::mutex> lock(s_PendingDisposalMutex);
    // Made on demand under the lock, since finalizers on several threads may arrive here together.
    if (s_PendingDisposals == nullptr)
        s_PendingDisposals = TAVIX_NEW(dynamic_array<CullingGroup*>, MemoryLabel::Culling, MemoryLabel::Culling);
    s_PendingDisposals->push_back(group);
}

void CullingGroup::SetBoundingSpheres(const Sphere* spheres, int32_t count)
{
    // Only the pointer is kept, so the caller's array must stay valid and in place while the group
    // can be culled.
    m_Spheres = spheres;
    m_SphereCount = std::max(count, 0);
    const size_t size = static_cast<size_t>(m_SphereCount);
    // The state arrays never shrink. After going from 100 spheres to 10 and back, spheres 10 to 99
    // resume with their old states. Both arrays grow together, so a new sphere starts with equal
    // states and causes no event until its state leaves 0.
    if (m_CurrentStates.size() < size)
    {
        m_CurrentStates.resize_initialized(size, 0, true);
        m_PreviousStates.resize_initialized(size, 0, true);
    }
}

void CullingGroup::SetDistanceBands(const float* thresholds, int32_t count)
{
    // A sphere beyond every threshold gets the band number thresholdCount, so 127 (0x7F) is the
    // largest count that fits below the visible bit. The thresholds are copied, unlike the
    // spheres.
    m_ThresholdCount = std::clamp(count, 0, kMaxCullingGroupBands);
    m_Thresholds.resize_uninitialized(static_cast<size_t>(m_ThresholdCount) * kFloatsPerThreshold, true);
    for (int32_t i = 0; i < m_ThresholdCount; ++i)
        std::fill_n(m_Thresholds.data() + i * kFloatsPerThreshold, kFloatsPerThreshold, thresholds[i]);
}

Vector3f CullingGroup::GetReferencePosition() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

ScriptingObjectPtr CullingGroup::GetScriptObject() const
{
    return ScriptingGCHandleGetTarget(m_ScriptObjectHandle);
}

void CullingGroup::SendEvents()
{
    // A handler may cause another group's events to be sent before it returns, so the outer
    // sender's marker and flag are saved here and put back at the end.
    CullingGroup* const previousSending = s_SendingGroup;
    const bool previousDisposed = s_SendingGroupDisposed;
    s_SendingGroup = this;
    s_SendingGroupDisposed = false;
    SendEventPass(*this, m_PreviousStates.data(), true);
    // A handler that disposed the group ends its events: the group is gone.
    if (!s_SendingGroupDisposed)
        SendEventPass(*this, m_PreviousStates.data(), false);
    // Only statics are touched from here on, because this object may already be destroyed.
    s_SendingGroup = previousSending;
    s_SendingGroupDisposed = previousDisposed;
}

// --- List ---

void CullingGroupManager::SetListed(CullingGroup& group, bool listed)
{
    dynamic_array<CullingGroup*>* list = s_CullingGroups;
    // A list index of 0 or more means listed, so a repeated add or remove ends here.
    if (list == nullptr || (group.GetListIndex() >= 0) == listed)
        return;
    if (listed)
    {
        group.SetListIndex(static_cast<int32_t>(list->size()));
        list->push_back(&group);
        return;
    }
    const size_t index = static_cast<size_t>(group.GetListIndex());
    // Example: removing A from [A, B, C] gives [C, B], with C's index now 0. If the group is
    // itself the last one, it briefly gets its own index back, which is why the -1 is written
    // after this.
    CullingGroup* last = list->back();
    (*list)[index] = last;
    last->SetListIndex(static_cast<int32_t>(index));
    list->pop_back();
    group.SetListIndex(-1);
}

dynamic_array<CullingGroup*>* CullingGroupManager::GetList()
{
    return s_CullingGroups;
}

void CullingGroupManager::Create()
{
    if (s_CullingGroups == nullptr)
        s_CullingGroups = TAVIX_NEW(dynamic_array<CullingGroup*>, MemoryLabel::Culling, MemoryLabel::Culling);
}

void CullingGroupManager::Destroy()
{
    // Done while the list still exists, so that these groups leave it in the normal way.
    DisposePendingGroups();
    if (s_CullingGroups == nullptr)
        return;
    // The groups outlive the list. Without the reset, a later disposal could use an old index on a
    // list created anew.
    for (CullingGroup* group : *s_CullingGroups)
        group->SetListIndex(-1);
    TAVIX_DELETE(s_CullingGroups, MemoryLabel::Culling);
    s_CullingGroups = nullptr;
}

void CullingGroupManager::DisposePendingGroups()
{
    dynamic_array<CullingGroup*>* pending = nullptr;
    {
        // The lock covers only the swap. The disposals run outside it, so a finalizer on another
        // thread does not wait for them.
        std::lock_guard<std::mutex> lock(s_PendingDisposalMutex);
        std::swap(pending, s_PendingDisposals);
    }
    if (pending == nullptr)
        return;
    for (CullingGroup* group : *pending)
        CullingGroup::Dispose(group);
    TAVIX_DELETE(pending, MemoryLabel::Culling);
}

// --- Cull ---

void CullCullingGroups(dynamic_array<CullingGroup*>& groups, const SceneCullingParameters& parameters,
                       int32_t cameraInstanceID, const JobTicket& dependency)
{
    const size_t groupCount = groups.size();
    size_t total = 0;
    for (const CullingGroup* group : groups)
        total += static_cast<size_t>(group->GetSphereCount());

    if (groupCount != 0 && total != 0)
    {
        const int jobCount = CalculateJobCount(static_cast<int>(std::min<size_t>(total, INT32_MAX)),
                                               kCullingGroupMinimumSpheresPerJob);
        // Rounded up so that jobCount blocks hold every sphere: 1000 spheres in 3 jobs give (1000
        // + 2) / 3 = 334 per block.
        const size_t perJob = (total + static_cast<size_t>(jobCount) - 1) / static_cast<size_t>(jobCount);
        // A group's spheres span at most one piece per block plus one.
        const size_t pieceCapacity = groupCount + static_cast<size_t>(jobCount) + 1;
        const size_t blockCapacity = static_cast<size_t>(jobCount) + 1;
        const size_t size = sizeof(CullingGroupJobData) + groupCount * sizeof(CullingGroupJobEntry) +
                            pieceCapacity * (sizeof(JobBlockPiece) + sizeof(int32_t)) + 2 * blockCapacity * sizeof(int32_t);
        // Raw memory that no constructor runs on, so each field has to be assigned below before a
        // job reads it. The cursor steps must match the terms of size, in which the int32 arrays
        // come last.
        char* memory = static_cast<char*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, size, 16));
        CullingGroupJobData* data = reinterpret_cast<CullingGroupJobData*>(memory);
        char* cursor = memory + sizeof(CullingGroupJobData);
        data->groups = reinterpret_cast<CullingGroupJobEntry*>(cursor);
        cursor += groupCount * sizeof(CullingGroupJobEntry);
        data->pieces = reinterpret_cast<JobBlockPiece*>(cursor);
        cursor += pieceCapacity * sizeof(JobBlockPiece);
        data->pieceOwners = reinterpret_cast<int32_t*>(cursor);
        cursor += pieceCapacity * sizeof(int32_t);
        data->blockFirstPiece = reinterpret_cast<int32_t*>(cursor);
        cursor += blockCapacity * sizeof(int32_t);
        data->blockPieceCount = reinterpret_cast<int32_t*>(cursor);
        // Stored by address, which holds because this function waits for the jobs before it
        // returns.
        data->parameters = &parameters;
        data->occlusionQuery = parameters.useOcclusion ? parameters.occlusionContext : nullptr;

        JobBlockRangeBuilder builder(perJob, data->blockFirstPiece, data->blockPieceCount);
        for (size_t g = 0; g < groupCount; ++g)
        {
            CullingGroup& group = *groups[g];
            CullingGroupJobEntry& entry = data->groups[g];
            entry.spheres = group.GetSpheres();
            entry.states = group.GetCurrentStates();
            // Visibility is tested only for the group's target camera; distance bands are updated
            // by any camera's cull.
            entry.mode = (group.GetTargetCamera() == cameraInstanceID ? kCullingGroupModeVisibility : 0) |
                         (group.GetThresholdCount() > 0 ? kCullingGroupModeDistanceBands : 0);
            entry.thresholdCount = group.GetThresholdCount();
            entry.thresholds = group.GetReplicatedThresholds();
            entry.clearBeyondLastBand = false;
            entry.reference = Vector3f(0.0f, 0.0f, 0.0f);
            if ((entry.mode & kCullingGroupModeDistanceBands) != 0)
            {
                // Resolved here, on the main thread, so that workers do not look up the transform.
                entry.reference = group.GetReferencePosition();
                entry.clearBeyondLastBand = !group.IsVisibleBeyondLastBand();
            }
            int pieceCount = 0;
            builder.AddRanges(static_cast<size_t>(group.GetSphereCount()), data->pieces, data->pieceOwners, pieceCount);
        }
        JobTicket ticket;
        ScheduleParallelForAfter(ticket, &CullingGroupJob, data, builder.GetBlockCount(), dependency,
                                 &FreeCullingGroupJobData);
        // The events read the states right after this, and the handlers may then change or dispose
        // groups whose arrays the jobs were writing.
        WaitForJobs(ticket);
    }
}

void SendCullingGroupEvents(dynamic_array<CullingGroup*>& groups, int32_t cameraInstanceID)
{
    // Handlers may add or dispose groups: the size is read again after each group.
    for (size_t i = 0; i < groups.size();)
    {
        CullingGroup* group = groups[i];
        if (group->GetTargetCamera() != cameraInstanceID)
        {
            ++i;
            continue;
        }
        s_SendingGroupDisposed = false;
        // Example: if A in [A, B, C] disposes itself, the list becomes [C, B] and i stays 0, so C
        // is next.
        group->SendEvents();
        // A group that disposed itself left another in its slot, not yet visited.
        if (i < groups.size() && groups[i] == group)
            ++i;
    }
}

void CullAndSendCullingGroupEvents(dynamic_array<CullingGroup*>& groups, const SceneCullingParameters& parameters,
                                   int32_t cameraInstanceID, const JobTicket& dependency)
{
    // Runs before the cull so that abandoned groups are already off the list and receive neither
    // jobs nor events.
    CullingGroupManager::DisposePendingGroups();
    CullCullingGroups(groups, parameters, cameraInstanceID, dependency);
    SendCullingGroupEvents(groups, cameraInstanceID);
}
