#include "Scripts/UI/Controls/Selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
constexpr uint32_t kShared = kVortanMethodAttrPublic | kVortanMethodAttrStatic;
constexpr const char* kHeldDownObsolete = "Is Pressed no longer requires eventData";
constexpr int32_t kHorizontalBit = 1;
constexpr int32_t kVerticalBit = 2;
constexpr float kEdgeHalf = 0.5f;
using FormerName = TavixEngine::Serialization::FormerlySerializedAsAttribute;

bool Allows(NavigationMode mode, int32_t bit)
{
    return (static_cast<int32_t>(mode) & bit) != 0;
}
} // namespace

VORTAN_ENUM_BEGIN(InteractionState, UI::kImage, "TavixEngine.UI", "InteractionState", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(StateNormal);
    VORTAN_ENUM_VALUE(StateHighlighted);
    VORTAN_ENUM_VALUE(StatePressed);
    VORTAN_ENUM_VALUE(StateDisabled);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TransitionKind, UI::kImage, "TavixEngine.UI", "TransitionKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(TransitionOff);
    VORTAN_ENUM_VALUE(TransitionTint);
    VORTAN_ENUM_VALUE(TransitionSprite);
    VORTAN_ENUM_VALUE(TransitionTrigger);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(NavigationMode, UI::kImage, "TavixEngine.UI", "NavigationMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(NavOff);
    VORTAN_ENUM_VALUE(NavHorizontal);
    VORTAN_ENUM_VALUE(NavVertical);
    VORTAN_ENUM_VALUE(NavAnyDirection);
    VORTAN_ENUM_VALUE(NavFixedTargets);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Navigation, UI::kImage, "TavixEngine.UI", "Navigation", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(mode, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(selectOnUp, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(selectOnDown, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(selectOnLeft, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(selectOnRight, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(DefaultNavigation, kShared);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TransitionColors, UI::kImage, "TavixEngine.UI", "TransitionColors",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(normalColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(highlightedColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(highlightedColor, FormerName, "m_SelectedColor");
    VORTAN_FIELD(pressedColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(disabledColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(colorScale, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(colorScale, TavixEngine::RangeLimitAttribute, 1.0f, 5.0f);
    VORTAN_FIELD(fadeDuration, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
    VORTAN_METHOD(op_Equality, kShared | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(op_Inequality, kShared | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(DefaultColors, kShared);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SpriteState, UI::kImage, "TavixEngine.UI", "SpriteState", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(highlightedSprite, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(highlightedSprite, FormerName, "m_SelectedSprite");
    VORTAN_FIELD(pressedSprite, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(disabledSprite, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(Equals, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TransitionTriggers, UI::kImage, "TavixEngine.UI", "TransitionTriggers",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(normalTrigger, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(highlightedTrigger, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(highlightedTrigger, FormerName, "m_SelectedTrigger");
    VORTAN_FIELD(pressedTrigger, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(disabledTrigger, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(get_normalTrigger, kVortanMethodProperty);
    VORTAN_METHOD(set_normalTrigger, kVortanMethodProperty);
    VORTAN_METHOD(get_highlightedTrigger, kVortanMethodProperty);
    VORTAN_METHOD(set_highlightedTrigger, kVortanMethodProperty);
    VORTAN_METHOD(get_pressedTrigger, kVortanMethodProperty);
    VORTAN_METHOD(set_pressedTrigger, kVortanMethodProperty);
    VORTAN_METHOD(get_disabledTrigger, kVortanMethodProperty);
    VORTAN_METHOD(set_disabledTrigger, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Selectable, UI::kImage, "TavixEngine.UI", "Selectable", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Selectable");
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(MoveReceiver);
    VORTAN_IMPLEMENTS(PressReceiver);
    VORTAN_IMPLEMENTS(ReleaseReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(HoverExitReceiver);
    VORTAN_IMPLEMENTS(SelectReceiver);
    VORTAN_IMPLEMENTS(DeselectReceiver);
    VORTAN_FIELD(navigation, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(transition, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(colors, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(spriteState, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(animationTriggers, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(canInteract, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(canInteract, TavixEngine::TooltipTextAttribute, "Can the Selectable be interacted with?");
    VORTAN_FIELD(highlightGraphic, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(highlightGraphic, FormerName, "m_HighlightGraphic");
    VORTAN_FIELD(canvasGroupsAllow, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentState, kVortanFieldAttrPrivate);
    VORTAN_FIELD(hovered, kVortanFieldAttrPrivate);
    VORTAN_FIELD(held, kVortanFieldAttrPrivate);
    VORTAN_FIELD(selected, kVortanFieldAttrPrivate);
    VORTAN_FIELD(canvasGroupScratch, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_STATIC_FIELD(s_EnabledSelectables, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_EnabledSelectables, kShared | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_navigation, kVortanMethodProperty);
    VORTAN_METHOD(set_navigation, kVortanMethodProperty);
    VORTAN_METHOD(get_transition, kVortanMethodProperty);
    VORTAN_METHOD(set_transition, kVortanMethodProperty);
    VORTAN_METHOD(get_colors, kVortanMethodProperty);
    VORTAN_METHOD(set_colors, kVortanMethodProperty);
    VORTAN_METHOD(get_spriteState, kVortanMethodProperty);
    VORTAN_METHOD(set_spriteState, kVortanMethodProperty);
    VORTAN_METHOD(get_animationTriggers, kVortanMethodProperty);
    VORTAN_METHOD(set_animationTriggers, kVortanMethodProperty);
    VORTAN_METHOD(get_highlightGraphic, kVortanMethodProperty);
    VORTAN_METHOD(set_highlightGraphic, kVortanMethodProperty);
    VORTAN_METHOD(get_canInteract, kVortanMethodProperty);
    VORTAN_METHOD(SetCanInteract, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCurrentState, kVortanMethodAttrFamily);
    VORTAN_METHOD(GetTargetImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTargetImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAnimator, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsInteractive, kVortanMethodSlot);
    VORTAN_METHOD(ClearStateInstantly, kVortanMethodHook);
    VORTAN_METHOD(ApplyState, kVortanMethodHook);
    VORTAN_METHOD(FindNeighbourLeft, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourRight, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourUp, kVortanMethodSlot);
    VORTAN_METHOD(FindNeighbourDown, kVortanMethodSlot);
    VORTAN_METHOD(Moved, kVortanMethodSlot);
    VORTAN_METHOD(Pressed, kVortanMethodSlot);
    VORTAN_METHOD(Released, kVortanMethodSlot);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
    VORTAN_METHOD(HoverExited, kVortanMethodSlot);
    VORTAN_METHOD(Selected, kVortanMethodSlot);
    VORTAN_METHOD(Deselected, kVortanMethodSlot);
    VORTAN_METHOD(MakeSelected, kVortanMethodSlot);
    VORTAN_METHOD(IsHeldDown, kVortanMethodAttrFamily);
    VORTAN_METHOD_NAMED(IsHeldDownFor, "IsHeldDown", kVortanMethodAttrFamily);
    VORTAN_METHOD_ATTRIBUTE(IsHeldDown, System::ObsoleteAttribute, kHeldDownObsolete);
    VORTAN_METHOD(ShouldHighlight, kVortanMethodAttrFamily);
    VORTAN_METHOD(RecomputeState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RefreshState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReapplyState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PropertyChanged, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FindNeighbour, kVortanMethodAttrPublic);
    VORTAN_METHOD(PointOnRectEdge, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(MoveSelectionTo, kVortanMethodAttrFamily | kVortanMethodAttrStatic);
    VORTAN_METHOD(TweenTint, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SwapSprite, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FireTrigger, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Awake, kVortanMethodHook);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasGroupChanged, kVortanMethodHook);
VORTAN_CLASS_END()

Selectable::SelectableList* Selectable::s_EnabledSelectables = nullptr;

// --- The value records ----------------------------------------------------------------------------------
bool Navigation::SameAs(const Navigation& other) const
{
    return mode == other.mode && Object::Equal(selectOnUp, other.selectOnUp) && Object::Equal(selectOnDown, other.selectOnDown) &&
           Object::Equal(selectOnLeft, other.selectOnLeft) && Object::Equal(selectOnRight, other.selectOnRight);
}

bool Navigation::Equals(System::Object* other)
{
    return other != nullptr && other->m_VortanClass == Navigation::StaticClass() && SameAs(VortanUnbox<Navigation>(other));
}

bool TransitionColors::SameAs(const TransitionColors& other) const
{
    return Color::Equal(normalColor, other.normalColor) && Color::Equal(highlightedColor, other.highlightedColor) &&
           Color::Equal(pressedColor, other.pressedColor) && Color::Equal(disabledColor, other.disabledColor) &&
           colorScale == other.colorScale && fadeDuration == other.fadeDuration;
}

bool TransitionColors::Equals(System::Object* other)
{
    return other != nullptr && other->m_VortanClass == TransitionColors::StaticClass() &&
           SameAs(VortanUnbox<TransitionColors>(other));
}

bool SpriteState::SameAs(const SpriteState& other) const
{
    return Object::Equal(highlightedSprite, other.highlightedSprite) && Object::Equal(pressedSprite, other.pressedSprite) &&
           Object::Equal(disabledSprite, other.disabledSprite);
}

bool SpriteState::Equals(System::Object* other)
{
    return other != nullptr && other->m_VortanClass == SpriteState::StaticClass() && SameAs(VortanUnbox<SpriteState>(other));
}

TransitionTriggers::TransitionTriggers()
    : normalTrigger(System::String::New(kNormal)), highlightedTrigger(System::String::New(kHighlighted)),
      pressedTrigger(System::String::New(kPressed)), disabledTrigger(System::String::New(kDisabled))
{
}

// --- Selectable -------------------------------------------------------------------------------------------
Selectable::Selectable() : animationTriggers(VortanNew<TransitionTriggers>()), canvasGroupScratch(CanvasGroupList::New())
{
}

Selectable::SelectableList* Selectable::get_EnabledSelectables()
{
    if (s_EnabledSelectables == nullptr)
        s_EnabledSelectables = SelectableList::New();
    return s_EnabledSelectables;
}

void Selectable::set_navigation(Navigation value)
{
    if (ValueAssign::AssignValueIfChanged(navigation, value))
        PropertyChanged();
}

void Selectable::set_transition(TransitionKind value)
{
    if (ValueAssign::AssignValueIfChanged(transition, value))
        PropertyChanged();
}

void Selectable::set_colors(TransitionColors value)
{
    if (ValueAssign::AssignValueIfChanged(colors, value))
        PropertyChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (ValueAssign::AssignValueIfChanged(spriteState, value))
        PropertyChanged();
}

void Selectable::set_animationTriggers(TransitionTriggers* value)
{
    if (ValueAssign::AssignIfChanged(animationTriggers, value))
        PropertyChanged();
}

void Selectable::set_highlightGraphic(Graphic* value)
{
    if (ValueAssign::AssignIfChanged(highlightGraphic, value))
        PropertyChanged();
}

void Selectable::SetCanInteract(bool value)
{
    if (!ValueAssign::AssignValueIfChanged(canInteract, value))
        return;
    EventSystem* system = EventSystem::get_ActiveSystem();
    if (!value && Object::IsAlive(system) && Object::Equal(system->get_currentSelection(), get_gameObject()))
        system->ChangeSelectionWithOwnRecord(nullptr);
    PropertyChanged();
}

bool Selectable::IsInteractive()
{
    return canvasGroupsAllow && canInteract;
}

// --- Events -----------------------------------------------------------------------------------------------
void Selectable::Pressed(PointerEventRecord* record)
{
    if (record->buttonKind != PointerButton::Primary)
        return;
    EventSystem* system = EventSystem::get_ActiveSystem();
    if (IsInteractiveOf(this) && navigation.mode != NavigationMode::NavOff && Object::IsAlive(system))
        system->ChangeSelection(get_gameObject(), record);
    held = true;
    RefreshState(record);
}

void Selectable::Released(PointerEventRecord* record)
{
    if (record->buttonKind != PointerButton::Primary)
        return;
    held = false;
    RefreshState(record);
}

void Selectable::HoverEntered(PointerEventRecord* record)
{
    hovered = true;
    RefreshState(record);
}

void Selectable::HoverExited(PointerEventRecord* record)
{
    hovered = false;
    RefreshState(record);
}

void Selectable::Selected(UiEventRecord* record)
{
    selected = true;
    RefreshState(record);
}

void Selectable::Deselected(UiEventRecord* record)
{
    selected = false;
    RefreshState(record);
}

void Selectable::MakeSelected()
{
    EventSystem* system = EventSystem::get_ActiveSystem();
    if (!Object::IsAlive(system) || system->get_IsChangingSelection())
        return;
    system->ChangeSelectionWithOwnRecord(get_gameObject());
}

// --- State --------------------------------------------------------------------------------------------------
bool Selectable::IsHeldDown()
{
    return IsLiveOf(this) && hovered && held;
}

bool Selectable::ShouldHighlight(UiEventRecord* record)
{
    if (!IsLiveOf(this) || IsHeldDown())
        return false;
    if (auto* pointer = VortanAs<PointerEventRecord>(record))
    {
        GameObject* target = pointer->get_pressTarget();
        GameObject* self = get_gameObject();
        if (held && !hovered && Object::Equal(target, self))
            return true; // pressed here, the pointer moved off
        if (!held && hovered && Object::Equal(target, self))
            return true; // released over it
        if (!held && hovered && Object::Equal(target, nullptr))
            return true; // nothing pressed, the pointer over it
        return selected;
    }
    return selected || hovered;
}

void Selectable::RecomputeState(UiEventRecord* record)
{
    if (IsHeldDown())
        currentState = InteractionState::StatePressed;
    else if (ShouldHighlight(record))
        currentState = InteractionState::StateHighlighted;
    else
        currentState = InteractionState::StateNormal;
}

void Selectable::RefreshState(UiEventRecord* record)
{
    if (!IsLiveOf(this) || !IsInteractiveOf(this))
        return;
    RecomputeState(record);
    ReapplyState(false);
}

void Selectable::ReapplyState(bool instant)
{
    InteractionState state = currentState;
    if (IsLiveOf(this) && !IsInteractiveOf(this))
        state = InteractionState::StateDisabled;
    ApplyStateOf(this, state, instant);
}

void Selectable::ApplyState(InteractionState state, bool instant)
{
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    Sprite* sprite = nullptr;
    System::String* trigger = System::String::New("");
    switch (state)
    {
        case InteractionState::StateNormal:
            color = colors.normalColor;
            trigger = animationTriggers->normalTrigger;
            break;
        case InteractionState::StateHighlighted:
            color = colors.highlightedColor;
            sprite = spriteState.highlightedSprite;
            trigger = animationTriggers->highlightedTrigger;
            break;
        case InteractionState::StatePressed:
            color = colors.pressedColor;
            sprite = spriteState.pressedSprite;
            trigger = animationTriggers->pressedTrigger;
            break;
        case InteractionState::StateDisabled:
            color = colors.disabledColor;
            sprite = spriteState.disabledSprite;
            trigger = animationTriggers->disabledTrigger;
            break;
    }
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (transition)
    {
        case TransitionKind::TransitionTint: TweenTint(color * colors.colorScale, instant); break;
        case TransitionKind::TransitionSprite: SwapSprite(sprite); break;
        case TransitionKind::TransitionTrigger: FireTrigger(trigger); break;
        case TransitionKind::TransitionOff: break;
    }
}

void Selectable::TweenTint(Color target, bool instant)
{
    if (Object::Equal(highlightGraphic, nullptr))
        return;
    highlightGraphic->FadeToColor(target, instant ? 0.0f : colors.fadeDuration, true, true);
}

void Selectable::SwapSprite(Sprite* sprite)
{
    Image* image = GetTargetImage();
    if (Object::IsAlive(image))
        image->SetSwappedSprite(sprite);
}

void Selectable::FireTrigger(System::String* name)
{
    if (transition != TransitionKind::TransitionTrigger)
        return;
    Animator* animator = GetAnimator();
    if (!Object::IsAlive(animator) || !animator->get_isActiveAndEnabled() || name == nullptr || name->get_Length() == 0)
        return;
    if (!Object::IsAlive(animator->get_runtimeAnimatorController()))
        return;
    animator->ResetTrigger(animationTriggers->normalTrigger);
    animator->ResetTrigger(animationTriggers->pressedTrigger);
    animator->ResetTrigger(animationTriggers->highlightedTrigger);
    animator->ResetTrigger(animationTriggers->disabledTrigger);
    animator->SetTrigger(name);
}

void Selectable::ClearStateInstantly()
{
    hovered = false;
    held = false;
    selected = false;
    switch (transition)
    {
        case TransitionKind::TransitionTint: TweenTint(Color(1.0f, 1.0f, 1.0f, 1.0f), true); break;
        case TransitionKind::TransitionSprite: SwapSprite(nullptr); break;
        case TransitionKind::TransitionTrigger: FireTrigger(animationTriggers->normalTrigger); break;
        case TransitionKind::TransitionOff: break;
    }
}

// --- Navigation ---------------------------------------------------------------------------------------------
Selectable* Selectable::NeighbourFor(Selectable* fixedTarget, int32_t modeBit, Vector3 localDirection)
{
    if (navigation.mode == NavigationMode::NavFixedTargets)
        return Object::IsAlive(fixedTarget) ? fixedTarget : nullptr; // a destroyed neighbour is none
    if (!Allows(navigation.mode, modeBit))
        return nullptr;
    return FindNeighbour(get_transform()->get_rotation() * localDirection);
}

Selectable* Selectable::FindNeighbourLeft()
{
    return NeighbourFor(navigation.selectOnLeft, kHorizontalBit, Vector3(-1.0f, 0.0f, 0.0f));
}

Selectable* Selectable::FindNeighbourRight()
{
    return NeighbourFor(navigation.selectOnRight, kHorizontalBit, Vector3(1.0f, 0.0f, 0.0f));
}

Selectable* Selectable::FindNeighbourUp()
{
    return NeighbourFor(navigation.selectOnUp, kVerticalBit, Vector3(0.0f, 1.0f, 0.0f));
}

Selectable* Selectable::FindNeighbourDown()
{
    return NeighbourFor(navigation.selectOnDown, kVerticalBit, Vector3(0.0f, -1.0f, 0.0f));
}

Vector3 Selectable::PointOnRectEdge(RectTransform* rect, Vector2 direction)
{
    if (Object::Equal(rect, nullptr))
        return Vector3(0.0f, 0.0f, 0.0f);
    if (Vector2::ApproxNotEqual(direction, Vector2(0.0f, 0.0f)))
    {
        const float larger = std::max(std::fabs(direction.x), std::fabs(direction.y));
        direction = Vector2(direction.x / larger, direction.y / larger);
    }
    const Rect area = rect->get_rect();
    const Vector2 centre = area.GetCenter();
    const Vector2 size = area.GetSize();
    return Vector3(centre.x + size.x * direction.x * kEdgeHalf, centre.y + size.y * direction.y * kEdgeHalf, 0.0f);
}

Selectable* Selectable::FindNeighbour(Vector3 worldDirection)
{
    const Vector3 direction = worldDirection.GetNormalized();
    Transform* own = get_transform();
    const Vector3 local = Quaternion::Inverse(own->get_rotation()) * direction;
    const Vector3 origin = own->TransformPoint(PointOnRectEdge(VortanAs<RectTransform>(own), Vector2(local.x, local.y)));
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    SelectableList* all = get_EnabledSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Selectable* candidate = all->get_Item(i);
        if (candidate == this || Object::Equal(candidate, nullptr))
            continue;
        if (!IsInteractiveOf(candidate) || candidate->navigation.mode == NavigationMode::NavOff)
            continue;
        Transform* where = candidate->get_transform();
        Vector3 centre(0.0f, 0.0f, 0.0f);
        if (auto* rect = VortanAs<RectTransform>(where))
        {
            const Vector2 middle = rect->get_rect().GetCenter();
            centre = Vector3(middle.x, middle.y, 0.0f);
        }
        const Vector3 toward = where->TransformPoint(centre) - origin;
        const float along = Vector3::Dot(direction, toward);
        if (along <= 0.0f)
            continue;
        const float score = along / toward.GetSqrMagnitude();
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

void Selectable::MoveSelectionTo(AxisEventRecord* record, Selectable* target)
{
    if (target != nullptr && IsLiveOf(target))
        record->set_Selection(target->get_gameObject());
}

void Selectable::Moved(AxisEventRecord* record)
{
    switch (record->direction)
    {
        case NavDirection::Leftward: MoveSelectionTo(record, VortanCallVirtual<&Selectable::FindNeighbourLeft>(this)); break;
        case NavDirection::Upward: MoveSelectionTo(record, VortanCallVirtual<&Selectable::FindNeighbourUp>(this)); break;
        case NavDirection::Rightward: MoveSelectionTo(record, VortanCallVirtual<&Selectable::FindNeighbourRight>(this)); break;
        case NavDirection::Downward: MoveSelectionTo(record, VortanCallVirtual<&Selectable::FindNeighbourDown>(this)); break;
        case NavDirection::NoDirection: break;
    }
}

// --- Life cycle ---------------------------------------------------------------------------------------------
void Selectable::Awake()
{
    if (Object::Equal(highlightGraphic, nullptr))
        highlightGraphic = GetComponentOfType<Graphic>();
}

void Selectable::OnEnable()
{
    UiBehaviourBase::OnEnable();
    get_EnabledSelectables()->Add(this);
    currentState = selected ? InteractionState::StateHighlighted : InteractionState::StateNormal;
    ReapplyState(true);
}

void Selectable::OnDisable()
{
    get_EnabledSelectables()->Remove(this);
    VortanCallVirtual<&Selectable::ClearStateInstantly>(this);
    UiBehaviourBase::OnDisable();
}

void Selectable::OnCanvasGroupChanged()
{
    bool allow = true;
    for (Transform* at = get_transform(); Object::IsAlive(at); at = at->GetParent())
    {
        at->get_gameObject()->GetComponentsIntoList<CanvasGroup>(canvasGroupScratch);
        bool stop = false;
        for (int32_t i = 0; i < canvasGroupScratch->get_Count(); ++i)
        {
            CanvasGroup* group = canvasGroupScratch->get_Item(i);
            if (!group->get_interactable())
            {
                allow = false;
                stop = true;
            }
            if (group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    if (allow != canvasGroupsAllow)
    {
        canvasGroupsAllow = allow;
        PropertyChanged();
    }
}
