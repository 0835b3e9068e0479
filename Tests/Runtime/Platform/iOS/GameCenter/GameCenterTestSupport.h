#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Shell/ShellViewPresentation.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterObserver.h"

// A root view controller that records what platform services show on it.
class RecordingRootController : public ShellPresentingViewController
{
public:
    void PresentViewController(ShellModalView& view, bool) override
    {
        m_Presented = &view;
        m_Events.push_back("present " + view.name);
    }
    void DismissViewController(bool) override
    {
        m_Events.push_back("dismiss");
        m_Presented = nullptr;
    }
    const ShellModalView* PresentedViewController() const override { return m_Presented; }
    std::vector<std::string> TakeEvents() { return std::exchange(m_Events, {}); }

private:
    ShellModalView* m_Presented = nullptr;
    std::vector<std::string> m_Events;
};

// Each test starts a service of its own configuration, written into a scratch folder, and the
// game-service platform as at its first use.
class GameCenterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameCenterForTesting();
        ResetGameCenterPlatform();
        char pattern[] = "/tmp/gamecenter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        SetGameServiceFiles(m_Folder + "/GameService.json", StoreFile());
        ShellSetRootViewControllerSource([](void* root) -> ShellPresentingViewController* { return static_cast<RecordingRootController*>(root); },
                                         &m_Root);
        TakeGameCenterCalls();
    }
    void TearDown() override
    {
        ResetGameCenterForTesting();
        SetGameServiceFiles("", "");
        ShellSetRootViewControllerSource(nullptr, nullptr);
        TakeGameCenterCalls();
        ResetGameCenterPlatform();
        std::filesystem::remove_all(m_Folder);
    }

    std::string StoreFile() const { return m_Folder + "/Library/GameServiceStore.json"; }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_Folder + "/" + name).parent_path());
        std::ofstream(m_Folder + "/" + name, std::ios::binary) << bytes;
    }
    void Configure(const std::string& json) const { WriteFile("GameService.json", json); }

    // A width x height PNG of one colour, written beside the configuration.
    void WritePhoto(const std::string& name, int width, int height) const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0x80);
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(WritePNG(pixels.data(), width, height, width * 4, 4, png));
        WriteFile(name, std::string(png.begin(), png.end()));
    }

    // Lets the service finish what it was asked: the worker idle and the handlers that wait for the
    // main thread run, until neither has more.
    static void Settle()
    {
        for (int round = 0; round < 4; ++round)
        {
            if (ShellGameService* service = GameKitService())
            {
                service->WaitUntilIdle();
                service->RunMainThreadHandlers();
                service->WaitUntilIdle();
            }
        }
    }

    // Runs the player loop's game-service hook frames times; answers the script callbacks that ran.
    static std::vector<GameCenterCall> Frames(int frames)
    {
        for (int i = 0; i < frames; ++i)
            GameCenterProcessCallbacks();
        return TakeGameCenterCalls();
    }

    std::string m_Folder;
    RecordingRootController m_Root;
};

// A configuration whose local player is signed in, with three friends and two other players (photos
// of 4 x 2, 6 x 3 and 8 x 4 points; Eve has none).
inline const char* kSignedInWithFriends = R"({"available": true, "signedIn": true,
  "localPlayer": {"id": "G:1", "alias": "Ann", "photo": "ann.png"},
  "friends": ["G:2", "G:3", "G:4"],
  "players": [{"id": "G:2", "alias": "Bo", "photo": "bo.png"}, {"id": "G:3", "alias": "Cy", "photo": "cy.png"},
              {"id": "G:4", "alias": "Di", "photo": "di.png"}, {"id": "G:5", "alias": "Eve"},
              {"id": "G:6", "alias": "Fay", "photo": "bo.png"}]})";
