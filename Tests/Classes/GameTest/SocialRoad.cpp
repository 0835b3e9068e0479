// The game's road through the social API in the player: the local user, its sign-in, the achievements
// loaded, one reported at 100 and the achievements view, each answer logged in the order it comes.
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Tests/Classes/GameTest/GameTestLog.h"
#include "Tests/Classes/GameTest/WallClockWait.h"

namespace Game
{
using namespace TavixEngine;
using namespace TavixEngine::SocialPlatforms;

// Runs a chain of requests to the social service in which each answer starts the next step: Start
// signs in, Authenticated loads the achievements, Loaded reports one of them and Reported opens
// the view. A refused sign-in ends the chain there. Update runs beside it and holds the frames
// back until Reported sets m_ReportAnswered. The callbacks reach this component through a plain
// pointer, so it has to stay alive until the last answer.
constexpr const char* kRoadAchievement = "puzzle.solved";
constexpr double kRoadPercent = 100.0;

class SocialRoad : public VortanBehaviour
{
    VORTAN_CLASS(SocialRoad, VortanBehaviour)

public:
    void Start()
    {
        // The cast checks nothing at run time: it relies on the platform's local user really being
        // a LocalUser.
        auto* user = reinterpret_cast<LocalUser*>(Social::GetLocalUser());
        Say("social road: local user {0} authenticated {1}", user->get_id(), user->get_authenticated());
        SocialRoad* self = this;
        user->Authenticate(VortanDelegateForCallable<FlagCallback, void, bool>([self](bool success) { self->Authenticated(success); }));
        // Logged straight after the call, so its place relative to the "authenticated" line shows
        // whether the answer came during the call or later.
        Say("social road: authenticate returned");
    }

    // The service answers from its own thread: frames wait for it on the wall clock until the report's
    // answer, the road's last.
    void Update()
    {
        if (!m_ReportAnswered)
            WaitOnTheWallClock();
    }

    // The frame number lets a change of focus be set against the frame at which the report was
    // answered.
    void OnApplicationFocus(bool focus) { Say("social road: focus {0} at frame {1}", focus, Time::get_frameCount()); }

    void Authenticated(bool success)
    {
        // Fetched again so that the id and name are those that hold after the sign-in.
        auto* user = reinterpret_cast<LocalUser*>(Social::GetLocalUser());
        Say("social road: authenticated {0} as {1} ({2})", success, user->get_id(), user->get_userName());
        if (!success)
            return;
        SocialRoad* self = this;
        Social::LoadAchievements(VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
            [self](System::ArrayOf<AchievementInterface*>* achievements) { self->Loaded(achievements); }));
    }

    void Loaded(System::ArrayOf<AchievementInterface*>* achievements)
    {
        // An empty array logs 0 and skips the loop, and the report is still sent.
        Say("social road: {0} achievements loaded", static_cast<int32_t>(achievements->Length()));
        for (AchievementInterface* entry : *achievements)
            Say("social road: achievement {0}", reinterpret_cast<Achievement*>(entry)->ToString());
        SocialRoad* self = this;
        Social::ReportProgress(System::String::New(kRoadAchievement), kRoadPercent,
                               VortanDelegateForCallable<FlagCallback, void, bool>([self](bool success) { self->Reported(success); }));
        Say("social road: report returned");
    }

    void Reported(bool success)
    {
        // Set whatever the answer was, so a refused report also ends the waiting in Update.
        m_ReportAnswered = true;
        Say("social road: report answered {0} at frame {1}", success, Time::get_frameCount());
        // Takes no callback, so the line after it can only tell that the view was requested.
        Social::ShowAchievementsUI();
        Say("social road: achievements view asked for");
    }

    bool m_ReportAnswered;
};
} // namespace Game

// Authenticated, Loaded and Reported are not registered: they are reached only through the
// delegates made above.
VORTAN_CLASS_BEGIN(Game::SocialRoad, "GameTest.dll", "Game", "SocialRoad", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnApplicationFocus, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
