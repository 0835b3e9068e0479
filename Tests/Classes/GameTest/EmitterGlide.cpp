// A script of the game test's image that moves its game object at a constant velocity, each frame's
// Update stepping it by the frame's delta, and logs where it is after every frame's update.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class EmitterGlide : public VortanBehaviour
{
    VORTAN_CLASS(EmitterGlide, VortanBehaviour)

public:
    void Update()
    {
        Transform* transform = get_transform();
        const Vector3 p = transform->get_position();
        const float dt = Time::get_deltaTime();
        transform->set_position(Vector3(p.x + m_VelocityX * dt, p.y + m_VelocityY * dt, p.z + m_VelocityZ * dt));
    }

    void LateUpdate()
    {
        const Vector3 p = get_transform()->get_position();
        Say("glide {0} {1}: {2:R} {3:R} {4:R}", get_gameObject()->get_name(), Time::get_frameCount(), p.x, p.y, p.z);
    }

    float m_VelocityX = 0.0f;
    float m_VelocityY = 0.0f;
    float m_VelocityZ = 0.0f;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::EmitterGlide, "GameTest.dll", "Game", "EmitterGlide", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_VelocityX, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_VelocityY, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_VelocityZ, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
