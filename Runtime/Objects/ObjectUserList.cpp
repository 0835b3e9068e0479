/*
 * Keeps two-way links between an object and its users, so that either end can undo a link. Each
 * entry knows its counterpart's position, and so adding, moving or removing an entry must update
 * both sides.
 */
#include "Runtime/Objects/ObjectUserList.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/MessageDispatch.h"

void ObjectUserListNode::Clear()
{
    // RemoveEntry does not reset the node it takes out, so the node's own fields are cleared
    // below.
    if (m_List != nullptr)
        m_List->RemoveEntry(static_cast<size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

ObjectUserList::ObjectUserList(Object* owner) : m_Owner(owner), m_Entries(MemoryLabel::BaseObject) {}

bool ObjectUserList::Append(void* target, int32_t index)
{
    const size_t before = m_Entries.size();
    m_Entries.push_back(Entry{target, index});
    return m_Entries.size() > before; // false when the storage could not grow
}

void ObjectUserList::AddUser(ObjectUserListNode& node)
{
    // The node leaves its old list even if that is this one; if the append then fails, it stays
    // unregistered.
    node.Clear();
    if (!Append(&node, -1))
        return;
    node.m_List = this;
    node.m_Index = static_cast<int32_t>(m_Entries.size() - 1);
}

void ObjectUserList::AddMutualUser(ObjectUserList& other)
{
    // A self link would make an entry its own mirror, which removal cannot keep consistent.
    if (&other == this)
    {
        ErrorString("An object user list cannot be linked with itself.");
        return;
    }
    // Each side stores the position the other's entry gets. With 3 entries here and 5 there, the
    // new entry 3 stores 5 and its mirror, entry 5, stores 3. If the second append fails, the
    // first is undone.
    if (!Append(&other, static_cast<int32_t>(other.m_Entries.size())))
        return;
    if (!other.Append(this, static_cast<int32_t>(m_Entries.size() - 1)))
        m_Entries.pop_back();
}

// The index must name an existing entry. Removing 1 of 4 copies entry 3 into slot 1 and tells its
// target the new position 1; the removed entry's own target is not told.
void ObjectUserList::RemoveEntry(size_t index)
{
    const size_t last = m_Entries.size() - 1;
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        const Entry& moved = m_Entries[index];
        if (moved.index == -1)
            NodeOf(moved)->m_Index = static_cast<int32_t>(index);
        else
            ListOf(moved)->m_Entries[static_cast<size_t>(moved.index)].index = static_cast<int32_t>(index);
    }
    m_Entries.pop_back();
}

void ObjectUserList::Clear()
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.index == -1)
        {
            ObjectUserListNode* node = NodeOf(entry);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            // The other list's removal may rewrite the mirror positions our later entries hold, never
            // move our entries.
            ListOf(entry)->RemoveEntry(static_cast<size_t>(entry.index));
        }
    }
    // Entries stay in place until the loop is done, because removals in linked lists may still
    // write new positions into them.
    m_Entries.clear_dealloc();
}

Object* ObjectUserList::GetUserOwner(size_t index) const
{
    return OwnerOf(m_Entries[index]);
}

void ObjectUserList::SendMessage(const EngineMessage& message, MessageData* data)
{
    // If a receiver of entry 4 shrinks the list to 2 entries, the next position is min(2, 4) = 2
    // and entry 1 is served next.
    for (size_t position = m_Entries.size(); position > 0;)
    {
        const size_t current = position - 1;
        SendMessageToObject(OwnerOf(m_Entries[current]), message, data);
        position = std::min(m_Entries.size(), current);
    }
}
