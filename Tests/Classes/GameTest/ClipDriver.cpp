// A script of the game test's image that drives a legacy clip and a sound as a game's scene script
// does: it finds the spinning tile's state by name, doubles its speed, plays a one-shot of its
// source's clip at each of two set frames, and logs what the engine made of it every frame.
#include <cstdint>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ClipDriver : public VortanBehaviour
{
    VORTAN_CLASS(ClipDriver, VortanBehaviour)

public:
    static constexpr float kSpeedFactor = 2.0f;

    void Start()
    {
        m_Spin = GetComponentOfType<Animation>()->StateByName(System::String::New("TileSpin"));
        m_Spin->set_speed(kSpeedFactor);
        m_Tile = get_transform()->GetChild(0);
        Say("spin state of {0} s, speed doubled", m_Spin->get_length());
    }

    void Update()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame == m_OneShotFrame || frame == m_SecondOneShotFrame)
        {
            AudioSource* source = GetComponentOfType<AudioSource>();
            source->PlayOneShotDefault(source->get_clip());
            Say("one-shot at frame {0}", frame);
        }
        Say("spin frame {0} state time {1:F4} tile y {2:F4}", frame, m_Spin->get_time(), m_Tile->get_localPosition().y);
    }

    // The clip's half-turn event, handed over with its record.
    void OnHalfTurn(AnimationEvent* event)
    {
        Say("half turn of {0}: legacy {1}, the spin state {2}", event->get_stringParameter(), event->get_isFiredByLegacy(),
            event->get_animationState() == m_Spin);
    }

    int32_t m_OneShotFrame = 10;
    int32_t m_SecondOneShotFrame = 25;

private:
    AnimationState* m_Spin = nullptr;
    Transform* m_Tile = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ClipDriver, "GameTest.dll", "Game", "ClipDriver", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnHalfTurn, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_OneShotFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_SecondOneShotFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Spin, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Tile, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()
