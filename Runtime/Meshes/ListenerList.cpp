/*
 * Keeps listeners in a circular doubly linked list closed by the head node, so linking and
 * unlinking need no special case for an empty list or its ends. A null next marks a node that is
 * in no list; Unlink and NotifyAndClear both leave nodes that way.
 */
#include "Runtime/Meshes/ListenerList.h"

void ListenerList::Unlink(ListenerNode& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

void ListenerList::PushBack(ListenerNode& node)
{
    Unlink(node);
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
}

void ListenerList::Notify(int kind)
{
    if (kind != kObjectDeleted && kind != kObjectChanged)
        return;
    for (ListenerNode* node = m_Head.next; node != &m_Head;)
    {
        ListenerNode* next = node->next; // a listener may unlink itself
        if (node->listener != nullptr)
        {
            if (kind == kObjectDeleted)
                node->listener->OnObjectDeleted();
            else
                node->listener->OnObjectChanged();
        }
        node = next;
    }
}

void ListenerList::NotifyAndClear(int kind)
{
    Notify(kind);
    for (ListenerNode* node = m_Head.next; node != &m_Head;)
    {
        ListenerNode* next = node->next;
        // Owners that unlink their node later then find nothing to do.
        node->previous = node->next = nullptr;
        node = next;
    }
    m_Head.previous = m_Head.next = &m_Head;
}
