/*
 * Destroys objects immediately, behind checks that log an error when they refuse. Both public
 * destroy calls pass through DestroyWithOptions, which sends components, game objects and other
 * objects down separate paths. A hierarchy is handled in passes that share one list: deactivate,
 * mark and list the subtree, detach survivors and the root, then delete from the list. Marking has
 * to precede batching, because AddMarkedGameObject turns away a game object that is not marked.
 * Callbacks run during these steps, so the component path looks the object up again before it goes
 * on.
 */
#include "Runtime/Objects/ObjectDestruction.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/ScriptComponentIdentity.h"

using namespace ClassID;

namespace
{
constexpr unsigned kHideFlagDontAllowDestruction = 64;
// How far ahead the deletion loop fetches game objects, their component lists, then their components:
// each stage reads what the stage before fetched.
constexpr size_t kPrefetchGameObjectsAhead = 12;
// Each distance must be smaller than the one before it. For the game object at index 12, the
// object is fetched at i = 0, its component list at i = 4 and its components at i = 8, before the
// loop uses it at i = 12.
constexpr size_t kPrefetchComponentListsAhead = 8;
constexpr size_t kPrefetchComponentsAhead = 4;

constexpr const char* kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char* kGameObjectInActivation = "Cannot destroy GameObject while it is being activated or deactivated.";

// The two switches are independent: allowDestroyingAssets lets persistent objects through, while
// force skips only the CanRemoveComponent call. The remaining refusals apply whatever the options
// say.
struct DestroyOptions
{
    bool allowDestroyingAssets;
    bool force;
};

int ClassIDOf(const Object& object)
{
    return object.GetType()->classID;
}

// Null for a root, for a game object without a transform, and for a parent transform that has no
// game object.
GameObject* ParentGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.FindTransform();
    return transform != nullptr && transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
}

// The script answers for a script component, else null.
const ScriptComponentIdentity* ScriptIdentityOf(const Tavix::Component& component)
{
    const ScriptComponentIdentity* identity = GetScriptComponentIdentity();
    return identity != nullptr && identity->IsScript(component) ? identity : nullptr;
}

// "Name (Script)" for a script, else the class name.
core::string ComponentDisplayName(const Tavix::Component& component)
{
    if (const ScriptComponentIdentity* scripts = ScriptIdentityOf(component))
        return core::string(scripts->GetScriptClassName(component)) + " (Script)";
    return Object::GetTypeName(&component);
}

// Scripts are compared by script class and everything else by ClassID. A script whose class is
// null matches nothing, not even itself, so CanRemoveComponent does not count it as its own
// equivalent.
bool IsEquivalent(const Tavix::Component& a, const Tavix::Component& b)
{
    if (const ScriptComponentIdentity* scripts = ScriptIdentityOf(a))
    {
        VortanClass* klass = scripts->GetScriptClass(a);
        return scripts->IsScript(b) && klass != nullptr && klass == scripts->GetScriptClass(b);
    }
    return ClassIDOf(a) == ClassIDOf(b);
}

