/*
 * Keeps game objects in two circular linked lists, tagged and untagged, and sends a message to the
 * active ones. Each list has a head node without an owner, so inserting and removing need no
 * special case at the ends. The lists live in one global that has to be created before use; until
 * then, and after it is destroyed, sending does nothing.
 */
#include "Runtime/Objects/ActiveGameObjectLists.h"

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"

namespace
{
ActiveGameObjectLists* g_ActiveGameObjectLists = nullptr;

void MakeEmpty(GameObjectListNode& head)
{
    // An empty list is a head linked to itself. The links hold the head's own address, so it must
    // be set up where it will stay.
    head.prev = &head;
    head.next = &head;
    head.owner = nullptr;
}

void DetachAll(GameObjectListNode& head)
{
    // Each removal moves head.next on to the following node, which ends the loop once the head
    // points at itself.
    while (head.next != &head)
        head.next->RemoveFromList();
}
} // namespace

void GameObjectListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    prev = position.prev;
    next = &position;
    // Relies on prev having been set above. Inserting before the head appends at the end of the
    // list.
    prev->next = this;
    position.prev = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return g_ActiveGameObjectLists;
}

void CreateActiveGameObjectLists()
{
    if (g_ActiveGameObjectLists != nullptr)
        return;
    g_ActiveGameObjectLists = TAVIX_NEW(ActiveGameObjectLists, MemoryLabel::BaseObject);
    if (g_ActiveGameObjectLists == nullptr)
        return;
    MakeEmpty(g_ActiveGameObjectLists->tagged);
    MakeEmpty(g_ActiveGameObjectLists->untagged);
}

void DestroyActiveGameObjectLists()
{
    if (g_ActiveGameObjectLists == nullptr)
        return;
    // Nodes are unlinked first so that none keeps a pointer to a head in freed memory.
    DetachAll(g_ActiveGameObjectLists->tagged);
    DetachAll(g_ActiveGameObjectLists->untagged);
    *g_ActiveGameObjectLists = ActiveGameObjectLists();
    TAVIX_DELETE(g_ActiveGameObjectLists, MemoryLabel::BaseObject);
    g_ActiveGameObjectLists = nullptr;
}

void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData* data)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    // Receivers may destroy or deactivate objects, so the lists are not walked while sending.
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = head->next; node != nullptr && node != head; node = node->next)
            ids.push_back(node->owner->GetInstanceID());
    for (int32_t id : ids)
    {
        // Looked up again by ID because an earlier receiver may have destroyed or deactivated this
        // object. Objects that join the lists during sending are not in ids and miss this message.
        GameObject* gameObject = DynamicObjectCast<GameObject>(InstanceIDToObject(id));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->DispatchMessage(message, data);
    }
}
