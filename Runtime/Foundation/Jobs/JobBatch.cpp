/*
 * Supplies job nodes and batches from two process-wide lock-free stacks, allocating when a stack
 * is empty. A batch is stored through its holder, the queue node whose payload points to it. The
 * stacks exist only while some job system holds a pool reference, so allocating and freeing need
 * one; the mutex guards just the reference count and the stacks' creation and destruction.
 */
#include "Runtime/Foundation/Jobs/JobBatch.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

namespace
{
LockFreeStack* s_FreeNodes = nullptr;
LockFreeStack* s_FreeHolders = nullptr;
int s_PoolReferences = 0;

Mutex& PoolMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

void FreePooledNodes()
{
    while (LockFreeNode* node = s_FreeNodes->Pop())
        TAVIX_DELETE(static_cast<JobNode*>(node), MemoryLabel::Thread);
    // A batch can be reached only through its holder's payload here, so it is deleted before the
    // holder.
    while (LockFreeNode* node = s_FreeHolders->Pop())
    {
        LockFreeQueueNode* holder = static_cast<LockFreeQueueNode*>(node);
        TAVIX_DELETE(static_cast<JobBatch*>(holder->payload[0]), MemoryLabel::Thread);
        TAVIX_DELETE(holder, MemoryLabel::Thread);
    }
}
}

void SignalJobWaiter(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

void AcquireJobPools()
{
    Mutex::AutoLock lock(PoolMutex());
    if (s_PoolReferences++ == 0)
    {
        s_FreeNodes = CreateLockFreeStack();
        s_FreeHolders = CreateLockFreeStack();
    }
}

void ReleaseJobPools()
{
    Mutex::AutoLock lock(PoolMutex());
    // An unmatched release returns without taking the count below zero. With two references the
    // first release stops here and the second frees the pools.
    if (s_PoolReferences == 0 || --s_PoolReferences > 0)
        return;
    // Reaches only what was pushed back, so nodes and batches must be returned before the last
    // reference goes.
    FreePooledNodes();
    DestroyLockFreeStack(s_FreeNodes);
    DestroyLockFreeStack(s_FreeHolders);
    s_FreeNodes = nullptr;
    s_FreeHolders = nullptr;
}

JobNode* AllocateJobNode()
{
    // A reused node keeps its old field values; the caller has to set the ones it relies on.
    if (LockFreeNode* node = s_FreeNodes->Pop())
        return static_cast<JobNode*>(node);
    return TAVIX_NEW(JobNode, MemoryLabel::Thread);
}

void FreeJobNode(JobNode* node)
{
    s_FreeNodes->Push(node);
}

JobBatch* AllocateJobBatch()
{
    if (LockFreeNode* node = s_FreeHolders->Pop())
    {
        LockFreeQueueNode* holder = static_cast<LockFreeQueueNode*>(node);
        JobBatch* batch = static_cast<JobBatch*>(holder->payload[0]);
        batch->holder = holder;
        return batch;
    }
    // Holders travel through the queues, which own them as MemNew'd nodes under Thread.
    LockFreeQueueNode* holder = TAVIX_NEW(LockFreeQueueNode, MemoryLabel::Thread);
    JobBatch* batch = TAVIX_NEW(JobBatch, MemoryLabel::Thread);
    // Payload words are read by consumers that may lose the race for the node: atomic like theirs.
    __atomic_store_n(&holder->payload[0], static_cast<void*>(batch), __ATOMIC_RELAXED);
    batch->holder = holder;
    return batch;
}

void RecycleJobBatch(JobBatch* batch)
{
    // The holder's payload still names the batch: queues copy it along when they hand it over.
    s_FreeHolders->Push(batch->holder);
}
