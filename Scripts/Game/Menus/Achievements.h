#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/SocialPlatforms/SocialData.h"

// The game on the platform's game service: achievements earned by the stored progress, reported at
// every start of a scene that holds the reporter; the sign-in with the completion banner; an object
// shown only while signed in.
namespace Game
{
class AchievementReporter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AchievementReporter, TavixEngine::VortanBehaviour)

public:
    static constexpr int kChapterCount = 5;
    static constexpr int kLevelsPerChapter = 8;
    // The best-moves sum at or below which chapters 1 to 4 earn their few-moves achievement.
    static constexpr int32_t kFewMovesLimits[kChapterCount - 1] = {18, 58, 78, 110};
    static constexpr double kCompleted = 100.0;

    // Reports every achievement the stored progress has earned, in chapter order; waits for nothing.
    void ReportEarned();
    // The callback of every report: it logs the outcome and uses no state of the component.
    static void LogReportResult(bool success);

    // The eight best-moves records of chapter `chapter` (0 to 3), each read as the menus read it (one
    // out of range counts as none), summed without wrapping (held at the largest int): no stored
    // record can bring a sum under its limit.
    static int32_t ChapterMovesSum(int chapter);

private:
    static void Report(const char* achievement);
};

class AchievementBannerEnabler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AchievementBannerEnabler, TavixEngine::VortanBehaviour)

public:
    // Survives scene loads, asks for the sign-in and turns the completion banner on without waiting.
    void SignIn();
    void OnAuthenticated(bool success);
    // A null array raises the null-reference error.
    void OnDescriptionsLoaded(System::ArrayOf<TavixEngine::SocialPlatforms::AchievementDescriptionInterface*>* descriptions);
};

class SignedInVisibility : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SignedInVisibility, TavixEngine::VortanBehaviour)

public:
    // Read once: a later sign-in shows the object at the scene's next load.
    void ShowIfSignedIn();
};
} // namespace Game