// Returns 1 only when this call frees the component. The refusals come first, so nothing has been
// changed when one of them returns 0; after them come deactivation, notification, removal from the
// owner and freeing, in that order.
int DestroyComponentChecked(Tavix::Component& component, const DestroyOptions& options)
{
    if (const ScriptComponentIdentity* scripts = ScriptIdentityOf(component))
    {
        if (scripts->IsScriptBeingDestroyed(component))
        {
            ErrorString(kDestroyedTwice);
            return 0;
        }
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without an owner there is no list to leave and no active state to end, so the component is
    // notified and freed at once.
    if (gameObject == nullptr)
    {
        component.WillDestroyGameObject();
        DestroyAndFreeObject(&component);
        return 1;
    }
    // Taken before any callback runs, because after one the component may be gone and its ID can
    // no longer be read from it.
    const int32_t instanceID = component.GetInstanceID();
    if ((GetScriptCallbackGuard() & kDisallowImmediateDestroy) != 0)
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, animation "
                          "event callbacks or OnValidate. You must use Destroy instead.",
                          instanceID);
        return 0;
    }
    // An owner that is being destroyed takes its components with it, so freeing one here would
    // destroy it a second time.
    if (gameObject->IsBeingDestroyed())
    {
        ErrorString(kDestroyedTwice);
        return 0;
    }
    if (gameObject->IsInActivationPass())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject->GetInstanceID());
        return 0;
    }
    core::string reason;
    if (!options.force && !CanRemoveComponent(&component, &reason))
    {
        ErrorStringObject(reason, instanceID);
        return 0;
    }
    // Forced calls skip CanRemoveComponent and its transform test, so this check keeps them from
    // removing a transform as well. It covers both transform classes.
    const int classID = ClassIDOf(component);
    if (classID == kTransform || classID == kRectTransform)
    {
        const char* className = Object::GetTypeName(&component);
        ErrorStringObject(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                                 "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                 className, gameObject->GetName(), className),
                          instanceID);
        return 0;
    }

    // Callbacks below may destroy the component themselves: go on only while the id still names it.
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(1);
        // Only the address is compared, since the object may already be freed. The result is 0
        // because the callback, not this call, destroyed it.
        if (FindRegisteredObject(instanceID) != &component)
            return 0;
    }
    component.WillDestroyGameObject();
    if (FindRegisteredObject(instanceID) != &component)
        return 0;
    // Owner and index are read only now, because the callbacks above may have changed the
    // component list and an earlier index could point at another component.
    GameObject* owner = component.GetGameObjectPtr();
    const int index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
    if (index < 0)
        ErrorStringObject("Component Removing internal failure", instanceID);
    else
        owner->RemoveComponentAtIndex(index);
    // Freed last, after the owner's list has dropped its entry, so that the list does not keep a
    // pointer to freed memory. A missing entry is logged but does not stop the freeing.
    DestroyAndFreeObject(&component);
    return 1;
}

// All refusals are decided before DestroyGameObjectHierarchy, which starts by deactivating the
// game object and so cannot be undone by a later check.
int DestroyGameObjectChecked(GameObject& gameObject)
{
    if ((GetScriptCallbackGuard() & kDisallowImmediateDestroy) != 0)
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                          "event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return 0;
    }
    if (gameObject.IsBeingDestroyed())
    {
        ErrorString(kDestroyedTwice);
        return 0;
    }
    if (gameObject.IsInActivationPass())
    {
        ErrorStringObject(kGameObjectInActivation, gameObject.GetInstanceID());
        return 0;
    }
    // The parent's state matters because destruction takes this game object out of the parent's
    // children, which must not change while the parent is switching those children on or off.
    const GameObject* parent = ParentGameObject(gameObject);
    if (parent != nullptr &&
        (parent->GetActivationState() & (GameObject::kActivatingChildren | GameObject::kDeactivatingChildren)) != 0)
    {
        ErrorStringObject("Cannot destroy GameObject while it's parent is being activated or deactivated.",
                          gameObject.GetInstanceID());
        return 0;
    }
    DestroyGameObjectHierarchy(gameObject);
    return 1;
}

// The hide flag and asset checks stand before the casts, so they cover components and game objects
// as well as plain objects. Null returns 0 without a log entry.
int DestroyWithOptions(Object* object, const DestroyOptions& options)
{
    if (object == nullptr)
        return 0;
    if (!CheckDestroyAllowed(object))
        return 0;
    if (object->IsPersistent() && !options.allowDestroyingAssets)
    {
        ErrorStringObject("Destroying assets is not permitted to avoid data loss.", object->GetInstanceID());
        return 0;
    }
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
        return DestroyComponentChecked(*component, options);
    if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
        return DestroyGameObjectChecked(*gameObject);
    // Recognised by type name rather than by a cast. The refusal holds for forced calls too.
    if (std::strcmp(Object::GetTypeName(object), "AssetBundle") == 0)
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                          "AssetBundle.",
                          object->GetInstanceID());
        return 0;
    }
    DestroyAndFreeObject(object);
    return 1;
}

