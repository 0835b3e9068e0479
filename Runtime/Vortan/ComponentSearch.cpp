/*
 * Answers scripts' component queries by type or by name. A query by type is first classified as
 * native, script class or interface; Search then walks the chosen objects and asks a Matcher about
 * each component, while a visitor collects matches or stops at the first. Results leave as managed
 * wrappers, singly, in a new array or in a refilled list. GetComponentByType bypasses that walk
 * for native types, using a per-thread memory of the last type lookup, and falls back to the
 * general search otherwise. GetComponentByName resolves a name to a native type or script class on
 * its own path.
 */
#include "Runtime/Vortan/ComponentSearch.h"

#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingList.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
// Decides whether the component at one index of a game object answers the query. nativeType is
// read only for kSearchNative, klass only for the other two kinds.
struct Matcher
{
    ComponentSearchKind kind;
    ScriptingClass* klass;
    const TypeRecord* nativeType;
    const ScriptingManager* manager;

    bool operator()(const GameObject& gameObject, int index) const
    {
        // The type index alone decides here, so the component itself is not touched.
        if (kind == kSearchNative)
            return IsDerivedFromRuntimeIndex(static_cast<uint32_t>(gameObject.GetComponentTypeIndexAtIndex(index)),
                                             nativeType);
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component == nullptr)
            return false;
        ScriptingClass* componentClass = nullptr;
        // A behaviour is judged by its script's class, which may be null; it then matches nothing.
        // Other native components can only match an interface search.
        if (component->Is<VortanBehaviour>())
            componentClass = static_cast<VortanBehaviour*>(component)->GetScriptClass();
        else if (kind == kSearchInterface && manager != nullptr)
        {
            // The engine-API class of exactly this native type.
            const uint32_t typeIndex = static_cast<uint32_t>(gameObject.GetComponentTypeIndexAtIndex(index));
            // The candidate must map back to the same type index. A class that stands for a
            // different type would otherwise have its interfaces credited to this component.
            ScriptingClass* candidate = manager->GetClassForRuntimeTypeIndex(typeIndex);
            const TypeRecord* own = candidate != nullptr ? manager->NativeTypeForScriptingClass(candidate) : nullptr;
            componentClass = own != nullptr && static_cast<uint32_t>(own->runtimeTypeIndex) == typeIndex ? candidate : nullptr;
        }
        if (componentClass == nullptr)
            return false;
        // Here the wanted class itself or one derived from it matches; interfaces go through the
        // subclass test below.
        if (kind == kSearchScriptClass)
            return componentClass == klass || ScriptingClassHasParent(componentClass, klass);
        return ScriptingClassIsSubclassOf(componentClass, klass);
    }
};

// Calls visit(component) for each match in visiting order until it answers false.
template <class Visit>
void Search(const ComponentSearchRequest& request, const Matcher& matches, Visit visit)
{
    // Returns false once the visitor has asked to stop, which the walks below pass on by ending.
    // Components are visited in index order.
    auto visitObject = [&](const GameObject& gameObject) {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (matches(gameObject, i) && !visit(gameObject.GetComponentPtrAtIndex(i)))
                return false;
        }
        return true;
    };
    GameObject* start = request.gameObject;
    // A plain query looks at the start object alone and does not test whether it is active;
    // direction and includeInactive matter only to the recursive walks.
    if (!request.recursive)
    {
        visitObject(*start);
        return;
    }
    if (request.direction == 1)
    {
        // The walk begins at the start object's own transform, so the start is subject to the
        // activity test as well. An inactive object is passed over, but its ancestors are still
        // visited.
        for (const Transform* transform = start->FindTransform(); transform != nullptr; transform = transform->GetParent())
        {
            const GameObject* gameObject = transform->GetGameObjectPtr();
            if (gameObject == nullptr)
                continue;
            if ((request.includeInactive || gameObject->IsActiveInHierarchy()) &&
                !visitObject(*gameObject))
                return;
        }
        return;
    }
    // Depth first with an explicit stack: deep hierarchies from files cannot overflow the call stack.
    if (!visitObject(*start))
        return;
    // The start object has been visited by now whatever its active state; the filter below applies
    // to descendants only.
    dynamic_array<const Transform*> pending(MemoryLabel::TempAlloc);
    auto pushChildren = [&](const Transform* transform) {
        if (transform == nullptr)
            return;
        // Children are pushed last to first so that the first one is popped first. With children A
        // and B, and A1 under A, the stack holds B, A; popping A pushes A1, and the order is A,
        // A1, B. Testing before decrementing lets the unsigned index end at zero and copes with no
        // children.
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(transform->GetChild(i));
    };
    pushChildren(start->FindTransform());
    while (!pending.empty())
    {
        const Transform* transform = pending.back();
        pending.pop_back();
        const GameObject* gameObject = transform->GetGameObjectPtr();
        // Skipping happens before the children are pushed, so an inactive object takes its whole
        // subtree out of the search, unlike in the upward walk.
        if (gameObject == nullptr || (!gameObject->IsActive() && !request.includeInactive))
            continue;
        if (!visitObject(*gameObject))
            return;
        pushChildren(transform);
    }
}

