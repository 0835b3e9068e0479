#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/ImmediateGui/GUIStyleDrawing.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
// A behaviour whose GUI code is a test function, run through the module's OnGUI call.
class TestGUIBehaviour : public GUIBehaviourNode
{
public:
    TestGUIBehaviour(std::string behaviourName, std::vector<std::string>& callLog, bool layout = true, int displays = 1)
        : name(std::move(behaviourName)), log(&callLog), usesLayout(layout), displayMask(displays)
    {
    }
    ~TestGUIBehaviour() override { RemoveFromList(); }

    bool DoGUI(int layoutType, int skinMode, int displayIndex) override
    {
        return IMGUIModule::DoGUI(displayIndex, &state, layoutType, skinMode, &Run, this, 0);
    }
    BehaviourGUIState* GetBehaviourGUIState() override { return &state; }
    int GetGUITargetDisplays() const override { return displayMask; }
    bool UsesGUILayout() const override { return usesLayout; }
    int32_t GetInstanceID() const override { return 0; }

    static ScriptingException* Run(void* target)
    {
        TestGUIBehaviour& self = *static_cast<TestGUIBehaviour*>(target);
        GUIState& gui = *GetCurrentGUIState();
        self.log->push_back(self.name + ":" + std::to_string(gui.event->type));
        if (self.onGUI)
            self.onGUI(gui);
        return nullptr;
    }

    std::string name;
    std::vector<std::string>* log;
    bool usesLayout;
    int displayMask;
    int depth = 1;
    BehaviourGUIState state;
    std::function<void(GUIState&)> onGUI;
};

InputEvent Event(int type, Vector2f mouse = Vector2f(0.0f, 0.0f), int display = 0)
{
    InputEvent event(display);
    event.type = type;
    event.mousePosition = mouse;
    return event;
}

InputEvent Key(uint16_t character, int modifiers = 0)
{
    InputEvent event = Event(kEventKeyDown);
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

// The style measuring and drawing need no content here: buttons only react to events.
const GUIStyle kPlainStyle{};
const GUIContentNative kNoContent{};
} // namespace

class IMGUIModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Started = !IsIMGUIInitialized();
        InitializeIMGUI();
    }
    void TearDown() override
    {
        if (m_Started)
            CleanupIMGUI();
    }
    GUIManager& Manager() { return *GetGUIManager(); }
    GUIState& State(int display = 0) { return *GetGUIState(display); }

    bool m_Started = false;
    std::vector<std::string> m_Log;
};

// Control IDs are handed out in request order and come back the same in every later pass; a used
// event gets -1; without a behaviour the shared counter answers.
TEST_F(IMGUIModuleTest, ControlIDsAreStableAcrossPasses)
{
    TestGUIBehaviour behaviour("a", m_Log);
    std::vector<int> ids;
    behaviour.onGUI = [&](GUIState& gui) {
        ids.push_back(gui.GetControlID(7, 0));
        ids.push_back(gui.GetControlID(9, 1));
        ids.push_back(gui.GetControlID(7, 0));
    };
    IMGUIModule::RegisterGUIObject(behaviour);
    RepaintGUI(0);
    ASSERT_EQ(ids.size(), 6u); // layout and repaint passes
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3), std::vector<int>(ids.begin() + 3, ids.end()));
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"a:8", "a:7"}));

    const int before = State().shared->nextControlID;
    EXPECT_EQ(State().GetControlID(1, 0), before);
    BehaviourGUIState owner;
    State().behaviourGUIState = &owner;
    State().event->type = kEventUsed;
    EXPECT_EQ(State().GetControlID(1, 0), -1);
    State().behaviourGUIState = nullptr;
}

// Without layout, the first behaviour that uses the event stops the others; a used event leaves the
// queue while the others stay; a press on no control drops the keyboard focus.
TEST_F(IMGUIModuleTest, DispatchStopsAtTheUserAndRemovesUsedEvents)
{
    TestGUIBehaviour first("first", m_Log, false);
    TestGUIBehaviour second("second", m_Log, false);
    first.onGUI = [](GUIState& gui) {
        if (gui.event->type == kEventKeyDown)
            gui.event->type = kEventUsed;
    };
    IMGUIModule::RegisterGUIObject(first);
    IMGUIModule::RegisterGUIObject(second);
    Manager().displaySlot[0] = 42;

    InputEventQueue queue;
    queue.Push(Key('a'));
    queue.Push(Event(kEventMouseMove));
    queue.Push(Event(kEventMouseDown, Vector2f(3.0f, 3.0f)));
    DispatchGUIEventsFrom(queue, 2.5f);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"first:4", "first:0", "second:0"}));
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0)->type, kEventMouseMove);
    EXPECT_EQ(queue.At(1)->type, kEventMouseDown);
    EXPECT_EQ(Manager().displaySlot[0], 0);
    EXPECT_EQ(Manager().lastInputTime[0], 2.5f);
}

