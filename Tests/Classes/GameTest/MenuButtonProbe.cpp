// The in-level menu button's probe: it loads the level from the start scene, logs the button's scale,
// its open flag and the panel animator's parameter at its report frames, opens or toggles the menu as
// the panel's controls would, posts the turn-started message as a drag controller would, and takes
// the panel's way back to the menu.
#include <cstdint>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/MenuToggleButton.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Plays a fixed schedule against its own count of Updates, with each step's frame set in a public
// field. Within one Update the order is load, report, open, toggle, turn message, back to menu,
// and steps that share a frame all run. The same class serves a scene with no button, where only
// the start line and the load step apply.
class MenuButtonProbe : public VortanBehaviour
{
    VORTAN_CLASS(MenuButtonProbe, VortanBehaviour)

public:
    void Start() { Say("scene {0} started", Application::GetActiveSceneIndex()); }

    void Update()
    {
        // Counting before the comparisons makes the first Update frame 1, so a step whose frame is
        // left at 0 never runs.
        ++m_Frames;
        if (m_Frames == loadAtFrame)
            Application::LoadSceneIndex(sceneToLoad);
        // The load step has to stay above this return, or a probe without a button could not load
        // the level.
        if (button == nullptr)
            return;
        // The button must carry a MenuToggleButton, and on report frames its panel needs an
        // Animator.
        auto* toggle = button->GetComponentOfType<MenuToggleButton>();
        // Reports precede the actions: with openAtFrame 10, a report at 10 shows the state before
        // Open and one at 11 follows it.
        if (m_Frames == firstReportFrame || m_Frames == secondReportFrame || m_Frames == thirdReportFrame)
        {
            Animator* animator = toggle->menuPanel->GetComponentOfType<Animator>();
            Say("menu button at frame {0}: scale {1} open {2} parameter {3}", m_Frames, button->get_transform()->get_localScale().x,
                toggle->isOpen, animator->GetBool(Texts::Managed(Texts::kMenuOpenParameter)));
        }
        if (m_Frames == openAtFrame)
            toggle->Open();
        if (m_Frames == toggleAtFrame)
            toggle->ToggleMenu();
        // Goes through the hub rather than calling the toggle directly; two equal turn frames post
        // only once.
        if (m_Frames == turnAtFrame || m_Frames == secondTurnAtFrame)
            MessageHub::GetInstance()->Post(this, Texts::Managed(Texts::kTurnStartedMessage));
        if (m_Frames == backAtFrame)
            toggle->BackToMenu();
    }

    int32_t loadAtFrame = 0;
    // Unlike in the frame fields, 0 does not switch anything off here; it is passed on as the
    // scene index.
    int32_t sceneToLoad = 0;
    GameObject* button = nullptr;
    int32_t firstReportFrame = 0;
    int32_t turnAtFrame = 0;
    int32_t secondReportFrame = 0;
    int32_t backAtFrame = 0;
    int32_t openAtFrame = 0;
    int32_t toggleAtFrame = 0;
    int32_t secondTurnAtFrame = 0;
    int32_t thirdReportFrame = 0;
    int32_t m_Frames = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::MenuButtonProbe, "GameTest.dll", "Game", "MenuButtonProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(loadAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(sceneToLoad, kVortanFieldAttrPublic);
    VORTAN_FIELD(button, kVortanFieldAttrPublic);
    VORTAN_FIELD(firstReportFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondReportFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(backAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(openAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(toggleAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondTurnAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(thirdReportFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Frames, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
