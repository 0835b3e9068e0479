#pragma once

#include <string>
#include <vector>

#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

// Script components of the event-system suites, registered in their own test image: receivers that
// write what reached them into one trace, input modules that want or refuse activation, a raycaster
// with settable camera and priorities.
namespace EventSystemTests
{
using namespace TavixEngine::EventSystems;
using TavixEngine::GameObject;
// Test files also see the engine's native GameObject; this names the script one.
using Node = TavixEngine::GameObject;

constexpr const char* kTestImage = "EventSystemTests.dll";

std::vector<std::string>& Trace();
// "object:what", the trace's entries.
void Note(TavixEngine::Component* who, const char* what);

// Takes clicks, selection and hover; may raise from its click.
class Recorder : public UiBehaviourBase
{
    VORTAN_CLASS(Recorder, UiBehaviourBase)

public:
    void Clicked(PointerEventRecord* record);
    void Selected(UiEventRecord*) { Note(this, "select"); }
    void Deselected(UiEventRecord*) { Note(this, "deselect"); }
    void HoverEntered(PointerEventRecord*) { Note(this, "enter"); }
    void HoverExited(PointerEventRecord*) { Note(this, "exit"); }
    void Moved(AxisEventRecord*) { Note(this, "move"); }

    bool m_Raise = false;
};

// Counts hover enters and allocates nothing doing so.
class CountingReceiver : public UiBehaviourBase
{
    VORTAN_CLASS(CountingReceiver, UiBehaviourBase)

public:
    void HoverEntered(PointerEventRecord*) { ++m_Count; }

    int32_t m_Count = 0;
};

// The hooks the engine sends by name to every UI component.
class HookRecorder : public UiBehaviourBase
{
    VORTAN_CLASS(HookRecorder, UiBehaviourBase)

public:
    void OnRectTransformDimensionsChange() { Note(this, "OnRectTransformDimensionsChange"); }
    void OnBeforeTransformParentChanged() { Note(this, "OnBeforeTransformParentChanged"); }
    void OnTransformParentChanged() { Note(this, "OnTransformParentChanged"); }
    void OnDidApplyAnimationProperties() { Note(this, "OnDidApplyAnimationProperties"); }
    void OnCanvasGroupChanged() { Note(this, "OnCanvasGroupChanged"); }
    void OnCanvasHierarchyChanged() { Note(this, "OnCanvasHierarchyChanged"); }
    void OnApplicationFocus(bool focus) { Note(this, focus ? "OnApplicationFocus(True)" : "OnApplicationFocus(False)"); }
};

// A select receiver that moves the selection on from inside its own select event.
class Reselector : public UiBehaviourBase
{
    VORTAN_CLASS(Reselector, UiBehaviourBase)

public:
    void Selected(UiEventRecord* record);

    GameObject* m_Next = nullptr;
};

// A click receiver that sends a hover event up from another object while the click walk runs, as a
// game's click listener may.
class NestedSender : public UiBehaviourBase
{
    VORTAN_CLASS(NestedSender, UiBehaviourBase)

public:
    void Clicked(PointerEventRecord* record);

    GameObject* m_From = nullptr;
};

class TestModule : public UiInputModuleBase
{
    VORTAN_CLASS(TestModule, UiInputModuleBase)

public:
    void ProcessFrame() { Say("process"); }
    bool WantsActivation() { return m_Wants; }
    bool IsSupportedHere() { return m_Supported; }
    void OnModuleActivated() { Say("activated"); }
    void OnModuleDeactivated() { Say("deactivated"); }
    void TickModule() { Say("tick"); }

    bool m_Wants = false;
    bool m_Supported = true;
    char m_Label = 'm'; // modules share their object: the label tells them apart in the trace

private:
    void Say(const char* what) { Trace().push_back(std::string(1, m_Label) + ":" + what); }
};

class TestRaycaster : public UiRaycasterBase
{
    VORTAN_CLASS(TestRaycaster, UiRaycasterBase)

public:
    void CastPointer(PointerEventRecord*, HitList* results);
    TavixEngine::Camera* get_castCamera() { return m_Camera; }
    int32_t get_sortOrderPriority() { return m_SortPriority; }
    int32_t get_renderOrderPriority() { return m_RenderPriority; }

    TavixEngine::Camera* m_Camera = nullptr;
    int32_t m_SortPriority = kLowestPriority;
    int32_t m_RenderPriority = kLowestPriority;
    float m_HitDistance = 1.0f;
};

// Another module's input override: never the shared source.
class ScriptedInputSource : public UiInputSource
{
    VORTAN_CLASS(ScriptedInputSource, UiInputSource)

public:
    int32_t get_touchCount() { return 7; }
};

// A plain game object with a rect transform, so that the engine's UI messages reach it.
GameObject* NewUiObject(const char* name, GameObject* parent = nullptr);
GameObject* NewObject(const char* name, GameObject* parent = nullptr);
// Destroys every object the suite made with the two makers above, and empties the trace.
void DestroyMadeObjects();

// The object's name, or "missing" when it was destroyed.
std::string ObjectName(TavixEngine::Object* object);
// The trace's entries that are not module ticks.
std::vector<std::string> TraceWithoutTicks();
} // namespace EventSystemTests
