#pragma once

// A doubly linked list threaded through nodes embedded in the listed objects. A node knows whether it is
// linked and unlinks itself in O(1), so an object leaving a list (a destroyed state, a disabled component)
// never needs the list's owner. The head is a node of its own (a ring). Main thread only.
template <class T>
class AnimationLink
{
public:
    explicit AnimationLink(T* owner = nullptr) : m_Owner(owner) {}
    ~AnimationLink() { Unlink(); }
    AnimationLink(const AnimationLink&) = delete;
    AnimationLink& operator=(const AnimationLink&) = delete;

    T* GetOwner() const { return m_Owner; }
    bool IsLinked() const { return m_Next != nullptr && m_Next != this; }
    AnimationLink* Next() const { return m_Next; }

    void Unlink()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Next = m_Prev = nullptr;
    }
    // Links node just before this one (at the end of the ring this node heads).
    void InsertBefore(AnimationLink& node)
    {
        node.Unlink();
        if (m_Next == nullptr)
            m_Next = m_Prev = this;
        node.m_Prev = m_Prev;
        node.m_Next = this;
        m_Prev->m_Next = &node;
        m_Prev = &node;
    }

private:
    T* m_Owner;
    AnimationLink* m_Prev = nullptr;
    AnimationLink* m_Next = nullptr;
};

template <class T>
class AnimationLinkList
{
public:
    AnimationLinkList() = default;
    ~AnimationLinkList() { Clear(); }
    AnimationLinkList(const AnimationLinkList&) = delete;
    AnimationLinkList& operator=(const AnimationLinkList&) = delete;

    bool IsEmpty() const { return !m_Head.IsLinked(); }
    void PushBack(AnimationLink<T>& node) { m_Head.InsertBefore(node); }
    // The first owner, or null.
    T* Front() const { return IsEmpty() ? nullptr : m_Head.Next()->GetOwner(); }
    AnimationLink<T>* FrontLink() const { return IsEmpty() ? nullptr : m_Head.Next(); }
    // Every node leaves the list.
    void Clear()
    {
        while (AnimationLink<T>* node = FrontLink())
            node->Unlink();
        m_Head.Unlink();
    }
    // Moves every node of this list to the end of other, in order.
    void MoveTo(AnimationLinkList& other)
    {
        while (AnimationLink<T>* node = FrontLink())
            other.PushBack(*node);
    }
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (AnimationLink<T>* node = FrontLink(); node != nullptr && node != &m_Head;)
        {
            AnimationLink<T>* next = node->Next();
            visit(node->GetOwner());
            node = next;
        }
    }

private:
    mutable AnimationLink<T> m_Head;
};
