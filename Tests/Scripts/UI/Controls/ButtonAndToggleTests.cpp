#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;

namespace
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

void ListenForClicks(Button* button, const char* name)
{
    button->get_onClick()->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptAction, void>(
        [name]() { Heard().push_back(std::string(name) + ":click"); }));
}

void ListenForSwitches(Toggle* toggle, const char* name)
{
    toggle->valueChangedEvent->AddListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<bool>, void, bool>(
        [name](bool on) { Heard().push_back(std::string(name) + (on ? ":on" : ":off")); }));
}

class ToggleSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        ControlsSuite::SetUp();
        Heard().clear();
        m_Group = NewRectObject("group", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f))->AddComponentOfType<ToggleGroup>();
    }
    // A toggle with a mark graphic of its own, in the group unless told otherwise.
    Toggle* NewToggle(const char* name, bool on, bool inGroup = true)
    {
        Toggle* toggle = NewControl<Toggle>(name);
        Node* mark = NewRectObject("mark", Vector2(0.0f, 0.0f), Vector2(8.0f, 8.0f),
                                   toggle->get_gameObject());
        mark->AddComponentOfType<TavixEngine::CanvasRenderer>();
        toggle->markGraphic = mark->AddComponentOfType<PlainGraphic>();
        toggle->switchEffect = SwitchEffect::SwitchInstant;
        toggle->PlaySwitchEffect(true); // as Start does, once the mark is known
        toggle->SetSwitchedOn(on);
        if (inGroup)
            toggle->SetOwningGroup(m_Group);
        ListenForSwitches(toggle, name);
        return toggle;
    }
    static float MarkAlpha(Toggle* toggle) { return toggle->markGraphic->GetCanvasRenderer()->GetColor().a; }

    ToggleGroup* m_Group = nullptr;
};
} // namespace

TEST_F(ControlsSuite, AButtonClicksOnThePrimaryButtonOnlyAndNotWhileUnusable)
{
    Heard().clear();
    Button* button = NewControl<Button>("start");
    ListenForClicks(button, "start");
    button->Clicked(NewPointer(button->get_gameObject(), PointerButton::Secondary));
    EXPECT_TRUE(Heard().empty());
    button->Clicked(NewPointer(button->get_gameObject()));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"start:click"}));

    button->colors.fadeDuration = 0.0f;
    button->SetCanInteract(false);
    Frame();
    button->Clicked(NewPointer(button->get_gameObject()));
    button->Submitted(VortanNew<UiEventRecord>(m_System));
    Frame();
    EXPECT_EQ(Heard().size(), 1u);
    ExpectColor(Shown(button), TransitionColors().disabledColor, "a submit does not flash an unusable button");

    button->SetCanInteract(true);
    button->set_enabled(false);
    button->Clicked(NewPointer(button->get_gameObject()));
    EXPECT_EQ(Heard().size(), 1u);
}

TEST_F(ControlsSuite, ASubmitClicksAndFlashesThePressedLookForOneFade)
{
    Heard().clear();
    Button* button = NewControl<Button>("ok");
    ListenForClicks(button, "ok");
    TransitionColors colors;
    colors.pressedColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    colors.fadeDuration = 0.2f; // four frames
    button->set_colors(colors);
    Frames(5);
    button->Submitted(VortanNew<UiEventRecord>(m_System));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"ok:click"}));
    Frames(2);
    EXPECT_LT(Shown(button).g, 0.3f) << "on its way to the pressed red";
    Frames(6);
    ExpectColor(Shown(button), Color(1.0f, 1.0f, 1.0f, 1.0f), "back to the current state, normal");

    // With no fade the current state returns at the coroutine's first step.
    colors.fadeDuration = 0.0f;
    button->set_colors(colors);
    button->Submitted(VortanNew<UiEventRecord>(m_System));
    ExpectColor(Shown(button), Color(1.0f, 1.0f, 1.0f, 1.0f), "restored without waiting");
}

