// The goal level in the game test's player: on each move and on the frames a test names, the probe
// logs the move display's label and which of its stars are on, as the player sees them.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class GoalLevelProbe : public VortanBehaviour
{
    VORTAN_CLASS(GoalLevelProbe, VortanBehaviour)

public:
    void Start() { MessageHub::GetInstance()->AddObserver(this, System::String::New(Texts::kMoveMadeMessage)); }
    // Registered after the move display, so the hub reaches the display first.
    void OnMoveMade() { Report(); }
    void Report()
    {
        UI::Text* text = VortanNotNull(VortanNotNull(label)->GetComponentOfType<UI::Text>());
        Say("move display at frame {0}: {1}, stars {2} {3}", Time::get_frameCount(), text->GetContent(),
            VortanNotNull(firstStar)->get_activeSelf() ? 1 : 0, VortanNotNull(secondStar)->get_activeSelf() ? 1 : 0);
    }

    GameObject* label = nullptr;
    GameObject* firstStar = nullptr;
    GameObject* secondStar = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::GoalLevelProbe, "GameTest.dll", "Game", "GoalLevelProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnMoveMade, Game::Texts::kMoveMadeMessage, kVortanMethodAttrPublic);
    VORTAN_FIELD(label, kVortanFieldAttrPublic);
    VORTAN_FIELD(firstStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondStar, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
