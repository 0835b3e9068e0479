#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Scripts/EngineApi/Object.h"

// The object model's script classes: Component (everything attached to a game object), Behaviour (a
// component that can be switched off), GameObject and Resources. Generic members take their type from
// the template argument, call the one non-generic body and cast its result (Object.h).
namespace TavixEngine
{
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::SendMessageOptions)
VORTAN_DECLARE_ENUM(TavixEngine::PrimitiveType)

namespace TavixEngine
{
class GameObject;
class Transform;
class Component;

// The fast component lookup's result record on the caller's stack: the engine writes the found
// component into the pointer-sized slot just before the address of the marker.
struct FastPathResult
{
    System::Object* component = nullptr;
    void* marker = nullptr;

    // Derived from the whole record, so the compiler sees the engine may write any of it.
    void* MarkerAddress() { return reinterpret_cast<char*>(this) + offsetof(FastPathResult, marker); }
};
static_assert(sizeof(FastPathResult) == 2 * sizeof(void*), "two pointer-sized slots");

class Component : public Object
{
    VORTAN_CLASS(Component, Object)

public:
    Transform* get_transform();
    GameObject* get_gameObject();
    // The first component of the type on the game object, written into result; one engine call.
    System::Object* GetComponentFastPath(System::Type* type, void* resultMarker)
    {
        return VortanCallInternal<Component_GetComponentFastPath>(this, type, resultMarker);
    }
    Component* GetComponent(System::String* typeName);
    void GetComponentsForListInternal(System::Type* searchType, System::Object* resultList);
    bool CompareTag(System::String* tag);
    void SendMessageUpwards(System::String* methodName, System::Object* value, SendMessageOptions options);
    void SendMessageUpwards(System::String* methodName, System::Object* value);
    void SendMessageUpwards(System::String* methodName);
    void SendMessageUpwards(System::String* methodName, SendMessageOptions options);
    void SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options);
    void SendMessage(System::String* methodName, System::Object* value);
    void SendMessage(System::String* methodName);
    void SendMessage(System::String* methodName, SendMessageOptions options);
    void BroadcastMessage(System::String* methodName, System::Object* value, SendMessageOptions options);
    void BroadcastMessage(System::String* methodName, System::Object* value);
    void BroadcastMessageSimple(System::String* methodName);
    void BroadcastMessage(System::String* methodName, SendMessageOptions options);

    // Through the game object (NullReferenceException when there is none).
    Component* GetComponentByType(System::Type* type);
    Component* GetComponentInChildren(System::Type* type, bool includeInactive);
    Component* GetComponentInChildren(System::Type* type) { return GetComponentInChildren(type, false); }
    System::ArrayOf<Component*>* GetComponentsInChildren(System::Type* type, bool includeInactive);
    System::ArrayOf<Component*>* GetComponentsInChildren(System::Type* type) { return GetComponentsInChildren(type, false); }
    Component* GetComponentInParent(System::Type* type);
    System::ArrayOf<Component*>* GetComponentsInParent(System::Type* type, bool includeInactive);
    System::ArrayOf<Component*>* GetComponentsInParent(System::Type* type) { return GetComponentsInParent(type, false); }
    System::ArrayOf<Component*>* GetComponents(System::Type* type);
    void GetComponents(System::Type* type, System::Object* resultList) { GetComponentsForListInternal(type, resultList); }
    System::String* GetTag();
    void SetTag(System::String* tag);

    // The zero-allocation lookup: one engine call, no cast check (the engine answers only Ts).
    template <class T>
    T* GetComponentOfType()
    {
        FastPathResult result;
        GetComponentFastPath(TypeArgument<T>(), result.MarkerAddress());
        return static_cast<T*>(result.component);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false)
    {
        return CastToTypeArgument<T>(GetComponentInChildren(TypeArgument<T>(), includeInactive));
    }
    template <class T>
    T* GetComponentInParent()
    {
        return CastToTypeArgument<T>(GetComponentInParent(TypeArgument<T>()));
    }
    template <class T>
    System::ArrayOf<T*>* GetComponents();
    template <class T>
    System::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive = false);
    template <class T>
    System::ArrayOf<T*>* GetComponentsInParent(bool includeInactive = false);
};

class Behaviour : public Component
{
    VORTAN_CLASS(Behaviour, Component)

public:
    bool get_enabled();
    void set_enabled(bool enabled);
    // Enabled, and its game object active in the hierarchy.
    bool get_isActiveAndEnabled();
};

class GameObject : public Object
{
    VORTAN_CLASS(GameObject, Object)

public:
    // Each makes the engine game object, with a transform, and binds it to this wrapper.
    GameObject(); // "New Game Object"
    explicit GameObject(System::String* name);
    // Then adds the components in array order; a null array raises after the object exists.
    GameObject(System::String* name, System::ArrayOf<System::Type*>* components);

