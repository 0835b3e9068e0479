#pragma once

#include "Runtime/Foundation/Threads/TaggedPointer.h"

// LIFO list of caller-owned nodes, safe for any number of concurrent pushers and poppers. Every
// change of the head bumps its tag, so a node popped and pushed again between another thread's
// load and its swap is never mistaken for an unchanged head. Nodes must stay allocated while any
// thread may still read them (recycle them, do not free them while the list is in use).
class alignas(16) LockFreeStack
{
public:
    void Push(LockFreeNode* node);
    // Pushes the chain first..last (already linked through next) in one step.
    void PushAll(LockFreeNode* first, LockFreeNode* last);
    // Answers the top node, now owned by the caller, or null when empty.
    LockFreeNode* Pop();
    // Answers the whole chain, or null when empty.
    LockFreeNode* PopAll();
    // Reads the head's pointer word only: idle threads ask this without writing the head's line.
    bool IsEmpty() const { return m_Head.LoadPointerAcquire() == nullptr; }

    TaggedPointer GetHead() const { return m_Head.Load(); }

private:
    AtomicTaggedPointer m_Head;
};

// Allocated under the label Thread, alignment 16; destroying leaves the nodes to their owners.
LockFreeStack* CreateLockFreeStack();
void DestroyLockFreeStack(LockFreeStack* stack);
