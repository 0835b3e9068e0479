/*
 * Registers the script components of the event-system suites with the script runtime and keeps the
 * static state those suites share. New objects go through Made, which parents them and adds them
 * to one managed list, and DestroyMadeObjects later walks that list backwards. Receivers report
 * through Note or by writing to Trace() directly, so one vector holds what happened, in order,
 * across objects. The registration blocks at the end must stay in step with the classes, since
 * they name the interfaces, fields and methods of each.
 */
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/UiScriptEnvironment.h"

namespace EventSystemTests
{
namespace
{
// The suite's objects, in a managed list held from static data (the collector scans it).
System::Collections::Generic::List<GameObject*>* s_Made = nullptr;

// The list is created on first use and not by a static initialiser, because static initialisers
// run before GoogleTest calls the environment's SetUp.
System::Collections::Generic::List<GameObject*>* MadeObjects()
{
    if (s_Made == nullptr)
        s_Made = System::Collections::Generic::List<GameObject*>::New();
    return s_Made;
}

// Common last step of both makers. A parent has to exist before it can be passed in, and this
// gives the list the order that DestroyMadeObjects relies on. With a null parent the object stays
// at the root.
GameObject* Made(GameObject* object, GameObject* parent)
{
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    MadeObjects()->Add(object);
    return object;
}

class EventSystemEnvironment : public UiScriptEnvironment
{
public:
    EventSystemEnvironment() : UiScriptEnvironment({"TavixEngine.dll", TavixEngine::UI::kImage, kTestImage}) {}
    void SetUp() override
    {
        UiScriptEnvironment::SetUp();
    }
};

// Registration happens as a side effect of initialising this constant, before the tests run.
// GoogleTest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EventSystemEnvironment);
} // namespace

// Returned by reference, so that tests can clear it between steps and then see only what the next
// step wrote.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

// The prefix is the game object's name, not the component's: a select received on "First" becomes
// "First:select", and two recorders on one object could not be told apart.
void Note(TavixEngine::Component* who, const char* what)
{
    Trace().push_back(who->get_gameObject()->get_name()->ToUtf8() + ":" + what);
}

std::string ObjectName(TavixEngine::Object* object)
{
    return ObjectLabel(object)->ToUtf8();
}

std::vector<std::string> TraceWithoutTicks()
{
    std::vector<std::string> kept;
    for (const std::string& entry : Trace())
    {
        // An entry such as "b:tick" is dropped by its last five characters. The length test comes
        // first because size() - 5 is unsigned and would wrap for a shorter entry, which makes
        // compare throw.
        if (entry.size() < 5 || entry.compare(entry.size() - 5, 5, ":tick") != 0)
            kept.push_back(entry);
    }
    return kept;
}

void Recorder::Clicked(PointerEventRecord*)
{
    // Noted before the raise, so the trace shows that the click arrived even when the receiver
    // then fails.
    Note(this, "click");
    if (m_Raise)
        VortanThrow<System::InvalidOperationException>("a receiver failed");
}

void Reselector::Selected(UiEventRecord* record)
{
    Note(this, "select");
    // Runs inside the select event, while the system is still changing its selection, so this
    // request reaches it as a nested one.
    record->set_Selection(m_Next);
}

void NestedSender::Clicked(PointerEventRecord* record)
{
    Note(this, "click");
    // The click's own record is passed on to the inner walk, so both walks share one record while
    // the outer one is still running. A null result means that no object took the event, and the
    // trace then says "nobody".
    GameObject* taken = UiEventDispatch::SendUpHierarchy(m_From, record, UiEventDispatch::HoverEnterCall());
    Trace().push_back(std::string("nested walk taken by ") + (taken != nullptr ? taken->get_name()->ToUtf8() : "nobody"));
}

void TestRaycaster::CastPointer(PointerEventRecord* record, HitList* results)
{
    RaycastResult hit{};
    hit.m_GameObject = get_gameObject();
    hit.raycaster = this;
    hit.hitDistance = m_HitDistance;
    // The index is the list's length before this hit is added, so the first hit gets 0 and the
    // next 1. The list is shared by the raycasters of one cast, which makes the index show the
    // order in which they were asked.
    hit.hitIndex = static_cast<float>(results->get_Count());
    hit.screenPoint = record->screenPoint;
    results->Add(hit);
}

GameObject* NewObject(const char* name, GameObject* parent)
{
    return Made(VortanNew<GameObject>(System::String::New(name)), parent);
}

GameObject* NewUiObject(const char* name, GameObject* parent)
{
    GameObject* object = VortanNew<GameObject>(System::String::New(name));
    // The rect transform is added before Made runs, so that the parenting there uses the transform
    // the object ends up with.
    AddComponentByName(EngineApiTests::NativeOfGameObject(object), "RectTransform", nullptr);
    return Made(object, parent);
}

void DestroyMadeObjects()
{
    // Children first: the list is in making order, and parents are made before their children.
    for (int32_t i = MadeObjects()->get_Count() - 1; i >= 0; --i)
    {
        GameObject* object = MadeObjects()->get_Item(i);
        // A test may have destroyed some of its objects already; those are still in the list and
        // must not be destroyed twice.
        if (TavixEngine::Object::IsAlive(object))
            TavixEngine::Object::DestroyImmediate(object, false);
    }
    MadeObjects()->Clear();
    // Emptied after the objects are gone, because components can write entries while they are
    // being destroyed, as a module does when it is deactivated.
    Trace().clear();
    // The active system is static too. Left set, it could carry over and keep the next test's
    // first system from becoming the active one.
    EventSystem::set_ActiveSystem(nullptr);
}
} // namespace EventSystemTests

