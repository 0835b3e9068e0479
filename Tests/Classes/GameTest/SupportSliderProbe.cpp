// The game test's slider scene recorder: every frame it logs the slider's value, the light it drives
// and the time of the clip it scrubs.
#include <cstdint>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Support/Animation/AnimationControllers.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Start looks up three named scene objects once and keeps one component from each; LateUpdate then
// only reads through those pointers and writes one line. The scene must therefore hold objects
// called Slider, Sun and Day that carry a slider, a light and an animation, or there is nothing
// valid to read.
class SupportSliderProbe : public VortanBehaviour
{
    VORTAN_CLASS(SupportSliderProbe, VortanBehaviour)

public:
    static constexpr int32_t kLastLoggedFrame = 60;

    void Start()
    {
        m_Slider = Find("Slider")->GetComponentOfType<UI::Slider>();
        m_Light = Find("Sun")->GetComponentOfType<Light>();
        m_Day = Find("Day")->GetComponentOfType<Animation>();
    }

    // Late in the frame, so the values include whatever this frame's Update calls changed.
    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        // Frame 60 is still logged; 61 is the first to be skipped.
        if (frame > kLastLoggedFrame)
            return;
        const Color colour = m_Light->get_color();
        // The R format keeps enough digits to read the same float back, so small differences show
        // in the log.
        Say("slider {0}: value {1:R} intensity {2:R} colour {3:R} {4:R} {5:R} time {6:R}", frame, m_Slider->GetValue(),
            m_Light->get_intensity(), colour.r, colour.g, colour.b,
            m_Day->GetState(System::String::New(Support::kSharedClipName))->get_time());
    }

private:
    static GameObject* Find(const char* name) { return GameObject::Find(System::String::New(name)); }

    UI::Slider* m_Slider = nullptr;
    Light* m_Light = nullptr;
    Animation* m_Day = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SupportSliderProbe, "GameTest.dll", "Game", "SupportSliderProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
