#pragma once

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;
struct EngineMessage;
struct MessageData;
class ObjectReachabilityMarker;

// Transfer option bit: the links between game objects and their components are neither declared nor
// read nor written (in-memory copies relink them themselves).
constexpr TransferOptions kTransferSkipOwnerLinks = 0x4000;

namespace Tavix
{
// A part of exactly one game object: transform, renderer, collider, behaviour and so on. It knows
// its owner (null while not attached); the owner's component list is the authority, and
// GameObject::AttachComponent / RemoveComponentAtIndex keep both sides in step. Main thread.
class Component : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(Component, EditorExtension)
    TAVIX_DECLARE_TRANSFER(Component)

public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Read from a file: an owner whose list does not hold the component takes it (reported), so that
    // the owner's destruction reaches it.
    void OnAfterLoad(unsigned modeFlags) override;
    // Re-attaches a component whose owner does not list it.
    void CheckConsistency() override;
    // Leaves its owner's list unless the owner goes too: no list keeps a freed component.
    void CleanupBeforeDestroy() override;
    // The owner's name; the class name while not attached.
    const char* GetName() const override;
    // Renames the owner; nothing while not attached.
    void SetName(const char* name) override;

    // What the component wants to be told about (OR-ed into its owner's notification mask).
    virtual unsigned QueryNotificationMask() const { return 0; }
    // The owner's mask changed.
    virtual void OnNotificationMaskChanged(unsigned /*mask*/) {}
    // Just before the owner is destroyed.
    virtual void WillDestroyGameObject() {}
    // The owner left the active hierarchy (or the component is about to be destroyed).
    virtual void Deactivate(int /*deactivateMode*/) {}
    virtual bool HasEnabledState() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Components without an enabled state refuse with a warning.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject.Get(); }
    // Only for the owner's list operations and loading repairs.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // To every component of the owner (GameObject::DispatchMessage); nothing while not attached.
    void DispatchMessage(const EngineMessage& message, MessageData* data = nullptr);
    // Marks the owner for the unused-asset collection (id 0 while not attached).
    void MarkGameObjectReachable(ObjectReachabilityMarker& collector) const;

private:
    // The owner when its list does not hold this component (the repair is reported), else null.
    GameObject* OwnerNotListingThis() const;

    ResolvedPPtr<GameObject> m_GameObject;
};
} // namespace Tavix
