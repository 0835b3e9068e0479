// The controls scene's probes: a label that writes the slider's value into the text beside it (the
// slider's stored listener calls it with the event's float), and a report at the end of every frame,
// after its late updates and drawing, of what the frame showed: the scroll content's position and
// speed, the scroll bar's value and the toggles' states with their marks' alphas.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;
using namespace TavixEngine::UI;

// Shows a value in the text on its own object.
class ValueLabel : public VortanBehaviour
{
    VORTAN_CLASS(ValueLabel, VortanBehaviour)

public:
    void ShowValue(float value) { Show(VortanBoxValue(value)); }
    // A dropdown's chosen index.
    void ShowIndex(int32_t index) { Show(VortanBoxValue(index)); }

private:
    void Show(System::Object* boxed)
    {
        Text* text = get_gameObject()->GetComponentOfType<Text>();
        if (!Object::IsAlive(text))
            return;
        auto* arguments = System::ArrayOf<System::Object*>::New(1);
        arguments->Data()[0] = boxed;
        text->SetContent(System::String::Format(System::String::New("{0}"), arguments));
    }
};

class ControlsProbe : public VortanBehaviour
{
    VORTAN_CLASS(ControlsProbe, VortanBehaviour)

public:
    void Start()
    {
        m_Scroll = Find<ScrollRect>("Scroll View");
        m_First = Find<Toggle>("Toggle A");
        m_Second = Find<Toggle>("Toggle B");
        m_Label = Find<Text>("Value Label");
        VortanCoroutine routine = ReportAtFrameEnds();
        StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
    }

    VortanCoroutine ReportAtFrameEnds()
    {
        while (Object::IsAlive(m_Scroll) && Object::IsAlive(m_First) && Object::IsAlive(m_Second) && Object::IsAlive(m_Label))
        {
            co_yield VortanNew<WaitForEndOfFrame>();
            Report();
        }
    }

private:
    void Report()
    {
        const Vector2 content = m_Scroll->get_contentPart()->get_anchoredPosition();
        Say("controls frame {0}: content {1:F4} speed {2:F4} bar {3:F4} dt {4:F6} toggles {5} {6:F3} {7} {8:F3} label '{9}'",
            Time::get_frameCount(), content.y, m_Scroll->GetVelocity().y, m_Scroll->get_barY()->GetValue(), Time::get_unscaledDeltaTime(),
            m_First->IsSwitchedOn(), MarkAlpha(m_First), m_Second->IsSwitchedOn(), MarkAlpha(m_Second), m_Label->GetContent());
    }
    template <class Component>
    static Component* Find(const char* name)
    {
        GameObject* object = GameObject::Find(System::String::New(name));
        return Object::IsAlive(object) ? object->GetComponentOfType<Component>() : nullptr;
    }
    static float MarkAlpha(Toggle* toggle)
    {
        return Object::IsAlive(toggle->markGraphic) ? toggle->markGraphic->GetCanvasRenderer()->GetColor().a : -1.0f;
    }

    ScrollRect* m_Scroll = nullptr;
    Toggle* m_First = nullptr;
    Toggle* m_Second = nullptr;
    Text* m_Label = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ValueLabel, "GameTest.dll", "Game", "ValueLabel", kVortanTypeAttrPublic)
    VORTAN_METHOD(ShowValue, kVortanMethodAttrPublic);
    VORTAN_METHOD(ShowIndex, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ControlsProbe, "GameTest.dll", "Game", "ControlsProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Scroll, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_First, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Second, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReportAtFrameEnds, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
