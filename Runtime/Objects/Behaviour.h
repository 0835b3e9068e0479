#pragma once

#include <cstdint>

#include "Runtime/Objects/Component.h"

// A component that can be enabled and disabled. While it is enabled and its game object is active in the
// hierarchy it is "added to its managers": RegisterWithUpdateManager has put its list nodes into the
// update managers of the phases it takes part in (BehaviourManager.h). Main thread only.
class Behaviour : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Behaviour, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(Behaviour)

public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}

    // Every after-load occasion (load, activation, creation, cloning) brings the membership in line.
    void OnAfterLoad(unsigned modeFlags) override;
    // Leaves the managers; the enabled state stays.
    void Deactivate(int deactivateMode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Stores the state and joins or leaves the managers; nothing when the state does not change.
    void SetEnabled(bool enabled) override;

    // The per-phase work, called by the update managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Brings the membership in line with active (the owner's active-in-hierarchy state) and the enabled
    // state. The flag changes before the virtual call, so a re-entrant call sees the new state.
    void RefreshManagerMembership(bool active);
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }

protected:
    // A subclass adds its list nodes to the managers of its phases (AddBehaviour with its execution
    // order) and removes them (RemoveBehaviour). Empty here: classes without per-phase work take part in
    // no manager.
    virtual void RegisterWithUpdateManager() {}
    virtual void UnregisterFromUpdateManager() {}

    // A behaviour destroyed while still listed leaves its managers first, so no node outlives its owner.
    void CleanupBeforeDestroy() override;

private:
    bool IsOwnerActiveInHierarchy() const;

    uint8_t m_Enabled = 1;
    uint8_t m_IsAddedToManager = 0; // not stored; recomputed after every load
};
