// The game service's achievements and leaderboards in the game test's player, as the game's road
// takes them: sign in at the start, then report a solved puzzle at 100 and a score, and show the
// achievements view; once it is closed, the leaderboard view of the puzzle board. Every step and the
// focus changes are logged.
#include <cstdint>

#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

constexpr const char* kSolvedAchievement = "puzzle.solved";
constexpr const char* kPuzzleBoard = "puzzle.moves";
constexpr double kCompletePercent = 100.0;
constexpr int64_t kDemoScore = (int64_t{1} << 32) + 5;
// The launch gives the focus after the first frames: the road starts once it has.
constexpr int32_t kFirstFrame = 3;

class GameServiceShow : public VortanBehaviour
{
    VORTAN_CLASS(GameServiceShow, VortanBehaviour)

public:
    void Start() { VortanCallInternal<GameCenterPlatform_Internal_Authenticate>(); }

    void OnApplicationFocus(bool focus)
    {
        Say("game service focus {0} at frame {1}", focus, Time::get_frameCount());
        if (!focus && m_ShownAchievements)
            m_LostFocusToAView = true;
        // The achievements view has closed: the leaderboards come next.
        if (focus && m_LostFocusToAView && !m_ShownLeaderboard)
        {
            m_ShownLeaderboard = true;
            VortanCallInternal<GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(System::String::New(kPuzzleBoard), 2);
        }
    }

    void Update()
    {
        if (m_ShownAchievements || Time::get_frameCount() < kFirstFrame || !VortanCallInternal<GameCenterPlatform_Internal_Authenticated>())
            return;
        m_ShownAchievements = true;
        VortanCallInternal<GameCenterPlatform_Internal_ReportProgress>(System::String::New(kSolvedAchievement), kCompletePercent, nullptr);
        VortanCallInternal<GameCenterPlatform_Internal_ReportScore>(kDemoScore, System::String::New(kPuzzleBoard), nullptr);
        Say("reported {0} and a score at frame {1}", System::String::New(kSolvedAchievement), Time::get_frameCount());
        VortanCallInternal<GameCenterPlatform_Internal_ShowAchievementsUI>();
    }

    bool m_ShownAchievements = false;
    bool m_ShownLeaderboard = false;
    bool m_LostFocusToAView = false;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::GameServiceShow, "GameTest.dll", "Game", "GameServiceShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnApplicationFocus, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
