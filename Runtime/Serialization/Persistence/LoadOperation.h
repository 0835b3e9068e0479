#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/Persistence/IntegrationQueue.h"
#include "Runtime/Serialization/Persistence/LoadProgress.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"

// A preload operation that reads objects through the persistent manager on the loading thread and
// integrates the ones worth spreading over frames in time slices on the main thread.
class LoadOperation : public PreloadManagerOperation
{
public:
    static constexpr float kPerformProgressWeight = 0.9f;

    LoadOperation() = default;
    ~LoadOperation() override;

    // Plain load: counts itself as a load, reads instanceIDs, queues every read object for
    // integration, progress 1.
    void Perform() override;
    // True once the queue drained and no generation its objects may have asked for is pending.
    bool IntegrateTimeSliced(int timeLimitMs) override;
    // Frees the queue's blocks.
    void IntegrateMainThread() override;
    core::string GetDebugName() override { return m_DebugName; }

    void SetInstanceIDs(const int32_t* ids, size_t count) { m_InstanceIDs.assign(ids, ids + count); }
    void SetDebugName(const core::string& name) { m_DebugName = name; }
    IntegrationQueue& GetIntegrationQueue() { return m_IntegrationQueue; }

protected:
    // Progress reporting into this operation, queueing read objects for integration.
    void InitLoadProgress(LoadProgress& progress, float total);

    dynamic_array<int32_t> m_InstanceIDs{MemoryLabel::Thread};
    IntegrationQueue m_IntegrationQueue;
    core::string m_DebugName;
};
