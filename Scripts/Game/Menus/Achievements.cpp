/*
 * Reports achievements worked out from the stored progress, signs the local user in, and shows or
 * hides an object by the sign-in state. ReportEarned reads completion flags and best-move records
 * and sends what they earn through Report, whose callback does no more than log. The sign-in is a
 * chain of callbacks: SignIn leads to OnAuthenticated, and only a success there loads the
 * descriptions that OnDescriptionsLoaded counts. The three components share no fields and do not
 * call each other.
 */
#include "Scripts/Game/Menus/Achievements.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"

using namespace Game;
using namespace TavixEngine;
using namespace TavixEngine::SocialPlatforms;
using Texts::Managed;

namespace
{
void Log(const char* text)
{
    Debug::Log(Managed(text));
}

int32_t ReadInt(const char* key)
{
    return PlayerPrefs::GetIntOrZero(Managed(key));
}

// Only a stored 1 counts as completed; a key never written reads as 0 and does not.
bool ChapterCompleted(int chapter)
{
    return ReadInt(Texts::kChapterCompleteKeys[chapter]) == 1;
}
} // namespace

VORTAN_CLASS_BEGIN(Game::AchievementReporter, kImage, kNamespace, "AchievementReporter", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(ReportEarned, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(LogReportResult, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::AchievementBannerEnabler, kImage, kNamespace, "AchievementBannerEnabler", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(SignIn, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnAuthenticated, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDescriptionsLoaded, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::SignedInVisibility, kImage, kNamespace, "SignedInVisibility", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(ShowIfSignedIn, "Start", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

static_assert(AchievementReporter::kChapterCount == sizeof(Texts::kChapterCompleteKeys) / sizeof(Texts::kChapterCompleteKeys[0]));
// One entry fewer than there are chapters, because the last chapter has no limit on moves and
// earns a separate extra achievement.
static_assert(AchievementReporter::kChapterCount - 1 == sizeof(Texts::kFewMovesAchievements) / sizeof(Texts::kFewMovesAchievements[0]));
// Five chapters of eight levels need 40 record keys. A changed count stops the build here and
// cannot lead to reads beyond the table.
static_assert(AchievementReporter::kChapterCount * AchievementReporter::kLevelsPerChapter ==
              sizeof(Texts::kBestMovesKeys) / sizeof(Texts::kBestMovesKeys[0]));

// --- AchievementReporter ---

int32_t AchievementReporter::ChapterMovesSum(int chapter)
{
    // Eight records of at most 2147483647 add up to 17179869176, which fits 64 bits but not 32.
    // The sum is therefore built wide and cut only on return.
    int64_t sum = 0;
    // Chapters are consecutive blocks of eight scenes: chapter 1 covers the offsets 8 to 15 from
    // the first level scene.
    for (int level = 0; level < kLevelsPerChapter; ++level)
        sum += LoadingScreen::ReadBestMoves(LoadingScreen::kFirstLevelScene + chapter * kLevelsPerChapter + level);
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void AchievementReporter::ReportEarned()
{
    // Stops before the last chapter, since kFewMovesLimits and kFewMovesAchievements have no entry
    // for it.
    for (int chapter = 0; chapter < kChapterCount - 1; ++chapter)
    {
        if (!ChapterCompleted(chapter))
            continue;
        // The limit itself still earns: for chapter index 1 a sum of 58 is reported and 59 is not.
        if (ChapterMovesSum(chapter) <= kFewMovesLimits[chapter])
            Report(Texts::kFewMovesAchievements[chapter]);
        // The preference key doubles as the achievement's name, so changing an entry of this table
        // changes both.
        Report(Texts::kChapterCompleteKeys[chapter]);
    }
    const int last = kChapterCount - 1;
    if (!ChapterCompleted(last))
        return;
    // Completion alone earns both achievements of the last chapter; no sum of moves is tested.
    Report(Texts::kChapterFiveExtraAchievement);
    Report(Texts::kChapterCompleteKeys[last]);
}

void AchievementReporter::Report(const char* achievement)
{
    // The callback captures nothing, so an answer that arrives after the reporter's scene has gone
    // does not need the component.
    Social::ReportProgress(Managed(achievement), kCompleted,
                           VortanDelegateForCallable<FlagCallback, void, bool>([](bool success) { LogReportResult(success); }));
}

void AchievementReporter::LogReportResult(bool success)
{
    Log(success ? Texts::kReportSucceededText : Texts::kReportFailedText);
}

// --- AchievementBannerEnabler ---

void AchievementBannerEnabler::SignIn()
{
    // The callbacks below hold a plain pointer to this component. Keeping its object across scene
    // loads means a late answer does not reach one that was removed with its scene.
    Object::DontDestroyOnLoad(get_gameObject());
    auto* user = reinterpret_cast<LocalUser*>(Social::GetLocalUser());
    AchievementBannerEnabler* self = this;
    Checked(user)->Authenticate(
        VortanDelegateForCallable<FlagCallback, void, bool>([self](bool success) { self->OnAuthenticated(success); }));
    GameCenter::GameCenterPlatform::ShowDefaultAchievementBanner(true);
}

void AchievementBannerEnabler::OnAuthenticated(bool success)
{
    if (!success)
    {
        Log(Texts::kSignInFailedText);
        return;
    }
    Log(Texts::kSignedInText);
    AchievementBannerEnabler* self = this;
    Social::LoadAchievementDescriptions(
        VortanDelegateForCallable<AchievementDescriptionsCallback, void, System::ArrayOf<AchievementDescriptionInterface*>*>(
            [self](System::ArrayOf<AchievementDescriptionInterface*>* descriptions) { self->OnDescriptionsLoaded(descriptions); }));
}

void AchievementBannerEnabler::OnDescriptionsLoaded(System::ArrayOf<AchievementDescriptionInterface*>* descriptions)
{
    const int32_t count = static_cast<int32_t>(Checked(descriptions)->Length());
    // An empty array is a valid answer with a message of its own, unlike a null one.
    if (count == 0)
    {
        Log(Texts::kNoDescriptionsText);
        return;
    }
    // The joined text is a temporary that lives until the end of this statement, long enough for
    // the call to Log.
    Log((std::string(Texts::kDescriptionCountPrefix) + std::to_string(count) + Texts::kDescriptionCountSuffix).c_str());
}

// --- SignedInVisibility ---

void SignedInVisibility::ShowIfSignedIn()
{
    auto* user = reinterpret_cast<LocalUser*>(Social::GetLocalUser());
    // The component switches off the object it sits on, and nothing here switches it on again
    // afterwards.
    get_gameObject()->SetActive(Checked(user)->get_authenticated());
}
