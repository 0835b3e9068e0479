// The game test's support-motion scene behaviour: logs, after every frame's updates, where the bobbing
// object stands and the shared noise motion's vector at this frame's time.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/Noise/NoiseMotion.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class SupportMotionShow : public VortanBehaviour
{
    VORTAN_CLASS(SupportMotionShow, VortanBehaviour)

public:
    static constexpr int32_t kLastLoggedFrame = 60;
    static constexpr float kNoiseSpeed = 50.0f;

    void Start() { m_Bob = GameObject::Find(System::String::New("Bob")); }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame > kLastLoggedFrame)
            return;
        const Vector3 noise = Support::NoiseMotion::NoiseVector(kNoiseSpeed);
        Say("motion {0}: bob {1:R} noise {2:R} {3:R} {4:R}", frame, m_Bob->get_transform()->get_position().x, noise.x, noise.y,
            noise.z);
    }

private:
    GameObject* m_Bob = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SupportMotionShow, "GameTest.dll", "Game", "SupportMotionShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
