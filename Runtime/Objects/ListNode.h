#pragma once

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

// One phase's membership of a behaviour: embedded in the behaviour, handed to the update managers.
struct ListNode : ListElement
{
    explicit ListNode(Behaviour* owner) : m_Owner(owner) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    Behaviour* GetOwner() const { return m_Owner; }

private:
    Behaviour* m_Owner;
};
