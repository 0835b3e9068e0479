#pragma once

#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Tests/Common/ManagerSlotScope.h"

// A network manager of the test's own in slot 13, where the layer's logs and views find it.
class ManagerInSlotTest : public testing::Test
{
protected:
    NewManagerInSlot<NetworkManager> m_Slot{kNetworkManagerSlot};
    NetworkManager* const m_Manager = m_Slot.Get();
};
