// The dropdown scenes' scripts (the chosen index is written by the controls scene's value label): a
// report at the end of every frame of what the dropdown shows, and a show that builds every standard
// control at run time, places it at a fixed point and reports a click of its button.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;
using namespace TavixEngine::UI;

class DropdownProbe : public VortanBehaviour
{
    VORTAN_CLASS(DropdownProbe, VortanBehaviour)

public:
    void Start()
    {
        GameObject* found = GameObject::Find(System::String::New("Level Dropdown"));
        m_Dropdown = Object::IsAlive(found) ? found->GetComponentOfType<Dropdown>() : nullptr;
        GameObject* label = GameObject::Find(System::String::New("Choice Label"));
        m_Label = Object::IsAlive(label) ? label->GetComponentOfType<Text>() : nullptr;
        VortanCoroutine routine = ReportAtFrameEnds();
        StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
    }

    VortanCoroutine ReportAtFrameEnds()
    {
        while (Object::IsAlive(m_Dropdown) && Object::IsAlive(m_Label))
        {
            co_yield VortanNew<WaitForEndOfFrame>();
            const bool list = Object::IsAlive(GameObject::Find(System::String::New(Dropdown::kListName)));
            const bool blocker = Object::IsAlive(GameObject::Find(System::String::New(Dropdown::kBlockerName)));
            Say("dropdown frame {0}: caption '{1}' index {2} label '{3}' list {4} blocker {5} rows {6}", Time::get_frameCount(),
                m_Dropdown->get_captionLabel()->GetContent(), m_Dropdown->get_chosenIndex(), m_Label->GetContent(), list, blocker,
                m_Dropdown->rows->get_Count());
        }
    }

private:
    Dropdown* m_Dropdown = nullptr;
    Text* m_Label = nullptr;
};

// Builds the standard controls under its own object (a canvas child) at the points of a fixed table.
class FactoryShow : public VortanBehaviour
{
    VORTAN_CLASS(FactoryShow, VortanBehaviour)

public:
    void Start()
    {
        const StandardControlFactory::Resources none;
        Place(StandardControlFactory::MakeButton(none), 20.0f, 1000.0f);
        Place(StandardControlFactory::MakeToggle(none), 20.0f, 900.0f);
        Place(StandardControlFactory::MakeSlider(none), 20.0f, 800.0f);
        Place(StandardControlFactory::MakeScrollbar(none), 20.0f, 700.0f);
        Place(StandardControlFactory::MakeInputField(none), 20.0f, 600.0f);
        Place(StandardControlFactory::MakeDropdown(none), 20.0f, 500.0f);
        Place(StandardControlFactory::MakeScrollView(none), 300.0f, 600.0f);
        Button* button = GameObject::Find(System::String::New("Button"))->GetComponentOfType<Button>();
        button->get_onClick()->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptAction, void>(
            []() { Say("factory button clicked at frame {0}", Time::get_frameCount()); }));
    }

private:
    // The control's bottom-left corner at (x, y) of a canvas anchored at its bottom left.
    void Place(GameObject* control, float x, float y)
    {
        StandardControlFactory::AttachUnder(control, get_gameObject());
        auto* rect = VortanAs<RectTransform>(control->get_transform());
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(0.0f, 0.0f));
        rect->set_pivot(Vector2(0.0f, 0.0f));
        rect->set_anchoredPosition(Vector2(x, y));
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::DropdownProbe, "GameTest.dll", "Game", "DropdownProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Dropdown, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReportAtFrameEnds, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::FactoryShow, "GameTest.dll", "Game", "FactoryShow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Place, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
