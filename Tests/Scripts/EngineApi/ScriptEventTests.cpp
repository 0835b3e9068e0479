#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
using namespace TavixEngine::Events;
using System::String;

namespace ScriptEventTests
{
constexpr const char* kTestImage = "EventTests.dll";

std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_Trace;
    return s_Trace;
}

// A listener component: an engine object whose methods record their calls.
class Listener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Listener, TavixEngine::VortanBehaviour)

public:
    void Ping() { Trace().push_back("ping"); }
    void Pick(int32_t value) { Trace().push_back("int " + std::to_string(value)); }
    void Pick(float value) { Trace().push_back("float " + std::to_string(value)); }
    void Flag(bool value) { Trace().push_back(value ? "true" : "false"); }
    void Slide(float value) { Trace().push_back("slide " + std::to_string(value)); }
    void Say(String* text) { Trace().push_back(text != nullptr ? "say " + text->ToUtf8() : "say null"); }
    void Take(TavixEngine::Object* object) { Trace().push_back(object != nullptr ? "object" : "object null"); }
    void TakeListener(Listener* listener) { Trace().push_back(listener != nullptr ? "listener" : "listener null"); }
    static void Shared() { Trace().push_back("static"); }
};

// A call class of its own, reached through managed dispatch: it reads the event's argument array
// (a float, null or the class of another box). Only a call's own target (the call itself) matches it.
class ArrayReader : public BoundCallBase
{
    VORTAN_CLASS(ArrayReader, BoundCallBase)

public:
    void Invoke(System::ArrayOf<System::Object*>* arguments)
    {
        System::Object* value = arguments->Data()[0];
        Trace().push_back("array " + (value == nullptr                                ? std::string("null")
                                      : value->m_VortanClass == VortanClassOf<float>() ? std::to_string(VortanUnbox<float>(value))
                                                                                        : VortanClassFullName(value->m_VortanClass)));
    }
    bool Matches(System::Object* target, System::Reflection::MethodInfo*) { return target == this; }
};

// A call class of its own that writes `written` into the event's argument array and keeps the array.
class ArrayWriter : public BoundCallBase
{
    VORTAN_CLASS(ArrayWriter, BoundCallBase)

public:
    void Invoke(System::ArrayOf<System::Object*>* arguments)
    {
        kept = arguments;
        arguments->Data()[0] = written;
    }
    bool Matches(System::Object* target, System::Reflection::MethodInfo*) { return target == this; }

    System::Object* written = nullptr;
    System::ArrayOf<System::Object*>* kept = nullptr;
};

// A plain script object (not an engine object).
class Plain : public System::Object
{
    VORTAN_CLASS(Plain, System::Object)

public:
    void Ping() { Trace().push_back("plain"); }
};
} // namespace ScriptEventTests

using namespace ScriptEventTests;

VORTAN_CLASS_BEGIN(Listener, kTestImage, "EventTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Pick, void (ThisClass::*)(int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Pick, void (ThisClass::*)(float), kVortanMethodAttrPublic);
    VORTAN_METHOD(Flag, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Slide, kVortanMethodAttrPublic);
    VORTAN_METHOD(Say, kVortanMethodAttrPublic);
    VORTAN_METHOD(Take, kVortanMethodAttrPublic);
    VORTAN_METHOD(TakeListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(Shared, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ArrayReader, kTestImage, "EventTests", "ArrayReader", kVortanTypeAttrPublic)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(Matches, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ArrayWriter, kTestImage, "EventTests", "ArrayWriter", kVortanTypeAttrPublic)
    VORTAN_FIELD(written, kVortanFieldAttrPublic);
    VORTAN_FIELD(kept, kVortanFieldAttrPublic);
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(Matches, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Plain, kTestImage, "EventTests", "Plain", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
VortanMethod* MethodOf(VortanClass* klass, const char* name)
{
    return VortanApiClassGetMethodFromName(klass, name, -1);
}

template <class Action = ScriptAction>
Action* ActionOf(System::Object* target, const char* name)
{
    return VortanDelegateForMethod<Action>(target, MethodOf(target->m_VortanClass, name));
}

ScriptAction* Note(const char* text)
{
    return VortanDelegateForCallable<ScriptAction, void>([text] { Trace().push_back(text); });
}

StoredListener* Stored(TavixEngine::Object* target, const char* method, StoredListenerMode mode)
{
    StoredListener* listener = VortanNew<StoredListener>();
    listener->m_TargetObject = target;
    listener->m_Method = String::New(method);
    listener->m_ListenerMode = mode;
    return listener;
}

class ScriptEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Trace().clear();
        m_Object = VortanNew<TavixEngine::GameObject>(Text("Listener"));
        m_Listener = m_Object->AddComponentOfType<Listener>();
    }
    void TearDown() override
    {
        if (TavixEngine::Object::IsAlive(m_Object))
            TavixEngine::Object::DestroyImmediate(m_Object, false);
    }
    std::vector<std::string> Take() { return std::exchange(Trace(), {}); }

    TavixEngine::GameObject* m_Object = nullptr;
    Listener* m_Listener = nullptr;
};
} // namespace

