/*
 * Moves graphics work onto a render thread and plays the client's command stream there.
 * StartupWith keeps the back-end and, when threaded, hands the context to a new thread and waits
 * for its reply before returning. That thread loops in Run, where RunCommand points the reader at
 * m_CurrentStream, reads an id and calls the matching kReplay entry. Display lists reuse the same
 * path by swapping m_CurrentStream for a playback buffer and restoring it at their end. The
 * destructor joins the thread, takes the context back and destroys the back-end.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

// The depth is capped at kMaxDisplayListDepth because m_Lists and m_Playback have that many
// elements; a smaller request is kept as it is. mainStream must not be null, since the reader
// binds to it here.
GfxDeviceWorker::GfxDeviceWorker(int maxListDepth, ProducerConsumerBuffer* mainStream)
    : m_Scratch(MemoryLabel::DynamicArray)
    , m_PresentSemaphore()
    , m_FenceSemaphore()
    , m_ReplySemaphore()
    , m_CurrentStream(mainStream)
    , m_MainStream(mainStream)
    , m_MaxListDepth(maxListDepth < kMaxDisplayListDepth ? maxListDepth : kMaxDisplayListDepth)
    , m_ProgramRequests(CreateLockFreeQueue())
    , m_Reader(*mainStream)
    , m_StageScratch(MemoryLabel::DynamicArray)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        m_Thread->Join(true);
        TAVIX_DELETE(m_Thread, MemoryLabel::GfxThread);
        m_Thread = nullptr;
        // ThreadEntry gave up the context on its way out, so this thread has to hold it before the
        // back-end is destroyed.
        if (m_RealDevice != nullptr)
            m_RealDevice->AcquireContextOnCurrentThread();
    }
    if (m_RealDevice != nullptr)
    {
        SetRealGfxDeviceOwnerThread();
        DestroyRealGfxDevice();
        m_RealDevice = nullptr;
    }
    DestroyLockFreeQueue(m_ProgramRequests);
}

GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool passedFlag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, passedFlag);
    if (device == nullptr)
        return nullptr;
    return StartupWith(device, threaded);
}

GfxDevice* GfxDeviceWorker::StartupWith(GfxDevice* backEnd, bool threaded)
{
    m_RealDevice = backEnd;
    SetRealGfxDevice(backEnd);
    if (!threaded)
        return backEnd;
    m_Thread = TAVIX_NEW(Thread, MemoryLabel::GfxThread);
    m_Thread->SetName(kThreadName);
    m_Thread->SetTempAllocatorSize(kTempAllocatorSize);
    // The worker thread takes the context as its first act.
    backEnd->ReleaseContextFromCurrentThread();
    m_Thread->Run(&ThreadEntry, this, 0, GetThreadAffinity());
    m_Thread->SetPriority(GetThreadPriority());
    // Until the thread holds the context, this thread would still pass as the back-end's owner and
    // could call it directly without a context.
    m_ReplySemaphore.Wait();
    return backEnd;
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(self);
    worker.m_RealDevice->AcquireContextOnCurrentThread();
    SetRealGfxDeviceOwnerThread();
    SetGfxDeviceForCurrentThread(worker.m_RealDevice);
    // The cast is valid only for a back-end that reports itself threadable, so the test has to
    // come first.
    if (worker.m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker.m_RealDevice)->OnAttachedToClient(1);
    // The back-end's transient store belongs to this thread: made here, it keeps the client's chunk
    // ids whatever frame the main thread has moved on to (a store of the main thread would take the
    // handles of a frame it has left for stale).
    worker.m_RealDevice->GetDynamicVBO();
    // StartupWith returns on this signal, so the context, the owner and the transient store must
    // be set up before it.
    worker.m_ReplySemaphore.Signal();
    worker.Run();
    // The thread ends: the context goes back to whoever destroys the back-end.
    worker.m_RealDevice->ReleaseContextFromCurrentThread();
    SetGfxDeviceForCurrentThread(nullptr);
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    const bool ring = m_CurrentStream->GetMode() == ProducerConsumerBuffer::kModeRing;
    int sincePublish = 0;
    while (!m_Quit)
    {
        // Objects a command autoreleases here (plug-ins' Metal objects) go when it ends.
        RunWithAutoreleasePool(this, &GfxDeviceWorker::RunCommand);
        // Commands that publish for themselves do not reset this counter; it covers long runs of
        // those that do not. The 128th command brings it to 128, which publishes and restarts it
        // at 0.
        if (ring && ++sincePublish >= kCommandsPerReadPublish)
        {
            m_Reader.Sync(); // the main stream's position, or that of the list being played
            m_MainStream->PublishReads();
            sincePublish = 0;
        }
    }
    // Leave the reader's position published, so a later writer on the same stream sees it free.
    PublishReads();
}

template <GfxCommandId Id>
void GfxDeviceWorker::Replay()
{
    GfxCommandPayload<Id> payload;
    m_Reader.Read<Id>(payload);
    Play<Id>(payload);
}

template <GfxCommandId Id>
constexpr GfxDeviceWorker::ReplayFunction GfxDeviceWorker::ReplayOf()
{
    // Ids failing this test discard the branch that names Replay<Id>, so they need no Play<Id>
    // definition and get a null table entry.
    constexpr bool played = GfxCommandInfoOf(Id).use != kGfxCommandUseNEVER && !std::is_same_v<GfxCommandPayload<Id>, CmdUnplayed>;
    if constexpr (played)
        return &GfxDeviceWorker::Replay<Id>;
    else
        return nullptr;
}

#define TAVIX_GFX_WORKER_REPLAY(id, name, use, then, payload) ReplayOf<kGfxCmd##name>(),
// RunCommand indexes this table by id minus kGfxCommandFirst, so the rows of the command list must
// stay in id order without gaps.
const GfxDeviceWorker::ReplayFunction GfxDeviceWorker::kReplay[kGfxCommandCount] = {TAVIX_GFX_COMMANDS(TAVIX_GFX_WORKER_REPLAY)};
#undef TAVIX_GFX_WORKER_REPLAY

void GfxDeviceWorker::RunCommand()
{
    m_Reader.SetStream(*m_CurrentStream);
    const uint32_t id = m_Reader.Id();
    // Unsigned subtraction makes one comparison cover both ends: an id one below kGfxCommandFirst
    // wraps to 0xFFFFFFFF and fails the range test.
    const uint32_t index = id - kGfxCommandFirst;
    const ReplayFunction replay = index < kGfxCommandCount ? kReplay[index] : nullptr;
    if (replay != nullptr)
        (this->*replay)();
    else
        ReportUnhandledCommand(m_LastCommand, static_cast<int32_t>(id), *m_CurrentStream);
    // Stored after the dispatch, so a report made during it still names the command before.
    m_LastCommand = static_cast<int32_t>(id);
}

void GfxDeviceWorker::ReportUnhandledCommand(int32_t lastCommand, int32_t command, ProducerConsumerBuffer&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", command, lastCommand));
}

const void* GfxDeviceWorker::ReadBulkData(uint64_t size, bool byAddress)
{
    if (byAddress)
    {
        const void* address = nullptr;
        m_Reader.Ptr(address);
        PublishReads();
        return address;
    }
    // A block larger than a chunk is gathered into m_Scratch. Inside a list the bytes are already
    // in memory, so they are used in place whatever their size.
    if (size > m_CurrentStream->GetChunkSize() && m_ListDepth == 0)
    {
        m_Scratch.resize_uninitialized(static_cast<size_t>(size));
        CurrentStream().ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
        return m_Scratch.data();
    }
    // This publishes what was read before the block. The block itself stays in the stream's
    // memory, so the caller must finish with it before publishing again.
    PublishReads();
    const void* data = nullptr;
    m_Reader.Bytes(data, static_cast<uint32_t>(size));
    return data;
}

void GfxDeviceWorker::ReleaseBulkData()
{
    m_Scratch.clear_dealloc();
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsMutex);
    out.CopyCountersFrom(m_StatsSnapshot);
}

void GfxDeviceWorker::PushProgramRequest(GpuProgramRequest* request)
{
    LockFreeQueueNode* node = TAVIX_NEW(LockFreeQueueNode, MemoryLabel::Thread);
    node->payload[0] = request;
    m_ProgramRequests->Enqueue(node);
}

void GfxDeviceWorker::ServeProgramRequests()
{
    while (LockFreeQueueNode* node = m_ProgramRequests->Dequeue())
    {
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->payload[0]);
        // The node belongs to the queue and goes here; the request stays the caller's and must
        // live until done is signalled.
        TAVIX_DELETE(node, MemoryLabel::Thread);
        *request->result = m_RealDevice->CreateGpuProgram(request->kind, request->source, *request->output);
        request->done.Signal();
    }
}

// --- Display lists ---------------------------------------------------------------------------------

void GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList& list, bool owned)
{
    if (m_ListDepth >= m_MaxListDepth)
    {
        ErrorString(Format("GfxDeviceWorker: display lists nested deeper than %d levels; the list is not played", m_MaxListDepth));
        // A refused list never reaches LeaveDisplayList, so the reference that came with the call
        // is dropped here.
        if (owned)
            list.Release();
        return;
    }
    m_Lists[m_ListDepth] = ListLevel{&list, m_CurrentStream, owned};
    m_Playback[m_ListDepth].AttachForReading(list.GetBytes().data(), static_cast<uint32_t>(list.GetBytes().size()));
    m_CurrentStream = &m_Playback[m_ListDepth];
    ++m_ListDepth;
}

void GfxDeviceWorker::LeaveDisplayList()
{
    if (m_ListDepth == 0)
    {
        ErrorString("GfxDeviceWorker: the end of a display list outside one");
        return;
    }
    --m_ListDepth;
    const ListLevel level = m_Lists[m_ListDepth];
    m_CurrentStream = level.previous;
    // The reader leaves the list's bytes before Release, which may free them.
    m_Reader.SetStream(*m_CurrentStream);
    if (level.owned)
        level.list->Release();
}

void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList& list)
{
    const int32_t outer = m_ListDepth;
    EnterDisplayList(list, false);
    // Nested lists raise the depth further, so the loop ends with this list's own end. If the list
    // was refused, the depth still equals outer and nothing runs.
    while (m_ListDepth > outer)
        RunCommand();
}