ScriptingObject* WrapperOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // An existing wrapper is handed out again, so repeated queries give a script the same object.
    if (ScriptingObject* cached = object->GetCachedScriptingObject())
        return cached;
    return GetScriptingObjectForNative(object);
}
} // namespace

// The native mapping is tested before the interface question, and without a manager no type is
// classified as native. On false, kind is left unwritten.
bool ClassifySearchType(ScriptingSystemType* type, ComponentSearchKind* kind)
{
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return false;
    const ScriptingManager* manager = GetScriptingManager();
    if (manager != nullptr && manager->NativeTypeForScriptingClass(klass) != nullptr)
        *kind = kSearchNative;
    else
        *kind = ScriptingClassIsInterface(klass) ? kSearchInterface : kSearchScriptClass;
    return true;
}

ScriptingObject* GetComponentsImplementation(const ComponentSearchRequest& request)
{
    // Checked before the game object, so a null type is reported even when the object is null too.
    if (request.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentSearchKind kind = kSearchScriptClass;
    // These early exits leave a given result list untouched, with its former contents.
    if (request.gameObject == nullptr || !ClassifySearchType(request.type, &kind))
        return nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* klass = ScriptingClassFromSystemType(request.type);
    // The manager needs no null test here: kSearchNative is only ever chosen when a manager
    // exists.
    const Matcher matches{kind, klass, kind == kSearchNative ? manager->NativeTypeForScriptingClass(klass) : nullptr,
                          manager};

    if (request.single)
    {
        Tavix::Component* found = nullptr;
        // Answering false ends the search at the first match; with none, found stays null and so
        // does the result.
        Search(request, matches, [&](Tavix::Component* component) {
            found = component;
            return false;
        });
        return WrapperOf(found);
    }

    // Matches are gathered natively first because the managed array is created at its final
    // length.
    dynamic_array<Tavix::Component*> found(MemoryLabel::TempAlloc);
    // One object's matches fit its component count: no growth on the way.
    if (!request.recursive)
        found.reserve(static_cast<size_t>(request.gameObject->GetComponentCount()));
    Search(request, matches, [&](Tavix::Component* component) {
        found.push_back(component);
        return true;
    });
    // Without an engine "Component" class the wanted class serves as element class.
    ScriptingClass* componentClass = GetCoreScriptingClasses().component;
    // Callers that do not ask for the exact type get an array of the general component class,
    // whatever type was searched for.
    ScriptingClass* elementClass = request.useTypeAsArrayElement || componentClass == nullptr ? klass : componentClass;
    const uint32_t count = static_cast<uint32_t>(found.size());
    if (request.resultList != nullptr)
    {
        // Refilled in place: a backing array long enough is reused, so repeated queries allocate nothing.
        ScriptingListFields* list = GetScriptingListFields(request.resultList);
        // A list without a backing array gets one even for zero matches, since its length is read
        // below.
        if (list->items == nullptr || ScriptingArrayLength(list->items) < count)
        {
            ScriptingArray* grown = ScriptingArrayNew(elementClass, sizeof(ScriptingObject*), count);
            // Returning before any field is written keeps the list's old contents, size and
            // version consistent.
            if (grown == nullptr)
                return nullptr;
            list->items = grown;
        }
        // Runs over the whole backing array, not just the matches, so that leftover references do
        // not keep old wrappers alive. With length 8 and 3 matches, slots 0 to 2 are filled, 3 to
        // 7 become null and size is 3.
        const uint32_t length = ScriptingArrayLength(list->items);
        for (uint32_t i = 0; i < length; ++i)
            ScriptingArraySetRef(list->items, i, i < count ? WrapperOf(found[i]) : nullptr);
        list->size = static_cast<int32_t>(count);
        // List<T> enumerators compare this version, so one begun before the refill notices the
        // change.
        ++list->version;
        return nullptr;
    }
    ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(ScriptingObject*), count);
    // A failed allocation skips the loop and is returned as null.
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
        ScriptingArraySetRef(array, i, WrapperOf(found[i]));
    return array;
}

