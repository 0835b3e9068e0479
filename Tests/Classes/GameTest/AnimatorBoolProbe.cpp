// A script of the game test's image on level 0's mover: it holds the animator's "Moving" bool off
// from the start, sets it by name at a set frame, reads it back, and logs the cube's x after every
// frame's animation.
#include <cstdint>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class AnimatorBoolProbe : public VortanBehaviour
{
    VORTAN_CLASS(AnimatorBoolProbe, VortanBehaviour)

public:
    void Awake()
    {
        m_Animator = GetComponentOfType<Animator>();
        m_Animator->SetBool(System::String::New("Moving"), false);
        m_Cube = get_transform()->GetChild(0);
    }

    void Update()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame != m_SetFrame)
            return;
        m_Animator->SetBool(System::String::New("Moving"), true);
        Say("Moving set at frame {0}, read back {1}", frame, m_Animator->GetBool(System::String::New("Moving")));
    }

    void LateUpdate() { Say("mover frame {0} x {1:F4}", Time::get_frameCount(), m_Cube->get_localPosition().x); }

    int32_t m_SetFrame = 20;

private:
    Animator* m_Animator = nullptr;
    Transform* m_Cube = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::AnimatorBoolProbe, "GameTest.dll", "Game", "AnimatorBoolProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_SetFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Animator, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Cube, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()
