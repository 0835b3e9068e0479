#pragma once

#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"

// A network manager of the test's own in slot 13, where the layer's logs and views find it.
class ManagerInSlotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = NewObject<NetworkManager>();
        SetManagerBySlot(kNetworkManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        SetManagerBySlot(kNetworkManagerSlot, nullptr);
        DestroyAndFreeObject(m_Manager);
    }

    NetworkManager* m_Manager = nullptr;
};
