#include "Runtime/Foundation/Threads/LockFreeQueue.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kPayloadWords = 3;

LockFreeQueueNode* NextOf(const LockFreeQueueNode* node, int order)
{
    return static_cast<LockFreeQueueNode*>(__atomic_load_n(&node->next, order));
}
}

LockFreeQueue::LockFreeQueue(LockFreeQueueNode* dummy) : m_Tail(dummy)
{
    dummy->next = nullptr;
    m_Head.Store(TaggedPointer{dummy, 0});
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    EnqueueAll(node, node);
}

void LockFreeQueue::EnqueueAll(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    StoreNext(last, nullptr);
    LockFreeQueueNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store consumers see the queue end at previous; the chain is then published whole.
    __atomic_store_n(&previous->next, first, __ATOMIC_RELEASE);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    // An empty queue is answered without the snapshot, whose 16-byte load writes the line.
    if (IsEmpty())
        return nullptr;
    TaggedPointer head = m_Head.LoadAcquire();
    for (;;)
    {
        LockFreeQueueNode* dummy = static_cast<LockFreeQueueNode*>(head.pointer);
        LockFreeQueueNode* next = NextOf(dummy, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return nullptr;
        // Read the payload before the swap: afterwards next is the dummy and another consumer may
        // already be copying into it.
        void* payload[kPayloadWords];
        for (int i = 0; i < kPayloadWords; ++i)
            payload[i] = __atomic_load_n(&next->payload[i], __ATOMIC_RELAXED);
        if (m_Head.CompareExchange(head, TaggedPointer{next, head.tag + 1}, __ATOMIC_ACQ_REL))
        {
            for (int i = 0; i < kPayloadWords; ++i)
                __atomic_store_n(&dummy->payload[i], payload[i], __ATOMIC_RELAXED);
            return dummy;
        }
    }
}

bool LockFreeQueue::IsEmpty() const
{
    return NextOf(GetDummy(), __ATOMIC_ACQUIRE) == nullptr;
}

LockFreeQueue* CreateLockFreeQueue()
{
    LockFreeQueueNode* dummy = TAVIX_NEW(LockFreeQueueNode, MemoryLabel::Thread);
    if (dummy == nullptr)
        return nullptr;
    LockFreeQueue* queue = TAVIX_NEW(LockFreeQueue, MemoryLabel::Thread, dummy);
    if (queue == nullptr)
        TAVIX_DELETE(dummy, MemoryLabel::Thread);
    return queue;
}

void DestroyLockFreeQueue(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    TAVIX_DELETE(queue->GetDummy(), MemoryLabel::Thread);
    TAVIX_DELETE(queue, MemoryLabel::Thread);
}
