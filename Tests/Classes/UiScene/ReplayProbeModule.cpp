// The UI scene test's script image, linked into the test player and content builder beside the game
// test's: an input module that reports each frame it is asked to process and the touches it reads
// through its input source, and when it is switched to.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"
#include "Scripts/UI/EventSystem/UiInputSource.h"

namespace UiSceneTest
{
using namespace TavixEngine;
using namespace TavixEngine::EventSystems;

constexpr const char* kImage = "UiSceneTest.dll";

void Say(System::Text::StringBuilder* text)
{
    Debug::Log(text->ToString());
}

class ReplayProbeModule : public UiInputModuleBase
{
    VORTAN_CLASS(ReplayProbeModule, UiInputModuleBase)

public:
    void Start()
    {
        auto* text = System::Text::StringBuilder::New();
        text->AppendUtf8("probe on ")->Append(get_gameObject()->get_name())->AppendUtf8(": its system is active ");
        text->AppendUtf8(EventSystem::get_ActiveSystem() == get_eventSystem() ? "yes" : "no");
        // The stored fields, one of them under its former name.
        text->AppendUtf8(", drag threshold ")->AppendInt(get_eventSystem()->get_dragThresholdPixels());
        text->AppendUtf8(", initial selection ")->Append(ObjectLabel(get_eventSystem()->get_initialSelection()));
        Say(text);
    }
    void OnModuleActivated()
    {
        auto* text = System::Text::StringBuilder::New();
        text->AppendUtf8("module switch to ")->Append(get_gameObject()->get_name())->AppendUtf8(" at frame ");
        Say(text->AppendInt(Time::get_frameCount()));
    }
    void ProcessFrame()
    {
        UiInputSource* source = InputSource();
        const int32_t count = VortanCallVirtual<&UiInputSource::get_touchCount>(source);
        auto* text = System::Text::StringBuilder::New();
        text->AppendUtf8("ProcessFrame by ")->Append(get_gameObject()->get_name())->AppendUtf8(" at frame ");
        text->AppendInt(Time::get_frameCount())->AppendUtf8(": touches ")->AppendInt(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const Touch touch = VortanCallVirtual<&UiInputSource::GetTouch>(source, i);
            text->AppendUtf8(i == 0 ? " (" : ", ")->AppendInt(touch.GetFingerId())->AppendUtf8(":");
            text->AppendInt(static_cast<int32_t>(touch.GetPhase()));
            if (i + 1 == count)
                text->AppendUtf8(")");
        }
        Say(text);
    }
};
} // namespace UiSceneTest

VORTAN_CLASS_BEGIN(UiSceneTest::ReplayProbeModule, UiSceneTest::kImage, "UiSceneTest", "ReplayProbeModule", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnModuleActivated, kVortanMethodSlot);
    VORTAN_METHOD(ProcessFrame, kVortanMethodSlot);
VORTAN_CLASS_END()
