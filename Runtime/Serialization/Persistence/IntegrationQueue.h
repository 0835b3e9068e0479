#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// A single-producer single-consumer queue of fixed-size records kept in a chain of ring blocks.
// The producer (the loading thread) writes only at the tail block and links a new block once it is
// full; the consumer (the main thread) reads only at the head block and frees it once it is drained
// and has a successor. Each new block is the smallest power of two not below the queue's capacity,
// so the capacity about doubles and memory follows the backlog.
class IntegrationRingQueue
{
public:
    IntegrationRingQueue(uint32_t recordSize, uint32_t firstBlockSize, MemoryLabel label);
    ~IntegrationRingQueue();
    IntegrationRingQueue(const IntegrationRingQueue&) = delete;
    IntegrationRingQueue& operator=(const IntegrationRingQueue&) = delete;

    // Producer. False when the byte limit leaves no room (or a block cannot be allocated).
    bool Push(const void* record);
    // Consumer. Points at the next whole record without consuming it; null when empty.
    const void* Peek();
    // Consumer. Consumes the record Peek answered.
    void Pop();
    bool IsEmpty();

    // Neither side may be running. Frees every block; the queue stays usable and starts again with
    // its first block size. Safe to call any number of times.
    void FreeAll();

    uint32_t GetCapacity() const { return m_Capacity.load(std::memory_order_relaxed); }
    uint32_t GetUsed() const { return m_Used.load(std::memory_order_relaxed); }
    void SetLimit(uint32_t limit) { m_Limit = limit; }

private:
    struct Block
    {
        uint8_t* data;
        uint32_t size;
        std::atomic<uint32_t> read;
        std::atomic<uint32_t> write;
        std::atomic<Block*> next;
    };

    Block* NewBlock(uint32_t size);
    void LinkNewBlock();
    // Drops the drained head block when a successor exists.
    void AdvanceHead();

    const uint32_t m_RecordSize;
    const uint32_t m_FirstBlockSize;
    const MemoryLabel m_Label;
    uint32_t m_Limit = 0xFFFFFFFFu;
    std::atomic<uint32_t> m_Capacity{0};
    std::atomic<uint32_t> m_Used{0};
    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
};

class Object;

// Objects the loading thread has read and the main thread integrates in time slices. The object
// queue carries instance ids of assets whose integration is worth spreading over frames.
class IntegrationQueue
{
public:
    IntegrationQueue();

    // Loading thread: queues the object's id when its class derives from AnimationClip, Texture or Mesh.
    static void QueueLoadedObjectForIntegration(Object* object, void* integrationQueue);
    bool PushObject(int32_t instanceID) { return m_Objects.Push(&instanceID); }

    // Main thread: integrates queued objects through the persistent manager until timeLimitMs ran
    // out or its integration lock is busy. True when the queue is empty.
    bool IntegrateQueuedObjects(int timeLimitMs);
    bool IsEmpty() { return m_Objects.IsEmpty(); }
    void FreeAll() { m_Objects.FreeAll(); }

    IntegrationRingQueue& GetObjectQueue() { return m_Objects; }

private:
    // Loading thread: whether objects of the runtime type are queued. A load reads thousands of
    // objects of a few classes, so the answers for the classes met last are kept.
    bool IsSlicedType(uint32_t runtimeTypeIndex);

    static constexpr int kKnownTypeCount = 4;
    static constexpr uint32_t kNoType = 0xFFFFFFFFu;
    IntegrationRingQueue m_Objects;
    uint32_t m_KnownTypes[kKnownTypeCount] = {kNoType, kNoType, kNoType, kNoType};
    bool m_KnownSliced[kKnownTypeCount] = {};
    int m_NextKnown = 0;
};
