#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

namespace TavixEngine::CloudWebService
{
class ICloudJobScheduler;

// Told on the scheduler worker when a container was saved early (its first event asked for it) and
// when a container was closed; the listener may take a closed container by marking it held.
class IDataProducerListener
{
public:
    virtual void OnContainerStarted(SessionContainer* container) = 0;
    virtual void OnContainerClosed(SessionContainer* container) = 0;
    virtual ~IDataProducerListener() = default;
};

// Groups a cloud service's queued events into four session containers, one of them current.
// Queuing and the container timer run on the main thread; the containers are touched only by jobs
// on the service's scheduler.
class DataProducer
{
public:
    enum State : int32_t
    {
        kNotInitialized = 0,
        kRunning = 1,
        kSuspended = 2,
        kStopped = 3,
    };
    static constexpr int32_t kContainerCount = 4;
    static constexpr int32_t kNoContainer = kContainerCount;

    DataProducer() = default;
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Initialize(const core::string& archivePath, ICloudJobScheduler* scheduler);
    bool Uninitialize();
    bool Start(const core::string& sessionHeader, int32_t maximumEvents, int32_t containerTimeoutSeconds);
    bool Suspend(bool flush);
    bool Stop();
    bool FlushAsync();
    // False outside the running and suspended states: the caller keeps its record.
    bool QueueEvent(EventRecord* event);
    void UpdateTimer();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(); }
    SessionContainer& GetContainer(int32_t index) { return m_Containers[index]; }
    int32_t GetCurrentIndex() const { return m_Current.load(); }
    int32_t GetPendingCount() const { return m_Pending.load(); }

    // Scheduler worker only.
    bool ProcessEvent(EventRecord* event);

private:
    bool IsActive() const;
    bool AcquireContainer();
    void CloseContainer(SessionContainer& container);
    void FlushContainer(SessionContainer& container);
    void CloseCurrent();
    static uint64_t IdentityOf(const SessionContainer& container);

    static void ProcessEventJob(void* userData);
    static void FlushCurrentJob(void* userData);
    static void TimerCloseJob(void* userData);

    std::atomic<int32_t> m_State{kNotInitialized};
    int32_t m_MaximumEvents = 0;
    int32_t m_ContainerTimeout = 0;
    core::string m_SessionHeader;
    Mutex m_AcquireMutex;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    SessionContainer m_Containers[kContainerCount];
    std::atomic<int32_t> m_Current{kNoContainer};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<int32_t> m_TimerArmed{0};
    std::atomic<uint64_t> m_TimedContainer{0};
    uint64_t m_LastSeen = 0;
    int32_t m_FirstSeenTime = 0;
};
} // namespace TavixEngine::CloudWebService
