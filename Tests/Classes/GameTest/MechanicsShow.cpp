// The game test's level-mechanics scene recorder: logs, after every frame's updates, the lid the
// pointer drags open, the curtain's texture offset, the pad the falling player touches, the gate's
// two objects, the ripple's scale and the player's height.
#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Mechanics/LevelProgress.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class MechanicsShow : public VortanBehaviour
{
    VORTAN_CLASS(MechanicsShow, VortanBehaviour)

public:
    static constexpr int32_t kLastLoggedFrame = 100;

    void Start()
    {
        for (int32_t i = 0; i < kWatchedCount; ++i)
            m_Watched[i] = GameObject::Find(System::String::New(kWatchedNames[i]));
        // The way starts hidden, out of reach of a search by name: the gate names it.
        m_Watched[kWay] = GameObject::Find(System::String::New("Gate"))->GetComponentOfType<CountGatedSwitch>()->revealObject;
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame > kLastLoggedFrame)
            return;
        const Vector3 pad = ScaleOf(kPad);
        const float offset = m_Watched[kCurtain]->GetComponentOfType<Renderer>()->get_material()->GetMainTextureOffset().x;
        Say("mechanics {0}: lid {1:R} grown {2:R} offset {3:R} pad {4:R} {5:R} way {6} wall {7} ripple {8:R} player {9:R} obstacle {10}",
            frame, ScaleOf(kLid).x, ScaleOf(kGrown).x, offset, pad.x, pad.z, m_Watched[kWay]->get_activeSelf() ? 1 : 0,
            m_Watched[kWall]->get_activeSelf() ? 1 : 0, ScaleOf(kRipple).x, m_Watched[kPlayer]->get_transform()->get_position().y,
            Object::IsAlive(m_Watched[kObstacle]) ? 1 : 0);
    }

private:
    enum Watched : int32_t
    {
        kLid,
        kGrown,
        kCurtain,
        kPad,
        kWay,
        kWall,
        kRipple,
        kPlayer,
        kObstacle,
        kWatchedCount
    };
    static constexpr const char* kWatchedNames[kWatchedCount] = {"Lid", "Grown", "Curtain", "Pad", "", "Wall", "Ripple", "Player", "Obstacle"};

    Vector3 ScaleOf(Watched which) { return m_Watched[which]->get_transform()->get_localScale(); }

    GameObject* m_Watched[kWatchedCount] = {};
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::MechanicsShow, "GameTest.dll", "Game", "MechanicsShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