// A button: press inside makes it hot, drag out and release outside uses the events without a click;
// press and release inside click; Space clicks only with keyboard focus. A used press keeps focus.
TEST_F(IMGUIModuleTest, ButtonClicksAndFocus)
{
    TestGUIBehaviour behaviour("b", m_Log);
    int clicks = 0;
    behaviour.onGUI = [&](GUIState& gui) {
        if (DoButton(gui, Rectf(10.0f, 10.0f, 20.0f, 10.0f), kNoContent, kPlainStyle))
            ++clicks;
    };
    IMGUIModule::RegisterGUIObject(behaviour);
    const auto dispatch = [&](InputEvent event) {
        GetGUIManager()->DoGUI(event, true);
        return event.type;
    };
    EXPECT_EQ(dispatch(Event(kEventMouseDown, Vector2f(15.0f, 15.0f))), kEventUsed);
    EXPECT_NE(State().shared->hotControl, 0);
    EXPECT_EQ(dispatch(Event(kEventMouseDrag, Vector2f(50.0f, 50.0f))), kEventUsed);
    EXPECT_EQ(dispatch(Event(kEventMouseUp, Vector2f(50.0f, 50.0f))), kEventUsed);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(State().shared->hotControl, 0);

    dispatch(Event(kEventMouseDown, Vector2f(15.0f, 15.0f)));
    dispatch(Event(kEventMouseUp, Vector2f(16.0f, 16.0f)));
    EXPECT_EQ(clicks, 1);

    const int buttonID = behaviour.state.entries[0].id;
    EXPECT_EQ(dispatch(Key(' ')), kEventKeyDown);
    Manager().displaySlot[0] = buttonID;
    EXPECT_EQ(dispatch(Key(' ')), kEventUsed);
    EXPECT_EQ(clicks, 2);
    // A press on the button is used: the focus stays.
    dispatch(Event(kEventMouseDown, Vector2f(15.0f, 15.0f)));
    EXPECT_EQ(Manager().displaySlot[0], buttonID);
}

// Tab walks the focusable controls forward through the behaviours in depth order, Shift-Tab backward,
// both wrapping round.
TEST_F(IMGUIModuleTest, TabWalksFocusAcrossBehaviours)
{
    TestGUIBehaviour a("a", m_Log);
    TestGUIBehaviour b("b", m_Log);
    std::vector<int> idsA, idsB;
    a.onGUI = [&](GUIState& gui) {
        idsA = {gui.GetControlID(1, 1), gui.GetControlID(2, 0), gui.GetControlID(3, 1)};
    };
    b.onGUI = [&](GUIState& gui) {
        gui.depth = 2;
        idsB = {gui.GetControlID(1, 1)};
    };
    IMGUIModule::RegisterGUIObject(b);
    IMGUIModule::RegisterGUIObject(a);
    RepaintGUI(0);
    const auto tab = [&](int modifiers) {
        InputEvent event = Key(9, modifiers);
        GetGUIManager()->DoGUI(event, true);
        return Manager().displaySlot[0];
    };
    // No focus yet: the first focusable control of the lowest depth.
    EXPECT_EQ(tab(0), idsA[0]);
    EXPECT_EQ(tab(0), idsA[2]); // the non-focusable control is passed over
    EXPECT_EQ(tab(0), idsB[0]);
    EXPECT_EQ(tab(0), idsA[0]); // wraps round
    EXPECT_EQ(tab(1), idsB[0]); // Shift-Tab wraps back to the last focusable control of the other behaviour
    EXPECT_EQ(tab(1), idsA[2]);

    BehaviourGUIState none;
    const BehaviourGUIState* states[] = {&none};
    EXPECT_EQ(NextKeyboardControl(states, 1, true), 0);
}

