#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"

// A server and clients in this process on UDP loopback, each manager with game objects of its own.
// The manager being worked on sits in slot 13 while its frame runs, so the views it made and the
// logs find it; waits are bounded.
class LoopbackPeers : public testing::Test
{
protected:
    static constexpr unsigned kWaitMs = 3000;
    static constexpr int kServer = 0;

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
        {
            m_Peers.push_back(NewObject<NetworkManager>());
            m_Peers.back()->SetDebugLevel(2);
        }
        m_Objects.resize(m_Peers.size());
    }
    void TearDown() override
    {
        for (size_t i = 0; i < m_Peers.size(); ++i)
        {
            SetManagerBySlot(kNetworkManagerSlot, m_Peers[i]);
            for (PPtr<GameObject> object : m_Objects[i])
                if (GameObject* live = object)
                    DestroyAndFreeObject(live);
        }
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        for (NetworkManager* manager : m_Peers)
            DestroyAndFreeObject(manager);
    }

    NetworkManager& Peer(int index) { return *m_Peers[static_cast<size_t>(index)]; }
    void Select(int index) { SetManagerBySlot(kNetworkManagerSlot, m_Peers[static_cast<size_t>(index)]); }

    // Server on a free port and count clients connected to it.
    void Connect(int clients)
    {
        Select(kServer);
        ASSERT_EQ(Peer(kServer).InitializeServer(8, 0), 0);
        for (int i = 1; i <= clients; ++i)
            ConnectClient(i);
    }
    void ConnectClient(int index)
    {
        Select(index);
        ASSERT_EQ(Peer(index).Connect("127.0.0.1", static_cast<uint16_t>(Peer(kServer).GetLocalPort()), ""), 0);
        ASSERT_TRUE(PumpUntil([&] { return Peer(index).GetPeerType() == PeerClient; }));
    }

    // A game object named "<name>@<peer>" with a view of that ID made on peer (its transform observed).
    NetworkView& MakeView(int peer, const std::string& name, const NetworkViewID& viewID, int mode = StateSyncReliableDelta)
    {
        Select(peer);
        const std::string fullName = name + "@" + std::to_string(peer);
        GameObject* object = CreateGameObject(fullName.c_str(), {"Transform"});
        object->SetActive(false);
        auto* view = static_cast<NetworkView*>(AddComponentByName(object, "NetworkView", nullptr));
        view->SetObserved(object->FindTransform());
        view->SetStateSynchronization(mode);
        view->SetViewID(viewID);
        object->SetActive(true);
        m_Objects[static_cast<size_t>(peer)].push_back(object);
        return *view;
    }

    // Frames of every manager until cond holds; false after kWaitMs.
    bool PumpUntil(const std::function<bool()>& cond)
    {
        const uint64_t until = NetKitGetTimeMs() + kWaitMs;
        while (!cond())
        {
            if (NetKitGetTimeMs() >= until)
                return false;
            PumpOnce();
            NetKitSleepMs(1);
        }
        return true;
    }
    void PumpOnce()
    {
        for (size_t i = 0; i < m_Peers.size(); ++i)
        {
            Select(static_cast<int>(i));
            m_Peers[i]->NetworkUpdate();
        }
    }
    // Pumps for a while without a condition (for checking that nothing more arrives).
    void PumpFor(unsigned milliseconds)
    {
        const uint64_t until = NetKitGetTimeMs() + milliseconds;
        while (NetKitGetTimeMs() < until)
        {
            PumpOnce();
            NetKitSleepMs(1);
        }
    }

    std::vector<NetworkManager*> m_Peers;
    std::vector<std::vector<PPtr<GameObject>>> m_Objects;
};