    static void Internal_CreateGameObject(GameObject* self, System::String* name);
    static GameObject* CreatePrimitive(PrimitiveType type);
    Component* GetComponent(System::Type* type);
    System::Object* GetComponentFastPath(System::Type* type, void* resultMarker)
    {
        return VortanCallInternal<GameObject_GetComponentFastPath>(this, type, resultMarker);
    }
    Component* GetComponentInChildren(System::Type* type, bool includeInactive);
    Component* GetComponentInChildren(System::Type* type) { return GetComponentInChildren(type, false); }
    Component* GetComponentInParent(System::Type* type);
    // The component search: the flags as named; with a list the list is filled and null returned.
    // A typed search's array has the searched class as its element class (covariant with Component[]).
    System::ArrayOf<Component*>* GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType,
                                                       bool recursive, bool includeInactive, bool reverse,
                                                       System::Object* resultList);
    Transform* get_transform();
    int32_t get_layer();
    void set_layer(int32_t layer);
    void set_active(bool value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    System::String* get_tag();
    void set_tag(System::String* tag);
    static GameObject* FindGameObjectWithTag(System::String* tag);
    static GameObject* FindWithTag(System::String* tag) { return FindGameObjectWithTag(tag); }
    static System::ArrayOf<GameObject*>* FindGameObjectsWithTag(System::String* tag);
    static GameObject* Find(System::String* name);
    void SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options);
    void BroadcastMessage(System::String* methodName, System::Object* value, SendMessageOptions options);
    void BroadcastMessageSimple(System::String* methodName);
    Component* Internal_AddComponentWithType(System::Type* type);
    Component* AddComponent(System::Type* type) { return Internal_AddComponentWithType(type); }
    System::ArrayOf<Component*>* GetComponents(System::Type* type);
    System::ArrayOf<Component*>* GetComponentsInChildren(System::Type* type, bool includeInactive);
    System::ArrayOf<Component*>* GetComponentsInParent(System::Type* type, bool includeInactive);
    GameObject* GetSelf() { return this; }

    template <class T>
    T* GetComponentOfType()
    {
        FastPathResult result;
        GetComponentFastPath(TypeArgument<T>(), result.MarkerAddress());
        return static_cast<T*>(result.component);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false)
    {
        return CastToTypeArgument<T>(GetComponentInChildren(TypeArgument<T>(), includeInactive));
    }
    template <class T>
    T* AddComponentOfType()
    {
        return CastToTypeArgument<T>(AddComponent(TypeArgument<T>()));
    }
    template <class T>
    System::ArrayOf<T*>* GetComponentsOfType()
    {
        return TypedArray<T>(GetComponentsInternal(TypeArgument<T>(), true, false, true, false, nullptr));
    }
    template <class T>
    System::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive)
    {
        return TypedArray<T>(GetComponentsInternal(TypeArgument<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T>
    System::ArrayOf<T*>* GetComponentsInParent(bool includeInactive)
    {
        return TypedArray<T>(GetComponentsInternal(TypeArgument<T>(), true, true, includeInactive, true, nullptr));
    }
    template <class T>
    void GetComponentsIntoList(System::Collections::Generic::List<T*>* list)
    {
        GetComponentsInternal(TypeArgument<T>(), false, false, true, false, list);
    }
    template <class T>
    void GetComponentsInChildren(bool includeInactive, System::Collections::Generic::List<T*>* list)
    {
        GetComponentsInternal(TypeArgument<T>(), true, true, includeInactive, false, list);
    }
    template <class T>
    void GetComponentsInParent(bool includeInactive, System::Collections::Generic::List<T*>* list)
    {
        GetComponentsInternal(TypeArgument<T>(), true, true, includeInactive, true, list);
    }

private:
    // A search result as a T array (the engine made it with T's element class).
    template <class T>
    static System::ArrayOf<T*>* TypedArray(System::Array* array)
    {
        if (array != nullptr && array->m_VortanClass != System::ArrayOf<T*>::StaticClass())
            RaiseTypeArgumentCast(array, VortanApiClassGetSystemType(System::ArrayOf<T*>::StaticClass()));
        return static_cast<System::ArrayOf<T*>*>(array);
    }
};

// Assets by path and type from the player's resource table, and built-in assets.
class Resources : public System::Object
{
    VORTAN_CLASS(Resources, System::Object)

public:
    // The first asset of the type under the path (compared in lower case), or null.
    static TavixEngine::Object* Load(System::String* path, System::Type* type);
    static TavixEngine::Object* GetBuiltinResource(System::Type* type, System::String* path);
    template <class T>
    static T* GetBuiltinResource(System::String* path)
    {
        return CastToTypeArgument<T>(GetBuiltinResource(TypeArgument<T>(), path));
    }
    template <class T>
    static System::ArrayOf<T*>* CastObjectArray(System::ArrayOf<TavixEngine::Object*>* objects)
    {
        return TavixEngine::CastObjectArray<T>(objects);
    }
};

template <class T>
System::ArrayOf<T*>* Component::GetComponents()
{
    return VortanNotNull(get_gameObject())->GetComponentsOfType<T>();
}

template <class T>
System::ArrayOf<T*>* Component::GetComponentsInChildren(bool includeInactive)
{
    return VortanNotNull(get_gameObject())->GetComponentsInChildren<T>(includeInactive);
}

template <class T>
System::ArrayOf<T*>* Component::GetComponentsInParent(bool includeInactive)
{
    return VortanNotNull(get_gameObject())->GetComponentsInParent<T>(includeInactive);
}
} // namespace TavixEngine