using namespace EventSystemTests;

VORTAN_CLASS_BEGIN(Recorder, kTestImage, "EventSystemTests", "Recorder", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // Besides the common receiver interface, each interface listed here is answered by one slot
    // method below, ClickReceiver by Clicked and so on. A new event needs both entries as well as
    // the method in the class.
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_IMPLEMENTS(SelectReceiver);
    VORTAN_IMPLEMENTS(DeselectReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_IMPLEMENTS(HoverExitReceiver);
    VORTAN_IMPLEMENTS(MoveReceiver);
    VORTAN_FIELD(m_Raise, kVortanFieldAttrPublic);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
    VORTAN_METHOD(Selected, kVortanMethodSlot);
    VORTAN_METHOD(Deselected, kVortanMethodSlot);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
    VORTAN_METHOD(HoverExited, kVortanMethodSlot);
    VORTAN_METHOD(Moved, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(CountingReceiver, kTestImage, "EventSystemTests", "CountingReceiver", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(HoverEnterReceiver);
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    VORTAN_METHOD(HoverEntered, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HookRecorder, kTestImage, "EventSystemTests", "HookRecorder", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasGroupChanged, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kVortanMethodHook);
    // Flagged as a private method and not as a hook like the six above; the message is delivered
    // to it by name.
    VORTAN_METHOD(OnApplicationFocus, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Reselector, kTestImage, "EventSystemTests", "Reselector", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(SelectReceiver);
    VORTAN_FIELD(m_Next, kVortanFieldAttrPublic);
    VORTAN_METHOD(Selected, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NestedSender, kTestImage, "EventSystemTests", "NestedSender", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_FIELD(m_From, kVortanFieldAttrPublic);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TestModule, kTestImage, "EventSystemTests", "TestModule", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Wants, kVortanFieldAttrPublic);
    // The label has no entry here: it is used only by the native code that writes the trace.
    VORTAN_FIELD(m_Supported, kVortanFieldAttrPublic);
    VORTAN_METHOD(ProcessFrame, kVortanMethodSlot);
    VORTAN_METHOD(WantsActivation, kVortanMethodSlot);
    VORTAN_METHOD(IsSupportedHere, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleActivated, kVortanMethodSlot);
    VORTAN_METHOD(OnModuleDeactivated, kVortanMethodSlot);
    VORTAN_METHOD(TickModule, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TestRaycaster, kTestImage, "EventSystemTests", "TestRaycaster", kVortanTypeAttrPublic)
    VORTAN_METHOD(CastPointer, kVortanMethodSlot);
    // Property getters carry the special-name flag next to the slot flag, as .NET metadata marks
    // accessors.
    VORTAN_METHOD(get_castCamera, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sortOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_renderOrderPriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ScriptedInputSource, kTestImage, "EventSystemTests", "ScriptedInputSource", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_touchCount, kVortanMethodSlot | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()
