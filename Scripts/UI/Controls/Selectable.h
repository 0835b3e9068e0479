/*
 * Declares the data that describes a control's look and navigation, and the Selectable base that
 * keeps it. Navigation, TransitionColors and SpriteState are held by value, while the trigger
 * names sit in an object of their own. Pointer, selection and axis records enter through receivers
 * such as Pressed and HoverEntered; hovered, held and selected are stored as flags beside
 * currentState, the single state the control is in. Calls that a derived control may answer
 * differently go through static helpers such as ApplyStateOf, which use the managed slot.
 */
#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/EventSystem/EventReceivers.h"
#include "Scripts/UI/EventSystem/EventRecords.h"

namespace TavixEngine::UI
{
enum class InteractionState : int32_t
{
    StateNormal = 0,
    StateHighlighted = 1,
    StatePressed = 2,
    StateDisabled = 3,
};

enum class TransitionKind : int32_t
{
    TransitionOff = 0,
    TransitionTint = 1,
    TransitionSprite = 2,
    TransitionTrigger = 3,
};

// Read as bits by the automatic search: 1 allows left and right, 2 up and down.
enum class NavigationMode : int32_t
{
    NavOff = 0,
    NavHorizontal = 1,
    NavVertical = 2,
    // Both bits together: 1 | 2 = 3, so a test for the horizontal bit and a test for the vertical
    // bit both succeed.
    NavAnyDirection = 3,
    // 4 shares no bit with 1 or 2: 4 & 1 and 4 & 2 are both 0, so the automatic search is allowed
    // on neither axis. A new mode must leave those two bits clear unless it is meant to allow that
    // search.
    NavFixedTargets = 4,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::InteractionState)
VORTAN_DECLARE_ENUM(TavixEngine::UI::TransitionKind)
VORTAN_DECLARE_ENUM(TavixEngine::UI::NavigationMode)

namespace TavixEngine::UI
{
// Needed ahead of the class because Navigation points at Selectable, while Selectable contains a
// Navigation by value and so needs that struct complete first.
class Selectable;

// How a control finds its neighbours; the references compare with engine equality, so a destroyed
// neighbour reads as null.
struct Navigation
{
    VORTAN_STRUCT(Navigation)

    NavigationMode mode = NavigationMode::NavAnyDirection;
    Selectable* selectOnUp = nullptr;
    Selectable* selectOnDown = nullptr;
    Selectable* selectOnLeft = nullptr;
    Selectable* selectOnRight = nullptr;

    bool Equals(System::Object* other);
    bool SameAs(const Navigation& other) const;
    static Navigation DefaultNavigation() { return Navigation(); }
};

struct TransitionColors
{
    VORTAN_STRUCT(TransitionColors)

    static constexpr float kDefaultFade = 0.1f;

    // The bytes are divided by 255, so 245 becomes about 0.961 and 200 about 0.784.
    Color normalColor = FromBytes(255, 255);
    Color highlightedColor = FromBytes(245, 255);
    Color pressedColor = FromBytes(200, 255);
    // The same grey as the pressed colour, told apart by its alpha: 128 / 255 is about 0.502.
    Color disabledColor = FromBytes(200, 128);
    float colorScale = 1.0f;
    float fadeDuration = kDefaultFade;

    bool Equals(System::Object* other);
    bool SameAs(const TransitionColors& other) const;
    // Both operators rest on SameAs, so a field added to the struct has to be compared there for
    // them to notice it.
    static bool op_Equality(TransitionColors a, TransitionColors b) { return a.SameAs(b); }
    static bool op_Inequality(TransitionColors a, TransitionColors b) { return !a.SameAs(b); }
    // Returns a freshly built struct, so the member initialisers above are the one place where the
    // defaults are set.
    static TransitionColors DefaultColors() { return TransitionColors(); }

private:
    // A grey of one byte value for the three channels, as the defaults are written.
    static constexpr Color FromBytes(int grey, int alpha)
    {
        // The casts come before the division; dividing the integers would give 0 for a grey from 0
        // to 254.
        return Color(static_cast<float>(grey) / 255.0f, static_cast<float>(grey) / 255.0f,
                     static_cast<float>(grey) / 255.0f, static_cast<float>(alpha) / 255.0f);
    }
};

struct SpriteState
{
    VORTAN_STRUCT(SpriteState)

    Sprite* highlightedSprite = nullptr;
    Sprite* pressedSprite = nullptr;
    Sprite* disabledSprite = nullptr;

    bool Equals(System::Object* other);
    bool SameAs(const SpriteState& other) const;
};

// The animator trigger fired for each state.
class TransitionTriggers : public System::Object
{
    VORTAN_CLASS(TransitionTriggers, System::Object)

public:
    static constexpr const char* kNormal = "ShowNormal";
    static constexpr const char* kHighlighted = "ShowHighlighted";
    static constexpr const char* kPressed = "ShowPressed";
    static constexpr const char* kDisabled = "ShowDisabled";

    TransitionTriggers();

    System::String* get_normalTrigger() { return normalTrigger; }
    void set_normalTrigger(System::String* value) { normalTrigger = value; }
    System::String* get_highlightedTrigger() { return highlightedTrigger; }
    void set_highlightedTrigger(System::String* value) { highlightedTrigger = value; }
    System::String* get_pressedTrigger() { return pressedTrigger; }
    void set_pressedTrigger(System::String* value) { pressedTrigger = value; }
    System::String* get_disabledTrigger() { return disabledTrigger; }
    void set_disabledTrigger(System::String* value) { disabledTrigger = value; }

