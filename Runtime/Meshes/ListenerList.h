#pragma once

// An intrusive list of listeners that hear when the object holding the list is deleted or changed
// (a mesh's bounds, a canvas). The head's links point at itself while the list is empty. Nodes are
// owned by whoever linked them; the list never frees one.
class IListener
{
public:
    virtual void OnObjectDeleted() = 0;
    virtual void OnObjectChanged() = 0;

protected:
    ~IListener() = default;
};

struct ListenerNode
{
    ListenerNode* previous = nullptr;
    ListenerNode* next = nullptr;
    IListener* listener = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class ListenerList
{
public:
    enum Kind
    {
        kObjectDeleted = 0,
        kObjectChanged = 1,
    };

    ListenerList() { m_Head.previous = m_Head.next = &m_Head; }
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    // Appends node (unlinking it from any list first).
    void PushBack(ListenerNode& node);
    static void Unlink(ListenerNode& node);

    // Kind 0 calls every listener's OnObjectDeleted, kind 1 OnObjectChanged, in list order; any other
    // kind calls nothing.
    void Notify(int kind);
    // Notify, then every node's links become null and the list is empty; listeners are not told.
    void NotifyAndClear(int kind);

private:
    ListenerNode m_Head;
};
