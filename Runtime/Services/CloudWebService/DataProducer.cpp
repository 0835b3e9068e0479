/*
 * Gathers queued events into session containers and closes a container when it is full, has timed
 * out, is flushed or does not suit the next event. QueueEvent posts a job per event; the job runs
 * ProcessEvent, and closing goes through CloseContainer, which saves the container and offers it
 * to the listener. Initialize must come before Start, and Start before QueueEvent. The pending
 * count covers an event from queuing to the end of its job, so a stopped producer can tell which
 * event is the last. The worker arms the container timer through two atomics and UpdateTimer
 * measures it on the main thread.
 */
#include "Runtime/Services/CloudWebService/DataProducer.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"

namespace TavixEngine::CloudWebService
{
namespace
{
// No container has this identity: the next armed container is seen anew.
constexpr uint64_t kNoIdentity = ~0ull;

// Carries a container's identity by value to TimerCloseJob. The job deletes it; if the job cannot
// be scheduled, UpdateTimer does.
struct TimerClose
{
    DataProducer* producer;
    uint64_t identity;
};

// "2" for the line protocol, "3|url" for a raw event, empty for the configured protocol.
core::string GroupMarkerOf(const EventRecord& event)
{
    if (event.GetKind() == kEventKindLines)
        return core::string("2");
    if (event.GetKind() == kEventKindRaw)
        return core::string("3|") + event.GetUrl();
    return core::string();
}
} // namespace

// Suspended counts as active: events are still accepted and closed containers still go to the
// listener, while UpdateTimer stands still.
bool DataProducer::IsActive() const
{
    const int32_t state = m_State.load();
    return state == kRunning || state == kSuspended;
}

uint64_t DataProducer::IdentityOf(const SessionContainer& container)
{
    // Slot in the high half, creation time in the low half: slot 2 created at 1000 gives
    // 0x2000003E8. A slot reused at a later second therefore no longer matches an old identity.
    return (static_cast<uint64_t>(container.GetSlotIndex()) << 32) | container.GetCreationTime();
}

bool DataProducer::Initialize(const core::string& archivePath, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_Current.store(kNoContainer);
    for (int32_t i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        container.Clear();
        container.SetSlotIndex(static_cast<uint16_t>(i));
        container.SetProducer(this);
        container.SetArchivePath(archivePath);
    }
    // Events are refused until Start moves the state on.
    m_State.store(kStopped);
    return true;
}

bool DataProducer::Uninitialize()
{
    if (m_State.load() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized);
    return true;
}

bool DataProducer::Start(const core::string& sessionHeader, int32_t maximumEvents, int32_t containerTimeoutSeconds)
{
    const int32_t state = m_State.load();
    if (state == kNotInitialized)
        return false;
    // A running producer keeps its header and limits; new values are taken over only from the
    // suspended or stopped state.
    if (state == kRunning)
        return true;
    m_SessionHeader = sessionHeader;
    m_MaximumEvents = maximumEvents;
    m_ContainerTimeout = containerTimeoutSeconds;
    m_TimerArmed.store(0);
    m_TimedContainer.store(0);
    m_LastSeen = kNoIdentity;
    m_FirstSeenTime = 0;
    m_State.store(kRunning);
    return true;
}

bool DataProducer::Suspend(bool flush)
{
    if (m_State.load() != kRunning)
        return false;
    m_State.store(kSuspended);
    // Closing runs as a job because the worker may be adding an event to the container at this
    // moment.
    if (flush)
        m_Scheduler->ScheduleJob(&FlushCurrentJob, this);
    return true;
}

bool DataProducer::Stop()
{
    if (!IsActive())
        return false;
    // The state changes before the close, so CloseContainer saves the container without telling
    // the listener. With events still pending, the close is left to the ProcessEvent call that
    // finds itself last.
    m_State.store(kStopped);
    m_TimerArmed.store(0);
    if (m_Pending.load() == 0 && m_Current.load() != kNoContainer)
        CloseCurrent();
    return true;
}

bool DataProducer::FlushAsync()
{
    if (m_State.load() == kNotInitialized)
        return false;
    m_Scheduler->ScheduleJob(&FlushCurrentJob, this);
    return true;
}

bool DataProducer::QueueEvent(EventRecord* event)
{
    if (!IsActive() || event == nullptr)
        return false;
    // Count and reference are taken before scheduling, since the job may run and give both back
    // before ScheduleJob returns. If scheduling fails they are undone here and the caller keeps
    // its record.
    m_Pending.fetch_add(1);
    event->SetProducer(this);
    event->Retain();
    if (!m_Scheduler->ScheduleJob(&ProcessEventJob, event))
    {
        event->Release();
        m_Pending.fetch_sub(1);
        return false;
    }
    return true;
}

void DataProducer::ProcessEventJob(void* userData)
{
    EventRecord* event = static_cast<EventRecord*>(userData);
    DataProducer* producer = event->GetProducer();
    producer->ProcessEvent(event);
    event->Release();
    // Lowered only after ProcessEvent, which therefore still counts its own event as one.
    producer->m_Pending.fetch_sub(1);
}

void DataProducer::FlushCurrentJob(void* userData)
{
    DataProducer* producer = static_cast<DataProducer*>(userData);
    producer->m_TimerArmed.store(0);
    producer->CloseCurrent();
}

void DataProducer::TimerCloseJob(void* userData)
{
    TimerClose* close = static_cast<TimerClose*>(userData);
    DataProducer* producer = close->producer;
    const uint64_t identity = close->identity;
    TAVIX_DELETE(close, MemoryLabel::CloudService);

    // The identity's high half is the slot; the modulo keeps the index inside the array.
    SessionContainer& container = producer->m_Containers[(identity >> 32) % kContainerCount];
    // The container may have been closed (and even reused) since the timer fired on the main thread.
    if (IdentityOf(container) != identity || !container.IsInUse() || !container.IsTimerArmed() || !producer->IsActive())
        return;
    container.SetTimerFired(true);
    // Calls CloseContainer directly, because UpdateTimer has already cleared the armed flag.
    producer->CloseContainer(container);
}

void DataProducer::UpdateTimer()
{
    if (m_State.load() != kRunning || m_TimerArmed.load() == 0)
        return;
    const uint64_t identity = m_TimedContainer.load();
    const int32_t now = static_cast<int32_t>(CloudNowSeconds());
    // Time runs from the first poll that sees this identity, not from the arming itself. With a
    // timeout of 30 and a first sight at 1000, a poll at 1029 still waits and one at 1030 posts
    // the close.
    if (identity != m_LastSeen)
    {
        m_LastSeen = identity;
        m_FirstSeenTime = now;
    }
    if (now - m_FirstSeenTime < m_ContainerTimeout)
        return;
    // Disarmed before posting, so later polls do not post a second close for the same container.
    m_TimerArmed.store(0);
    m_LastSeen = kNoIdentity;
    TimerClose* close = TAVIX_NEW(TimerClose, MemoryLabel::CloudService);
    close->producer = this;
    close->identity = identity;
    if (!m_Scheduler->ScheduleJob(&TimerCloseJob, close))
        TAVIX_DELETE(close, MemoryLabel::CloudService);
}

// Takes the lowest free slot and makes it current. When all are in use there is no current
// container and the result is false.
bool DataProducer::AcquireContainer()
{
    for (int32_t i = 0; i < kContainerCount; ++i)
    {
        SessionContainer& container = m_Containers[i];
        if (container.IsInUse())
            continue;
        Mutex::AutoLock lock(m_AcquireMutex);
        container.SetInUse(true);
        container.SetSessionHeader(m_SessionHeader);
        m_Current.store(i);
        return true;
    }
    m_Current.store(kNoContainer);
    return false;
}

void DataProducer::CloseCurrent()
{
    const int32_t current = m_Current.load();
    if (current != kNoContainer)
        CloseContainer(m_Containers[current]);
}

void DataProducer::CloseContainer(SessionContainer& container)
{
    int32_t expected = container.GetSlotIndex();
    // Gives up the current slot only if it is this container; closing another one leaves the
    // current container in place.
    m_Current.compare_exchange_strong(expected, kNoContainer);
    container.SetTimerArmed(false);
    container.SetTimerFired(false);
    // Saved before the listener hears of it, so the container's events are already written when it
    // is handed over.
    if (container.IsDirty())
        container.Save();
    if (IsActive() && m_Listener != nullptr)
        m_Listener->OnContainerClosed(&container);
    // Tested after the listener call, because that is where a container gets marked held. A held
    // one keeps its contents for its holder; otherwise the slot is freed for reuse.
    if (!container.IsHeld())
        container.Clear();
}

void DataProducer::FlushContainer(SessionContainer& container)
{
    m_TimerArmed.store(0);
    CloseContainer(container);
}

bool DataProducer::ProcessEvent(EventRecord* event)
{
    if (m_Current.load() == kNoContainer && !AcquireContainer())
        return false;
    SessionContainer* container = &m_Containers[m_Current.load()];

    const core::string marker = GroupMarkerOf(*event);

    // A container holds events of a single marker. An empty container takes over the event's
    // marker, while a filled one is closed if the markers differ: a plain event after "2" starts a
    // new container. Raw events never join a filled container, even with the same URL, so each
    // gets its own.
    if (!marker.empty() || !container->GetGroupMarker().empty())
    {
        if (container->GetEventCount() == 0)
            container->SetGroupMarker(marker);
        else if (marker != container->GetGroupMarker() || event->GetKind() == kEventKindRaw)
        {
            FlushContainer(*container);
            if (!AcquireContainer())
                return false;
            // The flush gave up the old slot, so the pointer must be fetched again.
            container = &m_Containers[m_Current.load()];
            container->SetGroupMarker(marker);
        }
    }

    container->AddEvent(event);
    // With a maximum of 10 the tenth event closes the container; a maximum of 0 or 1 closes it
    // after each event.
    bool full = static_cast<int64_t>(container->GetEventCount()) >= m_MaximumEvents;
    if (IsActive())
    {
        // Sending now wins over saving now, as closing the container saves it anyway.
        if ((event->GetFlags() & kEventFlagSendNow) != 0)
            full = true;
        else if ((event->GetFlags() & kEventFlagSaveNow) != 0)
        {
            container->Save();
            // The listener hears of an early save only when the container's first event asked for
            // it; later early saves just update the container.
            if (container->GetEventCount() == 1 && m_Listener != nullptr)
                m_Listener->OnContainerStarted(container);
        }
        // Armed once per container, so later events do not extend its timeout. The identity is
        // stored before the flag because UpdateTimer tests the flag first and then reads the
        // identity.
        if (!container->IsTimerArmed() && !full)
        {
            m_TimedContainer.store(IdentityOf(*container));
            container->SetTimerArmed(true);
            container->SetTimerFired(false);
            m_TimerArmed.store(1);
        }
        if (full)
            FlushContainer(*container);
    }
    else if (full || m_Pending.load() <= 1)
        FlushContainer(*container);
    return true;
}
} // namespace TavixEngine::CloudWebService