// Marks the subtree; game objects in their own activation pass are refused and collected as survivors.
// marked (may be null) receives the marked game objects children first, siblings in order: the order
// their deletion takes, so that it needs no second walk over the transforms.
// transform is the game object's (its parent's walk knows it).
// prefetch runs ahead of the walk.
void MarkSubtree(GameObject& gameObject, Transform* transform, int& counter, dynamic_array<GameObject*>* survivors,
                 dynamic_array<GameObject*>* marked, SubtreePrefetch& prefetch)
{
    // Returning here prunes the whole branch: the descendants of a refused game object are neither
    // marked nor counted, and they stay attached to it when it survives.
    if (gameObject.IsInActivationPass())
    {
        ErrorStringObject(kGameObjectInActivation, gameObject.GetInstanceID());
        if (survivors != nullptr)
            survivors->push_back(&gameObject);
        return;
    }
    prefetch.Step();
    gameObject.PrepareForDestroy();
    // Counts the components plus the game object itself. A root with 3 components and one child
    // with 2 gives 4 + 3 = 7.
    counter += gameObject.GetComponentCount() + 1;
    if (transform != nullptr)
    {
        PrefetchChildTransforms(*transform);
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            PrefetchNextChildGameObject(*transform, i);
            Transform* childTransform = transform->GetChild(i);
            if (GameObject* child = childTransform->GetGameObjectPtr())
                MarkSubtree(*child, childTransform, counter, survivors, marked, prefetch);
        }
    }
    // Added after the recursion, which yields children first. If A has children B and C, and B has
    // child D, the list becomes D, B, C, A.
    if (marked != nullptr)
        marked->push_back(&gameObject);
}

// Adds one marked game object's components, then the game object, to the batch.
void AddMarkedGameObject(GameObject& gameObject, DeletionBatch& batch)
{
    // DestroyHierarchyObjects walks every child, marked or not, so it can arrive at a game object
    // that MarkSubtree refused. Such an object is logged and left out of the batch together with
    // its components.
    if (!gameObject.IsBeingDestroyed() || gameObject.IsInActivationPass())
    {
        ErrorStringObject(kGameObjectInActivation, gameObject.GetInstanceID());
        return;
    }
    CheckDestroyAllowed(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // MarkSubtree counted empty entries too, so the batch can receive fewer objects than the
        // counter says.
        if (component == nullptr)
            continue;
        CheckDestroyAllowed(component);
        AddToDeletionBatch(component, batch);
    }
    AddToDeletionBatch(&gameObject, batch);
}
} // namespace

int DestroyObjectChecked(Object* object, bool allowDestroyingAssets)
{
    return DestroyWithOptions(object, DestroyOptions{allowDestroyingAssets, false});
}

// Hide flags, the callback guard, activation passes and the transform check can still refuse a
// forced call.
int DestroyObjectCheckedForced(Object* object)
{
    return DestroyWithOptions(object, DestroyOptions{true, true});
}

bool CheckDestroyAllowed(Object* object)
{
    // Tests a single bit, so other hide flags set on the object make no difference.
    if ((object->GetHideFlags() & kHideFlagDontAllowDestruction) == 0)
        return true;
    ErrorStringObject(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()),
                      object->GetInstanceID());
    return false;
}

// The error text is cleared first, so it stays empty on success and also when the component is
// null or not in its game object's list. It is filled only for a transform or a dependency.
bool CanRemoveComponent(Tavix::Component* component, core::string* error)
{
    if (error != nullptr)
        error->clear();
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || gameObject->GetComponentIndex(component) < 0)
        return false;
    const int classID = ClassIDOf(*component);
    if (classID == kTransform)
    {
        if (error != nullptr)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            gameObject->GetName());
        return false;
    }

    ComponentRequirements& requirements = GetComponentRequirements();
    core::string dependents;
    int equivalents = 0;
    // One pass gathers both facts the decision needs: the names of the components that require
    // this ClassID, and how many components are equivalent to this one. The component itself is
    // part of the pass.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Tavix::Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        if (requirements.GetRequiredClassIDs(ClassIDOf(*other)).Contains(classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += Object::GetTypeName(other);
        }
        if (IsEquivalent(*component, *other))
            ++equivalents;
    }
    // A component normally counts as its own equivalent, so 2 means that another one stays behind.
    // With one component of a required class the count is 1 and removal is refused; with two of
    // them the count is 2 and either may go, even though the dependents are still listed.
    if (equivalents < 2 && !dependents.empty())
    {
        if (error != nullptr)
            *error = Format("Can't remove %s because %s depends on it", ComponentDisplayName(*component).c_str(),
                            dependents.c_str());
        return false;
    }
    return true;
}

