#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Objects/ScriptingTypes.h"

// A download handler whose receiver is script code. The transport side writes the body into a ring
// and announces the length; the main thread's web request update (WebRequestManager::Update) hands
// the ring's bytes to the script's receive-data method and the length to its receive-length method.
//
// Writer rules (one writer thread): the write counter moves only after the bytes are in; a full ring
// waits on the semaphore, which every read signals; completion is set only once the ring is drained.
// A failed delivery (a script method raised or answered false) or Abandon wakes a waiting writer,
// which then drops the rest: ReceiveData answers fewer bytes than given and HasFailed is true.
class ScriptDownloadHandler : public DownloadHandler
{
public:
    static constexpr uint32_t kDefaultRingCapacity = 64 * 1024;

    // script: the receiver (a GC handle the handler now owns; 0 for none). receiveData is called
    // with (byte[] data, int length) and answers bool; receiveLength with (int length); either may
    // be null. preallocated: a GC handle of a byte array every chunk is delivered in (0 for none: each
    // frame's bytes arrive in a new array), owned by the handler. The ring's capacity is rounded up to
    // a power of two.
    ScriptDownloadHandler(uint32_t script, ScriptingMethod* receiveData, ScriptingMethod* receiveLength, uint32_t preallocated,
                          uint32_t ringCapacity = kDefaultRingCapacity);
    ~ScriptDownloadHandler() override;

    // Transport side. Blocks while the ring is full; answers the bytes taken.
    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    // A length different from the last one becomes pending for the receive-length method.
    void ReceiveContentLength(uint64_t length) override;
    // Waits until the ring is drained (or delivery failed), then marks the download complete.
    void OnCompleteContent() override;
    const uint8_t* GetData() const override { return nullptr; }
    uint64_t GetCapacity() const override { return m_RingCapacity; }
    uint64_t GetDataLength() const override { return m_WriteCount.load(std::memory_order_acquire) - m_ReadCount.load(std::memory_order_acquire); }
    float GetProgress() const override;
    bool DeliversToScript() const override { return true; }

    // Main thread: hands what the ring holds to script code. True when the handler is finished
    // with delivery (complete, or failed) and leaves the delivery list.
    bool DeliverPendingData();

    // Ends delivery from outside (the request was aborted): the handler counts as failed and a
    // waiting writer returns. Any thread.
    void Abandon();
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire) != 0; }
    // For a writer that polls the fill instead of waiting: reads then leave the semaphore alone.
    void SetRingNoSignal(bool noSignal) { m_NoSignal = noSignal; }

private:
    void Fail();
    uint32_t RingFill() const { return m_WriteCount.load(std::memory_order_acquire) - m_ReadCount.load(std::memory_order_acquire); }

    ScriptingMethod* m_ReceiveData;
    ScriptingMethod* m_ReceiveLength;
    uint32_t m_Preallocated;
    uint64_t m_AnnouncedLength = 0; // transport side

    uint8_t* m_Ring = nullptr;
    uint32_t m_RingCapacity = 0;
    std::atomic<uint32_t> m_ReadCount{0};  // advanced by the main thread only
    std::atomic<uint32_t> m_WriteCount{0}; // advanced by the writer only
    bool m_NoSignal = false;
    Semaphore m_RingSpace;

    std::atomic<uint32_t> m_PendingLength{0};
    std::atomic<int32_t> m_Complete{0};
    std::atomic<int32_t> m_Failed{0};
};