TEST_F(ScriptEventTest, ChangesDuringAnInvocationTakeEffectAtTheNext)
{
    ScriptEvent* event = VortanNew<ScriptEvent>();
    event->Invoke(); // nothing bound: an empty snapshot
    ScriptAction* late = ActionOf(m_Listener, "Ping");
    bool changed = false;
    ScriptAction* first = VortanDelegateForCallable<ScriptAction, void>([&] {
        Trace().push_back("first");
        if (!std::exchange(changed, true))
        {
            event->AddListener(Note("added"));
            event->RemoveListener(late);
        }
    });
    event->AddListener(first);
    event->AddListener(late);
    event->Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"first", "ping"}));
    event->Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"first", "added"}));
}

TEST_F(ScriptEventTest, ANestedInvocationRebuildsTheSnapshotInPlace)
{
    ScriptEvent* event = VortanNew<ScriptEvent>();
    int depth = 0;
    ScriptAction* outer = VortanDelegateForCallable<ScriptAction, void>([&] {
        Trace().push_back("outer");
        if (depth++ == 0)
        {
            event->AddListener(Note("added"));
            event->Invoke();
        }
    });
    event->AddListener(outer);
    event->AddListener(Note("second"));
    event->Invoke();
    // The nested call sees the new listener; the outer walk continues over the rebuilt snapshot.
    EXPECT_EQ(Take(), (std::vector<std::string>{"outer", "outer", "second", "added", "second", "added"}));
}

TEST_F(ScriptEventTest, DestroyedEngineTargetsAreSkippedOthersAlwaysRun)
{
    ScriptEvent* event = VortanNew<ScriptEvent>();
    event->AddListener(ActionOf(m_Listener, "Ping"));
    event->AddListener(ActionOf(VortanNew<Plain>(), "Ping"));
    event->AddListener(VortanDelegateForMethod<ScriptAction>(nullptr, MethodOf(Listener::StaticClass(), "Shared")));
    event->Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"ping", "plain", "static"}));
    TavixEngine::Object::DestroyImmediate(m_Listener, false);
    event->Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"plain", "static"}));
}

TEST_F(ScriptEventTest, ANullActionFailsTheInvocationItIsReached)
{
    ScriptEvent* event = VortanNew<ScriptEvent>();
    event->AddListener(Note("before"));
    event->AddListener(nullptr);
    event->AddListener(Note("after"));
    EXPECT_EQ(RaisedBy([&] { event->Invoke(); }), "System.NullReferenceException");
    EXPECT_EQ(Take(), (std::vector<std::string>{"before"}));
}

