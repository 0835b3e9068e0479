/*
 * Checks the table that decides which handler a class runs for a message. The tests follow its
 * required order: BuildMessages numbers the messages, AddMessageCallback and SetDefaultCallback
 * register handlers, and BuildHandledBits works out the inherited handlers and checks parameter
 * types. Only then do HasHandler and InvokeMessageCallback give useful answers. The class tree,
 * the table and the list of recorded calls come from the MessageTestClasses fixture, and the
 * handlers leave their name in that list so a test can see which one ran.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/MessageTestClasses.h"

namespace
{
class MessageDispatchTableTest : public MessageTestClasses
{
protected:
    // Gives the engine messages their ids, so it has to run before a handler is added for one of
    // them. Calling it again renumbers the messages and drops the handled bits.
    void BuildMessages() { m_Table.BuildMessages(*GetEngineMessageList(), m_Registry, &m_Object); }

    void Invoke(const TypeRecord& type, const EngineMessage& message, int receiverId = 1)
    {
        // The probe lives just for this call and serves as the receiver. Which handler runs
        // depends on the class index passed with it, not on the probe.
        Probe probe{receiverId, this};
        m_Table.InvokeMessageCallback(AsComponent(probe), IndexOf(type), message.messageId, nullptr);
    }
    // An empty string means that no handler has run, which lets the tests compare without a null
    // case.
    const char* LastHandler() const { return m_Calls.empty() ? "" : m_Calls.back().handler; }

    // Plays the part of a script that implements one message only, so the default callback can
    // exist and still decline the others.
    static bool CheckOnlyBecameVisible(Tavix::Component*, int messageId, MessageData* data)
    {
        // The check is asked with an empty argument.
        return data != nullptr && data->type == nullptr && messageId == EngineMessages::OnBecameVisible.messageId;
    }
};

TEST_F(MessageDispatchTableTest, HandlerOfABaseReachesDerivedClassesAndTheNearestOneWins)
{
    BuildMessages();
    m_Table.AddMessageCallback(&m_Renderer, EngineMessages::OnBecameVisible, BaseHandler, nullptr);
    m_Table.AddMessageCallback(&m_SkinnedRenderer, EngineMessages::OnBecameVisible, OverrideHandler, nullptr);
    m_Table.AddMessageCallback(&m_Component, EngineMessages::OnLayersChanged, BaseHandler, nullptr);
    m_Table.AddMessageCallback(&m_Behaviour, EngineMessages::OnLayersChanged, OverrideHandler, nullptr);
    // Handlers are inherited in this step: SkinnedRenderer keeps its own for OnBecameVisible but
    // gets the one for OnLayersChanged from Component, through Renderer.
    m_Table.BuildHandledBits();

    // Read after BuildMessages, which assigns the ids.
    const int visible = EngineMessages::OnBecameVisible.messageId;
    const int layers = EngineMessages::OnLayersChanged.messageId;
    struct Expected
    {
        const TypeRecord& type;
        const char* visibleHandler; // null: not handled
        const char* layersHandler;
    };
    const Expected kCases[] = {
        {m_Object, nullptr, nullptr},
        {m_GameObject, nullptr, nullptr},
        {m_Component, nullptr, "base"},
        {m_Transform, nullptr, "base"},
        {m_Renderer, "base", "base"},
        {m_MeshRenderer, "base", "base"},
        {m_SkinnedRenderer, "override", "base"},
        {m_Behaviour, nullptr, "override"},
        {m_ScriptChild, nullptr, "override"}, // three levels below the nearest handler
    };
    for (const Expected& expected : kCases)
    {
        SCOPED_TRACE(expected.type.className);
        EXPECT_EQ(m_Table.HasHandler(IndexOf(expected.type), visible), expected.visibleHandler != nullptr);
        EXPECT_EQ(m_Table.HasHandler(IndexOf(expected.type), layers), expected.layersHandler != nullptr);
        // Cleared once per class, not between the two calls. That works because each class listed
        // with a handler for the first message has one for the second too; a case without the
        // second would still see the first call's name.
        m_Calls.clear();
        Invoke(expected.type, EngineMessages::OnBecameVisible);
        EXPECT_STREQ(LastHandler(), expected.visibleHandler != nullptr ? expected.visibleHandler : "");
        Invoke(expected.type, EngineMessages::OnLayersChanged);
        EXPECT_STREQ(LastHandler(), expected.layersHandler != nullptr ? expected.layersHandler : "");
    }
    EXPECT_EQ(m_Table.GetClassCount(), 10); // the tree under TestObject
    EXPECT_EQ(m_Table.GetMessageCount(), 70);
}

TEST_F(MessageDispatchTableTest, StatedParameterTypeMustMatchTheMessage)
{
    // The id starts at -1, meaning not numbered. BuildMessages writes the real one into this
    // object through the pointer in the list, so both messages must stay alive while the test uses
    // their ids.
    EngineMessage withInt = {"OnWithInt", nullptr, -1, &m_Int, kMessageNone};
    EngineMessage withoutArgument = {"OnWithoutArgument", nullptr, -1, nullptr, kMessageNone};
    EngineMessageList list{LabelAllocator<EngineMessage*>(MemoryLabel::Permanent)};
    list.push_back(&withInt);
    list.push_back(&withoutArgument);
    m_Table.BuildMessages(list, m_Registry, &m_Object);

    m_Table.AddMessageCallback(&m_Transform, withInt, BaseHandler, &m_Int);            // matches
    m_Table.AddMessageCallback(&m_GameObject, withInt, BaseHandler, nullptr);          // states nothing
    m_Table.AddMessageCallback(&m_MeshRenderer, withInt, BaseHandler, &m_Float);       // differs
    m_Table.AddMessageCallback(&m_MeshRenderer, withoutArgument, BaseHandler, &m_Int); // message has none
    ConsoleCapture quiet; // the errors are checked below, not printed
    // Installed after the handlers were added: the two errors come from BuildHandledBits, which is
    // where the parameter types are compared.
    LogCapture log;
    m_Table.BuildHandledBits();

    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_Transform), withInt.messageId));
    // A handler that states no parameter type is accepted for a message with an argument.
    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_GameObject), withInt.messageId));
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_MeshRenderer), withInt.messageId));
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_MeshRenderer), withoutArgument.messageId));

    const std::string index = std::to_string(IndexOf(m_MeshRenderer));
    const std::string kPrefix = "The message: ";
    const std::string kMiddle = " uses a parameter type that is different from the message's parameter type: ";
    // The handler's type comes first and the message's second; a message without an argument is
    // shown as null.
    const std::string expected[] = {
        kPrefix + "OnWithInt in the class with type index: " + index + kMiddle + "float != int.",
        kPrefix + "OnWithoutArgument in the class with type index: " + index + kMiddle + "int != null.",
    };
    // Two errors for four handlers: the matching one and the one that states nothing are silent.
    ASSERT_EQ(log.Count(), 2u);
    for (const std::string& text : expected)
    {
        EXPECT_EQ(log.CountContaining(text, kLogTypeError), 1u) << text;
    }
}

TEST_F(MessageDispatchTableTest, MismatchOnABaseLeavesItsWholeSubtreeWithoutTheMessage)
{
    BuildMessages();
    const EngineMessage& changed = EngineMessages::OnTransformChanged;
    m_Table.AddMessageCallback(&m_Transform, changed, BaseHandler, MessageArgumentType(kMessageArgumentInt));
    // Registered once, on Renderer, yet MeshRenderer and SkinnedRenderer inherit the mismatch.
    // Each class that would have used the handler is reported under its own index, which makes
    // three errors.
    m_Table.AddMessageCallback(&m_Renderer, changed, BaseHandler, &m_Float);
    ConsoleCapture quiet; // the errors are checked below, not printed
    LogCapture log;
    m_Table.BuildHandledBits();

    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_Transform), changed.messageId));
    for (const TypeRecord* type : {&m_Renderer, &m_MeshRenderer, &m_SkinnedRenderer})
    {
        EXPECT_FALSE(m_Table.HasHandler(IndexOf(*type), changed.messageId)) << type->className;
        // The text stops before the name of the message's own parameter type, so the check does
        // not depend on it.
        const std::string text =
            "The message: OnTransformChanged in the class with type index: " + std::to_string(IndexOf(*type)) +
            " uses a parameter type that is different from the message's parameter type: float != ";
        EXPECT_EQ(log.CountContaining(text, kLogTypeError), 1u) << text;
    }
    EXPECT_EQ(log.Count(), 3u);
}

TEST_F(MessageDispatchTableTest, DefaultCallbackTakesExactlyTheMessagesForScripts)
{
    BuildMessages();
    // The default callback covers Script and the classes below it, and comes with a check that is
    // asked per receiver.
    m_Table.SetDefaultCallback(&m_Script, DefaultHandler, CheckOnlyBecameVisible);
    m_Table.AddMessageCallback(&m_ScriptChild, EngineMessages::OnBecameInvisible, OverrideHandler, nullptr);
    m_Table.BuildHandledBits();

    for (const EngineMessage* message : EngineMessages::kBuiltinMessages)
    {
        // Some engine messages have no id even after BuildMessages, and a negative id cannot be
        // looked up in the table.
        if (message->messageId < 0)
            continue;
        const bool toScripts = (message->options & kMessageSendToScripts) != 0;
        EXPECT_EQ(m_Table.HasHandler(IndexOf(m_Script), message->messageId), toScripts) << message->name;
        // The child's own handler does not disturb this comparison, since OnBecameInvisible is
        // itself a message for scripts.
        EXPECT_EQ(m_Table.HasHandler(IndexOf(m_ScriptChild), message->messageId), toScripts) << message->name;
        // The default does not spread upwards to the base class.
        EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Behaviour), message->messageId)) << message->name;
    }
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Script), EngineMessages::OnLayersChanged.messageId));

    // The inherited default, and a class's own handler before it.
    Invoke(m_ScriptChild, EngineMessages::OnBecameVisible);
    EXPECT_STREQ(LastHandler(), "default");
    Invoke(m_ScriptChild, EngineMessages::OnBecameInvisible);
    EXPECT_STREQ(LastHandler(), "override");

    // Whether a receiver takes it: its own handler, else the default check for messages to scripts.
    Probe probe{1, this};
    EXPECT_TRUE(m_Table.ReceiverHandlesMessage(AsComponent(probe), IndexOf(m_Script),
                                               EngineMessages::OnBecameVisible.messageId));
    // HasHandler is true for this pair, because the class has the default callback. The receiver's
    // answer is still false, as the check accepts OnBecameVisible only.
    EXPECT_FALSE(m_Table.ReceiverHandlesMessage(AsComponent(probe), IndexOf(m_Script),
                                                EngineMessages::OnBecameInvisible.messageId));
    // The check would refuse this message too, but a handler of the class's own counts without
    // asking it.
    EXPECT_TRUE(m_Table.ReceiverHandlesMessage(AsComponent(probe), IndexOf(m_ScriptChild),
                                               EngineMessages::OnBecameInvisible.messageId));
    // Not a message for scripts and without a handler, so the answer is false whatever the check
    // would say.
    EXPECT_FALSE(m_Table.ReceiverHandlesMessage(AsComponent(probe), IndexOf(m_Script),
                                                EngineMessages::OnLayersChanged.messageId));
}

TEST_F(MessageDispatchTableTest, RefusesHandlersItCannotPlace)
{
    BuildMessages();
    // The class has a valid base but an undefined type index, so the table has no row to put its
    // handler in.
    TypeRecord unnumbered = {&m_Component, nullptr, "Unnumbered", "", 500, 8, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
    EngineMessage neverBuilt = {"OnNeverBuilt", nullptr, -1, nullptr, kMessageNone};

    ConsoleCapture quiet; // the errors are checked below, not printed
    LogCapture log;
    // BuildMessages has run, but this message still has no id; neverBuilt has none because it was
    // in no list.
    m_Table.AddMessageCallback(&m_Transform, EngineMessages::OnDestroyedComponent, BaseHandler, nullptr);
    m_Table.AddMessageCallback(&m_Transform, neverBuilt, BaseHandler, nullptr);
    m_Table.AddMessageCallback(&unnumbered, EngineMessages::OnLayersChanged, BaseHandler, nullptr);
    m_Table.AddMessageCallback(nullptr, EngineMessages::OnLayersChanged, BaseHandler, nullptr);
    m_Table.SetDefaultCallback(&unnumbered, DefaultHandler, nullptr);
    m_Table.SetDefaultCallback(nullptr, DefaultHandler, nullptr);
    EXPECT_EQ(log.CountContaining("OnDestroyedComponent has no id", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("OnNeverBuilt has no id", kLogTypeError), 1u);
    // One error from AddMessageCallback and one from SetDefaultCallback; the same holds for the
    // missing class, so the total is 1 + 1 + 2 + 2 = 6.
    EXPECT_EQ(log.CountContaining("the class Unnumbered is not numbered", kLogTypeError), 2u);
    EXPECT_EQ(log.CountContaining("was called without a class", kLogTypeError), 2u);
    EXPECT_EQ(log.Count(), 6u);

    // Built after the refusals to show that they left nothing behind: no class and message pair
    // may be handled.
    m_Table.BuildHandledBits();
    for (int classIndex = 0; classIndex < m_Table.GetClassCount(); ++classIndex)
    {
        for (int messageId = 0; messageId < m_Table.GetMessageCount(); ++messageId)
            EXPECT_FALSE(m_Table.HasHandler(classIndex, messageId)) << classIndex << " " << messageId;
    }
}

TEST_F(MessageDispatchTableTest, NothingIsHandledBeforeTheBitsAreBuiltNorAfterRenumberingOrClear)
{
    BuildMessages();
    m_Table.AddMessageCallback(&m_Transform, EngineMessages::OnLayersChanged, BaseHandler, nullptr);
    const int layers = EngineMessages::OnLayersChanged.messageId;
    // The handler is registered but not yet visible: the table has no classes until the bits are
    // built.
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Transform), layers));
    EXPECT_EQ(m_Table.GetClassCount(), 0);

    m_Table.BuildHandledBits();
    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_Transform), layers));

    // Renumbering the messages drops the bits until they are built again.
    BuildMessages();
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Transform), layers));
    // The handler is not added again, so registrations survive a renumbering and only the bits
    // have to be rebuilt.
    m_Table.BuildHandledBits();
    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_Transform), layers));

    m_Table.Clear();
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Transform), layers));
    EXPECT_EQ(m_Table.GetClassCount(), 0);
    EXPECT_EQ(m_Table.GetMessageCount(), 0);
    EXPECT_EQ(m_Table.GetMessageEntryCount(), 0);
    // Lookups in an empty table answer null or -1 instead of reading past its end.
    EXPECT_EQ(m_Table.GetMessageName(layers), nullptr);
    EXPECT_EQ(m_Table.FindMessageID("OnLayersChanged"), -1);
    // Invoking on the cleared table must do nothing, although the class index and message id were
    // valid a moment ago.
    Invoke(m_Transform, EngineMessages::OnLayersChanged);
    EXPECT_TRUE(m_Calls.empty());

    // Cleared means empty, not broken: the start-up sequence can run again.
    BuildMessages();
    m_Table.AddMessageCallback(&m_Renderer, EngineMessages::OnLayersChanged, OverrideHandler, nullptr);
    m_Table.BuildHandledBits();
    // Clear removed the earlier Transform handler for good: rebuilding brings back only what was
    // registered afterwards, here Renderer's handler, which MeshRenderer inherits.
    EXPECT_FALSE(m_Table.HasHandler(IndexOf(m_Transform), layers));
    EXPECT_TRUE(m_Table.HasHandler(IndexOf(m_MeshRenderer), layers));
}
} // namespace
