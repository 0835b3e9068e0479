/*
 * Checks how a selectable control turns pointer, selection and navigation events into a state, and
 * how that state reaches the screen as a tint or a swapped sprite. Events set the hovered, held
 * and selected flags, the state is computed from them, and the look follows it unless the control
 * is not interactive, which shows the disabled look instead. Selection lives in the shared event
 * system, so the tests check both the system's current selection and the control's own flag. Tints
 * may fade, so tests either set the fade to zero or run enough frames before they compare a
 * colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;

namespace
{
// The reference for the expected colours in the tests below. Only the first test compares the
// defaults with literal numbers, so a changed default shows up there and not in the tests that
// read it from here.
const TransitionColors kDefaults;

// A state without a case of its own gets the normal colour.
Color StateColor(InteractionState state)
{
    switch (state)
    {
        case InteractionState::StateHighlighted: return kDefaults.highlightedColor;
        case InteractionState::StatePressed: return kDefaults.pressedColor;
        case InteractionState::StateDisabled: return kDefaults.disabledColor;
        default: return kDefaults.normalColor;
    }
}

// A pointer record carries the object that was pressed; a plain record has no such field, so the
// state must then come from the flags alone.
enum class RecordKind
{
    Pointer,
    Plain,
};
// Where the pointer's press began, seen from the control under test: on it, on nothing, or on
// another control.
enum class PressAt
{
    Self,
    Nothing,
    Other,
};
} // namespace

TEST_F(ControlsSuite, TheDefaultsAreTheByteColoursAndTheFourTriggerNamesDiffer)
{
    const TransitionColors colors;
    ExpectColor(colors.normalColor, Color(1.0f, 1.0f, 1.0f, 1.0f), "normal");
    ExpectColor(colors.highlightedColor, Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f), "highlighted");
    ExpectColor(colors.pressedColor, Color(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f), "pressed");
    ExpectColor(colors.disabledColor, Color(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f), "disabled");
    EXPECT_FLOAT_EQ(colors.fadeDuration, 0.1f);
    EXPECT_FLOAT_EQ(colors.colorScale, 1.0f);

    Selectable* control = NewControl<Selectable>("plain");
    TransitionTriggers* triggers = control->get_animationTriggers();
    const std::string names[] = {triggers->normalTrigger->ToUtf8(), triggers->highlightedTrigger->ToUtf8(),
                                 triggers->pressedTrigger->ToUtf8(), triggers->disabledTrigger->ToUtf8()};
    // Compares each pair once. Two equal names would make two states fire the same trigger.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(names[i].empty());
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(names[i], names[j]);
    }
    EXPECT_EQ(control->get_transition(), TransitionKind::TransitionTint);
    EXPECT_EQ(control->get_navigation().mode, NavigationMode::NavAnyDirection);
    EXPECT_NE(control->get_highlightGraphic(), nullptr) << "Awake takes the graphic beside it";

    // Nothing here can be tinted, so Awake finds no graphic. The state must still be computed when
    // there is no look to change.
    Node* bare = NewRectObject("bare", Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    Selectable* graphicless = bare->AddComponentOfType<Selectable>();
    EXPECT_EQ(graphicless->get_highlightGraphic(), nullptr);
    graphicless->HoverEntered(NewPointer()); // a tint with nothing to tint does nothing
    EXPECT_EQ(graphicless->GetCurrentState(), InteractionState::StateHighlighted);
}

TEST_F(ControlsSuite, TheStateFollowsHoverHoldSelectionAndInteractivity)
{
    struct Case
    {
        bool hovered, held, selected, interactive;
        RecordKind record;
        PressAt press;
        InteractionState computed; // currentState
        InteractionState shown;
    };
    using S = InteractionState;
    // The computed state ignores interactivity; only the shown one turns to disabled. A press that
    // began on another control suppresses the hover highlight, but a selected control stays
    // highlighted. Held without hover, as after dragging off, gives highlighted and not pressed.
    // In the plain row the press target is never put into the record, so hover wins although the
    // row names another control.
    const Case cases[] = {
        {false, false, false, true, RecordKind::Pointer, PressAt::Nothing, S::StateNormal, S::StateNormal},
        {true, false, false, true, RecordKind::Pointer, PressAt::Nothing, S::StateHighlighted, S::StateHighlighted},
        {true, true, false, true, RecordKind::Pointer, PressAt::Self, S::StatePressed, S::StatePressed},
        {false, true, false, true, RecordKind::Pointer, PressAt::Self, S::StateHighlighted, S::StateHighlighted},
        {false, true, false, true, RecordKind::Pointer, PressAt::Other, S::StateNormal, S::StateNormal},
        {true, false, false, true, RecordKind::Pointer, PressAt::Self, S::StateHighlighted, S::StateHighlighted},
        {true, false, false, true, RecordKind::Pointer, PressAt::Other, S::StateNormal, S::StateNormal},
        {false, false, true, true, RecordKind::Pointer, PressAt::Other, S::StateHighlighted, S::StateHighlighted},
        {true, false, false, true, RecordKind::Plain, PressAt::Other, S::StateHighlighted, S::StateHighlighted},
        {false, false, true, true, RecordKind::Plain, PressAt::Nothing, S::StateHighlighted, S::StateHighlighted},
        {true, true, true, false, RecordKind::Pointer, PressAt::Self, S::StatePressed, S::StateDisabled},
        {false, false, false, false, RecordKind::Plain, PressAt::Nothing, S::StateNormal, S::StateDisabled},
    };
    Selectable* control = NewControl<Selectable>("control");
    Selectable* other = NewControl<Selectable>("other", Vector2(100.0f, 0.0f));
    // With no fade, the single Frame in the loop is enough to show the final colour.
    control->colors.fadeDuration = 0.0f;
    for (const Case& entry : cases)
    {
        const std::string label = std::string("hovered ") + (entry.hovered ? "1" : "0") + " held " + (entry.held ? "1" : "0") +
                                  " selected " + (entry.selected ? "1" : "0") + " interactive " +
                                  (entry.interactive ? "1" : "0") + " press " + std::to_string(static_cast<int>(entry.press));
        // The flags are written directly, past the events and setters, so combinations that are
        // awkward to reach by events can be tested. Nothing is recomputed until the call below.
        control->canInteract = entry.interactive;
        control->hovered = entry.hovered;
        control->held = entry.held;
        control->selected = entry.selected;
        Node* pressTarget = entry.press == PressAt::Self ? control->get_gameObject()
                                                         : (entry.press == PressAt::Other ? other->get_gameObject() : nullptr);
        UiEventRecord* record = entry.record == RecordKind::Pointer ? NewPointer(pressTarget) : VortanNew<UiEventRecord>(m_System);
        // The state has to be computed before it is applied; the other way round, the look would
        // belong to the previous row.
        control->RecomputeState(record);
        control->ReapplyState(true);
        Frame();
        EXPECT_EQ(control->GetCurrentState(), entry.computed) << label;
        ExpectColor(Shown(control), StateColor(entry.shown), label.c_str());
    }
}

TEST_F(ControlsSuite, PressesSelectOnlyWithThePrimaryButtonAndADragOffKeepsTheHighlight)
{
    Selectable* control = NewControl<Selectable>("control");
    Node* self = control->get_gameObject();
    control->Pressed(NewPointer(self, PointerButton::Secondary));
    EXPECT_FALSE(control->held);
    EXPECT_EQ(m_System->get_currentSelection(), nullptr);

    // Hover has to come first: a press without it sets held, but the state would be highlighted
    // and not pressed.
    control->HoverEntered(NewPointer());
    control->Pressed(NewPointer(self));
    EXPECT_EQ(m_System->get_currentSelection(), self);
    EXPECT_TRUE(control->selected);
    EXPECT_EQ(control->GetCurrentState(), InteractionState::StatePressed);
    // A frame here is 0.05 seconds, so four make 0.2, twice the default fade of 0.1.
    Frames(4); // past the fade
    ExpectColor(Shown(control), kDefaults.pressedColor, "pressed");

    // The exit clears hovered while held stays set and the press target is still this control, the
    // same combination as the held-without-hover row in the state table.
    control->HoverExited(NewPointer(self));
    EXPECT_EQ(control->GetCurrentState(), InteractionState::StateHighlighted) << "pressed here, moved off";
    // With hover and hold both gone, only the selection taken by the press keeps the highlight.
    control->Released(NewPointer(self));
    EXPECT_FALSE(control->held);
    EXPECT_EQ(control->GetCurrentState(), InteractionState::StateHighlighted) << "still the selection";

    // Navigation off: a press does not take the selection.
    Selectable* unselectable = NewControl<Selectable>("unselectable", Vector2(100.0f, 0.0f));
    Navigation off;
    off.mode = NavigationMode::NavOff;
    unselectable->set_navigation(off);
    unselectable->Pressed(NewPointer(unselectable->get_gameObject()));
    EXPECT_EQ(m_System->get_currentSelection(), self);
    // Only the selection is refused; the press itself still registers as a hold.
    EXPECT_TRUE(unselectable->held);
}

TEST_F(ControlsSuite, SwitchingInteractionOffDropsTheSelectionAndShowsTheDisabledLookOnce)
{
    Selectable* control = NewControl<Selectable>("control");
    control->colors.fadeDuration = 0.0f;
    control->MakeSelected();
    ASSERT_EQ(m_System->get_currentSelection(), control->get_gameObject());
    control->SetCanInteract(false);
    Frame();
    EXPECT_EQ(m_System->get_currentSelection(), nullptr);
    EXPECT_FALSE(control->selected);
    ExpectColor(Shown(control), kDefaults.disabledColor, "disabled");

    // The flags still follow events while not interactive, the state and the look do not.
    control->HoverExited(NewPointer());
    // Taken after the exit, so the enter that follows would normally change it. It is also the
    // state whose colour must return once the control is interactive again.
    const InteractionState kept = control->GetCurrentState();
    control->HoverEntered(NewPointer());
    EXPECT_TRUE(control->hovered);
    EXPECT_EQ(control->GetCurrentState(), kept);

    // The system can select a control that is not interactive. Switching interaction off again is
    // no change, so it must not run the code that drops the selection.
    m_System->ChangeSelectionWithOwnRecord(control->get_gameObject());
    control->SetCanInteract(false); // unchanged: the selection stays
    EXPECT_EQ(m_System->get_currentSelection(), control->get_gameObject());
    control->SetCanInteract(true);
    Frame();
    ExpectColor(Shown(control), StateColor(kept), "interactive again: the last computed state");
}

TEST_F(ControlsSuite, TheTintIsScaledAndFadesInUnscaledTime)
{
    Selectable* control = NewControl<Selectable>("control");
    TransitionColors colors;
    // Scaling by 2 multiplies alpha as well: (0.5, 0.25, 0.1, 0.5) becomes (1.0, 0.5, 0.2, 1.0),
    // the colour expected at the end.
    colors.highlightedColor = Color(0.5f, 0.25f, 0.1f, 0.5f);
    colors.colorScale = 2.0f;
    colors.fadeDuration = 0.2f;
    control->set_colors(colors);
    m_Clock.time->SetTimeScale(0.0f); // a paused game still fades its buttons
    control->HoverEntered(NewPointer());
    Frame();
    // Green goes from 1.0 to 0.5, and one frame of 0.05 seconds is only part of the 0.2 second
    // fade. In scaled time it would still be exactly 1.0. Five more frames bring the total to 0.3
    // seconds, past the end.
    const Color midway = Shown(control);
    EXPECT_LT(midway.g, 1.0f);
    EXPECT_GT(midway.g, 0.5f);
    Frames(5);
    ExpectColor(Shown(control), Color(1.0f, 0.5f, 0.2f, 1.0f), "scaled by two");
    m_Clock.time->SetTimeScale(1.0f);
}

TEST_F(ControlsSuite, DisablingClearsTheFlagsAndShowsWhiteAtOnce)
{
    Selectable* control = NewControl<Selectable>("control");
    TransitionColors colors;
    // The default normal colour is white, which could not be told from the white shown on
    // disabling, so this test uses red.
    colors.normalColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    colors.fadeDuration = 0.0f;
    control->set_colors(colors);
    Frame();
    ExpectColor(Shown(control), Color(1.0f, 0.0f, 0.0f, 1.0f), "normal is red");
    control->MakeSelected();
    control->HoverEntered(NewPointer());
    control->set_enabled(false);
    EXPECT_FALSE(control->hovered);
    EXPECT_FALSE(control->held);
    EXPECT_FALSE(control->selected);
    // No Frame runs between disabling and this check, so the white has to be applied inside the
    // call that disables.
    ExpectColor(Shown(control), Color(1.0f, 1.0f, 1.0f, 1.0f), "white, not the normal colour");
    EXPECT_EQ(Selectable::get_EnabledSelectables()->IndexOf(control), -1);
    control->set_enabled(true);
    // The cleared flags matter here: hover and selection from before the disabling must not bring
    // the highlight back. The control must also be in the enabled list again, since the neighbour
    // search looks for candidates among enabled controls.
    EXPECT_EQ(control->GetCurrentState(), InteractionState::StateNormal);
    EXPECT_NE(Selectable::get_EnabledSelectables()->IndexOf(control), -1);
}

TEST_F(ControlsSuite, TheTriggerTransitionWithoutAUsableAnimatorDoesNothing)
{
    Selectable* control = NewControl<Selectable>("animated");
    control->set_transition(TransitionKind::TransitionTrigger);
    control->HoverEntered(NewPointer()); // no animator on the object
    control->FireTrigger(System::String::New(""));
    control->FireTrigger(nullptr);
    // Disabling clears the flags but does not compute the state anew, so the last one,
    // highlighted, is still reported. It returns to normal when the control is enabled, as the
    // test above shows.
    control->set_enabled(false);
    EXPECT_EQ(control->GetCurrentState(), InteractionState::StateHighlighted);
}

TEST_F(ControlsSuite, TheNeighbourSearchPrefersNearAndStraightAheadAndTheEarlierOnTies)
{
    // A cross of controls around the centre; two at equal score on the right.
    Selectable* centre = NewControl<Selectable>("centre", Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
    // Seen from the centre's right edge at (10, 0), this one and rightLower lie at (50, 20) and
    // (50, -20): same distance, same angle. Creation order therefore decides, and swapping these
    // two lines would change the expected result. farRight is straight ahead but 190 away, and
    // loses to both.
    Selectable* rightUpper = NewControl<Selectable>("rightUpper", Vector2(60.0f, 20.0f), Vector2(20.0f, 20.0f));
    Selectable* rightLower = NewControl<Selectable>("rightLower", Vector2(60.0f, -20.0f), Vector2(20.0f, 20.0f));
    Selectable* farRight = NewControl<Selectable>("farRight", Vector2(200.0f, 0.0f), Vector2(20.0f, 20.0f));
    Selectable* up = NewControl<Selectable>("up", Vector2(0.0f, 50.0f), Vector2(20.0f, 20.0f));
    Selectable* besideUp = NewControl<Selectable>("beside", Vector2(-100.0f, 10.0f), Vector2(20.0f, 20.0f));
    (void)farRight;

    EXPECT_EQ(centre->FindNeighbourRight(), rightUpper) << "tied with rightLower, enabled first";
    EXPECT_EQ(centre->FindNeighbourUp(), up);
    // The bottom edge is at y = -10 and rightLower's centre is at -20; the others have their
    // centres above that edge.
    EXPECT_EQ(centre->FindNeighbourDown(), rightLower) << "the only one below the bottom edge";
    EXPECT_EQ(centre->FindNeighbourLeft(), besideUp);

    // A candidate level with the edge point (dot 0) or behind it is never chosen.
    EXPECT_EQ(up->FindNeighbourUp(), nullptr);
    // This stays off for the rest of the test, and the upward check below needs that: at y = 20 it
    // lies above the centre's top edge at 10 and would otherwise be found once up is switched off.
    rightUpper->SetCanInteract(false);
    EXPECT_EQ(centre->FindNeighbourRight(), rightLower) << "not interactive: skipped";
    up->SetCanInteract(false);
    EXPECT_EQ(centre->FindNeighbourUp(), nullptr) << "only one level with the top edge is left";

    // The score: distance weighs against angle.
    EXPECT_FLOAT_EQ(Selectable::PointOnRectEdge(nullptr, Vector2(1.0f, 0.0f)).x, 0.0f);
    auto* rect = VortanAs<TavixEngine::RectTransform>(centre->get_transform());
    // The larger part of the direction is stretched until it meets the border: (0.5, 0.25) becomes
    // (1, 0.5), and times the half size of 10 that is (10, 5).
    const Vector3 corner = Selectable::PointOnRectEdge(rect, Vector2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(corner.x, 10.0f);
    EXPECT_FLOAT_EQ(corner.y, 5.0f);
    // A zero direction has no larger part to divide by and has to give the centre, not NaN.
    const Vector3 middle = Selectable::PointOnRectEdge(rect, Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(middle.x, 0.0f);
    EXPECT_FLOAT_EQ(middle.y, 0.0f);
}

TEST_F(ControlsSuite, FixedAndRestrictedNavigationAndMovesThroughTheRecord)
{
    Selectable* from = NewControl<Selectable>("from", Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f));
    Selectable* target = NewControl<Selectable>("target", Vector2(0.0f, 60.0f), Vector2(20.0f, 20.0f));
    Selectable* doomed = NewControl<Selectable>("doomed", Vector2(60.0f, 0.0f), Vector2(20.0f, 20.0f));

    Navigation horizontal;
    // The target sits straight above, so a null result upward comes from the mode and not from a
    // lack of candidates.
    horizontal.mode = NavigationMode::NavHorizontal;
    from->set_navigation(horizontal);
    EXPECT_EQ(from->FindNeighbourUp(), nullptr);
    EXPECT_EQ(from->FindNeighbourRight(), doomed);

    Navigation fixed;
    fixed.mode = NavigationMode::NavFixedTargets;
    fixed.selectOnRight = doomed;
    from->set_navigation(fixed);
    EXPECT_EQ(from->FindNeighbourUp(), nullptr) << "no target set: no search either";
    EXPECT_EQ(from->FindNeighbourRight(), doomed);
    // The navigation still holds its reference to this object, so both the lookup and the
    // comparison below meet a destroyed target and have to treat it as null.
    TavixEngine::Object::DestroyImmediate(doomed->get_gameObject(), false);
    EXPECT_EQ(from->FindNeighbourRight(), nullptr) << "a destroyed neighbour is none";
    Navigation cleared;
    cleared.mode = NavigationMode::NavFixedTargets;
    EXPECT_TRUE(from->get_navigation().SameAs(cleared)) << "a destroyed reference equals null";

    // Back to the default navigation, since under fixed targets without an upward one the move
    // below would go nowhere.
    from->set_navigation(Navigation());
    auto* move = VortanNew<AxisEventRecord>(m_System);
    move->direction = NavDirection::Upward;
    from->Moved(move);
    EXPECT_EQ(m_System->get_currentSelection(), target->get_gameObject());
    // A move without a direction has to leave the selection where it is.
    move->direction = NavDirection::NoDirection;
    target->Moved(move);
    EXPECT_EQ(m_System->get_currentSelection(), target->get_gameObject());
}

namespace
{
// A group's stored switches, set as loading sets them, then its subtree told.
void SetGroup(TavixEngine::CanvasGroup* group, bool interactable, bool ignoreParents)
{
    auto* native = static_cast<::UI::CanvasGroup*>(ScriptingObjectToNative(group));
    native->SetInteractable(interactable);
    native->SetIgnoreParentGroups(ignoreParents);
    // Comes after both switches are stored, so that the controls below read the new pair and not
    // one new and one old value.
    native->NotifyGroupChanged();
}
} // namespace

TEST_F(ControlsSuite, CanvasGroupsAboveDisableUpToOneThatIgnoresItsParents)
{
    Node* outer = NewRectObject("outer", Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f));
    Node* inner = NewRectObject("inner", Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f), outer);
    // Has no group of its own, so the walk upward from the control has to pass over it to reach
    // the inner one.
    Node* holder = NewRectObject("holder", Vector2(0.0f, 0.0f), Vector2(100.0f, 100.0f), inner);
    auto* outerGroup = outer->AddComponentOfType<TavixEngine::CanvasGroup>();
    auto* innerGroup = inner->AddComponentOfType<TavixEngine::CanvasGroup>();
    Selectable* control = NewControl<Selectable>("control", Vector2(0.0f, 0.0f), Vector2(40.0f, 20.0f), holder);
    control->colors.fadeDuration = 0.0f;
    struct Case
    {
        bool outerOn, innerOn, innerIgnoresParents;
        bool interactive;
    };
    const Case cases[] = {
        {true, true, false, true},
        {false, true, false, false}, // a group two levels up still counts
        {true, false, false, false},
        {false, true, true, true},   // the walk ends at a group that ignores its parents
        {true, false, true, false},  // which still counts itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outerOn * 4 + c.innerOn * 2 + c.innerIgnoresParents);
        SetGroup(innerGroup, c.innerOn, c.innerIgnoresParents);
        SetGroup(outerGroup, c.outerOn, false);
        // Runs after both groups are set, so the colour is read for the finished combination and
        // not for the step between the two calls.
        Frame();
        EXPECT_EQ(control->IsInteractive(), c.interactive);
        ExpectColor(Shown(control), c.interactive ? kDefaults.normalColor : kDefaults.disabledColor, "the look follows");
    }
    // A group on the control's own object counts too, and the control's own switch still holds.
    auto* own = control->get_gameObject()->AddComponentOfType<TavixEngine::CanvasGroup>();
    SetGroup(own, false, true);
    EXPECT_FALSE(control->IsInteractive());
    // The last row left the inner group off. The control is interactive all the same, because its
    // own group ignores its parents and ends the walk before the inner one is reached.
    SetGroup(own, true, true);
    EXPECT_TRUE(control->IsInteractive());
    control->SetCanInteract(false);
    EXPECT_FALSE(control->IsInteractive());
}

TEST_F(ControlsSuite, TheSpriteTransitionSwapsTheImagesSpriteAndRestoresItsOwn)
{
    std::vector<::Sprite*> made;
    // Keeps the native sprite for the clean-up at the end and hands out its scripting object,
    // which is what the controls work with.
    auto newSprite = [&made]() {
        made.push_back(NewObject<::Sprite>());
        return static_cast<TavixEngine::Sprite*>(GetScriptingObjectForNative(made.back()));
    };
    TavixEngine::Sprite* own = newSprite();
    SpriteState sprites;
    sprites.highlightedSprite = newSprite();
    sprites.pressedSprite = newSprite();
    sprites.disabledSprite = newSprite();

    Node* object = NewRectObject("swapped", Vector2(0.0f, 0.0f), Vector2(40.0f, 20.0f));
    object->AddComponentOfType<TavixEngine::CanvasRenderer>();
    Image* image = object->AddComponentOfType<Image>();
    image->SetBaseSprite(own);
    // Added after the image, because the control picks up its target graphic in Awake; in the
    // other order there would be no image to find yet.
    Selectable* control = object->AddComponentOfType<Selectable>();
    ASSERT_EQ(control->GetTargetImage(), image) << "the object's image is the target";
    control->set_transition(TransitionKind::TransitionSprite);
    control->set_spriteState(sprites);
    // With nothing swapped in, the getter returns the base sprite. The swap is held apart from the
    // base, so going back to normal needs no saved copy.
    EXPECT_EQ(image->GetSwappedSprite(), own);

    control->HoverEntered(NewPointer());
    EXPECT_EQ(image->GetSwappedSprite(), sprites.highlightedSprite);
    control->Pressed(NewPointer(object));
    EXPECT_EQ(image->GetSwappedSprite(), sprites.pressedSprite);
    control->Released(NewPointer(object));
    control->HoverExited(NewPointer());
    // The press made this control the selection, which keeps the highlight after the release and
    // the exit. Only when it is cleared does the state become normal.
    m_System->ChangeSelectionWithOwnRecord(nullptr);
    EXPECT_EQ(image->GetSwappedSprite(), own) << "the normal state shows the image's own sprite";
    EXPECT_EQ(image->GetBaseSprite(), own) << "never replaced";
    control->SetCanInteract(false);
    EXPECT_EQ(image->GetSwappedSprite(), sprites.disabledSprite);
    control->set_enabled(false);
    EXPECT_EQ(image->GetSwappedSprite(), own) << "disabling restores it at once";

    // A tinted graphic that is not an image has no sprite to swap.
    Selectable* plain = NewControl<Selectable>("plain");
    plain->set_transition(TransitionKind::TransitionSprite);
    plain->set_spriteState(sprites);
    EXPECT_EQ(plain->GetTargetImage(), nullptr);
    plain->HoverEntered(NewPointer());
    EXPECT_EQ(plain->GetCurrentState(), InteractionState::StateHighlighted);

    // The images and controls refer to the sprites, so they are destroyed first; freeing the
    // sprites before them would leave those references pointing at freed memory.
    m_Objects.DestroyAll();
    for (::Sprite* sprite : made)
        DestroyAndFreeObject(sprite);
}