// Events of a display reach only the behaviours whose mask has its bit; a display outside 0-7 reaches
// nobody; with no behaviour at all the event passes untouched and the focus stays.
TEST_F(IMGUIModuleTest, DisplaysAndEmptyLists)
{
    InputEvent lone = Event(kEventMouseDown, Vector2f(1.0f, 1.0f));
    Manager().displaySlot[0] = 5;
    Manager().DoGUI(lone, true);
    EXPECT_EQ(lone.type, kEventMouseDown);
    EXPECT_EQ(Manager().displaySlot[0], 5);

    TestGUIBehaviour onSecond("second", m_Log, true, 1 << 2);
    IMGUIModule::RegisterGUIObject(onSecond);
    RepaintGUI(0);
    EXPECT_TRUE(m_Log.empty());
    RepaintGUI(2);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"second:8", "second:7"}));
    m_Log.clear();
    for (int display : {-1, 8, 1000})
    {
        InputEvent event = Event(kEventMouseDown, Vector2f(0.0f, 0.0f), display);
        Manager().DoGUI(event, true);
        EXPECT_EQ(event.type, kEventMouseDown);
    }
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(GetGUIState(8), nullptr);
}

// The current-display stack follows the dispatch and refuses a push beyond its capacity.
TEST_F(IMGUIModuleTest, CurrentDisplayStackCapacity)
{
    ConsoleCapture console;
    EXPECT_EQ(GetCurrentDisplayIndex(), 0);
    int pushed = 0;
    while (pushed < kCurrentDisplayStackCapacity + 5 && PushCurrentDisplay(3))
        ++pushed;
    EXPECT_EQ(pushed, kCurrentDisplayStackCapacity);
    EXPECT_TRUE(console.Contains("current display stack is full"));
    EXPECT_EQ(GetCurrentDisplayIndex(), 3);
    for (int i = 0; i < pushed; ++i)
        PopCurrentDisplay();
    EXPECT_EQ(GetCurrentDisplayIndex(), 0);
}

// Event filtering per control: a disabled GUI lets only repaint, layout and used through; with a hot
// control, only the hot control (or the focused one, for keys) hears events outside the clip.
TEST_F(IMGUIModuleTest, EventFilteringPerControl)
{
    GUIState& gui = State();
    InputEvent event = Event(kEventMouseDown, Vector2f(-20000.0f, 0.0f)); // outside the base clip
    gui.clipStack.Begin(event);
    ASSERT_FALSE(gui.clipStack.IsMouseInsideClip());
    struct Case
    {
        int enabled, hot, keyboard, type, control, expected;
    };
    const Case cases[] = {
        {1, 0, 0, kEventMouseDown, 5, kEventIgnore},  {1, 0, 0, kEventMouseDrag, 5, kEventMouseDrag},
        {1, 0, 0, 17, 5, 17},                          {0, 0, 0, kEventRepaint, 5, kEventRepaint},
        {0, 0, 0, kEventLayout, 5, kEventLayout},      {0, 0, 0, kEventUsed, 5, kEventUsed},
        {0, 0, 0, kEventKeyDown, 5, kEventIgnore},     {1, 5, 0, kEventMouseUp, 5, kEventMouseUp},
        {1, 5, 0, kEventMouseUp, 6, kEventIgnore},     {1, 5, 6, kEventKeyDown, 6, kEventKeyDown},
        {1, 5, 0, kEventKeyDown, 6, kEventIgnore},     {0, 5, 0, kEventMouseUp, 5, kEventIgnore},
        {0, 5, 0, kEventRepaint, 6, kEventRepaint},
    };
    for (const Case& c : cases)
    {
        gui.enabled = c.enabled;
        gui.shared->hotControl = c.hot;
        gui.keyboardControl = c.keyboard;
        event.type = c.type;
        EXPECT_EQ(gui.GetEventTypeForControl(event, c.control), c.expected) << c.enabled << " " << c.hot << " " << c.type;
    }
    gui.shared->hotControl = 5;
    gui.enabled = 1;
    event.type = kEventMouseUp;
    EXPECT_EQ(gui.GetFilteredEventType(event), kEventIgnore); // as if nothing were hot
    gui.shared->hotControl = 0;
    gui.keyboardControl = 0;
    gui.clipStack.Clear();
}
