/*
 * Queues messages from native code to game objects found by name, and checks what a script
 * receiver hears once the queue is delivered. Sending only adds an entry; delivery looks up the
 * target, converts the argument to a managed value and calls the method. Describe turns that value
 * back into text for the shared list Heard(). The queue is global, so the fixture empties it after
 * a test, as it empties the list before one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/NativeMessageQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace NativeQueueTests
{
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// The managed value as text: "i:7", "f:1.5", "s:text", "[...]" for object arrays, "null".
std::string Describe(System::Object* value)
{
    // Null has no class to compare, so it is settled before the class is asked for.
    if (value == nullptr)
        return "null";
    ScriptingClass* klass = ScriptingObjectGetClass(value);
    if (klass == VortanCorlib::Int32())
        return "i:" + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
    if (klass == VortanCorlib::Single())
    {
        char text[32];
        // %g drops trailing zeros, so 1.5 becomes "f:1.5" and 2.0 becomes "f:2".
        std::snprintf(text, sizeof(text), "f:%g", *static_cast<float*>(ScriptingObjectUnbox(value)));
        return text;
    }
    if (klass == System::String::StaticClass())
        return "s:" + std::string(ScriptingStringToUtf8(reinterpret_cast<ScriptingString*>(value)).c_str());
    // Classes are compared for identity, so only a one-dimensional array of exactly Object is
    // opened; an array of another element class ends as "?".
    if (klass == ScriptingArrayClassGet(VortanCorlib::Object(), 1))
    {
        auto* array = reinterpret_cast<ScriptingArray*>(value);
        std::string text = "[";
        // Elements are described by the same function, so nested arrays give nested brackets, with
        // a comma before each element but the first.
        for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
            text += (i > 0 ? "," : "") + Describe(ScriptingArrayGetRef(array, i));
        return text + "]";
    }
    return "?";
}

// "Take" notes the argument, "Poke" (no parameter) its call; "Chain" queues a "Take" for the same object
// while the queue is delivered.
class Receiver : public CoreBehaviour
{
    VORTAN_CLASS(Receiver, CoreBehaviour)

public:
    void Take(System::Object* argument) { Heard().push_back(Describe(argument)); }
    void Poke() { Heard().push_back("poke"); }
    void Chain()
    {
        Heard().push_back("chain");
        // The target name is fixed, so the queued message arrives only in a test that made an
        // object called "target".
        SendNativeMessage("target", "Take", NativeMessageArgument::Int(99));
    }
};
} // namespace NativeQueueTests

using namespace NativeQueueTests;

VORTAN_CLASS_BEGIN(Receiver, kImage, "NativeQueueTests", "Receiver", kVortanTypeAttrPublic)
    VORTAN_METHOD(Take, kVortanMethodAttrPublic);
    VORTAN_METHOD(Poke, kVortanMethodAttrPublic);
    VORTAN_METHOD(Chain, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
using Strings = std::vector<std::string>;
using Elements = NativeMessageArgument::Elements;

class NativeMessages : public testing::Test
{
protected:
    void SetUp() override { Heard().clear(); }
    void TearDown() override
    {
        for (int32_t id : m_Made)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyObjectChecked(gameObject, false);
        }
        // A test that ends early at a failed ASSERT can leave entries behind, which the next test
        // would otherwise deliver.
        GetSendMessageQueue()->entries.clear();
    }
    GameObject* Make(const char* name, bool receiver = true)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Made.push_back(gameObject->GetInstanceID());
        gameObject->Activate();
        if (receiver)
            AddComponentWithType(gameObject, ScriptingClassGetSystemType(Receiver::StaticClass()));
        return gameObject;
    }
    static NativeMessageArgument Nested(int levels, NativeMessageArgument inner)
    {
        // Each round wraps the result so far in an array of one element: two levels around Int(1)
        // read "[[i:1]]".
        for (int i = 0; i < levels; ++i)
        {
            Elements elements{LabelAllocator<NativeMessageArgument>(MemoryLabel::Utility)};
            elements.push_back(std::move(inner));
            // inner was moved from just above; this assignment gives it a value again before the
            // next round or the return uses it.
            inner = NativeMessageArgument::Array(std::move(elements));
        }
        return inner;
    }

    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(NativeMessages, ArgumentsArriveConvertedInArrivalOrder)
{
    Make("target");
    Elements mixed{LabelAllocator<NativeMessageArgument>(MemoryLabel::Utility)};
    mixed.push_back(NativeMessageArgument::Int(-3));
    // The length counts bytes, not characters: 'h' is one byte and the accented letter two in
    // UTF-8, which makes 3.
    mixed.push_back(NativeMessageArgument::Text("h\xC3\xA9", 3));
    // An argument without a value becomes null inside an array, whereas as the message's own
    // argument it means a call without a parameter.
    mixed.push_back(NativeMessageArgument{});
    SendNativeMessage("target", "Take", NativeMessageArgument::Int(7));
    // The leading slash names a path from the root and finds the same object as the plain name.
    SendNativeMessage("/target", "Take", NativeMessageArgument::Float(1.5f));
    SendNativeMessage("target", "Take", NativeMessageArgument::Text("hello", 5));
    SendNativeMessage("target", "Take", NativeMessageArgument::Array(std::move(mixed)));
    // No value: the method is called without an argument.
    SendNativeMessage("target", "Poke", NativeMessageArgument{});

    ConsoleCapture console;
    DeliverQueuedSendMessagesSlot();
    EXPECT_EQ(Heard(), (Strings{"i:7", "f:1.5", "s:hello", "[i:-3,s:h\xC3\xA9,null]", "poke"}));
    // Delivery reports targets it cannot serve on the console, so empty text means that all five
    // messages found their method.
    EXPECT_EQ(console.Text(), "");
    EXPECT_TRUE(GetSendMessageQueue()->entries.empty());
}

TEST_F(NativeMessages, NestingDeeperThanTenLevelsLosesTheInnermostValue)
{
    Make("target");
    SendNativeMessage("target", "Take", Nested(9, NativeMessageArgument::Int(1)));  // the value at level 10
    SendNativeMessage("target", "Take", Nested(10, NativeMessageArgument::Int(1))); // the value at level 11
    DeliverQueuedSendMessages(*GetSendMessageQueue());
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[0], "[[[[[[[[[i:1]]]]]]]]]");
    // The ten arrays survive and only the value at level 11 is replaced by null; the message
    // itself is still delivered.
    EXPECT_EQ(Heard()[1], "[[[[[[[[[[null]]]]]]]]]]");

    // The depth counter came back to zero: a plain value converts again.
    SendNativeMessage("target", "Take", NativeMessageArgument::Int(2));
    DeliverQueuedSendMessages(*GetSendMessageQueue());
    EXPECT_EQ(Heard().back(), "i:2");
}

TEST_F(NativeMessages, MissingInactiveAndDeafTargetsAreReportedAndTheQueueStillEmpties)
{
    // An inactive object is reported as not found, exactly like a name nobody has, while deaf is
    // found but has no method to call.
    Make("sleeper")->SetActive(false);
    Make("deaf", false);
    SendNativeMessage("nobody", "Take", NativeMessageArgument::Int(1));
    SendNativeMessage("sleeper", "Take", NativeMessageArgument::Int(2));
    SendNativeMessage("deaf", "Take", NativeMessageArgument::Int(3));

    ConsoleCapture console;
    DeliverQueuedSendMessages(*GetSendMessageQueue());
    // One line per message in the order of sending: a message that fails does not stop the ones
    // behind it.
    EXPECT_EQ(console.Text(), "SendMessage: object nobody not found!\n"
                              "SendMessage: object sleeper not found!\n"
                              "SendMessage: object deaf does not have receiver for function Take!\n");
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(GetSendMessageQueue()->entries.empty());
}

TEST_F(NativeMessages, EntriesAppendedDuringDeliveryArriveInTheSamePass)
{
    Make("target");
    SendNativeMessage("target", "Chain", NativeMessageArgument{});
    SendNativeMessage("target", "Take", NativeMessageArgument::Int(1));
    // The pass starts with Chain and Take(1). Chain appends Take(99) behind the entry already
    // waiting, so 99 is heard last, and the queue is empty only because the pass also covers
    // entries added while it runs.
    DeliverQueuedSendMessages(*GetSendMessageQueue());
    EXPECT_EQ(Heard(), (Strings{"chain", "i:1", "i:99"}));
    EXPECT_TRUE(GetSendMessageQueue()->entries.empty());
}
