#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InternedName.h"

class AfterLoadQueue;
class Transform;
class SubtreePrefetch;

// One entry of a game object's component list. typeIndex is kept equal to the component's runtime
// type index so that queries test the list without touching the components.
struct ComponentPair
{
    int32_t typeIndex;
    ResolvedPPtr<Tavix::Component> component;

    Tavix::Component* GetComponentPtr() const { return component.Get(); }
};

// An object in a scene: an ordered list of components (the transform first), a layer, a tag, its own
// active flag and a name. It is active in the hierarchy only while it and all its ancestors are
// active; changing that walks its subtree, wakes the components of newly active objects and
// deactivates the others. Main thread only.
class GameObject : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(GameObject, EditorExtension)
    TAVIX_DECLARE_TRANSFER(GameObject)

public:
    // Activation state: bits 0-3 are set during an activation pass.
    enum ActivationState : int32_t
    {
        kActivationIdle = 0,
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
    };
    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint32_t kLayerCount = 32;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    // Releases the name and the component list (not the components); may run on the deletion worker.
    ~GameObject() override;
    // Main thread, while destroyed: leaves its active list. Destroyed without its hierarchy, its
    // components stay and lose their owner.
    void CleanupBeforeDestroy() override;

    // Class initialisation and clean-up: the active lists.
    static void InitializeClass();
    static void CleanupClass();

    // With mode 3 (loaded from a file) the owner links of the listed components are repaired (as in
    // CheckConsistency) and the active cache is recomputed on the next query; then the notification
    // mask and the active list are brought up to date.
    void OnAfterLoad(unsigned modeFlags) override;
    // Repairs the component list after loading (duplicates, unloadable and foreign components, owner
    // links, a single transform first) and reports each repair.
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Also on every component, in list order.
    void SetHideFlags(unsigned flags) override;

    // --- Component list ---
    // Appends the component and makes this its owner; it takes this object's hide flags, and its
    // OnAfterLoad runs with 8 when this object is active in the hierarchy, else with 0.
    void AttachComponent(Tavix::Component* component);
    // Appends and sets the owner only (built-in objects made at start-up).
    void AttachComponentQuiet(Tavix::Component* component);
    // Removes the entry (the component is not destroyed; its owner becomes null) and sends
    // "OnDidRemoveComponent" to the remaining components.
    void RemoveComponentAtIndex(int index);
    // A component being destroyed on its own leaves the list: no message, no owner change.
    void ForgetDestroyedComponent(const Tavix::Component* component);

    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Tavix::Component* GetComponentPtrAtIndex(int index) const { return m_Component[static_cast<size_t>(index)].GetComponentPtr(); }
    int32_t GetComponentTypeIndexAtIndex(int index) const { return m_Component[static_cast<size_t>(index)].typeIndex; }
    const dynamic_array<ComponentPair>& GetComponentList() const { return m_Component; }
    // For loading repairs and tests that build a list as a file would: no owner link, no message.
    dynamic_array<ComponentPair>& GetComponentListInternal() { return m_Component; }

    // The first component of the type or a type derived from it (by the entries' type indices); null
    // when none or for a null type.
    Tavix::Component* FindComponentOfType(const TypeRecord* type) const;
    Tavix::Component* FindComponentOfExactType(const TypeRecord* type) const;
    Transform* FindTransform() const;
    template <class T>
    T* GetComponent() const
    {
        return static_cast<T*>(FindComponentOfType(TypeOf<T>()));
    }
    // Entries derived from the class; 0 for an id without class.
    int CountDerivedComponents(int classID) const;
    // The first entry derived from a class that may not share a game object with classID's class.
    Tavix::Component* FindConflictingComponent(int classID) const;
    // -1 when the component is not in the list.
    int GetComponentIndex(const Tavix::Component* component) const;
    // Leaves exactly one transform, at entry 0: further transforms are merged into the kept one and
    // destroyed (a transform and a rect transform merge into the rect transform unless preferNew), a
    // missing one is added. False when more than one was found; a persistent object with several is
    // left unchanged unless allowPersistent.
    bool EnsureUniqueTransform(bool preferNew, bool allowPersistent);

    // --- Activation ---
    bool IsActive() const { return m_IsActive; }
    // Uses and fills the cache; a persistent object (an asset) is never active.
    bool IsActiveInHierarchy() const;
    void SetActive(bool value);
    // Refused with an error while the object is being destroyed or is in an activation pass.
    void Activate();
    void Deactivate(int deactivateMode);
    // One activation pass over the subtree, then the newly active components are woken.
    void ActivateRecursively(int deactivateMode);
    // The pass over this object and its subtree, collecting the components to wake into queue.
    void RunActivationPass(int deactivateMode, AfterLoadQueue& queue);
    // Re-runs activation when the active state was known (after re-parenting).
    void RefreshActivationIfKnown();
    void UpdateActiveGameObjectList();
    // Before destruction: no more activation, no more mask updates; WillDestroyGameObject on every
    // component.
    void PrepareForDestroy();
    int32_t GetActivationState() const { return m_ActivationState; }
    bool IsInActivationPass() const { return (m_ActivationState & 0xF) != 0; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    uint8_t GetActiveCacheValue() const { return m_IsActiveCached; }
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

    // --- Layer, tag, notification mask ---
    uint32_t GetLayer() const { return m_Layer; }
    // 0-31; others are refused with an error. Sends "OnLayersChanged".
    void SetLayer(uint32_t layer);
    // A count of the writes to any game object's layer (set, reset, copied for a clone, read from a
    // file): a reader that sees the same count twice knows that no layer changed in between.
    static uint64_t LayerWrites() { return s_LayerWrites.load(std::memory_order_relaxed); }
    static void NoteLayerWrite() { s_LayerWrites.fetch_add(1, std::memory_order_relaxed); }
    uint16_t GetTag() const { return m_Tag; }
    // May move the object between the active lists. Sends "OnLayersChanged".
    void SetTag(uint16_t tag);
    uint32_t GetNotificationMask() const { return m_NotificationMask; }
    void RefreshNotificationMask();

    // --- Messages ---
    // To every component whose class handles the message, in list order; the count is read again
    // after every call, so components added by a handler are reached and removals shift the walk.
    void DispatchMessage(const EngineMessage& message, MessageData* data = nullptr);
    bool HandlesMessage(const EngineMessage& message) const;

    // Layer, tag, own active flag and name; the target's active cache is reset. Used by cloning.
    static void CopySerializedStateForClone(const GameObject& source, GameObject& target);
    // Marks every component for the unused-asset collection.
    void MarkComponentsReachable(ObjectReachabilityMarker& collector) const;

private:
    // The pass over a child: transform is its transform and parent the game object of its parent
    // (both known to the parent's pass, so neither is looked up again); prefetch runs ahead of the walk.
    void RunActivationPass(int deactivateMode, AfterLoadQueue& queue, Transform* transform, const GameObject* parent,
                           SubtreePrefetch& prefetch);
    void RemoveEntryQuiet(size_t index) { m_Component.erase(index, index + 1); }
    // The owner link of the entry's (non-null) component: a null owner becomes this one, a component
    // of another game object loses its entry; each repair is reported. False when the entry went.
    bool RepairOwnerLinkAt(size_t index);
    void MergeExtraTransform(size_t index, bool& mergedWithClassChange, size_t& keptIndex, bool preferNew);

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    mutable uint8_t m_IsActiveCached = kActiveCacheUnknown;
    int32_t m_ActivationState = kActivationIdle;
    uint32_t m_NotificationMask = 0;
    InternedName m_Name;
    GameObjectListNode m_ActiveGONode;

    static inline std::atomic<uint64_t> s_LayerWrites{0};
};
