#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Events/ScriptEvents.h"
#include "Scripts/UI/Controls/Selectable.h"

namespace TavixEngine::UI
{
// The button's click, with stored listeners.
class ClickEvent : public TavixEngine::Events::ScriptEvent
{
    VORTAN_CLASS(ClickEvent, TavixEngine::Events::ScriptEvent)

public:
    ClickEvent() {}
};

// Fires onClick on a primary click or a submit; a submit flashes the pressed look for one fade.
class Button : public Selectable
{
    VORTAN_CLASS(Button, Selectable)

public:
    Button() : onClick(VortanNew<ClickEvent>()) {}

    ClickEvent* get_onClick() { return onClick; }
    void set_onClick(ClickEvent* value) { onClick = value; }

    void InvokeClick();
    void Clicked(EventSystems::PointerEventRecord* record);
    void Submitted(EventSystems::UiEventRecord* record);
    VortanCoroutine SubmitFadeBack();

    ClickEvent* onClick;
};
} // namespace TavixEngine::UI
