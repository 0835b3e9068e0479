// A script of the game test's image that counts the "OnParticleCollision" messages its game object
// receives (from a particle system whose particles hit its collider) and logs the count after every
// frame's update.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ParticleCollisionCount : public VortanBehaviour
{
    VORTAN_CLASS(ParticleCollisionCount, VortanBehaviour)

public:
    void OnParticleCollision(GameObject* other)
    {
        if (other != nullptr)
            ++m_Collisions;
    }

    void LateUpdate() { Say("particle collisions {0} {1}: {2}", get_gameObject()->get_name(), Time::get_frameCount(), m_Collisions); }

private:
    int32_t m_Collisions = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticleCollisionCount, "GameTest.dll", "Game", "ParticleCollisionCount", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnParticleCollision, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
