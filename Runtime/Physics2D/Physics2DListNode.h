#pragma once

#include "Runtime/Objects/ListNode.h"

// An element of one of the manager's intrusive lists, embedded in its owner.
template <class Owner>
struct Physics2DListNode : ListElement
{
    explicit Physics2DListNode(Owner* inOwner) : owner(inOwner) {}
    Physics2DListNode(const Physics2DListNode&) = delete;
    Physics2DListNode& operator=(const Physics2DListNode&) = delete;
    ~Physics2DListNode() { RemoveFromList(); }

    Owner* owner;
};

// Calls visit(owner) for every element of the list headed by head; the next element is taken first,
// so visit may unlink (or destroy) the current one.
template <class Owner, class Visit>
void ForEachInList(ListElement& head, Visit&& visit)
{
    ListElement* element = head.next;
    while (element != &head)
    {
        ListElement* next = element->next;
        visit(static_cast<Physics2DListNode<Owner>*>(element)->owner);
        element = next;
    }
}
