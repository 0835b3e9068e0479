// The level-exit scenes' probe: logs the active build index when its scene starts, the pitch of the
// tapped object's sound whenever it changes, the stored reached scene, and the button's press count.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Goals/LevelExits.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Looks up two scene objects once in Start, then compares their values in LateUpdate with the last
// ones logged, so a line appears only on a change. LateUpdate runs after the frame's Updates, so a
// change made in one of them is logged under that same frame's number. Either object may be absent
// from a scene; its checks are then skipped.
class LevelExitsProbe : public VortanBehaviour
{
    VORTAN_CLASS(LevelExitsProbe, VortanBehaviour)

public:
    void Start()
    {
        GameObject* tapped = GameObject::Find(System::String::New("Tapped"));
        m_Sound = Object::IsAlive(tapped) ? tapped->GetComponentOfType<AudioSource>() : nullptr;
        GameObject* button = GameObject::Find(System::String::New("Button"));
        m_Button = Object::IsAlive(button) ? button->GetComponentOfType<TwoTapContinueButton>() : nullptr;
        Say("scene {0} started at frame {1}", Application::GetActiveSceneIndex(), Time::get_frameCount());
    }

    void LateUpdate()
    {
        // Several changes between two LateUpdates give one line, with the last value.
        if (Object::IsAlive(m_Sound) && m_Sound->get_pitch() != m_Pitch)
        {
            m_Pitch = m_Sound->get_pitch();
            // The stored scene is read only when the pitch changes, so a write to that key alone
            // logs nothing.
            Say("pitch {0:R} at frame {1}, reached scene {2}", m_Pitch, Time::get_frameCount(),
                PlayerPrefs::GetIntOrZero(System::String::New(Texts::kReachedSceneKey)));
        }
        if (Object::IsAlive(m_Button) && m_Button->pressCount != m_Presses)
        {
            m_Presses = m_Button->pressCount;
            Say("presses {0} at frame {1}", m_Presses, Time::get_frameCount());
        }
    }

private:
    AudioSource* m_Sound = nullptr;
    TwoTapContinueButton* m_Button = nullptr;
    // Baseline for the first comparison: a sound starting at pitch 1 logs nothing, one starting at
    // 1.2 logs in the first LateUpdate.
    float m_Pitch = 1.0f;
    int32_t m_Presses = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::LevelExitsProbe, "GameTest.dll", "Game", "LevelExitsProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