// Passes no lists, so refused game objects are logged but not reported to the caller, and the
// deletion order has to come from a later walk such as DestroyHierarchyObjects.
void MarkHierarchyForDestroy(GameObject& gameObject, int& counter)
{
    Transform* transform = gameObject.FindTransform();
    SubtreePrefetch prefetch(transform);
    MarkSubtree(gameObject, transform, counter, nullptr, nullptr, prefetch);
}

// Expects the subtree to be marked already. The recursion runs before the game object itself is
// added, which gives the same children-first order as the list MarkSubtree builds. A child
// transform without a game object is skipped along with everything below it.
void DestroyHierarchyObjects(GameObject& gameObject, DeletionBatch& batch)
{
    if (Transform* transform = gameObject.FindTransform())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                DestroyHierarchyObjects(*child, batch);
        }
    }
    AddMarkedGameObject(gameObject, batch);
}

// 1. Deactivate (components see OnDisable while the hierarchy is intact).
// 2. Mark the subtree, listing the marked game objects in deletion order; survivors (in their own
//    activation pass) leave it as roots so nothing freed stays their parent. A marked game object
//    can neither change parent nor be destroyed again, so the list stays the hierarchy's.
// 3. Leave the parent's children, then free the marked objects in deletion batches, from the list.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(2);

    int counter = 0;
    dynamic_array<GameObject*> survivors(MemoryLabel::TempAlloc);
    dynamic_array<GameObject*> marked(MemoryLabel::TempAlloc);
    Transform* const rootTransform = gameObject.FindTransform();
    SubtreePrefetch prefetch(rootTransform);
    MarkSubtree(gameObject, rootTransform, counter, &survivors, &marked, prefetch);
    // Survivors are detached only after the marking walk has ended, because changing a parent
    // during it would alter the child lists being iterated.
    for (GameObject* survivor : survivors)
    {
        // The root can itself be refused when it is in an activation pass. It then keeps its place
        // under its parent, nothing is marked, and the function returns at the zero counter below.
        if (survivor == &gameObject)
            continue;
        Transform* transform = survivor->FindTransform();
        if (transform != nullptr && !transform->SetParent(nullptr))
            ErrorStringObject("A game object that survived its parent's destruction could not leave it.",
                              survivor->GetInstanceID());
    }

    // A refused root is not in the being-destroyed state and skips this. For a marked one, leaving
    // the parent's children keeps the remaining parent from holding a pointer to a freed
    // transform.
    if (Transform* transform = gameObject.FindTransform(); transform != nullptr && gameObject.IsBeingDestroyed())
    {
        transform->RemoveFromParentChildren(true);
        transform->SetParentInternal(nullptr);
    }
    if (counter == 0)
        return;
    DeletionBatch batch;
    BeginDeletionBatch(batch, counter);
    // The look-ahead reads only entries after i, which have not yet been added to the batch. Each
    // stage has its own bound, so short lists simply use fewer: with 5 marked game objects only
    // the component stage runs, once, at i = 0.
    for (size_t i = 0; i < marked.size(); ++i)
    {
        // The hierarchy no longer fits the caches after the passes before: fetch a few game objects,
        // their component lists and components ahead.
        if (i + kPrefetchGameObjectsAhead < marked.size())
            __builtin_prefetch(marked[i + kPrefetchGameObjectsAhead]);
        if (i + kPrefetchComponentListsAhead < marked.size())
            __builtin_prefetch(marked[i + kPrefetchComponentListsAhead]->GetComponentList().data());
        if (i + kPrefetchComponentsAhead < marked.size())
        {
            for (const ComponentPair& pair : marked[i + kPrefetchComponentsAhead]->GetComponentList())
                __builtin_prefetch(pair.GetComponentPtr());
        }
        AddMarkedGameObject(*marked[i], batch);
    }
    // Committed once, after the last marked game object has been added, to finish the batch begun
    // above.
    CommitDeletionBatch(batch);
}
