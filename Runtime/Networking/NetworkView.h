#pragma once

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetAddress.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class BitStream;
namespace Tavix
{
class Component;
}

enum NetworkStateSynchronization
{
    StateSyncOff = 0,
    StateSyncReliableDelta = 1,
    StateSyncUnreliable = 2,
};

// What a script's OnSerializeNetworkView and RPC methods receive beside their values.
struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds
    int32_t sender = -1;     // player ID
    NetworkViewID viewID;
};

// Synchronises one component of its game object (the observed one) over the network, and runs the
// RPCs addressed to its view ID on the scripts of its game object. Its state goes to every player
// that has it in scope: a full initial state first, updates afterwards (reliable and delta-coded, or
// unreliable and whole). State sync in NetworkViewState.cpp, RPC invocation in NetworkViewRPC.cpp.
class NetworkView : public Behaviour
{
    TAVIX_DECLARE_OBJECT(NetworkView, Behaviour)
    TAVIX_DECLARE_TRANSFER(NetworkView)

public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Takes the new ID and its owner (the allocator's): this peer's internal address for its own
    // views; on a server the owner player's address; on a client an address without IP.
    void SetViewID(const NetworkViewID& viewID);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Takes effect when the view registers again.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    Tavix::Component* GetObserved() const;
    void SetObserved(Tavix::Component* observed);
    const NetAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    // The owner's IP becomes 0 (a disconnection); the initial-state marks go.
    void ForgetConnection();

    // A loaded view's scene ID: validated when it has one, the next free one when all zero (nothing
    // while the object model's play-state flag is set).
    void SetupSceneViewID();

    // --- Scopes by the players' scope indices; an index beyond the set grows it (new bits clear).
    void SetScope(int index, bool inScope);
    // An index beyond the set is set in scope first.
    bool IsInScope(int index);
    void SetInitialStateSent(int index, bool sent);
    bool GetInitialStateSent(int index) const;

    // --- State synchronisation (NetworkViewState.cpp) ---
    // To the players of the candidate rule: with broadcast everybody but address, else only address.
    void SendState(const NetAddress& address, bool broadcast);
    // Writes the message header and the observed component's state into stream; true when a value
    // moved beyond its maximum delta (or no base was given).
    bool Pack(BitStream& stream, std::vector<uint8_t>* newRecord, const std::vector<uint8_t>* base, uint8_t messageID);
    // Reads the observed component's state from stream (positioned after the view ID).
    void Unpack(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }

    // --- RPCs (NetworkViewRPC.cpp) ---
    // Sends a script RPC by name (see NetworkManager::SendRPC).
    bool RPC(const char* name, int mode, const BitStream* parameters, int targetPlayer = -1);
    // Runs the call on the first script of the game object whose class has the method with the RPC
    // attribute and whose parameters decode; stream is positioned at the script parameters.
    void InvokeRPC(const char* name, BitStream& stream, const NetAddress& sender, const NetworkViewID& viewID, uint64_t timestamp);

private:
    bool PackObserved(class StatePacker& packer, uint8_t messageID);
    void UnpackObserved(StatePacker& packer, const NetworkMessageInfo& info);

    NetworkViewID m_ViewID;
    PPtr<Tavix::Component> m_Observed;
    NetAddress m_OwnerAddress{0, 0xFFFFu, 0xFFFFu};
    int m_Group = 0;
    int m_StateSynchronization = StateSyncReliableDelta;
    std::vector<uint8_t> m_LastPackState;
    std::vector<uint8_t> m_LastUnpackState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_InScope;
    bool m_HasReceivedInitialState = false;
};