TEST_F(ToggleSuite, AGroupKeepsOneOnAndForbidsAllOffUnlessAllowed)
{
    Toggle* first = NewToggle("first", true);
    Toggle* second = NewToggle("second", false);
    Toggle* third = NewToggle("third", false);
    EXPECT_EQ(m_Group->members->get_Count(), 3);

    second->SetSwitchedOn(true);
    EXPECT_FALSE(first->IsSwitchedOn());
    EXPECT_TRUE(second->IsSwitchedOn());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"first:off", "second:on"}));
    EXPECT_FLOAT_EQ(MarkAlpha(first), 0.0f);
    EXPECT_FLOAT_EQ(MarkAlpha(second), 1.0f);

    Heard().clear();
    second->SetSwitchedOn(false); // the last one on
    EXPECT_TRUE(second->IsSwitchedOn());
    EXPECT_FLOAT_EQ(MarkAlpha(second), 1.0f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"second:on"})) << "the event carries the restored state";

    Heard().clear();
    second->SetSwitchedOn(true);
    EXPECT_TRUE(Heard().empty()) << "the same value fires nothing";
    second->Clicked(NewPointer(second->get_gameObject()));
    EXPECT_TRUE(second->IsSwitchedOn());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"second:on"}));

    Heard().clear();
    m_Group->TurnAllOff();
    EXPECT_FALSE(m_Group->AnyOn());
    EXPECT_FALSE(m_Group->get_canTurnAllOff());
    EXPECT_EQ(Heard(), (std::vector<std::string>{"second:off"}));

    m_Group->set_canTurnAllOff(true);
    third->SetSwitchedOn(true);
    third->SetSwitchedOn(false);
    EXPECT_FALSE(third->IsSwitchedOn());
}

TEST_F(ToggleSuite, MembershipFollowsTheSetterAndTheEnabledState)
{
    Toggle* resident = NewToggle("resident", true);
    Toggle* mover = NewToggle("mover", false, false);
    ToggleGroup* other = NewRectObject("other", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f))->AddComponentOfType<ToggleGroup>();
    Toggle* otherOn = NewToggle("otherOn", true, false);
    otherOn->SetOwningGroup(other);

    mover->SetOwningGroup(m_Group);
    EXPECT_EQ(m_Group->members->IndexOf(mover), 1);
    mover->SetSwitchedOn(true);
    EXPECT_FALSE(resident->IsSwitchedOn());
    mover->SetOwningGroup(other); // on, so the new group's others turn off
    EXPECT_EQ(m_Group->members->IndexOf(mover), -1);
    EXPECT_NE(other->members->IndexOf(mover), -1);
    EXPECT_FALSE(otherOn->IsSwitchedOn());

    mover->set_enabled(false);
    EXPECT_EQ(other->members->IndexOf(mover), -1);
    EXPECT_EQ(mover->GetOwningGroup(), other) << "a disabled toggle keeps its group";
    EXPECT_FALSE(other->AnyOn());
    mover->set_enabled(true);
    EXPECT_NE(other->members->IndexOf(mover), -1);

    // The on members, read when walked.
    auto* on = VortanAs<VortanCoroutineEnumerator>(reinterpret_cast<System::Object*>(other->OnMembers()));
    ASSERT_NE(on, nullptr);
    otherOn->SetSwitchedOn(true);
    std::vector<Toggle*> walked;
    while (on->MoveNext())
        walked.push_back(VortanAs<Toggle>(on->get_Current()));
    EXPECT_EQ(walked, (std::vector<Toggle*>{otherOn}));
}

TEST_F(ToggleSuite, TurningOthersOffRequiresAMemberAndSwitchesNothingOtherwise)
{
    Toggle* member = NewToggle("member", true);
    Toggle* stranger = NewToggle("stranger", false, false);
    for (Toggle* asked : {stranger, static_cast<Toggle*>(nullptr)})
        EXPECT_EQ(EngineApiTests::RaisedBy([&] { m_Group->TurnOthersOff(asked); }), "System.ArgumentException");
    EXPECT_TRUE(member->IsSwitchedOn());
}

TEST_F(ToggleSuite, TheMarkFadesUnlessInstantAndAnUnusableToggleIgnoresClicks)
{
    Toggle* toggle = NewToggle("fading", false, false);
    toggle->switchEffect = SwitchEffect::SwitchFade;
    toggle->Clicked(NewPointer(toggle->get_gameObject()));
    EXPECT_TRUE(toggle->IsSwitchedOn());
    EXPECT_GT(MarkAlpha(toggle), 0.0f);
    EXPECT_LT(MarkAlpha(toggle), 1.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(MarkAlpha(toggle), 1.0f);

    toggle->SetCanInteract(false);
    toggle->Clicked(NewPointer(toggle->get_gameObject()));
    toggle->Submitted(VortanNew<UiEventRecord>(m_System));
    EXPECT_TRUE(toggle->IsSwitchedOn());
    toggle->SetSwitchedOn(false); // a script still may
    EXPECT_FALSE(toggle->IsSwitchedOn());
}
