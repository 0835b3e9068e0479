#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

class Thread;

// A program made for a thread that does not own the back-end: the worker makes it when it reads CreateGpuProgram
// and signals done.
struct GpuProgramRequest
{
    int32_t kind = 0;
    core::string source;
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

// The render thread's end of the threaded device: owns the back-end, reads the client's stream and
// performs every command on it (Worker/*.cpp). Without a thread it only owns the
// back-end. The client waits on its three semaphores and reads its completed fence; everything else
// runs on the worker thread.
class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "TavixGfxDeviceWorker";
    static constexpr size_t kTempAllocatorSize = 0x40000;
    // Reads are published at least this often, so the writer gets room back during long runs.
    static constexpr int kCommandsPerReadPublish = 128;

    GfxDeviceWorker(int maxListDepth, ProducerConsumerBuffer* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Builds the back-end (through the back-end factories) and, when threaded, starts the thread,
    // which takes the context the calling thread releases here. Null when the back-end failed.
    GfxDevice* Startup(GfxDeviceRenderer renderer, bool threaded, bool passedFlag);
    // The same with a back-end that the caller made (tests); the worker owns it from now on.
    GfxDevice* StartupWith(GfxDevice* backEnd, bool threaded);

    virtual void ReportUnhandledCommand(int32_t lastCommand, int32_t command, ProducerConsumerBuffer& stream);
    virtual int32_t GetThreadAffinity() { return -1; }
    virtual int32_t GetThreadPriority() { return 2; }
    // The command loop of the worker thread, until Quit.
    virtual void Run();

    // Reads and performs one command of the current stream.
    void RunCommand();

    // The reading side of a bulk block: by address, streamed into the scratch buffer, or in place.
    const void* ReadBulkData(uint64_t size, bool byAddress);
    void ReleaseBulkData();

    void GetLastFrameStats(GfxDeviceStats& out);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    Semaphore& GetReplySemaphore() { return m_ReplySemaphore; }
    uint32_t GetCompletedFence() const { return m_CompletedFence.load(std::memory_order_acquire); }
    void PushProgramRequest(GpuProgramRequest* request);
    bool HasThread() const { return m_Thread != nullptr; }
    int32_t GetLastCommand() const { return m_LastCommand; }
    bool IsQuitting() const { return m_Quit; }
    GfxCommandReader& Reader() { return m_Reader; }
    // Plays a list's commands on this thread (the client without a worker thread).
    void RunDisplayList(ThreadedDisplayList& list);
    int32_t GetListDepth() const { return m_ListDepth; }

private:
    static void* ThreadEntry(void* self);
    // A command on the back-end: the dispatch reads the payload its table row names, then plays it
    // (Worker/*.cpp by area, beside the client's Client/*.cpp of the same name).
    template <GfxCommandId Id>
    void Replay();
    template <GfxCommandId Id>
    void Play(GfxCommandPayload<Id>& payload);
    using ReplayFunction = void (GfxDeviceWorker::*)();
    // Null for the ids the worker reports.
    template <GfxCommandId Id>
    static constexpr ReplayFunction ReplayOf();
    static const ReplayFunction kReplay[kGfxCommandCount];
    GfxDevice& Device() const { return *m_RealDevice; }
    // Hands the writer back the room of what this command read.
    void PublishReads()
    {
        m_Reader.Sync();
        m_CurrentStream->PublishReads();
    }
    // For reads on the stream itself (streamed data): the reader hands its position over first.
    ProducerConsumerBuffer& CurrentStream()
    {
        m_Reader.Detach();
        return *m_CurrentStream;
    }
    void ServeProgramRequests();
    // owned: the list's reference taken by its call, dropped at its end.
    void EnterDisplayList(ThreadedDisplayList& list, bool owned);
    void LeaveDisplayList();

    struct ListLevel
    {
        ThreadedDisplayList* list;
        ProducerConsumerBuffer* previous;
        bool owned;
    };
    ListLevel m_Lists[kMaxDisplayListDepth] = {};
    ProducerConsumerBuffer m_Playback[kMaxDisplayListDepth];

    dynamic_array<uint8_t> m_Scratch;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    int32_t m_LastCommand = 0;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ProducerConsumerBuffer* m_CurrentStream;
    ProducerConsumerBuffer* m_MainStream;
    int32_t m_ListDepth = 0;
    int32_t m_MaxListDepth;
    std::atomic<uint32_t> m_CompletedFence{0};
    bool m_Quit = false;
    LockFreeQueue* m_ProgramRequests;
    GfxCommandReader m_Reader;
    dynamic_array<uint8_t> m_StageScratch;
};
