#include "Runtime/Foundation/Threads/LockFreeStack.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

void LockFreeStack::Push(LockFreeNode* node)
{
    PushAll(node, node);
}

void LockFreeStack::PushAll(LockFreeNode* first, LockFreeNode* last)
{
    TaggedPointer head = m_Head.Load();
    do
    {
        StoreNext(last, static_cast<LockFreeNode*>(head.pointer));
    } while (!m_Head.CompareExchange(head, TaggedPointer{first, head.tag + 1}, __ATOMIC_RELEASE));
}

LockFreeNode* LockFreeStack::Pop()
{
    // An empty stack is answered without the snapshot, whose 16-byte load writes the line.
    if (IsEmpty())
        return nullptr;
    // Acquire: the top's link must be read after the push that published it.
    TaggedPointer head = m_Head.LoadAcquire();
    for (;;)
    {
        LockFreeNode* top = static_cast<LockFreeNode*>(head.pointer);
        if (top == nullptr)
            return nullptr;
        // top may already belong to another thread; a stale next fails the swap below.
        LockFreeNode* next = LoadNext(top);
        if (m_Head.CompareExchange(head, TaggedPointer{next, head.tag + 1}, __ATOMIC_ACQUIRE))
            return top;
    }
}

LockFreeNode* LockFreeStack::PopAll()
{
    if (IsEmpty())
        return nullptr;
    TaggedPointer head = m_Head.LoadAcquire();
    for (;;)
    {
        if (head.pointer == nullptr)
            return nullptr;
        if (m_Head.CompareExchange(head, TaggedPointer{nullptr, head.tag + 1}, __ATOMIC_ACQUIRE))
            return static_cast<LockFreeNode*>(head.pointer);
    }
}

LockFreeStack* CreateLockFreeStack()
{
    return TAVIX_NEW(LockFreeStack, MemoryLabel::Thread);
}

void DestroyLockFreeStack(LockFreeStack* stack)
{
    TAVIX_DELETE(stack, MemoryLabel::Thread);
}
