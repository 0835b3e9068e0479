#pragma once

#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"

enum NetworkStateSynchronization
{
    StateSyncOff = 0,
    StateSyncReliableDelta = 1,
    StateSyncUnreliable = 2,
};

// Synchronises a game object over the network. What is here: its view ID, its synchronisation mode
// and its places in the network manager's lists (all views; synchronised or other while it is
// registered), which scene-ID repair reads. The observed component, state packing and the stored form
// come with state synchronisation.
class NetworkView : public Behaviour
{
    TAVIX_DECLARE_OBJECT(NetworkView, Behaviour)

public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID) { m_ViewID = viewID; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }

    // A loaded view's scene ID: validated when it has one, the next free one when all zero (nothing
    // while the object model's play-state flag is set).
    void SetupSceneViewID();

private:
    NetworkViewID m_ViewID;
    int m_StateSynchronization = StateSyncReliableDelta;
};
