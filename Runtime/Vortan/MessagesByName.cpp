#include "Runtime/Vortan/MessagesByName.h"

#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScriptCache.h"

namespace
{
GameObject* FindGameObject(int32_t instanceID)
{
    Object* object = FindRegisteredObject(instanceID);
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

// The ids of the behaviours that may receive a message, taken before any of them runs.
void CollectBehaviourIDs(const GameObject& gameObject, dynamic_array<int32_t>& ids)
{
    ids.clear();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->Is<VortanBehaviour>())
            ids.push_back(component->GetInstanceID());
    }
}

// The ids of the game objects of the direct children.
void CollectChildIDs(const GameObject& gameObject, dynamic_array<int32_t>& ids)
{
    ids.clear();
    const Transform* transform = gameObject.FindTransform();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (const GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            ids.push_back(child->GetInstanceID());
    }
}

bool InvokeDelayedCallback(Object* object, void* userData)
{
    auto* behaviour = static_cast<VortanBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(userData));
    return true;
}

void FreeName(void* userData)
{
    delete[] static_cast<char*>(userData);
}

int NameEquals(void* callUserData, void* name)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(name)) == 0 ? 1 : 0;
}
} // namespace

bool SendMessageToGameObject(GameObject& gameObject, const char* name, ScriptingObject* argument)
{
    if (!gameObject.IsActiveInHierarchy() || name == nullptr)
        return false;
    const int32_t gameObjectID = gameObject.GetInstanceID();
    dynamic_array<int32_t> behaviours(MemoryLabel::TempAlloc);
    CollectBehaviourIDs(gameObject, behaviours);
    bool called = false;
    for (int32_t id : behaviours)
    {
        // Re-resolved before each call: an earlier method may have destroyed or moved it.
        VortanBehaviour* behaviour = FindBoundVortanBehaviour(id);
        if (behaviour == nullptr || behaviour->GetGameObjectPtr() != &gameObject)
            continue;
        ScriptingMethod* method = behaviour->FindMethodByName(name).method;
        if (method == nullptr)
            continue;
        behaviour->CallMethodAndStartCoroutine(method, argument);
        called = true;
        if (FindGameObject(gameObjectID) != &gameObject)
            return true;
    }
    return called;
}

bool SendMessageUpwardsFrom(GameObject& gameObject, const char* name, ScriptingObject* argument)
{
    bool called = false;
    int32_t currentID = gameObject.GetInstanceID();
    while (GameObject* current = FindGameObject(currentID))
    {
        called |= SendMessageToGameObject(*current, name, argument);
        // The parent is read after the call: the method may have re-parented or destroyed this object.
        current = FindGameObject(currentID);
        const Transform* transform = current != nullptr ? current->FindTransform() : nullptr;
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const GameObject* next = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (next == nullptr)
            break;
        currentID = next->GetInstanceID();
    }
    return called;
}

bool BroadcastMessageFrom(GameObject& gameObject, const char* name, ScriptingObject* argument)
{
    // Depth first without recursion: a deep hierarchy from a file cannot overflow the stack. Each
    // level's children are taken as ids after the level ran.
    bool called = false;
    dynamic_array<int32_t> pending(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> children(MemoryLabel::TempAlloc);
    pending.push_back(gameObject.GetInstanceID());
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        GameObject* current = FindGameObject(id);
        if (current == nullptr)
            continue;
        called |= SendMessageToGameObject(*current, name, argument);
        current = FindGameObject(id);
        if (current == nullptr)
            continue;
        CollectChildIDs(*current, children);
        for (size_t i = children.size(); i-- > 0;)
            pending.push_back(children[i]);
    }
    return called;
}

void InvokeMethodDelayed(VortanBehaviour& behaviour, ScriptingString* name, float delay, float repeatRate)
{
    if (!(repeatRate == 0.0f || repeatRate > 0.00001f))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    const core::string text = ScriptingStringToUtf8(name);
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    constexpr int kInvokeMode = FixedStepPass | FramePass;
    calls->ScheduleCall(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeName, kInvokeMode, delay,
                        repeatRate);
}

void CancelInvokeByName(VortanBehaviour& behaviour, ScriptingString* name)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
    {
        const core::string text = ScriptingStringToUtf8(name);
        calls->CancelCalls(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals, const_cast<char*>(text.c_str()));
    }
}

void CancelInvokeAll(VortanBehaviour& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvokingByName(VortanBehaviour& behaviour, ScriptingString* name)
{
    const DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return false;
    const core::string text = ScriptingStringToUtf8(name);
    return calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, &NameEquals,
                                 const_cast<char*>(text.c_str()));
}

bool IsInvokingAny(VortanBehaviour& behaviour)
{
    const DelayedCallManager* calls = GetDelayedCallManagerPtr();
    return calls != nullptr && calls->HasDelayedCall(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}
