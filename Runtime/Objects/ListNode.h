#pragma once

#include <cstdint>

// Intrusive doubly linked lists: the elements live inside their owners, so linking and unlinking never
// allocate. A list head is an element whose prev and next point at itself when the list is empty; an
// element in no list has both null. Main thread only.
struct ListElement
{
    ListElement* prev = nullptr;
    ListElement* next = nullptr;

    bool IsInList() const { return prev != nullptr; }

    // Makes this element an empty list head.
    void InitAsHead()
    {
        prev = this;
        next = this;
    }
    bool IsEmptyHead() const { return next == this; }

    // Joins the neighbours and leaves this element in no list; nothing when it is in none.
    void RemoveFromList()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    // Appends element (in no list) at the end of the list this head starts.
    void PushBack(ListElement& element)
    {
        element.prev = prev;
        element.next = this;
        prev->next = &element;
        prev = &element;
    }

    // Moves every element of the list headed by source, in order, to the end of this list; source is left empty.
    void SpliceBack(ListElement& source)
    {
        if (source.IsEmptyHead())
            return;
        ListElement* first = source.next;
        ListElement* last = source.prev;
        first->prev = prev;
        prev->next = first;
        last->next = this;
        prev = last;
        source.InitAsHead();
    }
};

class Behaviour;
class BaseBehaviourManager;

// A call an update pass makes in place of the owner's phase method, once the owner has handed it over:
// it reaches the work without touching the owner object at all (target and data are the callee's; the
// owner's instance id names it in error reports, as the owner may be gone after the call).
struct BehaviourDirectCall
{
    using Function = void (*)(void* target, void* data, int32_t ownerInstanceID);
    Function function = nullptr;
    void* target = nullptr;
    void* data = nullptr;
    int32_t ownerInstanceID = 0;
};

// One phase's membership of a behaviour: embedded in the behaviour, handed to the update managers, which
// keep their entries in arrays and tell the node where its entry is.
struct ListNode
{
    explicit ListNode(Behaviour* owner) : m_Owner(owner) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    Behaviour* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_Bucket != nullptr; }
    // Forgets the entry without touching the managers (for when they are gone).
    void Detach() { m_Bucket = nullptr; }

private:
    friend class BaseBehaviourManager;
    Behaviour* m_Owner;
    void* m_Bucket = nullptr; // the bucket holding the entry, null in none
    uint32_t m_Index = 0;     // the entry's position in the bucket's active or pending array
    bool m_Pending = false;
};
