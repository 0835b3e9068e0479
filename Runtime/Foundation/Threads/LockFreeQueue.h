#pragma once

#include "Runtime/Foundation/Threads/TaggedPointer.h"

// A queue node: the link and three words of payload. Being a LockFreeNode, it can also be recycled
// through a LockFreeStack.
struct LockFreeQueueNode : LockFreeNode
{
    // Atomic stores even here: a consumer with a stale view of a queue can reach a node through a
    // link its next owner is building, and read (then discard) its payload while it is set up.
    LockFreeQueueNode()
    {
        StoreNext(this, nullptr);
        for (void*& word : payload)
            __atomic_store_n(&word, nullptr, __ATOMIC_RELAXED);
    }

    void* payload[3];
};

// FIFO for any number of producers and consumers. The queue always holds one dummy node: Dequeue
// hands the caller the old dummy carrying the payload of the first node, which becomes the new
// dummy. Nodes therefore change hands: every node given to the queue must come from MemNew under
// the label Thread with alignment 16 (the queue frees its last dummy that way), and the nodes a
// consumer receives are freed the same way. Nodes must stay allocated while other consumers may
// still read them.
class alignas(16) LockFreeQueue
{
public:
    explicit LockFreeQueue(LockFreeQueueNode* dummy);

    void Enqueue(LockFreeQueueNode* node);
    // Enqueues the chain first..last (already linked through next) in one step.
    void EnqueueAll(LockFreeQueueNode* first, LockFreeQueueNode* last);
    // Answers a node carrying the payload of the oldest entry, or null when empty.
    LockFreeQueueNode* Dequeue();
    // Reads the head's pointer word and the dummy's link only: idle threads ask this without
    // writing the head's line.
    bool IsEmpty() const;

    // Acquire: the dummy's link is read next, and the node may be newer than this thread's view of
    // the queue (its producer's writes must be visible before it is).
    LockFreeQueueNode* GetDummy() const { return static_cast<LockFreeQueueNode*>(m_Head.LoadPointerAcquire()); }

private:
    AtomicTaggedPointer m_Head;
    LockFreeQueueNode* m_Tail;
};

// Allocates the queue and its first dummy under the label Thread.
LockFreeQueue* CreateLockFreeQueue();
// Frees the current dummy and the queue; nodes still queued stay with their owners.
void DestroyLockFreeQueue(LockFreeQueue* queue);
