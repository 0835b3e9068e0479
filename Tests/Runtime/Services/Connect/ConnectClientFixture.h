#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Services/CloudWebServicesManager.h"
#include "Runtime/Services/Connect/ConnectFacts.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Tests/Runtime/Services/Connect/AnalyticsServer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

namespace ConnectTests
{
using namespace CloudServiceTests;

constexpr const char* kProductGuid = "0123456789abcdef0123456789abcdef";
constexpr const char* kLocalAppId = "local.0123456789abcdef0123456789abcdef";

// The engine around a connect client: a persistent folder and preferences of its own, the cloud
// services manager and the connect settings in their slots (test mode on, pointed at the loopback
// server), the main-thread call queue running, a movable clock. Frame() is one player-loop frame.
class ConnectEnvironment
{
public:
    explicit ConnectEnvironment(const LoopbackHttpServer* server, const std::string& folder)
    {
        SetApplicationDataDirectories(core::string(folder.c_str()), core::string());
        std::string error;
        EXPECT_TRUE(UserDefaults::Standard().SetStorageFile(folder + "/preferences.json", error)) << error;
        m_Manager = NewObject<CloudWebServicesManager>();
        SetManagerBySlot(kCloudWebServicesManagerSlot, m_Manager);
        m_Settings = NewObject<TavixConnectSettings>();
        m_Settings->m_TestMode = true;
        m_Settings->analytics.m_Enabled = true;
        if (server != nullptr)
        {
            m_Settings->m_TestConfigUrl = core::string(server->Url("/config").c_str());
            m_Settings->m_TestEventUrl = core::string(server->Url("/events").c_str());
        }
        SetManagerBySlot(kTavixConnectSettingsSlot, m_Settings);
        MainThreadCallQueue::Get().SetRunning(true);
        TavixEngine::Connect::SetPlayerFactsSource([](TavixEngine::Connect::PlayerFacts& facts) {
            facts.productGuid = kProductGuid;
            facts.hasBuildSettings = true;
            facts.sceneCount = 3;
        });
    }
    ~ConnectEnvironment()
    {
        MainThreadCallQueue::Get().RunQueued();
        MainThreadCallQueue::Get().SetRunning(false);
        TavixEngine::Connect::SetPlayerFactsSource(nullptr);
        SetManagerBySlot(kTavixConnectSettingsSlot, nullptr);
        DestroyAndFreeObject(m_Settings);
        SetManagerBySlot(kCloudWebServicesManagerSlot, nullptr);
        DestroyAndFreeObject(m_Manager);
        std::string error;
        UserDefaults::Standard().SetStorageFile("", error);
        SetApplicationDataDirectories(core::string(), core::string());
    }
    ConnectEnvironment(const ConnectEnvironment&) = delete;
    ConnectEnvironment& operator=(const ConnectEnvironment&) = delete;

    static void Frame()
    {
        MainThreadCallQueue::Get().RunQueued();
        GetPlayerLoopCallbacks().entries[kLoopCloudServices]();
    }
    TavixConnectSettings& Settings() { return *m_Settings; }

private:
    CloudWebServicesManager* m_Manager = nullptr;
    TavixConnectSettings* m_Settings = nullptr;
};

} // namespace ConnectTests
