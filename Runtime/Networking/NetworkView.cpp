/*
 * Ties a network view to the network manager: the view announces itself on load, joins or leaves
 * the state lists as it is registered and unregistered, and withdraws before it is destroyed. Its
 * ID is settled during load for scene objects, or handed in through SetViewID, which also works
 * out the owner address that the state code compares later. Two bit sets, indexed by the players'
 * scope indices, hold who may receive the view and who has been given its initial state. Without a
 * manager the network steps are skipped.
 */
#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/VortanScriptCache.h"

TAVIX_IMPLEMENT_OBJECT(NetworkView, 148, .initialize = &NetworkView::InitializeClass, .cleanup = &NetworkView::CleanupClass)

namespace
{
// The lowest bit of the load mode: the object came with a level load.
constexpr unsigned kLoadModeLevelBit = 1u;

// Script classes report their RPC methods while their caches are built; the names go to the game
// peer of the manager in slot 13.
void RegisterScriptRPC(const char* name, const ScriptMethodEntry& /*method*/)
{
    // A name reported while there is no manager is dropped, not kept for later.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name);
}

void SetBit(std::vector<bool>& bits, int index, bool value)
{
    // The set grows just far enough to reach the index: index 5 on an empty set gives six bits,
    // with 0 to 4 clear. The index must not be negative, as the cast would turn it into a huge
    // size; the callers test for that first.
    if (static_cast<size_t>(index) >= bits.size())
        bits.resize(static_cast<size_t>(index) + 1, false);
    bits[static_cast<size_t>(index)] = value;
}
} // namespace

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void NetworkView::InitializeClass()
{
    SetRPCRegistrationCallback(&RegisterScriptRPC);
}

void NetworkView::CleanupClass()
{
    SetRPCRegistrationCallback(nullptr);
}

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    // Carries only the ID and the type; OnAfterLoad fills in the level prefix from the manager.
    transfer.Transfer(m_ViewID, "m_ViewID");
}

TAVIX_IMPLEMENT_TRANSFER(NetworkView)
TAVIX_IMPLEMENT_JSON_TRANSFER(NetworkView)

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that is already chosen stays; only an empty reference falls back to
    // the object's own transform.
    if (m_Observed.GetInstanceID() == 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            m_Observed = gameObject->FindTransform();
}

void NetworkView::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->AddToAllViews(*this);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        SetupSceneViewID();
    // Has to come after SetupSceneViewID, which can replace the whole ID and the prefix with it.
    // Allocated IDs and objects that did not come with a level keep their prefix.
    if (manager != nullptr && (modeFlags & kLoadModeLevelBit) != 0 && m_ViewID.m_Type == ViewIDTypeScene)
        m_ViewID.m_LevelPrefix = manager->GetLevelPrefix();
}

void NetworkView::CleanupBeforeDestroy()
{
    // The manager was handed this view by reference at load, so it is told to let go before the
    // base class cleans up.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveNetworkView(*this);
    Super::CleanupBeforeDestroy();
}

void NetworkView::RegisterWithUpdateManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddNetworkView(*this, m_StateSynchronization != StateSyncOff);
}

void NetworkView::UnregisterFromUpdateManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveFromStateLists(*this);
}

Tavix::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Tavix::Component* observed)
{
    m_Observed = observed;
}

void NetworkView::ForgetConnection()
{
    // The port stays. On a client, ReceiveState takes an IP of 0 to mean that the view is not its
    // own. With the marks gone, each player in scope counts as new and gets a full state at its
    // next turn in SendState; the scope bits are kept.
    m_OwnerAddress.binaryAddress = 0;
    m_InitialStateSent.clear();
}

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (GetGlobalPlayStateFlag() || manager == nullptr)
        return;
    // One nonzero field is enough to count as an ID: scene type with id 0 and prefix 0 is
    // validated, not taken for empty.
    if (m_ViewID.m_LevelPrefix != 0 || m_ViewID.m_ID != 0 || m_ViewID.m_Type != 0)
    {
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
        return;
    }
    NetworkLogInfo("Allocating scene view ID to new object");
    m_ViewID = manager->NextSceneViewID();
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkLogFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(), viewID.ToString().c_str());
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        // The address set here decides who may move the view: SendStates compares it with the
        // peer's internal address to find a client's own views, and a server's ReceiveState
        // compares it with the sender. An owner without a player record gives the unassigned
        // address.
        const int owner = manager->GetViewIDAllocator().GetOwner(viewID);
        if (owner == manager->GetPlayerID() && manager->GetPeer() != nullptr)
            m_OwnerAddress = manager->GetPeer()->GetInternalID();
        else if (manager->GetPeerType() == PeerServer)
        {
            const PlayerRecord* record = manager->FindPlayerByID(owner);
            m_OwnerAddress = record != nullptr ? record->address : NetAddress::Unassigned();
        }
        else
            m_OwnerAddress.binaryAddress = 0;
        // Scope indices already in use start in scope, and bits stored earlier keep their value:
        // with 2 bits stored and 4 indices in use, bits 2 and 3 are added as true.
        const size_t scopes = manager->GetScopeIndicesInUse().size();
        if (m_InScope.size() < scopes)
            m_InScope.resize(scopes, true);
    }
    m_ViewID = viewID;
}

void NetworkView::SetScope(int index, bool inScope)
{
    if (index < 0)
        return;
    // Must be worked out before SetBit grows the set, or the index would never be reported as new.
    const bool grown = static_cast<size_t>(index) >= m_InScope.size();
    SetBit(m_InScope, index, inScope);
    const char* format = grown ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s";
    NetworkLogInfo(format, index, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

bool NetworkView::IsInScope(int index)
{
    if (index < 0)
        return false;
    if (static_cast<size_t>(index) >= m_InScope.size())
        SetScope(index, true);
    return m_InScope[static_cast<size_t>(index)];
}

// Clearing a mark beyond the end stores nothing, because GetInitialStateSent already answers false
// there.
void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) < m_InitialStateSent.size())
        NetworkLogInfo("Initial state being sent to index %d", index);
    else if (!sent)
        return;
    SetBit(m_InitialStateSent, index, sent);
}

bool NetworkView::GetInitialStateSent(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_InitialStateSent.size() && m_InitialStateSent[static_cast<size_t>(index)];
}

bool NetworkView::RPC(const char* name, int mode, const BitStream* parameters, int targetPlayer)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || name == nullptr)
        return false;
    return manager->SendRPC(*this, name, mode, parameters, targetPlayer);
}