namespace
{
// The engine type a script type stands for. Type objects live as long as their class, so the thread's
// last answer is kept by type object, for the table it came from.
const TypeRecord* NativeTypeOfSearchType(const ScriptingManager* manager, ScriptingSystemType* type)
{
    // One remembered answer with everything it depends on: a different manager or a new class
    // table generation makes it stale.
    struct LastLookup
    {
        const ScriptingManager* manager;
        uint32_t generation;
        ScriptingSystemType* type;
        const TypeRecord* native;
    };
    // The initial entry cannot be taken for an answer, because a null manager returns before the
    // comparison.
    thread_local LastLookup t_Last = {nullptr, 0, nullptr, nullptr};
    if (manager == nullptr)
        return nullptr;
    // A script asks for the same type over and over: the kept answer is the straight path, one
    // branch on the three compares together.
    const bool kept = (t_Last.type == type) & (t_Last.manager == manager) &
                      (t_Last.generation == manager->GetClassTableGeneration());
    if (kept) [[likely]]
        return t_Last.native;
    ScriptingClass* klass = ScriptingClassFromSystemType(type);
    const TypeRecord* native = klass != nullptr ? manager->NativeTypeForScriptingClass(klass) : nullptr;
    // A null result is remembered too, so repeated queries for a script class also skip the lookup
    // before going on to the general search.
    t_Last = {manager, manager->GetClassTableGeneration(), type, native};
    return native;
}

// The search by script class, out of line: its request record would otherwise be set up on the
// native-type path too.
[[gnu::noinline]] ScriptingObject* GetComponentByScriptClass(GameObject& gameObject, ScriptingSystemType* type)
{
    // recursive keeps its default of false, so only this object's components are searched and the
    // first match is returned.
    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.type = type;
    request.single = true;
    request.includeInactive = true;
    request.useTypeAsArrayElement = true;
    return GetComponentsImplementation(request);
}
} // namespace

ScriptingObject* GetComponentByType(GameObject& gameObject, ScriptingSystemType* type)
{
    if (type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    // For a native type this answer is final, even when the object has no such component; only
    // types without a native counterpart reach the script search.
    if (const TypeRecord* native = NativeTypeOfSearchType(GetScriptingManager(), type)) [[likely]]
        return WrapperOf(gameObject.FindComponentOfType(native));
    return GetComponentByScriptClass(gameObject, type);
}

// Tries the name as a native component type, then in the manager's script list, and last against
// the behaviours on this object. A native type that is not a component does not end the lookup;
// the name may still belong to a script.
ScriptingObject* GetComponentByName(GameObject& gameObject, const core::string& name)
{
    const TypeRecord* native = GetTypeRegistry().TypeRecordForName(name.c_str(), false);
    if (native != nullptr && IsDerivedFrom(native, TypeOf<Tavix::Component>()))
        return WrapperOf(gameObject.FindComponentOfType(native));
    if (name.empty())
        return nullptr;
    ScriptingClass* klass = nullptr;
    if (const ScriptingManager* manager = GetScriptingManager())
    {
        if (VortanScript* script = FindVortanScriptByClassName(manager->GetScriptList(), name.c_str()))
            klass = script->GetScriptClass();
    }
    if (klass == nullptr)
    {
        // Compares full class names, for scripts the list did not yield by this name. The loop
        // runs to the end, so among several matches the last one's class is used.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && component->Is<VortanBehaviour>())
            {
                auto* behaviour = static_cast<VortanBehaviour*>(component);
                if (behaviour->GetScriptFullClassName() == name)
                    klass = behaviour->GetScriptClass();
            }
        }
    }
    if (klass == nullptr)
        return nullptr;
    // Returns the first behaviour whose existing wrapper is of the class or derived from it. No
    // wrapper is created here, unlike in WrapperOf: a behaviour that has none yet is passed over.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->Is<VortanBehaviour>())
            continue;
        ScriptingObject* wrapper = component->GetCachedScriptingObject();
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            return wrapper;
    }
    return nullptr;
}
