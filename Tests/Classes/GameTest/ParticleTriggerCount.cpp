// A script of the game test's image that counts the "OnParticleTrigger" messages its game object's
// particle system sends and logs the count after every frame's update.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ParticleTriggerCount : public VortanBehaviour
{
    VORTAN_CLASS(ParticleTriggerCount, VortanBehaviour)

public:
    void OnParticleTrigger() { ++m_Triggers; }

    void LateUpdate() { Say("particle triggers {0} {1}: {2}", get_gameObject()->get_name(), Time::get_frameCount(), m_Triggers); }

private:
    int32_t m_Triggers = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticleTriggerCount, "GameTest.dll", "Game", "ParticleTriggerCount", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnParticleTrigger, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