TEST_F(ScriptEventTest, StoredListenersBindLazilyByModeAndState)
{
    ScriptEventOf<float>* event = VortanNew<ScriptEventOf<float>>();
    auto* calls = event->m_StoredListeners->m_StoredCalls;
    StoredListener* fixedInt = Stored(m_Listener, "Pick", StoredListenerMode::WithInt);
    fixedInt->m_Args->m_IntArg = 3;
    calls->Add(fixedInt);
    StoredListener* fixedFloat = Stored(m_Listener, "Pick", StoredListenerMode::WithFloat);
    fixedFloat->m_Args->m_FloatArg = 1.5f;
    calls->Add(fixedFloat);
    StoredListener* text = Stored(m_Listener, "Say", StoredListenerMode::WithString);
    text->m_Args->m_StringArg = String::New("hi");
    calls->Add(text);
    StoredListener* flag = Stored(m_Listener, "Flag", StoredListenerMode::WithBool); // a private method
    flag->m_Args->m_BoolArg = true;
    calls->Add(flag);
    calls->Add(Stored(m_Listener, "Ping", StoredListenerMode::WithoutArgument));
    calls->Add(Stored(m_Listener, "Pick", StoredListenerMode::WithEventArguments)); // the float one
    StoredListener* off = Stored(m_Listener, "Ping", StoredListenerMode::WithoutArgument);
    off->m_State = StoredListenerState::Off;
    calls->Add(off);
    StoredListener* active = Stored(m_Listener, "Ping", StoredListenerMode::WithoutArgument);
    active->m_State = StoredListenerState::Active;
    calls->Add(active);
    calls->Add(Stored(m_Listener, "Missing", StoredListenerMode::WithoutArgument));
    calls->Add(Stored(m_Listener, "Ping", static_cast<StoredListenerMode>(7)));
    calls->Add(Stored(m_Listener, "", StoredListenerMode::WithoutArgument));
    calls->Add(Stored(nullptr, "Ping", StoredListenerMode::WithoutArgument));
    event->AddListener(VortanDelegateForCallable<ScriptActionOf<float>, void, float>(
        [](float value) { Trace().push_back("runtime " + std::to_string(value)); }));

    EXPECT_EQ(event->boundCalls->storedCalls->get_Count(), 0); // nothing bound before the first Invoke
    event->Invoke(0.5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"int 3", "float 1.500000", "say hi", "true", "ping", "float 0.500000",
                                                "ping", "runtime 0.500000"}));
    EXPECT_EQ(event->boundCalls->storedCalls->get_Count(), 7);
    event->Invoke(2.0f);
    EXPECT_EQ(Take().size(), 8u);
    EXPECT_EQ(event->boundCalls->storedCalls->get_Count(), 7); // bound once

    // New data: bound again at the next Invoke, once however often it was read.
    event->OnAfterDeserialize();
    event->OnAfterDeserialize();
    EXPECT_EQ(event->boundCalls->storedCalls->get_Count(), 0);
    event->Invoke(1.0f);
    EXPECT_EQ(event->boundCalls->storedCalls->get_Count(), 7);
}

TEST_F(ScriptEventTest, ObjectArgumentsResolveTheirTypeNameAndDropObjectsThatDoNotFit)
{
    ScriptEvent* event = VortanNew<ScriptEvent>();
    auto* calls = event->m_StoredListeners->m_StoredCalls;
    struct Case
    {
        const char* method;
        const char* typeName;
        TavixEngine::Object* argument;
    };
    Listener* other = m_Object->AddComponentOfType<Listener>();
    const Case cases[] = {
        {"TakeListener", "EventTests.Listener, EventTests", other},   // assembly-qualified
        {"TakeListener", "EventTests.Listener, EventTests, Version=1.2.3.4, Culture=neutral", other},
        {"TakeListener", "EventTests.Listener, EventTests", m_Object}, // a game object does not fit: null
        {"Take", "No.Such.Type", m_Object},                            // unknown: the engine object type
        {"Take", "", m_Object},
        {"Take", "TavixEngine.Object", nullptr},                       // found in the engine's assembly
        {"TakeListener", "No.Such.Type", other},                       // no (Object) overload: binds nothing
    };
    for (const Case& c : cases)
    {
        StoredListener* listener = Stored(m_Listener, c.method, StoredListenerMode::WithObject);
        listener->m_Args->m_ObjectArgTypeName = c.typeName[0] != 0 ? String::New(c.typeName) : nullptr;
        listener->m_Args->m_ObjectArg = c.argument;
        listener->m_Args->OnAfterDeserialize();
        calls->Add(listener);
    }
    event->Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener", "listener", "listener null", "object", "object", "object null"}));
    // The call made for a class known only at run time is the shared body closed over that class.
    BoundCallBase* call = event->boundCalls->storedCalls->get_Item(0);
    EXPECT_EQ(VortanClassFullName(call->m_VortanClass), "TavixEngine.Events.CachedBoundCall`1[EventTests.Listener]");
    EXPECT_TRUE(VortanClassIsSubclassOf(call->m_VortanClass, BoundCallOf<Listener*>::StaticClass(), false));
}

