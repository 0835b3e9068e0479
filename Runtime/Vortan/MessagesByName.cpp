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

// An object held across calls that may destroy it: the pointer serves while no object has left the id
// map since it was found; after that the id is looked up again.
template <class T>
struct HeldObject
{
    int32_t id = 0;
    T* object = nullptr;
    uint64_t removals = 0;

    static HeldObject Take(T& found) { return {found.GetInstanceID(), &found, GetInstanceIDMapRemovals()}; }
};

GameObject* Resolve(const HeldObject<GameObject>& held)
{
    return held.removals == GetInstanceIDMapRemovals() ? held.object : FindGameObject(held.id);
}

VortanBehaviour* Resolve(const HeldObject<VortanBehaviour>& held)
{
    if (held.removals != GetInstanceIDMapRemovals())
        return FindBoundVortanBehaviour(held.id);
    // Still registered; the script instance may have been replaced meanwhile.
    return IsBoundVortanBehaviour(*held.object) ? held.object : nullptr;
}

// One message on its way: the receivers' buffer is reused from object to object, and the method
// found for a script class serves the next behaviour of the same class (a broadcast meets few).
class MessageDispatch
{
public:
    MessageDispatch(const char* name, ScriptingObject* argument)
        : m_Name(name), m_Argument(argument), m_Behaviours(MemoryLabel::TempAlloc)
    {
    }

    // Returns whether a method was called; survived tells whether the game object is still there.
    bool SendTo(GameObject& gameObject, bool& survived)
    {
        survived = true;
        if (!gameObject.IsActiveInHierarchy() || m_Name == nullptr)
            return false;
        const HeldObject<GameObject> self = HeldObject<GameObject>::Take(gameObject);
        // The receivers as they were before any of them ran.
        m_Behaviours.clear();
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && component->Is<VortanBehaviour>())
                m_Behaviours.push_back(HeldObject<VortanBehaviour>::Take(*static_cast<VortanBehaviour*>(component)));
        }
        bool called = false;
        // By index: a method may send a message itself, which uses another dispatch.
        for (size_t i = 0; i < m_Behaviours.size(); ++i)
        {
            // Resolved again before each call: an earlier method may have destroyed or moved it.
            VortanBehaviour* behaviour = Resolve(m_Behaviours[i]);
            if (behaviour == nullptr || behaviour->GetGameObjectPtr() != &gameObject)
                continue;
            ScriptingMethod* method = MethodOf(*behaviour);
            if (method == nullptr)
                continue;
            behaviour->CallMethodAndStartCoroutine(method, m_Argument);
            called = true;
            if (Resolve(self) != &gameObject)
            {
                survived = false;
                return true;
            }
        }
        return called;
    }

private:
    ScriptingMethod* MethodOf(const VortanBehaviour& behaviour)
    {
        if (behaviour.GetInstance() == nullptr)
            return nullptr;
        ScriptingClass* klass = behaviour.GetScriptClass();
        if (klass != m_CachedClass || klass == nullptr)
        {
            m_CachedClass = klass;
            m_CachedMethod = behaviour.FindMethodByName(m_Name).method;
        }
        return m_CachedMethod;
    }

    const char* m_Name;
    ScriptingObject* m_Argument;
    dynamic_array<HeldObject<VortanBehaviour>> m_Behaviours;
    ScriptingClass* m_CachedClass = nullptr;
    ScriptingMethod* m_CachedMethod = nullptr;
};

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
    MessageDispatch dispatch(name, argument);
    bool survived = true;
    return dispatch.SendTo(gameObject, survived);
}

bool SendMessageUpwardsFrom(GameObject& gameObject, const char* name, ScriptingObject* argument)
{
    GameObject* object = FindGameObject(gameObject.GetInstanceID());
    if (object == nullptr)
        return false;
    MessageDispatch dispatch(name, argument);
    bool called = false;
    HeldObject<GameObject> current = HeldObject<GameObject>::Take(*object);
    while (object != nullptr)
    {
        bool survived = true;
        called |= dispatch.SendTo(*object, survived);
        if (!survived)
            break;
        // The parent is read after the call: the method may have re-parented this object.
        object = Resolve(current);
        const Transform* transform = object != nullptr ? object->FindTransform() : nullptr;
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        object = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (object != nullptr)
            current = HeldObject<GameObject>::Take(*object);
    }
    return called;
}

bool BroadcastMessageFrom(GameObject& gameObject, const char* name, ScriptingObject* argument)
{
    // Depth first without recursion: a deep hierarchy from a file cannot overflow the stack. Each
    // level's children are taken after the level ran.
    GameObject* root = FindGameObject(gameObject.GetInstanceID());
    if (root == nullptr)
        return false;
    MessageDispatch dispatch(name, argument);
    bool called = false;
    dynamic_array<HeldObject<GameObject>> pending(MemoryLabel::TempAlloc);
    pending.push_back(HeldObject<GameObject>::Take(*root));
    while (!pending.empty())
    {
        const HeldObject<GameObject> held = pending.back();
        pending.pop_back();
        GameObject* current = Resolve(held);
        if (current == nullptr)
            continue;
        bool survived = true;
        called |= dispatch.SendTo(*current, survived);
        if (!survived || (current = Resolve(held)) == nullptr)
            continue;
        const Transform* transform = current->FindTransform();
        if (transform == nullptr)
            continue;
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
        {
            if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                pending.push_back(HeldObject<GameObject>::Take(*child));
        }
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
