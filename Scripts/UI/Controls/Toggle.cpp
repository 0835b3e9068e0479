/*
 * Implements an on/off control and the group that coordinates several of them, and registers both
 * with the script runtime. A click or submit passes ToggleIfUsable and reaches ApplySwitch, which
 * stores the state, lets the group settle the other members, starts the fade of the mark and then
 * raises the event. The group switches its members through the same ApplySwitch, so they fade and
 * notify too. A toggle enters the group's member list in OnEnable and leaves it in OnDisable,
 * while owningGroup keeps the link in between.
 */
#include "Scripts/UI/Controls/Toggle.h"

#include <string>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
// RequireMember can be asked about a null toggle, so its message needs a text for that case too.
std::string Label(System::Object* object)
{
    return object != nullptr ? VortanCallVirtual<&System::Object::ToString>(object)->ToUtf8() : std::string("null");
}
} // namespace

VORTAN_ENUM_BEGIN(SwitchEffect, UI::kImage, "TavixEngine.UI", "SwitchEffect", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(SwitchInstant);
    VORTAN_ENUM_VALUE(SwitchFade);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(SwitchEvent, UI::kImage, "TavixEngine.UI", "SwitchEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Toggle, UI::kImage, "TavixEngine.UI", "Toggle", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Toggle");
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SubmitReceiver);
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_FIELD(switchEffect, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(markGraphic, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(owningGroup, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(valueChangedEvent, kVortanFieldAttrPublic, TavixEngine::SerializeField);
    VORTAN_FIELD(switchedOn, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(switchedOn, TavixEngine::TooltipTextAttribute, "Is the toggle currently on or off?");
    // Lets data saved under the other name still load into this field.
    VORTAN_FIELD_ATTRIBUTE(switchedOn, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_IsActive");
    VORTAN_METHOD(GetOwningGroup, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetOwningGroup, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsSwitchedOn, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSwitchedOn, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApplySwitch, kVortanMethodAttrPrivate);
    VORTAN_METHOD(JoinGroup, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlaySwitchEffect, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ToggleIfUsable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Submitted, kVortanMethodSlot);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ToggleGroup, UI::kImage, "TavixEngine.UI", "ToggleGroup", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Toggle Group");
    VORTAN_FIELD(canTurnAllOff, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(members, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_canTurnAllOff, kVortanMethodProperty);
    VORTAN_METHOD(set_canTurnAllOff, kVortanMethodProperty);
    VORTAN_METHOD(AddMember, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveMember, kVortanMethodAttrPublic);
    VORTAN_METHOD(RequireMember, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TurnOthersOff, kVortanMethodAttrPublic);
    VORTAN_METHOD(AnyOn, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnMembers, kVortanMethodAttrPublic);
    VORTAN_METHOD(WalkOnMembers, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TurnAllOff, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

// --- Toggle -----------------------------------------------------------------------------------------------
void Toggle::SetOwningGroup(ToggleGroup* group)
{
    // On a toggle that is not live the group is only stored; OnEnable adds the toggle to the
    // member list later.
    JoinGroup(group, true);
    PlaySwitchEffect(true);
}

// Does nothing when the value is unchanged, which also ends the calls that go back and forth
// between toggle and group.
void Toggle::ApplySwitch(bool value, bool notify)
{
    if (value == switchedOn)
        return;
    // Stored before the group is asked, so that AnyOn no longer counts this toggle when it is
    // being switched off.
    switchedOn = value;
    if (Object::IsAlive(owningGroup) && IsLiveOf(this))
    {
        if (switchedOn)
            owningGroup->TurnOthersOff(this);
        else if (!owningGroup->AnyOn() && !owningGroup->canTurnAllOff)
        {
            switchedOn = true; // a group that forbids all off keeps its last one on
            owningGroup->TurnOthersOff(this);
        }
    }
    PlaySwitchEffect(switchEffect == SwitchEffect::SwitchInstant);
    // Sends the state after the group has had its say, not the requested value: switching off the
    // last member of a group that forbids all off reports true.
    if (notify)
        valueChangedEvent->Invoke(switchedOn);
}

void Toggle::PlaySwitchEffect(bool instant)
{
    if (Object::IsAlive(markGraphic))
        markGraphic->FadeToAlpha(switchedOn ? 1.0f : 0.0f, instant ? 0.0f : kMarkFadeSeconds, true);
}

// Leaves the current group and enters the given one. With store false only the member list changes
// and owningGroup keeps its value, which is how OnDisable can pass null and OnEnable can still
// find the group again.
void Toggle::JoinGroup(ToggleGroup* group, bool store)
{
    ToggleGroup* old = owningGroup;
    if (Object::IsAlive(old))
        old->RemoveMember(this);
    if (store)
        owningGroup = group;
    const bool live = IsLiveOf(this);
    if (Object::IsAlive(group) && live)
        group->AddMember(this);
    // Runs after AddMember because TurnOthersOff throws for a toggle that is not a member.
    // Rejoining the same group, as OnEnable does, skips this step.
    if (Object::IsAlive(group) && group != old && switchedOn && live)
        group->TurnOthersOff(this);
}

void Toggle::ToggleIfUsable()
{
    if (IsLiveOf(this) && IsInteractiveOf(this))
        ApplySwitch(!switchedOn, true);
}

// Other pointer buttons are ignored.
void Toggle::Clicked(PointerEventRecord* record)
{
    if (record->buttonKind == PointerButton::Primary)
        ToggleIfUsable();
}

void Toggle::Submitted(UiEventRecord*)
{
    ToggleIfUsable();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    JoinGroup(owningGroup, false);
    PlaySwitchEffect(true);
}

void Toggle::OnDisable()
{
    // Leaves the group before the base class is disabled, the reverse of the order in OnEnable.
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (Object::IsAlive(markGraphic))
    {
        // Reads the state from the mark's drawn alpha: anything not close to 0 counts as on, so
        // 0.3 does as well.
        const bool on = !Mathf::Approximately(markGraphic->GetCanvasRenderer()->GetColor().a, 0.0f);
        if (switchedOn != on)
        {
            switchedOn = on;
            ApplySwitch(!on, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

// --- ToggleGroup ------------------------------------------------------------------------------------------
void ToggleGroup::AddMember(Toggle* toggle)
{
    if (!members->Contains(toggle))
        members->Add(toggle);
}

void ToggleGroup::RemoveMember(Toggle* toggle)
{
    if (members->Contains(toggle))
        members->Remove(toggle);
}

void ToggleGroup::RequireMember(Toggle* toggle)
{
    if (toggle == nullptr || !members->Contains(toggle))
    {
        const std::string text = "Toggle " + Label(toggle) + " is not part of ToggleGroup " + Label(this);
        VortanThrow<System::ArgumentException>(text.c_str());
    }
}

// The given toggle should already be on, as it is when ApplySwitch and JoinGroup call this. Each
// member switched off then finds AnyOn true and stays off. If it were off in a group that forbids
// all off, the last lit member would switch itself back on.
void ToggleGroup::TurnOthersOff(Toggle* toggle)
{
    RequireMember(toggle);
    // The count is read again on each pass because ApplySwitch raises events, and a listener may
    // change the list.
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Toggle* member = members->get_Item(i);
        if (!Object::Equal(member, toggle))
            member->ApplySwitch(false, true);
    }
}

bool ToggleGroup::AnyOn()
{
    for (int32_t i = 0; i < members->get_Count(); ++i)
        if (members->get_Item(i)->switchedOn)
            return true;
    return false;
}

System::Collections::IEnumerator* ToggleGroup::OnMembers()
{
    VortanCoroutine walk = WalkOnMembers();
    return reinterpret_cast<System::Collections::IEnumerator*>(walk.Enumerator());
}

// Pauses at each member that is on, so a switch made between two steps still counts for members
// not yet reached.
VortanCoroutine ToggleGroup::WalkOnMembers()
{
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Toggle* member = members->get_Item(i);
        if (member->switchedOn)
            co_yield member;
    }
}

void ToggleGroup::TurnAllOff()
{
    const bool allowed = canTurnAllOff;
    // ApplySwitch consults this flag. Without lifting it, the last lit member of a group that
    // forbids all off would turn itself on again; the group's own setting is put back after the
    // loop.
    canTurnAllOff = true;
    for (int32_t i = 0; i < members->get_Count(); ++i)
        members->get_Item(i)->ApplySwitch(false, true);
    canTurnAllOff = allowed;
}