TEST(StoredListenerArgs, TrimTypeNameCutsAtTheFirstVersionCultureOrKeyPart)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A.B, Asm, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "A.B, Asm"},
        {"A.B, Asm, Culture=neutral", "A.B, Asm"},
        {"A.B, Asm, PublicKeyToken=abc, Version=2", "A.B, Asm"},
        {"A.B, Asm", "A.B, Asm"},
        {"Version=1", "Version=1"},
    };
    for (const auto& [stored, trimmed] : cases)
    {
        StoredListenerArgs* args = VortanNew<StoredListenerArgs>();
        args->m_ObjectArgTypeName = String::New(stored);
        args->OnBeforeSerialize();
        EXPECT_EQ(args->m_ObjectArgTypeName->ToUtf8(), trimmed);
    }
    StoredListenerArgs* empty = VortanNew<StoredListenerArgs>();
    empty->TrimTypeName();
    EXPECT_EQ(empty->m_ObjectArgTypeName, nullptr);
}

TEST_F(ScriptEventTest, FindValidMethodSeesInstanceMethodsUpToTheRootOnly)
{
    auto find = [](System::Object* target, const char* name, std::initializer_list<VortanClass*> classes) {
        System::ArrayOf<System::Type*>* types = System::ArrayOf<System::Type*>::New(static_cast<int64_t>(classes.size()));
        int32_t i = 0;
        for (VortanClass* klass : classes)
            types->Data()[i++] = VortanApiClassGetSystemType(klass);
        return ScriptEventBase::FindValidMethod(target, String::New(name), types);
    };
    EXPECT_NE(find(m_Listener, "Pick", {VortanCorlib::Int32()}), nullptr);
    EXPECT_EQ(find(m_Listener, "Shared", {}), nullptr);                  // static
    EXPECT_NE(find(m_Listener, "get_gameObject", {}), nullptr);          // inherited from a base class
    EXPECT_NE(find(VortanNew<Plain>(), "ToString", {}), nullptr);        // inherited from the root type
    EXPECT_EQ(find(VortanApiObjectNew(VortanCorlib::Object()), "ToString", {}), nullptr); // the root itself: nothing
    EXPECT_EQ(RaisedBy([&] { find(nullptr, "Ping", {}); }), "System.NullReferenceException");
}

TEST_F(ScriptEventTest, TypedEventsCheckTheirArguments)
{
    BoundCallOf<bool>* call = VortanNew<BoundCallOf<bool>>(m_Listener, System::Reflection::MethodInfo::For(MethodOf(Listener::StaticClass(), "Flag")));
    auto arguments = [](std::initializer_list<System::Object*> values) {
        System::ArrayOf<System::Object*>* array = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(values.size()));
        int32_t i = 0;
        for (System::Object* value : values)
            array->Data()[i++] = value;
        return array;
    };
    call->Invoke(arguments({VortanBoxValue(true)}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"true"}));
    EXPECT_EQ(Raised([&] { call->Invoke(arguments({VortanBoxValue(true), VortanBoxValue(false)})); }).substr(0, 26),
              "System.ArgumentException: ");
    EXPECT_EQ(Raised([&] { call->Invoke(arguments({VortanBoxValue(int32_t{1})})); }),
              "System.ArgumentException: Passed argument of type System.Int32 where the listener takes System.Boolean.");
    EXPECT_EQ(RaisedBy([&] { call->Invoke(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { call->Invoke(arguments({nullptr})); }), "System.NullReferenceException");
    TavixEngine::Object::DestroyImmediate(m_Listener, false);
    EXPECT_EQ(RaisedBy([&] { call->Invoke(arguments({nullptr})); }), "nothing"); // skipped before unboxing
    EXPECT_EQ(RaisedBy([] { VortanNew<BoundCallOf<bool>>(nullptr, nullptr); }), "System.ArgumentNullException");
}

TEST_F(ScriptEventTest, OneArgumentEventsShareTheirArgumentArray)
{
    ScriptEventOf<String*>* event = VortanNew<ScriptEventOf<String*>>();
    event->AddListener(ActionOf<ScriptActionOf<String*>>(m_Listener, "Say"));
    int depth = 0;
    event->AddListener(VortanDelegateForCallable<ScriptActionOf<String*>, void, String*>([&](String*) {
        if (depth++ == 0)
            event->Invoke(String::New("nested"));
    }));
    event->AddListener(ActionOf<ScriptActionOf<String*>>(m_Listener, "Say"));
    event->Invoke(String::New("outer"));
    // The third listener of the outer walk sees the nested invocation's argument.
    EXPECT_EQ(Take(), (std::vector<std::string>{"say outer", "say nested", "say nested", "say nested"}));
    event->Invoke(nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"say null", "say null"}));
}

