// The achievements road's probe: in the first scene it loads the second once the sign-in has had its
// frames and its answer; in the second it logs whether the signed-in-only button is shown.
#include <chrono>
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"
#include "Tests/Classes/GameTest/GameTestLog.h"
#include "Tests/Classes/GameTest/WallClockWait.h"

namespace Game
{
using namespace TavixEngine;
using namespace TavixEngine::SocialPlatforms;

// Known to no service: its report fails, answered after every request asked before it, as the service
// answers in the order it is asked.
constexpr const char* kProbeBarrier = "AchievementsProbe.Barrier";
// How long the first scene waits for a sign-in that may never come (the refused run).
constexpr int32_t kSignInFrames = 40;
// The service stores each report before it answers, which a busy disk can make slow: a waiting frame
// gives it this long, so the replay's frames bound the wait to seconds.
constexpr std::chrono::milliseconds kServiceWaitingFrame{30};

// The service works on the wall clock while the replay's frames pass as fast as they draw: frames that
// wait for an answer sleep a little, and the probe asks for the next step only once the last is answered.
class AchievementsProbe : public VortanBehaviour
{
    VORTAN_CLASS(AchievementsProbe, VortanBehaviour)

public:
    void Update()
    {
        ++m_Frames;
        if (loadAtFrame > 0)
            LoadOnceSignedIn();
        else if (m_Frames == 1)
            AskBarrier(); // after the reports the scene's Start asked for
        if (!m_Answered)
            WaitOnTheWallClock(kServiceWaitingFrame);
        if (m_Frames == lookAtFrame)
            Say("achievements button shown {0}", GameObject::Find(System::String::New("Achievements Button")) != nullptr);
    }

    int32_t loadAtFrame = 0;
    int32_t lookAtFrame = 0;

private:
    // The sign-in's answer, then the descriptions' request its answer made, before the second scene.
    void LoadOnceSignedIn()
    {
        const bool signedIn = reinterpret_cast<LocalUser*>(Social::GetLocalUser())->get_authenticated();
        if (!m_Asked && (signedIn || m_Frames >= loadAtFrame + kSignInFrames))
            AskBarrier();
        if (!m_Loaded && m_Answered && m_Frames >= loadAtFrame)
        {
            m_Loaded = true;
            Application::LoadSceneIndex(1);
        }
    }

    void AskBarrier()
    {
        m_Asked = true;
        AchievementsProbe* self = this;
        Social::ReportProgress(System::String::New(kProbeBarrier), 0.0,
                               VortanDelegateForCallable<FlagCallback, void, bool>([self](bool) { self->m_Answered = true; }));
    }

    int32_t m_Frames = 0;
    bool m_Asked = false;
    bool m_Answered = false;
    bool m_Loaded = false;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::AchievementsProbe, "GameTest.dll", "Game", "AchievementsProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(loadAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(lookAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Frames, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
