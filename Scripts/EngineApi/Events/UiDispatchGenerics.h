#pragma once

#include <type_traits>

#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"

// The generic bodies of the UI framework's event dispatch, as templates the framework instantiates with
// its dispatch class. That class supplies (all static):
//   using Handler = ...;                                 the event-handler interface every handler has
//   template <class T> bool ShouldSendToComponent(Component*);
//   template <class T> bool CanHandleEvent(GameObject*);
//   template <class T> bool Execute(GameObject*, EventRecord*, UiEventFunction<T>*);  true when taken
//   void GetEventChain(GameObject* root, List<Transform*>* chain);   root's transform, then each parent
//   static List<Transform*>* s_InternalTransformList;    the shared chain list
//   static bool s_InternalTransformListInUse;            set while a dispatch walks it
namespace TavixEngine::UI
{
VortanClass* UiEventFunctionDefinition();

// The base of the UI's event records: a receiver that handled the event consumes the record.
class UiEventRecordBase : public System::Object
{
    VORTAN_CLASS(UiEventRecordBase, System::Object)

public:
    void ClearConsumed() { consumed = false; }
    void Consume() { consumed = true; }
    bool IsConsumed() { return consumed; }

    bool consumed = false;
};

// The call the dispatch makes on one handler: (handler, event record). One body serves every handler
// interface.
template <class T1>
class UiEventFunction : public System::MulticastDelegate
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            UiEventFunctionDefinition(), {VortanClassOf<T1>()}, static_cast<int32_t>(sizeof(UiEventFunction)), &RegisterMembers);
        return s_Class;
    }
    void Invoke(T1 handler, UiEventRecordBase* eventData)
    {
        VortanDelegateCall<void, T1, UiEventRecordBase*>(this, handler, eventData);
    }

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = UiEventFunction;
        VortanMembers<ThisClass> members(builder);
        VORTAN_METHOD(Invoke, kVortanMethodSlot);
    }
};

template <class Dispatch>
struct UiDispatchGenerics
{
    using Handler = typename Dispatch::Handler;
    using TransformList = System::Collections::Generic::List<Transform*>;

    // Appends the object's components that take events of T, as handlers.
    template <class T>
    static void CollectHandlers(GameObject* gameObject, System::Collections::Generic::List<Handler*>* results)
    {
        if (results == nullptr)
        {
            System::ArgumentException* exception =
                VortanNewException<System::ArgumentException>("The handler list must not be null.");
            exception->_paramName = System::String::New("results");
            VortanApiRaiseException(exception);
        }
        if (TavixEngine::Object::Equal(gameObject, nullptr) || !gameObject->get_activeInHierarchy())
            return;
        System::Collections::Generic::List<Component*>* components = UiListPool<Component*>::Get();
        gameObject->GetComponentsIntoList<Component>(components);
        for (Component* component : *components)
        {
            if (Dispatch::template ShouldSendToComponent<T>(component))
                results->Add(VortanAs<Handler>(component));
        }
        UiListPool<Component*>::Release(components);
    }

    template <class T>
    static T* RequireEventData(UiEventRecordBase* data)
    {
        if (T* typed = VortanAs<T>(data))
            return typed;
        VortanNotNull(data);
        System::ArrayOf<System::Object*>* values = System::ArrayOf<System::Object*>::New(2);
        values->Data()[0] = data->GetType();
        values->Data()[1] = VortanApiClassGetSystemType(T::StaticClass());
        System::ArgumentException* exception = VortanNew<System::ArgumentException>();
        exception->_message = System::String::Format(System::String::New("Invalid type: {0} passed to event expecting {1}"), values);
        VortanApiRaiseException(exception);
    }

    // Runs the function on the root and up its parents; the first object that takes the event, or null.
    // A dispatch started from inside an event function gets a chain list of its own from the list pool
    // instead of overwriting the one the outer dispatch is walking.
    template <class T, class EventRecord>
    static GameObject* DispatchUpHierarchy(GameObject* root, EventRecord* eventData, UiEventFunction<T*>* function)
    {
        const bool nested = Dispatch::s_InternalTransformListInUse;
        TransformList* chain = nested ? UiListPool<Transform*>::Get() : Dispatch::InternalTransformList();
        Dispatch::GetEventChain(root, chain);
        Dispatch::s_InternalTransformListInUse = true;
        GameObject* taken = nullptr;
        try
        {
            for (int32_t i = 0; i < chain->get_Count() && taken == nullptr; ++i)
            {
                GameObject* candidate = chain->get_Item(i)->get_gameObject();
                if (Dispatch::template Execute<T>(candidate, eventData, function))
                    taken = candidate;
            }
        }
        catch (...)
        {
            Finish(nested, chain);
            throw;
        }
        Finish(nested, chain);
        return taken;
    }

    template <class T>
    static GameObject* FindHandlerUpwards(GameObject* root)
    {
        if (TavixEngine::Object::Equal(root, nullptr))
            return nullptr;
        for (Transform* transform = root->get_transform(); TavixEngine::Object::NotEqual(transform, nullptr);
             transform = transform->GetParent())
        {
            GameObject* gameObject = transform->get_gameObject();
            if (Dispatch::template CanHandleEvent<T>(gameObject))
                return gameObject;
        }
        return nullptr;
    }

private:
    static void Finish(bool nested, TransformList* chain)
    {
        if (nested)
            UiListPool<Transform*>::Release(chain);
        else
            Dispatch::s_InternalTransformListInUse = false;
    }
};

// The component of type T on the object, added when it has none alive.
template <class T>
T* FindOrAddComponent(GameObject* gameObject)
{
    T* existing = VortanNotNull(gameObject)->GetComponentOfType<T>();
    if (TavixEngine::Object::IsAlive(existing))
        return existing;
    return gameObject->AddComponentOfType<T>();
}
} // namespace TavixEngine::UI
