#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"

class Object;
class ObjectUserList;

// The using side of a user link: held by an object that uses another one (an animator playing a
// controller). Registered in at most one list; lets go of it when cleared or destroyed.
class ObjectUserListNode
{
public:
    explicit ObjectUserListNode(Object* owner) : m_Owner(owner) {}
    ~ObjectUserListNode() { Clear(); }
    ObjectUserListNode(const ObjectUserListNode&) = delete;
    ObjectUserListNode& operator=(const ObjectUserListNode&) = delete;

    // Leaves the list it is registered in, if any.
    void Clear();

    Object* GetOwner() const { return m_Owner; }
    ObjectUserList* GetList() const { return m_List; }
    // The position of its entry in the list, -1 when not registered.
    int32_t GetIndex() const { return m_Index; }
    bool IsRegistered() const { return m_List != nullptr; }

private:
    friend class ObjectUserList;

    Object* m_Owner;
    ObjectUserList* m_List = nullptr;
    int32_t m_Index = -1;
};

// The used side: the objects that use the holder, as nodes or as other lists linked both ways, so
// that a change can be announced to all of them and either side can let go cleanly. Every entry's
// target points back at it (a node's list and index, or the mirror entry of the other list).
// Entries are removed by moving the last one into the gap: their order is not kept. Main thread.
class ObjectUserList
{
public:
    explicit ObjectUserList(Object* owner);
    ~ObjectUserList() { Clear(); }
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    // Moves the node here from whatever list it was in.
    void AddUser(ObjectUserListNode& node);
    // Links the two lists both ways (each names the other's owner as a user). A list is never
    // linked with itself.
    void AddMutualUser(ObjectUserList& other);
    // Detaches every node and takes the mirror entries out of the linked lists.
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }

    // Sends the message to the owner of every target whose class handles it, last entry first.
    // Receivers may remove entries or clear the list meanwhile: the walk goes on below the lower of
    // the current size and the position just served.
    void SendMessage(const EngineMessage& message, MessageData* data);

    Object* GetOwner() const { return m_Owner; }
    size_t GetSize() const { return m_Entries.size(); }
    // The owner of the target at that position.
    Object* GetUserOwner(size_t index) const;

private:
    friend class ObjectUserListNode;

    struct Entry
    {
        void* target;  // an ObjectUserListNode when index is -1, else an ObjectUserList
        int32_t index; // the position of the mirror entry in that list, -1 for a node
    };

    static ObjectUserListNode* NodeOf(const Entry& entry) { return static_cast<ObjectUserListNode*>(entry.target); }
    static ObjectUserList* ListOf(const Entry& entry) { return static_cast<ObjectUserList*>(entry.target); }
    static Object* OwnerOf(const Entry& entry) { return entry.index == -1 ? NodeOf(entry)->m_Owner : ListOf(entry)->m_Owner; }
    // Takes entry i out: the last entry moves into its place and its target learns the new position.
    void RemoveEntry(size_t index);
    bool Append(void* target, int32_t index);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
