/*
 * Helpers that turn asynchronous social API results into comparable text. Answers builds script
 * delegates that append a line to its list when invoked; a test passes them to API calls, runs the
 * delivery helper so that pending answers arrive, and then takes the list. The platform's state is
 * static and outlives a test, so the reset helper returns it to its initial state.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Platform/iOS/GameCenter.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

// Shared by the suites of the social API and its game-service platform.
namespace SocialTests
{
using namespace TavixEngine::SocialPlatforms;
using namespace TavixEngine::SocialPlatforms::GameCenter;

inline std::string Utf8(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : "<null>";
}

// Callbacks that write what they receive into one list of answers.
struct Answers
{
    std::vector<std::string> list;

    FlagCallback* Flag(const char* name)
    {
        // The lambda keeps this object's address and the name pointer, so both must stay valid,
        // and the Answers object must not move, until the callback has run.
        return VortanDelegateForCallable<FlagCallback, void, bool>(
            [this, name](bool value) { list.push_back(std::string(name) + (value ? " true" : " false")); });
    }
    AchievementsCallback* Achievements()
    {
        return VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
            [this](System::ArrayOf<AchievementInterface*>* items) {
                // The count comes first, then each item's text form in brackets, so an empty array
                // gives just "achievements 0".
                std::string text = "achievements " + std::to_string(items->Length());
                for (AchievementInterface* item : *items)
                    text += " [" + Utf8(reinterpret_cast<Achievement*>(item)->ToString()) + "]";
                list.push_back(text);
            });
    }
    ScoresCallback* Scores()
    {
        return VortanDelegateForCallable<ScoresCallback, void, System::ArrayOf<ScoreInterface*>*>(
            [this](System::ArrayOf<ScoreInterface*>* items) {
                std::string text = "scores " + std::to_string(items->Length());
                for (ScoreInterface* item : *items)
                    text += " [" + Utf8(reinterpret_cast<Score*>(item)->ToString()) + "]";
                list.push_back(text);
            });
    }
    UserProfilesCallback* Users()
    {
        return VortanDelegateForCallable<UserProfilesCallback, void, System::ArrayOf<UserProfileInterface*>*>(
            [this](System::ArrayOf<UserProfileInterface*>* items) { list.push_back("users " + std::to_string(items->Length())); });
    }
    AchievementDescriptionsCallback* Descriptions()
    {
        return VortanDelegateForCallable<AchievementDescriptionsCallback, void, System::ArrayOf<AchievementDescriptionInterface*>*>(
            [this](System::ArrayOf<AchievementDescriptionInterface*>* items) {
                list.push_back("descriptions " + std::to_string(items->Length()));
            });
    }
    // Returns the lines gathered so far and leaves the list empty, so the next check sees only
    // newer answers.
    std::vector<std::string> Take() { return std::exchange(list, {}); }
};

// The platform as at its first use: no local user, empty caches, no pending callbacks, no active platform.
inline void ResetSocialPlatform()
{
    GameCenterPlatform::s_AuthenticateCallback = nullptr;
    GameCenterPlatform::s_AchievementDescriptions = nullptr;
    GameCenterPlatform::s_Friends = nullptr;
    GameCenterPlatform::s_Users = nullptr;
    GameCenterPlatform::s_ResetCallback = nullptr;
    GameCenterPlatform::s_LocalUser = nullptr;
    GameCenterPlatform::s_Leaderboards = nullptr;
    SocialPlatformSelector::s_Active = nullptr;
}

// Lets the local service finish and the player loop's hook deliver everything queued.
inline void DeliverGameServiceAnswers()
{
    // A delivered callback may start another request, so one pass may not be enough; the fixed
    // number of rounds keeps the loop finite.
    for (int round = 0; round < 8; ++round)
    {
        // Without a service the callback queue is still processed.
        if (ShellGameService* service = GameKitService())
        {
            service->WaitUntilIdle();
            service->RunMainThreadHandlers();
            // Waits again for work that the handlers may have started, before the queued callbacks
            // are processed.
            service->WaitUntilIdle();
        }
        for (int frame = 0; frame < 8; ++frame)
            GameCenterProcessCallbacks();
    }
}
} // namespace SocialTests