    // These have no initialisers, so the starting trigger names have to come from the constructor.
    System::String* normalTrigger;
    System::String* highlightedTrigger;
    System::String* pressedTrigger;
    System::String* disabledTrigger;
};

// The base of every interactive control: its state from pointer, selection and interactivity, the
// look of each state, and navigation to its neighbours.
class Selectable : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(Selectable, EventSystems::UiBehaviourBase)

public:
    using SelectableList = System::Collections::Generic::List<Selectable*>;
    using CanvasGroupList = System::Collections::Generic::List<CanvasGroup*>;
    using PointerEventRecord = EventSystems::PointerEventRecord;
    using UiEventRecord = EventSystems::UiEventRecord;
    using AxisEventRecord = EventSystems::AxisEventRecord;

    Selectable();

    static SelectableList* get_EnabledSelectables();

    // Returns a copy. Changing the result leaves the control as it was; the changed struct has to
    // go back through set_navigation. The same holds for the colours and the sprite state.
    Navigation get_navigation() { return navigation; }
    void set_navigation(Navigation value);
    TransitionKind get_transition() { return transition; }
    void set_transition(TransitionKind value);
    TransitionColors get_colors() { return colors; }
    void set_colors(TransitionColors value);
    SpriteState get_spriteState() { return spriteState; }
    void set_spriteState(SpriteState value);
    // Unlike the structs above, this hands out the stored object itself, so an edit to its names
    // reaches the control's data without a call to set_animationTriggers.
    TransitionTriggers* get_animationTriggers() { return animationTriggers; }
    void set_animationTriggers(TransitionTriggers* value);
    Graphic* get_highlightGraphic() { return highlightGraphic; }
    void set_highlightGraphic(Graphic* value);
    bool get_canInteract() { return canInteract; }
    void SetCanInteract(bool value);
    InteractionState GetCurrentState() { return currentState; }

    // The target image has no field of its own: this pair reads and writes highlightGraphic, so
    // setting an image replaces whatever graphic was there.
    Image* GetTargetImage() { return VortanAs<Image>(highlightGraphic); }
    void SetTargetImage(Image* value) { highlightGraphic = value; }
    Animator* GetAnimator() { return GetComponentOfType<Animator>(); }

    // Overridable slots.
    bool IsInteractive();
    void ClearStateInstantly();
    void ApplyState(InteractionState state, bool instant);
    // The four searches are declared without the virtual keyword, so a plain call through a
    // Selectable pointer runs this class's version. An override such as Slider's answers when the
    // call goes through VortanCallVirtual.
    Selectable* FindNeighbourLeft();
    Selectable* FindNeighbourRight();
    Selectable* FindNeighbourUp();
    Selectable* FindNeighbourDown();

    // Receivers.
    void Moved(AxisEventRecord* record);
    void Pressed(PointerEventRecord* record);
    void Released(PointerEventRecord* record);
    void HoverEntered(PointerEventRecord* record);
    void HoverExited(PointerEventRecord* record);
    void Selected(UiEventRecord* record);
    void Deselected(UiEventRecord* record);
    void MakeSelected();

    bool IsHeldDown();
    bool IsHeldDownFor(UiEventRecord*) { return IsHeldDown(); }
    bool ShouldHighlight(UiEventRecord* record);
    void RecomputeState(UiEventRecord* record);
    void RefreshState(UiEventRecord* record);
    void ReapplyState(bool instant);
    void PropertyChanged() { ReapplyState(false); }

    Selectable* FindNeighbour(Vector3 worldDirection);
    static Vector3 PointOnRectEdge(RectTransform* rect, Vector2 direction);
    static void MoveSelectionTo(AxisEventRecord* record, Selectable* target);

    void TweenTint(Color target, bool instant);
    void SwapSprite(Sprite* sprite);
    void FireTrigger(System::String* name);

    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties() { ReapplyState(false); }
    void OnCanvasGroupChanged();

    // Through the managed slots, so that a derived control's override answers.
    static bool IsInteractiveOf(Selectable* s) { return VortanCallVirtual<&Selectable::IsInteractive>(s); }
    static void ApplyStateOf(Selectable* s, InteractionState state, bool instant)
    {
        VortanCallVirtual<&Selectable::ApplyState>(s, state, instant);
    }

    Navigation navigation;
    TransitionKind transition = TransitionKind::TransitionTint;
    TransitionColors colors;
    SpriteState spriteState;
    TransitionTriggers* animationTriggers;
    bool canInteract = true;
    Graphic* highlightGraphic = nullptr;
    // Kept apart from canInteract so that either can change without overwriting the other; both
    // start as true.
    bool canvasGroupsAllow = true;
    InteractionState currentState = InteractionState::StateNormal;
    // Three independent flags, because a control can be hovered, held and selected at once, while
    // currentState has room for one state.
    bool hovered = false;
    bool held = false;
    bool selected = false;
    CanvasGroupList* canvasGroupScratch;

    static SelectableList* s_EnabledSelectables;

private:
    // modeBit is a NavigationMode bit, 1 for left and right or 2 for up and down. The direction is
    // local here but in world space for FindNeighbour, so the two are not interchangeable on a
    // rotated control.
    Selectable* NeighbourFor(Selectable* fixedTarget, int32_t modeBit, Vector3 localDirection);
};
} // namespace TavixEngine::UI
