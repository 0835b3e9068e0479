/*
 * Checks the event records, raycast hits and value-assignment helpers that the UI event system
 * builds on, and checks that engine messages reach a script component's hooks. Tests on the
 * fixture make objects through NewObject or NewUiObject, act on them, and then read either the
 * returned values or the entries that receivers wrote into the shared Trace(). That trace and the
 * list of made objects are static and outlive a single test, so the fixture empties both in
 * TearDown. The ValueAssign tests make no game objects and therefore need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;
using TavixEngine::Color;
using TavixEngine::Vector2;

namespace
{
class EventRecords : public testing::Test
{
protected:
    // GoogleTest runs this after a failed ASSERT as well, so a test that stops early still leaves
    // no objects, trace entries or active event system for the next one.
    void TearDown() override { DestroyMadeObjects(); }
};

// Compares whole entries, wherever they stand in the trace. It proves neither order nor count: a
// hook that ran twice passes just as one that ran once.
bool Contains(const std::vector<std::string>& trace, const std::string& entry)
{
    for (const std::string& e : trace)
    {
        if (e == entry)
            return true;
    }
    return false;
}
} // namespace

// The engine sends these by name; a UI component's override of the base's hook receives each.
TEST_F(EventRecords, TheEngineMessagesTheFrameworkAnswersReachAScriptComponentByName)
{
    Node* first = NewUiObject("First");
    Node* second = NewUiObject("Second");
    Node* child = NewUiObject("Child", first);
    HookRecorder* hooks = child->AddComponentOfType<HookRecorder>();
    ASSERT_NE(hooks, nullptr);
    // Drops whatever the set-up recorded, so that an entry found at the end comes from the steps
    // below.
    Trace().clear();

    VortanCast<TavixEngine::RectTransform>(child->get_transform())->set_sizeDelta(Vector2(40.0f, 30.0f));
    child->get_transform()->SetParent(second->get_transform(), false);
    // The child already hangs under second at this point, so the new canvas appears above it.
    // Before the SetParent call the canvas would have been added to an object unrelated to the
    // child.
    second->AddComponentOfType<TavixEngine::Canvas>();
    child->AddComponentOfType<TavixEngine::CanvasGroup>()->set_alpha(0.5f);
    // A stored value written as a property (the animation's write-back) is an after-load with that mode.
    static_cast<::VortanBehaviour*>(ScriptingObjectToNative(hooks))->OnAfterLoad(kAfterLoadPropertyWrite);
    // The payload travels with the message and has to arrive as the hook's argument: the entry
    // expected below ends in "(False)", which the recorder writes only when it was handed false.
    MessageData focus;
    focus.SetBool(false, MessageArgumentType(kMessageArgumentBool));
    EngineApiTests::NativeOfGameObject(child)->DispatchMessage(EngineMessages::OnApplicationFocus, &focus);

    for (const char* hook : {"OnRectTransformDimensionsChange", "OnBeforeTransformParentChanged", "OnTransformParentChanged",
                             "OnCanvasHierarchyChanged", "OnCanvasGroupChanged", "OnDidApplyAnimationProperties",
                             "OnApplicationFocus(False)"})
        EXPECT_TRUE(Contains(Trace(), std::string("Child:") + hook)) << hook;
}

TEST_F(EventRecords, TheBaseAnswersLiveAndDestroyed)
{
    Node* object = NewObject("Host");
    Recorder* recorder = object->AddComponentOfType<Recorder>();
    EXPECT_TRUE(UiBehaviourBase::IsLiveOf(recorder));
    recorder->set_enabled(false);
    EXPECT_FALSE(UiBehaviourBase::IsLiveOf(recorder));
    // Enabled again first, so that the inactive game object alone accounts for the next false
    // answer. Either condition by itself is enough to make the component not live.
    recorder->set_enabled(true);
    object->SetActive(false);
    EXPECT_FALSE(UiBehaviourBase::IsLiveOf(recorder));
    // Not live is different from destroyed: a component on an inactive object still counts as
    // existing.
    EXPECT_FALSE(recorder->HasBeenDestroyed());
    TavixEngine::Object::DestroyImmediate(recorder, false);
    // The call is made on the destroyed component itself, so it has to answer true instead of
    // raising.
    EXPECT_TRUE(recorder->HasBeenDestroyed());
}

TEST(ValueAssign, ColoursCompareTheirChannelsWithPlainFloatEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Under float equality 0.0 equals -0.0, so the first row is no change, while a NaN equals
    // nothing, itself included, so storing the same NaN colour counts as a change each time. The
    // last two rows differ in a single channel, which is enough.
    const struct
    {
        Color field;
        Color value;
        bool changed;
    } cases[] = {
        {Color(0.0f, 0.0f, 0.0f, 1.0f), Color(-0.0f, 0.0f, 0.0f, 1.0f), false},
        {Color(0.2f, 0.4f, 0.6f, 1.0f), Color(0.2f, 0.4f, 0.6f, 1.0f), false},
        {Color(nan, 0.0f, 0.0f, 1.0f), Color(nan, 0.0f, 0.0f, 1.0f), true}, // the same NaN colour again
        {Color(0.2f, 0.4f, 0.6f, 1.0f), Color(0.2f, 0.4f, 0.6f, 0.5f), true},
        {Color(0.2f, 0.4f, 0.6f, 1.0f), Color(0.2f, 0.4f, nan, 1.0f), true},
    };
    for (const auto& c : cases)
    {
        Color field = c.field;
        EXPECT_EQ(ValueAssign::AssignColorIfChanged(field, c.value), c.changed);
        // Bytes are compared because == could not tell the outcomes apart: in the first row it
        // would accept a field overwritten with -0.0, and in the NaN rows it would reject a
        // correctly stored value.
        if (c.changed)
            EXPECT_EQ(std::memcmp(&field, &c.value, sizeof(Color)), 0) << "all four channels stored";
        else
            EXPECT_EQ(std::memcmp(&field, &c.field, sizeof(Color)), 0) << "left alone";
    }
}

TEST(ValueAssign, PlainValuesUseTheirTypesDefaultEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The contrast with colours is the third row: for a plain float, NaN over NaN is no change
    // here, although the == operator calls them different. Zero over negative zero is no change in
    // both.
    const struct
    {
        float field;
        float value;
        bool changed;
    } floats[] = {{1.0f, 1.0f, false}, {0.0f, -0.0f, false}, {nan, nan, false}, {1.0f, nan, true}, {1.0f, 2.0f, true}};
    for (const auto& c : floats)
    {
        float field = c.field;
        EXPECT_EQ(ValueAssign::AssignValueIfChanged(field, c.value), c.changed) << c.field << " <- " << c.value;
        // An EXPECT_EQ of the floats themselves would fail for NaN against NaN, so only whether
        // each is NaN is compared. For 1 <- NaN both sides give 1; for 1 <- 2 both give 0.
        EXPECT_EQ(std::isnan(field) ? 1 : 0, std::isnan(c.changed ? c.value : c.field) ? 1 : 0);
    }
    NavDirection direction = NavDirection::Upward;
    EXPECT_FALSE(ValueAssign::AssignValueIfChanged(direction, NavDirection::Upward));
    EXPECT_TRUE(ValueAssign::AssignValueIfChanged(direction, NavDirection::Leftward));
    EXPECT_EQ(direction, NavDirection::Leftward);
    // Records compare through their own equality.
    Vector2 point(1.0f, 2.0f);
    // An equal record built separately is no change. The next line differs only in y, 3 against 2,
    // and that makes the whole value count as changed.
    EXPECT_FALSE(ValueAssign::AssignValueIfChanged(point, Vector2(1.0f, 2.0f)));
    EXPECT_TRUE(ValueAssign::AssignValueIfChanged(point, Vector2(1.0f, 3.0f)));
    EXPECT_EQ(point.y, 3.0f);
}

TEST(ValueAssign, ReferencesAskTheCurrentValuesEquality)
{
    System::Object* field = nullptr;
    // With no current value there is nothing to ask for equality, so null over null has to be
    // settled as unchanged before any call on the field.
    EXPECT_FALSE(ValueAssign::AssignIfChanged(field, static_cast<System::Object*>(nullptr)));
    EXPECT_EQ(field, nullptr);
    System::Object* first = VortanBoxValue(int32_t{4});
    EXPECT_TRUE(ValueAssign::AssignIfChanged(field, first));
    EXPECT_EQ(field, first);
    EXPECT_FALSE(ValueAssign::AssignIfChanged(field, VortanBoxValue(int32_t{4}))) << "an equal value is no change";
    // The field keeps the first box and does not take the equal one, so an unchanged assignment
    // leaves the reference itself alone.
    EXPECT_EQ(field, first);
    // The field holds a boxed 4 here, so 5 is a change, and clearing the 5 to null on the next
    // line is another.
    EXPECT_TRUE(ValueAssign::AssignIfChanged(field, VortanBoxValue(int32_t{5})));
    EXPECT_TRUE(ValueAssign::AssignIfChanged(field, static_cast<System::Object*>(nullptr)));
    EXPECT_EQ(field, nullptr);
}

TEST_F(EventRecords, PressTargetWritesKeepThePreviousOneAndQueriesReadTheHits)
{
    // The record gets no event system; nothing read in this test needs one.
    auto* record = VortanNew<PointerEventRecord>(nullptr);
    EXPECT_EQ(record->pointerNumber, -1);
    EXPECT_TRUE(record->applyDragThreshold);
    EXPECT_EQ(record->hoverChain->get_Count(), 0);
    EXPECT_FALSE(record->IsMoving());
    EXPECT_FALSE(record->IsWheeling());
    Node* a = NewObject("A");
    Node* b = NewObject("B");
    record->set_pressTarget(a);
    record->set_pressTarget(a);
    EXPECT_EQ(record->previousPressTarget, nullptr) << "the same object twice moves nothing";
    record->set_pressTarget(b);
    // Each real change moves the old target into previousPressTarget: after A, A, B it is A, and
    // clearing the target then leaves B there. A receiver can therefore still find the last
    // pressed object after the release.
    EXPECT_EQ(record->previousPressTarget, a);
    record->set_pressTarget(nullptr);
    EXPECT_EQ(record->previousPressTarget, b);
    EXPECT_EQ(record->get_pressTarget(), nullptr);

    // Both queries were false for the fresh record's deltas. One axis is enough to turn them true,
    // and the sign does not matter: y is -0.5 here and x is 1 for the wheel.
    record->moveDelta = Vector2(0.0f, -0.5f);
    record->wheelDelta = Vector2(1.0f, 0.0f);
    EXPECT_TRUE(record->IsMoving());
    EXPECT_TRUE(record->IsWheeling());

    // A hit with an object but no raycaster has no camera; with one, the raycaster's camera answers.
    record->pointerCurrentRaycast.m_GameObject = a;
    EXPECT_EQ(record->hoverCamera(), nullptr);
    Node* eye = NewObject("Eye");
    auto* camera = eye->AddComponentOfType<TavixEngine::Camera>();
    auto* raycaster = eye->AddComponentOfType<TestRaycaster>();
    raycaster->m_Camera = camera;
    // The hover camera comes from the current hit and the press camera from the press hit. No
    // object is set in this one, so the raycaster alone is enough for a camera.
    record->pointerPressRaycast.raycaster = raycaster;
    EXPECT_EQ(record->pressCamera(), camera);
}

TEST_F(EventRecords, HitsAreUsableWhileTheirRaycasterAndObjectLive)
{
    Node* target = NewObject("Target");
    Node* eye = NewObject("Eye");
    RaycastResult hit{};
    // An empty hit is a normal state: it is not usable and its text is the empty string.
    EXPECT_FALSE(hit.IsUsable());
    EXPECT_EQ(hit.ToString()->ToUtf8(), "");
    hit.m_GameObject = target;
    hit.raycaster = eye->AddComponentOfType<TestRaycaster>();
    hit.hitDistance = 2.5f;
    hit.sortOrderInLayer = 3;
    EXPECT_TRUE(hit.IsUsable());
    const std::string text = hit.ToString()->ToUtf8();
    EXPECT_NE(text.find("object: Target\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hitDistance: 2.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sortOrderInLayer: 3\n"), std::string::npos) << text;

    // The hit still holds its pointer to the raycaster after this, so IsUsable has to ask whether
    // the raycaster is alive; a null check alone would still say yes.
    TavixEngine::Object::DestroyImmediate(hit.raycaster, false);
    EXPECT_FALSE(hit.IsUsable()) << "a destroyed raycaster";
    EXPECT_EQ(hit.ToString()->ToUtf8(), "");

    hit.ResetHit();
    EXPECT_EQ(hit.m_GameObject, nullptr);
    // The reset normal points up with y at 1, not at zero, while the distance goes from 2.5 back
    // to 0.
    EXPECT_EQ(hit.worldNormal.y, 1.0f);
    EXPECT_EQ(hit.hitDistance, 0.0f);
}

// Text forms name destroyed objects as missing instead of reading them.
TEST_F(EventRecords, TextFormsOfRecordsWithDestroyedObjectsSayMissing)
{
    auto* record = VortanNew<PointerEventRecord>(nullptr);
    Node* pressed = NewObject("Pressed");
    record->hoverTarget = NewObject("Hovered");
    record->set_pressTarget(pressed);
    // Destroyed after being stored, so the record still refers to it. The text tells three states
    // apart: a live object by its name, a destroyed one as missing, and a target that was not set
    // as null.
    TavixEngine::Object::DestroyImmediate(pressed, false);
    const std::string text = VortanCallVirtual<&System::Object::ToString>(record)->ToUtf8();
    EXPECT_NE(text.find("hoverTarget: Hovered\n"), std::string::npos) << text;
    EXPECT_NE(text.find("pressTarget: missing\n"), std::string::npos) << text;
    EXPECT_NE(text.find("dragTarget: null\n"), std::string::npos) << text;
}

TEST_F(EventRecords, TheRecordsSelectionGoesThroughItsEventSystem)
{
    Node* host = NewObject("Events");
    EventSystem* system = host->AddComponentOfType<EventSystem>();
    Node* button = NewObject("Button");
    // The recorder makes the selection visible: a select event that reaches Button leaves
    // "Button:select" in the trace.
    button->AddComponentOfType<Recorder>();
    auto* record = VortanNew<UiEventRecord>(system);
    record->set_Selection(button);
    EXPECT_EQ(record->get_Selection(), button);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Button:select"}));
    // The system has no module yet, so the record, which asks its system, has none to give.
    EXPECT_EQ(record->ActiveModule(), nullptr);
    record->Consume();
    EXPECT_TRUE(record->IsConsumed());
    record->ClearConsumed();
    EXPECT_FALSE(record->IsConsumed());
    // The selection is kept by the event system and not by the record, so a record made without
    // one cannot answer and raises the script runtime's null reference exception instead of
    // returning null.
    auto* unbound = VortanNew<UiEventRecord>(nullptr);
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { unbound->get_Selection(); }), "System.NullReferenceException");
}
