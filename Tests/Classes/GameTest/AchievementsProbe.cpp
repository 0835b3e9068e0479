// The achievements road's probe: in the first scene it loads the second once the sign-in has had its
// frames; in the second it logs whether the signed-in-only button is shown.
#include <cstdint>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class AchievementsProbe : public VortanBehaviour
{
    VORTAN_CLASS(AchievementsProbe, VortanBehaviour)

public:
    void Update()
    {
        ++m_Frames;
        if (m_Frames == loadAtFrame)
            Application::LoadSceneIndex(1);
        if (m_Frames == lookAtFrame)
            Say("achievements button shown {0}", GameObject::Find(System::String::New("Achievements Button")) != nullptr);
    }

    int32_t loadAtFrame = 0;
    int32_t lookAtFrame = 0;
    int32_t m_Frames = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::AchievementsProbe, "GameTest.dll", "Game", "AchievementsProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(loadAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(lookAtFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Frames, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
