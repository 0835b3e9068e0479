#pragma once

#include "Scripts/EngineApi/SocialPlatforms/SocialData.h"

namespace TavixEngine::SocialPlatforms
{
// The operations a game-service platform implements; the first six in this order are what Social and
// LocalUser dispatch through, the seventh the descriptions' load.
class SocialPlatformInterface : public System::Object
{
    VORTAN_CLASS(SocialPlatformInterface, System::Object)

public:
    static LocalUserInterface* LocalUserOf(System::Object* platform);
    static void ReportProgressOn(System::Object* platform, System::String* id, double percent, FlagCallback* callback);
    static void LoadAchievementsOn(System::Object* platform, AchievementsCallback* callback);
    static void ShowAchievementsUIOn(System::Object* platform);
    static void AuthenticateOn(System::Object* platform, LocalUserInterface* user, FlagCallback* callback);
    static void AuthenticateWithTextOn(System::Object* platform, LocalUserInterface* user, FlagTextCallback* callback);
    static void LoadAchievementDescriptionsOn(System::Object* platform, AchievementDescriptionsCallback* callback);
};

// Picks the platform once; on this player it is always the game-service platform.
class SocialPlatformSelector : public System::Object
{
    VORTAN_CLASS(SocialPlatformSelector, System::Object)

public:
    static SocialPlatformInterface* GetInstance();
    static SocialPlatformInterface* SelectPlatform();

    static SocialPlatformInterface* s_Active;
};
} // namespace TavixEngine::SocialPlatforms

namespace TavixEngine
{
class Social : public System::Object
{
    VORTAN_CLASS(Social, System::Object)

public:
    static SocialPlatforms::SocialPlatformInterface* GetActive();
    static SocialPlatforms::LocalUserInterface* GetLocalUser();
    static void ReportProgress(System::String* achievementID, double progress, SocialPlatforms::FlagCallback* callback);
    static void LoadAchievements(SocialPlatforms::AchievementsCallback* callback);
    static void LoadAchievementDescriptions(SocialPlatforms::AchievementDescriptionsCallback* callback);
    static void ShowAchievementsUI();
};
} // namespace TavixEngine
