#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"

namespace TavixEngine::UI
{
enum class SwitchEffect : int32_t
{
    SwitchInstant = 0,
    SwitchFade = 1,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::SwitchEffect)

namespace TavixEngine::UI
{
class ToggleGroup;

// Fired with a toggle's new state.
class SwitchEvent : public TavixEngine::Events::ScriptEventOf<bool>
{
    VORTAN_CLASS(SwitchEvent, TavixEngine::Events::ScriptEventOf<bool>)

public:
    SwitchEvent() {}
};

// An on/off switch shown by its mark's alpha; in a group, at most one member is on.
class Toggle : public Selectable
{
    VORTAN_CLASS(Toggle, Selectable)

public:
    static constexpr float kMarkFadeSeconds = 0.1f;

    Toggle() : valueChangedEvent(VortanNew<SwitchEvent>()) {}

    ToggleGroup* GetOwningGroup() { return owningGroup; }
    void SetOwningGroup(ToggleGroup* group);
    bool IsSwitchedOn() { return switchedOn; }
    void SetSwitchedOn(bool value) { ApplySwitch(value, true); }

    void ApplySwitch(bool value, bool notify);
    void JoinGroup(ToggleGroup* group, bool store);
    void PlaySwitchEffect(bool instant);
    void ToggleIfUsable();

    void Clicked(EventSystems::PointerEventRecord* record);
    void Submitted(EventSystems::UiEventRecord* record);

    // A rebuild element that does nothing in the phases.
    void RunRebuildPhase(RebuildPhase) {}
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    void OnEnable();
    void OnDisable();
    void Start() { PlaySwitchEffect(true); }
    void OnDidApplyAnimationProperties();

    SwitchEffect switchEffect = SwitchEffect::SwitchFade;
    Graphic* markGraphic = nullptr;
    ToggleGroup* owningGroup = nullptr;
    SwitchEvent* valueChangedEvent;
    bool switchedOn = false;
};

// Keeps at most one member on and, unless allowed, at least one.
class ToggleGroup : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(ToggleGroup, EventSystems::UiBehaviourBase)

public:
    using ToggleList = System::Collections::Generic::List<Toggle*>;

    ToggleGroup() : members(ToggleList::New()) {}

    bool get_canTurnAllOff() { return canTurnAllOff; }
    void set_canTurnAllOff(bool value) { canTurnAllOff = value; }

    void AddMember(Toggle* toggle);
    void RemoveMember(Toggle* toggle);
    // Raises ArgumentException for a toggle that is null or not a member.
    void RequireMember(Toggle* toggle);
    void TurnOthersOff(Toggle* toggle);
    bool AnyOn();
    // The members that are on, read when the sequence is walked.
    System::Collections::IEnumerator* OnMembers();
    void TurnAllOff();

    bool canTurnAllOff = false;
    ToggleList* members;

private:
    VortanCoroutine WalkOnMembers();
};
} // namespace TavixEngine::UI
