/*
 * Tears down the current world for a scene load that replaces it, and sends messages to active
 * game objects. Both jobs take a snapshot of instance ids and look each id up again just before
 * use, because handling one object can remove others from the world. Scenes are unloaded only
 * after the destruction passes.
 */
#include "Runtime/Player/SceneReplacement.h"

#include <chrono>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

namespace
{
// A game object without a transform counts as a root, so the first destruction pass takes it too.
bool IsRootGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.FindTransform();
    return transform == nullptr || transform->GetParent() == nullptr;
}
} // namespace

void DestroyWorldForSceneLoad()
{
    const auto start = std::chrono::steady_clock::now();
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    dynamic_array<int32_t> doomed(MemoryLabel::TempAlloc);
    for (int32_t id : ids)
    {
        const Object* object = FindRegisteredObject(id);
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kKeepOnWorldDestructionHideFlag) == 0)
            doomed.push_back(id);
    }
    // Roots take their hierarchies along; whatever is left (children of kept parents) goes next.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Take a kept parent with an unkept child: pass 0 skips the child because it has a parent,
        // and pass 1 destroys it. A child of a destroyed root is already gone by then and its
        // lookup gives null.
        for (int32_t id : doomed)
        {
            GameObject* gameObject = static_cast<GameObject*>(FindRegisteredObject(id));
            if (gameObject != nullptr && (pass == 1 || IsRootGameObject(*gameObject)))
                DestroyObjectChecked(gameObject, false);
        }
    }
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->UnloadAllLoadedScenes();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ConsolePrintf("UnloadTime: %f ms\n", ms);
}

void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData* data)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    // Receivers may destroy or deactivate objects, so the lists are not walked while sending.
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    // Each list is a ring closed by its head, which stands for no game object, so the walk starts
    // at head->next and ends on coming back to the head.
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
        for (GameObjectListNode* node = head->next; node != nullptr && node != head; node = node->next)
            ids.push_back(node->owner->GetInstanceID());
    for (int32_t id : ids)
    {
        Object* object = FindRegisteredObject(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        // Activity is tested at the moment of sending. Objects that become active during the
        // sending are not in the snapshot and get no message.
        if (gameObject->IsActiveInHierarchy())
            gameObject->DispatchMessage(message, data);
    }
}

void PlayerAfterSceneReplaced()
{
    if (GameManager* physics = GetManagerBySlot(kPhysicsManagerSlot))
        physics->OnAfterLoad(0);
}