TEST_F(ScriptEventTest, ValueEventsGiveEveryKindOfCallTheValueOfTheInvocationRunning)
{
    ScriptEventOf<float>* event = VortanNew<ScriptEventOf<float>>();
    auto* calls = event->m_StoredListeners->m_StoredCalls;
    calls->Add(Stored(m_Listener, "Pick", StoredListenerMode::WithEventArguments)); // the float one
    StoredListener* fixedInt = Stored(m_Listener, "Pick", StoredListenerMode::WithInt);
    fixedInt->m_Args->m_IntArg = 3;
    calls->Add(fixedInt);
    StoredListener* fixedFloat = Stored(m_Listener, "Pick", StoredListenerMode::WithFloat); // a float call of its own
    fixedFloat->m_Args->m_FloatArg = 1.5f;
    calls->Add(fixedFloat);
    event->AddRuntimeCall(VortanNew<ArrayReader>());
    int depth = 0;
    event->AddListener(VortanDelegateForCallable<ScriptActionOf<float>, void, float>([&](float value) {
        Trace().push_back("nester " + std::to_string(value));
        if (depth++ == 0)
            event->Invoke(9.0f);
    }));
    event->AddListener(ActionOf<ScriptActionOf<float>>(m_Listener, "Slide"));
    event->AddRuntimeCall(VortanNew<ArrayReader>());

    event->Invoke(0.5f);
    // After the nested invocation the outer walk's calls, typed or reading the array, see its value.
    EXPECT_EQ(Take(), (std::vector<std::string>{"float 0.500000", "int 3", "float 1.500000", "array 0.500000",
                                                "nester 0.500000",
                                                "float 9.000000", "int 3", "float 1.500000", "array 9.000000",
                                                "nester 9.000000", "slide 9.000000", "array 9.000000",
                                                "slide 9.000000", "array 9.000000"}));
    event->Invoke(-2.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"float -2.000000", "int 3", "float 1.500000", "array -2.000000",
                                                "nester -2.000000", "slide -2.000000", "array -2.000000"}));

    // A typed call without a callback fails the invocation where it is reached; a destroyed target is skipped.
    ScriptEventOf<float>* broken = VortanNew<ScriptEventOf<float>>();
    broken->AddListener(ActionOf<ScriptActionOf<float>>(m_Listener, "Slide"));
    broken->AddListener(nullptr);
    broken->AddListener(ActionOf<ScriptActionOf<float>>(m_Listener, "Slide"));
    EXPECT_EQ(RaisedBy([&] { broken->Invoke(1.0f); }), "System.NullReferenceException");
    EXPECT_EQ(Take(), (std::vector<std::string>{"slide 1.000000"}));
    TavixEngine::Object::DestroyImmediate(m_Listener, false);
    EXPECT_EQ(RaisedBy([&] { broken->Invoke(1.0f); }), "System.NullReferenceException");
    EXPECT_EQ(Take(), (std::vector<std::string>{}));
}

// A typed action recording what it was called with under a name of its own.
ScriptActionOf<float>* Recorder(const char* name)
{
    return VortanDelegateForCallable<ScriptActionOf<float>, void, float>(
        [name](float value) { Trace().push_back(std::string(name) + " " + std::to_string(value)); });
}

