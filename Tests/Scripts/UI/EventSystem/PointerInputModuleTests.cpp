/*
 * Drives the standalone and touch input modules with a scripted clock and input, and compares the
 * events that reach the scene's objects with expected lists. A test sets fields on the input
 * source, Frame moves the clock and runs the module, the raycaster turns the pointer's x into an
 * object, and recorders on that object or its parents append to the shared trace. Pointer state
 * and the trace carry over between frames, so the order of frames in a test matters, and a test
 * that wants one frame's events clears the trace first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Scripts/UI/EventSystem/StandaloneInputModule.h"
#include "Scripts/UI/EventSystem/TouchInputModule.h"
#include "Tests/Scripts/UI/EventSystem/PointerModuleTestSupport.h"

using namespace EventSystemTests;
using TavixEngine::TouchPhase;

namespace
{
using Strings = std::vector<std::string>;

double s_Now = 0.0;
double ScriptedNow()
{
    return s_Now;
}

// A standalone module on scripted input over a row of columns: Button (press, click, hover), Handle
// (drag), Slot (drop), Knob (press, click, drag and drop at once), Card (nothing) under Panel (click),
// Grip (press, click, hover) under Rail (drag).
class PointerModule : public testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted clock goes in before the time manager is made and reset, so a time read in
        // either step is s_Now. The old source is kept because the setting would otherwise outlive
        // the test.
        m_PreviousSource = SetTimeSinceStartupSource(&ScriptedNow);
        s_Now = 0.0;
        m_Time = ::NewObject<::TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Time->ResetTime(true);

        Node* host = NewObject("Events");
        system = host->AddComponentOfType<EventSystem>();
        input = host->AddComponentOfType<ScriptedInput>();
        module = host->AddComponentOfType<StandaloneInputModule>();
        module->defaultInput = input;
        raycaster = NewObject("Caster")->AddComponentOfType<ColumnRaycaster>();

        Node* button = NewObject("Button");
        button->AddComponentOfType<PressRecorder>();
        Node* handle = NewObject("Handle");
        handle->AddComponentOfType<DragRecorder>();
        Node* slot = NewObject("Slot");
        slot->AddComponentOfType<DropRecorder>();
        Node* knob = NewObject("Knob");
        knob->AddComponentOfType<PressRecorder>();
        knob->AddComponentOfType<DragRecorder>();
        knob->AddComponentOfType<DropRecorder>();
        Node* panel = NewObject("Panel");
        panel->AddComponentOfType<ClickOnlyRecorder>();
        // Card has no receiver and Grip no drag receiver, so those events are found by going up to
        // Panel and Rail. The two parents are in no column and can't be hit directly.
        Node* card = NewObject("Card", panel);
        Node* rail = NewObject("Rail");
        rail->AddComponentOfType<DragRecorder>();
        Node* grip = NewObject("Grip", rail);
        grip->AddComponentOfType<PressRecorder>();
        // This order fixes the indices that Column takes: Button 0, Handle 1, Slot 2, Knob 3, Card
        // 4, Grip 5.
        for (Node* column : {button, handle, slot, knob, card, grip})
            raycaster->m_Columns->Add(column);
        Trace().clear();
    }
    void TearDown() override
    {
        // Scene objects go while the time manager is still in its slot. The slot is cleared before
        // the manager is freed, so it never points at freed memory.
        DestroyMadeObjects();
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
        SetTimeSinceStartupSource(m_PreviousSource);
    }

    // One frame at the given time: the clock moves, then the module processes.
    void Frame(double seconds)
    {
        s_Now = seconds;
        m_Time->Update();
        module->ProcessFrame();
        // Down and up last for one frame. The held flag, the navigation fields and the touches
        // stay until the test changes them.
        input->m_Down = false;
        input->m_Up = false;
    }
    void Touches(std::initializer_list<TavixEngine::Touch> touches, double seconds)
    {
        input->SetTouches(touches);
        Frame(seconds);
    }

    EventSystem* system = nullptr;
    ScriptedInput* input = nullptr;
    StandaloneInputModule* module = nullptr;
    ColumnRaycaster* raycaster = nullptr;
    ::TimeManager* m_Time = nullptr;
    TimeSinceStartupSource m_PreviousSource = nullptr;
};

// The x of a column's middle: Column(2) is 100 * 2 + 50 = 250, and 30 more is still in the same
// column.
float Column(int index)
{
    return ColumnRaycaster::kColumnWidth * static_cast<float>(index) + 50.0f;
}
// Falls in column 9, past the six that SetUp adds, so a cast there finds nothing.
constexpr float kEmpty = 950.0f;
} // namespace

// Each case is one finger's frames: the phase and the column's x, and the events that result.
TEST_F(PointerModule, TouchSequencesYieldTheirPressReleaseClickDragAndDropEvents)
{
    struct Step
    {
        TouchPhase phase;
        float x;
    };
    // The expected orders pin down how a drag treats a press. Moving from 150 to 153 stays within
    // the threshold, so Handle is armed and nothing more; moving to 250 starts the drag. When Grip
    // has the press and Rail the drag, the start releases Grip at once and the click is lost. Knob
    // has both, so its press lasts until the finger lifts: still over Knob it clicks, over Slot it
    // drops there instead, and the drop comes before the drag's end.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        Strings events;
    } cases[] = {
        {"tap", {{TouchPhase::Began, Column(0)}, {TouchPhase::Ended, Column(0)}},
         {"Button:enter", "Button:press", "Button:release", "Button:click", "Button:exit"}},
        {"began and ended in one frame", {{TouchPhase::Ended, Column(0)}},
         {"Button:enter", "Button:press", "Button:release", "Button:click", "Button:exit"}},
        {"release over empty space", {{TouchPhase::Began, Column(0)}, {TouchPhase::Moved, kEmpty}, {TouchPhase::Ended, kEmpty}},
         {"Button:enter", "Button:press", "Button:exit", "Button:release"}},
        {"a click receiver above takes the press without a press event",
         {{TouchPhase::Began, Column(4)}, {TouchPhase::Ended, Column(4)}},
         {"Panel:click"}},
        {"drag within the threshold is no drag",
         {{TouchPhase::Began, Column(1)}, {TouchPhase::Moved, Column(1) + 3.0f}, {TouchPhase::Ended, Column(1) + 3.0f}},
         {"Handle:arm"}},
        {"drag onto a drop receiver",
         {{TouchPhase::Began, Column(1)}, {TouchPhase::Moved, Column(2)}, {TouchPhase::Ended, Column(2)}},
         {"Handle:arm", "Handle:start", "Handle:drag", "Slot:drop", "Handle:end"}},
        {"a drag leaving a press receiver below the drag receiver releases it, and no click follows",
         {{TouchPhase::Began, Column(5)}, {TouchPhase::Moved, Column(5) + 30.0f}, {TouchPhase::Ended, Column(5) + 30.0f}},
         {"Grip:enter", "Grip:press", "Rail:arm", "Rail:start", "Grip:release", "Rail:drag", "Rail:end", "Grip:exit"}},
        {"a receiver of everything dragged within itself still clicks",
         {{TouchPhase::Began, Column(3)}, {TouchPhase::Moved, Column(3) + 30.0f}, {TouchPhase::Ended, Column(3) + 30.0f}},
         {"Knob:enter", "Knob:press", "Knob:arm", "Knob:start", "Knob:drag", "Knob:release", "Knob:click", "Knob:end", "Knob:exit"}},
        {"a receiver of everything dragged away drops instead",
         {{TouchPhase::Began, Column(3)}, {TouchPhase::Moved, Column(2)}, {TouchPhase::Ended, Column(2)}},
         {"Knob:enter", "Knob:press", "Knob:arm", "Knob:exit", "Knob:start", "Knob:drag", "Knob:release", "Slot:drop", "Knob:end"}},
    };
    // Runs on across the cases, which share one module and clock, so time never goes backwards
    // between them.
    double now = 1.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Trace().clear();
        for (const Step& step : c.steps)
            Touches({MakeTouch(0, step.x, step.phase)}, now += 0.02);
        // A frame without touches follows the last step, so an event that came late would still be
        // in the trace when it is compared.
        Touches({}, now += 0.02);
        EXPECT_EQ(Trace(), c.events);
        EXPECT_EQ(module->LastPointerRecord(0), nullptr) << "an ended touch's record is dropped";
    }
}

// Every read through the source's slot boxes its answer, so a frame reads the count once.
TEST_F(PointerModule, AFrameReadsTheTouchCountOnceAndStillHandlesEveryTouch)
{
    const float xs[] = {Column(0), Column(1), Column(3)};
    Touches({MakeTouch(0, xs[0], TouchPhase::Began), MakeTouch(1, xs[1], TouchPhase::Began), MakeTouch(2, xs[2], TouchPhase::Began)}, 1.0);
    const Strings pressed = Trace();
    for (const char* event : {"Button:press", "Handle:arm", "Knob:press"})
        EXPECT_NE(std::find(pressed.begin(), pressed.end(), event), pressed.end()) << event;
    // Leaves out the first frame's reads. One read per finger would show up as at least three.
    input->m_TouchCountReads = 0;
    Touches({MakeTouch(0, xs[0], TouchPhase::Stationary), MakeTouch(1, xs[1], TouchPhase::Stationary),
             MakeTouch(2, xs[2], TouchPhase::Stationary)},
            1.02);
    EXPECT_EQ(input->m_TouchCountReads, 1);
}

TEST_F(PointerModule, TouchesThatAreNotOnTheNumberLineAreNeitherCastNorPressed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Touches({MakeTouch(0, nan, TouchPhase::Began), MakeTouch(1, inf, TouchPhase::Began)}, 1.0);
    // The fingers also end at bad positions, so a press or record left by the frame before would
    // show as a release or a surviving record.
    Touches({MakeTouch(0, nan, TouchPhase::Ended), MakeTouch(1, inf, TouchPhase::Ended)}, 1.1);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(module->LastPointerRecord(0), nullptr);
    // A good finger beside a bad one still works.
    Touches({MakeTouch(0, nan, TouchPhase::Began), MakeTouch(1, Column(0), TouchPhase::Ended)}, 1.2);
    // Finger 1 is first seen as already ended and gets the whole tap in one frame, although the
    // bad finger comes before it in the list.
    EXPECT_EQ(Trace(), (Strings{"Button:enter", "Button:press", "Button:release", "Button:click", "Button:exit"}));
}

TEST_F(PointerModule, WhileATouchExistsTheMouseRests)
{
    input->m_MousePresent = true;
    input->m_Mouse = TavixEngine::Vector2(Column(0), 10.0f);
    input->SetTouches({MakeTouch(0, Column(1), TouchPhase::Stationary)});
    Frame(1.0);
    // The mouse is present and over Button, so a missing record shows that it was not processed in
    // this frame.
    EXPECT_EQ(module->LastPointerRecord(PointerInputModuleBase::kPrimaryMouse), nullptr);
    input->SetTouches({});
    Frame(1.1);
    // The touch's first frame counts as its press; the mouse hovers only once no touch is left.
    EXPECT_EQ(Trace(), (Strings{"Handle:arm", "Button:enter"}));
}

// Mouse records persist, so press streaks count across clicks.
TEST_F(PointerModule, MouseClicksOnOneTargetStreakWithinTheWindowByUnscaledTime)
{
    input->m_MousePresent = true;
    input->m_Mouse = TavixEngine::Vector2(Column(0), 10.0f);
    PressRecorder* button = raycaster->m_Columns->get_Item(0)->GetComponentOfType<PressRecorder>();
    // Press and release in one frame make a whole click; both flags are set per call because Frame
    // clears them. The streak is read from Button whatever was clicked, so the result means
    // nothing for a click elsewhere.
    auto click = [&](double at) {
        input->m_Down = true;
        input->m_Up = true;
        Frame(at);
        return button->m_LastStreak;
    };
    EXPECT_EQ(click(1.0), 1);
    EXPECT_EQ(click(1.2), 2);
    // Each click is measured from the one before, not from the first: 1.4 is 0.4 s after the first
    // click, yet the streak goes on.
    EXPECT_EQ(click(1.4), 3);
    EXPECT_EQ(click(1.75), 1) << "0.35 s is past the window";
    input->m_Mouse = TavixEngine::Vector2(Column(3), 10.0f);
    click(1.8);
    input->m_Mouse = TavixEngine::Vector2(Column(0), 10.0f);
    // Only 0.15 s have passed since the last click on Button, so time alone would not end the
    // streak; the click on Knob does.
    EXPECT_EQ(click(1.9), 1) << "another target in between restarts the streak";
}

TEST_F(PointerModule, AMouseReleaseAwayFromThePressSendsNoClickAndEntersWhatIsUnderIt)
{
    input->m_MousePresent = true;
    input->m_Mouse = TavixEngine::Vector2(Column(0), 10.0f);
    input->m_Down = true;
    // Stays true through the next frame, so the pointer moves to Grip with the button still
    // pressed.
    input->m_Held = true;
    Frame(1.0);
    input->m_Mouse = TavixEngine::Vector2(Column(5), 10.0f);
    Frame(1.1);
    input->m_Up = true;
    input->m_Held = false;
    Frame(1.2);
    // For the mouse the press comes before the enter, the reverse of a touch. The hover moves on
    // to Grip during the hold, while Button keeps the press and gets the release.
    EXPECT_EQ(Trace(), (Strings{"Button:press", "Button:enter", "Button:exit", "Grip:enter", "Button:release"}));
}

// Holding a direction: once at once, again after the repeat delay, then at the fast rate.
TEST_F(PointerModule, HeldNavigationRepeatsAfterTheDelayThenAtTheMoveRate)
{
    Node* selected = NewObject("Selected");
    selected->AddComponentOfType<NavRecorder>();
    system->ChangeSelectionWithOwnRecord(selected);
    std::vector<double> moves;
    input->m_Horizontal = 1.0f;
    // Frames are 0.04 s apart, so repeats land on those steps. 0.48 is too early for the first
    // repeat and 0.52 is not; after that 0.08 is too soon and 0.12 is due, which gives 0.64, 0.76,
    // 0.88 and 1.0.
    for (int step = 0; step <= 25; ++step)
    {
        const double at = 10.0 + 0.04 * step;
        // The button goes down in the first frame alone; the later moves come from the axis
        // staying at 1.
        input->m_HorizontalDown = step == 0;
        Trace().clear();
        Frame(at);
        for (const std::string& entry : Trace())
        {
            if (entry == "Selected:move")
                moves.push_back(std::round((at - 10.0) * 100.0) / 100.0);
        }
    }
    EXPECT_EQ(moves, (std::vector<double>{0.0, 0.52, 0.64, 0.76, 0.88, 1.0}));
    // The run counts the first move and its five repeats.
    EXPECT_EQ(module->moveRunLength, 6);
    input->m_Horizontal = 0.0f;
    Frame(11.1);
    EXPECT_EQ(module->moveRunLength, 0) << "letting go ends the run";
}

TEST_F(PointerModule, SubmitPrecedesCancelAndNavigationCanBeSwitchedOff)
{
    Node* selected = NewObject("Selected");
    selected->AddComponentOfType<NavRecorder>();
    system->ChangeSelectionWithOwnRecord(selected);
    input->m_SubmitDown = true;
    input->m_CancelDown = true;
    input->m_Horizontal = 1.0f;
    input->m_HorizontalDown = true;
    // Submit, cancel and a direction are all pending while navigation is off, and none gets
    // through; the selected object's tick still does.
    system->set_navigationEventsEnabled(false);
    Frame(1.0);
    EXPECT_EQ(Trace(), (Strings{"Selected:tick"}));
    Trace().clear();
    // The direction is let go so that no move joins the trace. Submit and cancel are still set, as
    // Frame leaves them alone.
    input->m_Horizontal = 0.0f;
    input->m_HorizontalDown = false;
    system->set_navigationEventsEnabled(true);
    Frame(1.1);
    EXPECT_EQ(Trace(), (Strings{"Selected:tick", "Selected:submit", "Selected:cancel"}));
}

TEST_F(PointerModule, DeactivationExitsEveryHoverAndForgetsAllPointers)
{
    input->SetTouches({MakeTouch(0, Column(0), TouchPhase::Began), MakeTouch(1, Column(5), TouchPhase::Began)});
    Frame(1.0);
    // Drops the enters and presses, so what follows comes from the deactivation itself.
    Trace().clear();
    module->OnModuleDeactivated();
    EXPECT_EQ(Trace(), (Strings{"Button:exit", "Grip:exit"}));
    EXPECT_EQ(module->LastPointerRecord(0), nullptr);
    EXPECT_EQ(module->LastPointerRecord(1), nullptr);
}

TEST(PointerModuleBase, DragThresholdsCompareSquaredDistances)
{
    const TavixEngine::Vector2 origin(0.0f, 0.0f);
    // 9 + 16 = 25 equals 5 squared, and equal is enough; 9 + 15.21 = 24.21 falls short.
    EXPECT_TRUE(PointerInputModuleBase::DragThresholdPassed(origin, TavixEngine::Vector2(3.0f, 4.0f), 5.0f, true)) << "at the threshold";
    EXPECT_FALSE(PointerInputModuleBase::DragThresholdPassed(origin, TavixEngine::Vector2(3.0f, 3.9f), 5.0f, true));
    EXPECT_TRUE(PointerInputModuleBase::DragThresholdPassed(origin, origin, 5.0f, false)) << "not applied";
}

TEST_F(PointerModule, TheTouchModuleFakesATouchFromTheMouseWhereTouchIsUnsupported)
{
    // This module shares the fixture's input and event system but is run by hand, since Frame
    // drives the standalone one.
    TouchInputModule* touches = system->get_gameObject()->AddComponentOfType<TouchInputModule>();
    touches->defaultInput = input;
    input->m_TouchSupported = false;
    input->m_Mouse = TavixEngine::Vector2(Column(0), 10.0f);
    input->m_Down = true;
    input->m_Held = true;
    s_Now = 1.0;
    m_Time->Update();
    touches->ProcessFrame();
    // Without Frame the flags are changed by hand. Both calls run at time 1.0, as the clock is not
    // moved between them.
    input->m_Down = false;
    input->m_Held = false;
    input->m_Up = true;
    touches->ProcessFrame();
    // The enter comes before the press, as with a real touch and unlike the mouse.
    EXPECT_EQ(Trace(), (Strings{"Button:enter", "Button:press", "Button:release", "Button:click", "Button:exit"}));
    EXPECT_NE(touches->LastPointerRecord(PointerInputModuleBase::kPrimaryMouse), nullptr) << "the mouse record stays";
}
