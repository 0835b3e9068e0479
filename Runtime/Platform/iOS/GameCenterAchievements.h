#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Runtime/Platform/iOS/GameCenter.h"

// The achievement half of the game service: progress reports judged against one process-wide cache
// of the player's achievements (only a report that raises an unfinished achievement reaches the
// service), loads of the player's achievements and of the descriptions with their images, the reset,
// the completion-banner flag and the service's achievements view. Results reach GameCenterPlatform
// through the paths of GameCenter.h. The cache, the flag and the image batches are guarded: service
// completions run on its worker thread while the script layer calls on the main thread.

// The script layer's value records: an element of a managed array (32 bytes), and one passed by
// pointer. Strings are null when the service's text is nil or has no UTF-8 form.
struct GcAchievementData
{
    ScriptingString* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate; // seconds since 1970
};
static_assert(sizeof(GcAchievementData) == 32, "the script layer's achievement element is 32 bytes");

struct GcAchievementDescriptionData
{
    ScriptingString* identifier;
    ScriptingString* title;
    ScriptingObject* image; // always null here: the image comes separately
    ScriptingString* achievedDescription;
    ScriptingString* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

// The operations behind the script layer's internal calls.
void GameCenterLoadAchievementDescriptions(ScriptingObject* callback);
void GameCenterLoadAchievements(ScriptingObject* callback);
void GameCenterReportProgress(const core::string& identifier, double progress, ScriptingObject* callback);
void GameCenterResetAllAchievements();
void GameCenterShowDefaultAchievementBanner(bool show);
// Main thread.
void GameCenterShowAchievementsUI();

namespace AchievementWrapper
{
using Done = std::function<void(bool success)>;

void reportProgressWithCache(double progress, const std::string& identifier, Done done);

// The cached progress of an achievement; nullopt without a cache or without that entry (tests).
std::optional<double> CachedProgress(const std::string& identifier);
bool HasCache();
// Forgets the cache and the banner flag, as a new process starts (tests).
void ResetForTesting();
} // namespace AchievementWrapper