// Once a call has written the shared array, the listeners after it get what it holds, checked as a
// call over an array checks it: null fails a typed listener's unboxing (only while its target
// exists), a box of another type its argument check; calls that ignore the arguments run as ever. The
// next invocation writes its own value into the array before any call.
TEST_F(ScriptEventTest, ListenersAfterACallThatWroteTheArrayGetWhatItHolds)
{
    enum class After
    {
        Typed,
        TypedOfAGoneTarget,
        StoredTyped,
        Untyped,
        Fixed,
        Dispatched,
    };
    System::Object* const rewritten = VortanBoxValue(5.0f);
    System::Object* const retyped = VortanBoxValue(int32_t{7});
    struct Case
    {
        const char* name;
        System::Object* written;
        After after;
        std::vector<std::string> seen; // by the listener after the writer
        const char* raised;
    };
    const Case cases[] = {
        {"rewritten, typed", rewritten, After::Typed, {"slide 5.000000"}, "nothing"},
        {"rewritten, typed of a stored listener", rewritten, After::StoredTyped, {"float 5.000000"}, "nothing"},
        {"rewritten, untyped", rewritten, After::Untyped, {"ping"}, "nothing"},
        {"rewritten, fixed argument", rewritten, After::Fixed, {"int 3"}, "nothing"},
        {"rewritten, dispatched", rewritten, After::Dispatched, {"array 5.000000"}, "nothing"},
        {"nulled, typed", nullptr, After::Typed, {}, "System.NullReferenceException"},
        {"nulled, typed of a stored listener", nullptr, After::StoredTyped, {}, "System.NullReferenceException"},
        {"nulled, typed of a gone target", nullptr, After::TypedOfAGoneTarget, {}, "nothing"},
        {"nulled, untyped", nullptr, After::Untyped, {"ping"}, "nothing"},
        {"nulled, dispatched", nullptr, After::Dispatched, {"array null"}, "nothing"},
        {"retyped, typed", retyped, After::Typed, {}, "System.ArgumentException"},
        {"retyped, typed of a gone target", retyped, After::TypedOfAGoneTarget, {}, "System.ArgumentException"},
        {"retyped, fixed argument", retyped, After::Fixed, {"int 3"}, "nothing"},
        {"retyped, dispatched", retyped, After::Dispatched, {"array System.Int32"}, "nothing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Listener* listener = m_Object->AddComponentOfType<Listener>();
        ScriptEventOf<float>* event = VortanNew<ScriptEventOf<float>>();
        event->AddListener(Recorder("before"));
        ArrayWriter* writer = VortanNew<ArrayWriter>();
        writer->written = c.written;
        event->AddRuntimeCall(writer);
        StoredListener* fixed = Stored(listener, "Pick", StoredListenerMode::WithInt);
        fixed->m_Args->m_IntArg = 3;
        switch (c.after)
        {
            case After::Typed:
            case After::TypedOfAGoneTarget: event->AddListener(ActionOf<ScriptActionOf<float>>(listener, "Slide")); break;
            case After::StoredTyped:
                event->AddRuntimeCall(Stored(listener, "Pick", StoredListenerMode::WithEventArguments)->MakeRuntimeCall(event));
                break;
            case After::Untyped:
                event->AddRuntimeCall(Stored(listener, "Ping", StoredListenerMode::WithoutArgument)->MakeRuntimeCall(event));
                break;
            case After::Fixed: event->AddRuntimeCall(fixed->MakeRuntimeCall(event)); break;
            case After::Dispatched: event->AddRuntimeCall(VortanNew<ArrayReader>()); break;
        }
        if (c.after == After::TypedOfAGoneTarget)
            TavixEngine::Object::DestroyImmediate(listener, false);
        for (float value : {0.5f, 2.0f})
        {
            EXPECT_EQ(RaisedBy([&] { event->Invoke(value); }), c.raised) << value;
            std::vector<std::string> expected = {"before " + std::to_string(value)};
            expected.insert(expected.end(), c.seen.begin(), c.seen.end());
            EXPECT_EQ(Take(), expected) << value;
        }
    }
}

// A call that kept the array may write it at any later time, here from a listener of the next
// invocation: the listeners after the write get what it wrote.
TEST_F(ScriptEventTest, AnArrayKeptByACallMayBeWrittenInALaterInvocation)
{
    ScriptEventOf<float>* event = VortanNew<ScriptEventOf<float>>();
    ArrayWriter* writer = VortanNew<ArrayWriter>();
    writer->written = VortanBoxValue(5.0f);
    event->AddRuntimeCall(writer);
    event->Invoke(0.5f);
    event->RemoveRuntimeCalls(writer, nullptr);
    event->AddListener(VortanDelegateForCallable<ScriptActionOf<float>, void, float>([writer](float value) {
        Trace().push_back("rewriter " + std::to_string(value));
        writer->kept->Data()[0] = VortanBoxValue(-1.0f);
    }));
    event->AddListener(ActionOf<ScriptActionOf<float>>(m_Listener, "Slide"));
    event->Invoke(2.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewriter 2.000000", "slide -1.000000"}));
}

// Whatever a value event went through before, its next invocation does what a fresh event's first
// does with the same listeners: nothing an earlier invocation left (its value, a nested invocation's,
// the calls that had the array and what they wrote, the listeners and targets then) shows in it.
TEST_F(ScriptEventTest, AValueEventsInvocationIsAFreshEventsWithTheSameListeners)
{
    struct Parts
    {
        ScriptEventOf<float>* event;
        Listener* listener;
        ScriptActionOf<float>* slide;
        ArrayReader* reader;
        ArrayWriter* writer;
    };
    constexpr float kFirst = 0.5f;
    constexpr float kNested = 9.0f;
    constexpr float kLater = 2.0f;
    // Stored typed and fixed-argument calls, a typed action and one that invokes the event again
    // during the first value's invocation; a reader and a writer of the array when asked for.
    auto make = [&](bool withReader, bool withWriter) {
        Parts parts{VortanNew<ScriptEventOf<float>>(), m_Object->AddComponentOfType<Listener>(), nullptr,
                    VortanNew<ArrayReader>(), VortanNew<ArrayWriter>()};
        auto* stored = parts.event->m_StoredListeners->m_StoredCalls;
        stored->Add(Stored(parts.listener, "Pick", StoredListenerMode::WithEventArguments));
        StoredListener* fixed = Stored(parts.listener, "Pick", StoredListenerMode::WithInt);
        fixed->m_Args->m_IntArg = 3;
        stored->Add(fixed);
        parts.slide = ActionOf<ScriptActionOf<float>>(parts.listener, "Slide");
        parts.event->AddListener(parts.slide);
        ScriptEventOf<float>* event = parts.event;
        parts.event->AddListener(VortanDelegateForCallable<ScriptActionOf<float>, void, float>([event](float value) {
            Trace().push_back("runtime " + std::to_string(value));
            if (value == kFirst)
                event->Invoke(kNested);
        }));
        if (withWriter)
        {
            parts.writer->written = VortanBoxValue(5.0f);
            parts.event->AddRuntimeCall(parts.writer);
        }
        if (withReader)
            parts.event->AddRuntimeCall(parts.reader);
        parts.event->AddListener(Recorder("last"));
        return parts;
    };
    struct Case
    {
        const char* name;
        bool reader;
        bool writer;
        std::function<void(Parts&)> change;
    };
    const Case cases[] = {
        {"the value alone", false, false, [](Parts&) {}},
        {"a typed listener added", false, false, [](Parts& p) { p.event->AddListener(Recorder("added")); }},
        {"a typed listener removed", false, false, [](Parts& p) { p.event->RemoveListener(p.slide); }},
        {"the stored listeners read again", false, false,
         [](Parts& p) {
             p.event->m_StoredListeners->m_StoredCalls->Add(Stored(p.listener, "Ping", StoredListenerMode::WithoutArgument));
             p.event->OnAfterDeserialize();
         }},
        {"the target destroyed", false, false, [](Parts& p) { TavixEngine::Object::DestroyImmediate(p.listener, false); }},
        {"a reader of the array added", false, false, [](Parts& p) { p.event->AddRuntimeCall(p.reader); }},
        {"the reader of the array removed", true, false, [](Parts& p) { p.event->RemoveRuntimeCalls(p.reader, nullptr); }},
        {"the writer of the array removed", false, true, [](Parts& p) { p.event->RemoveRuntimeCalls(p.writer, nullptr); }},
        {"the reader's target destroyed", true, false, [](Parts& p) { TavixEngine::Object::DestroyImmediate(p.listener, false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parts used = make(c.reader, c.writer);
        used.event->Invoke(kFirst);
        Take();
        c.change(used);
        used.event->Invoke(kLater);
        const std::vector<std::string> later = Take();

        Parts fresh = make(c.reader, c.writer);
        c.change(fresh);
        fresh.event->Invoke(kLater);
        const std::vector<std::string> first = Take();
        EXPECT_EQ(later, first);
        EXPECT_NE(std::find(first.begin(), first.end(), "last " + std::to_string(kLater)), first.end());
    }
}

TEST_F(ScriptEventTest, RemoveListenerRemovesEveryRuntimeCopyAndNoStoredCall)
{
    ScriptEventOf<bool>* event = VortanNew<ScriptEventOf<bool>>();
    StoredListener* stored = Stored(m_Listener, "Flag", StoredListenerMode::WithEventArguments);
    event->m_StoredListeners->m_StoredCalls->Add(stored);
    ScriptActionOf<bool>* flag = ActionOf<ScriptActionOf<bool>>(m_Listener, "Flag");
    event->AddListener(flag);
    event->AddListener(flag);
    event->Invoke(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"false", "false", "false"}));
    event->RemoveListener(flag);
    event->Invoke(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"true"}));
    EXPECT_EQ(RaisedBy([&] { event->RemoveListener(nullptr); }), "System.NullReferenceException");
}

TEST(ScriptEventClasses, EveryInstanceOfTheGenericTypesExists)
{
    using TavixEngine::Color;
    using TavixEngine::Vector2;
    using TavixEngine::SceneManagement::LoadSceneMode;
    using TavixEngine::SceneManagement::Scene;
    const VortanClass* classes[] = {
        ScriptActionOf<bool>::StaticClass(), ScriptActionOf<int32_t>::StaticClass(),
        ScriptActionOf<System::Object*>::StaticClass(), ScriptActionOf<float>::StaticClass(),
        ScriptActionOf<Color>::StaticClass(), ScriptActionOf<Scene>::StaticClass(),
        ScriptActionOf<Vector2>::StaticClass(), ScriptActionOf<System::Object*, System::Object*>::StaticClass(),
        ScriptActionOf<Scene, LoadSceneMode>::StaticClass(), ScriptActionOf<Scene, Scene>::StaticClass(),
        ScriptActionOf<System::Object*, System::Object*, System::Object*>::StaticClass(),
        ScriptActionOf<System::Object*, System::Object*, System::Object*, System::Object*>::StaticClass(),
        BoundCallOf<Color>::StaticClass(), BoundCallOf<Vector2>::StaticClass(),
        ScriptEventOf<int32_t>::StaticClass(), ScriptEventOf<Color>::StaticClass(), ScriptEventOf<Vector2>::StaticClass(),
        ScriptEventOf<System::Object*, System::Object*>::StaticClass(),
        ScriptEventOf<System::Object*, System::Object*, System::Object*>::StaticClass(),
        ScriptEventOf<System::Object*, System::Object*, System::Object*, System::Object*>::StaticClass(),
    };
    for (const VortanClass* klass : classes)
        EXPECT_NE(klass, nullptr);
    EXPECT_EQ(VortanClassFullName(ScriptEventOf<TavixEngine::Color>::StaticClass()),
              "TavixEngine.Events.ScriptEvent`1[TavixEngine.Color]");
    EXPECT_TRUE(VortanClassIsSubclassOf(ScriptEventOf<float>::StaticClass(), ScriptEventBase::StaticClass(), false));
    ScriptEventOf<TavixEngine::Color>* colours = VortanNew<ScriptEventOf<TavixEngine::Color>>();
    EXPECT_EQ(colours->m_EventTypeName->ToUtf8(), "TavixEngine.Events.ScriptEvent`1[TavixEngine.Color]");
    EXPECT_NE(colours->ToString()->ToUtf8().find(" TavixEngine.Events.ScriptEvent`1[TavixEngine.Color]"), std::string::npos);
}
