#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Tests/Runtime/Objects/MessageTestClasses.h"

namespace
{
// A component list as a game object keeps it; handlers may change it while a message is dispatched.
class MessageDispatchTest : public MessageTestClasses
{
protected:
    MessageDispatchTest()
    {
        m_Table.BuildMessages(*GetEngineMessageList(), m_Registry, &m_Object);
        for (int i = 0; i < kProbeCount; ++i)
            m_Probes[i] = Probe{i, this};
    }

    void Add(const TypeRecord& type, int probe)
    {
        m_List.push_back(MessageReceiver{IndexOf(type), AsComponent(m_Probes[probe])});
    }

    void Dispatch(const EngineMessage& message, MessageData* data = nullptr)
    {
        DispatchMessageToReceivers(
            m_Table, message, data, [this] { return static_cast<int>(m_List.size()); },
            [this](int index) { return m_List[static_cast<size_t>(index)]; });
    }
    bool AnyHandles(const EngineMessage& message)
    {
        return AnyReceiverHandlesMessage(
            m_Table, message, [this] { return static_cast<int>(m_List.size()); },
            [this](int index) { return m_List[static_cast<size_t>(index)]; });
    }
    std::vector<int> Receivers() const
    {
        std::vector<int> ids;
        for (const Call& call : m_Calls)
            ids.push_back(call.receiver);
        return ids;
    }

    static MessageDispatchTest& FixtureOf(Tavix::Component* receiver)
    {
        return *static_cast<MessageDispatchTest*>(AsProbe(receiver).fixture);
    }
    // Records, then adds probe 9 as a transform the first time it runs.
    static void AddingHandler(Tavix::Component* receiver, int messageId, MessageData* data)
    {
        MessageDispatchTest& self = FixtureOf(receiver);
        self.Record(receiver, messageId, "adding", data);
        if (AsProbe(receiver).id != 9)
            self.Add(self.m_Transform, 9);
    }
    // Records, then takes the receiver's own entry out of the list.
    static void RemovingHandler(Tavix::Component* receiver, int messageId, MessageData* data)
    {
        MessageDispatchTest& self = FixtureOf(receiver);
        self.Record(receiver, messageId, "removing", data);
        for (size_t i = 0; i < self.m_List.size(); ++i)
        {
            if (self.m_List[i].component == receiver)
            {
                self.m_List.erase(self.m_List.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    static bool CheckAll(Tavix::Component*, int, MessageData*) { return true; }

    static constexpr int kProbeCount = 10;
    Probe m_Probes[kProbeCount];
    std::vector<MessageReceiver> m_List;
};

TEST_F(MessageDispatchTest, ReachesOnlyHandlingReceiversInListOrderWithTheArgument)
{
    m_Table.AddMessageCallback(&m_Renderer, EngineMessages::OnTransformChanged, BaseHandler,
                               MessageArgumentType(kMessageArgumentInt));
    m_Table.AddMessageCallback(&m_Transform, EngineMessages::OnTransformChanged, OverrideHandler,
                               MessageArgumentType(kMessageArgumentInt));
    m_Table.BuildHandledBits();
    Add(m_Transform, 0);
    Add(m_GameObject, 1);
    Add(m_SkinnedRenderer, 2);
    Add(m_Behaviour, 3);
    Add(m_MeshRenderer, 4);

    MessageData data;
    data.SetInt(7, MessageArgumentType(kMessageArgumentInt));
    Dispatch(EngineMessages::OnTransformChanged, &data);
    EXPECT_EQ(Receivers(), (std::vector<int>{0, 2, 4}));
    ASSERT_EQ(m_Calls.size(), 3u);
    EXPECT_STREQ(m_Calls[0].handler, "override");
    EXPECT_STREQ(m_Calls[1].handler, "base");
    for (const Call& call : m_Calls)
    {
        EXPECT_EQ(call.messageId, EngineMessages::OnTransformChanged.messageId);
        EXPECT_EQ(call.argument, 7);
    }

    // Nobody in the list handles it: nothing is called.
    m_Calls.clear();
    Dispatch(EngineMessages::OnLayersChanged);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_FALSE(AnyHandles(EngineMessages::OnLayersChanged));
    EXPECT_TRUE(AnyHandles(EngineMessages::OnTransformChanged));
}

TEST_F(MessageDispatchTest, CountIsReadAgainAfterEveryCall)
{
    m_Table.AddMessageCallback(&m_Transform, EngineMessages::OnLayersChanged, AddingHandler, nullptr);
    m_Table.AddMessageCallback(&m_Renderer, EngineMessages::OnLayersChanged, RemovingHandler, nullptr);
    m_Table.BuildHandledBits();

    // A receiver added during dispatch is reached.
    Add(m_Transform, 0);
    Dispatch(EngineMessages::OnLayersChanged);
    EXPECT_EQ(Receivers(), (std::vector<int>{0, 9}));
    EXPECT_EQ(m_List.size(), 2u);

    // A receiver that removes itself shifts the walk: the next one moves into its place and is passed over.
    m_List.clear();
    m_Calls.clear();
    Add(m_MeshRenderer, 1);
    Add(m_SkinnedRenderer, 2);
    Add(m_MeshRenderer, 3);
    Dispatch(EngineMessages::OnLayersChanged);
    EXPECT_EQ(Receivers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_List.size(), 1u);
}

TEST_F(MessageDispatchTest, MessageWithoutIdReachesNobody)
{
    m_Table.SetDefaultCallback(&m_Script, DefaultHandler, CheckAll);
    m_Table.BuildHandledBits();
    Add(m_Script, 0);
    ASSERT_EQ(EngineMessages::OnDestroyedComponent.messageId, -1);

    Dispatch(EngineMessages::OnDestroyedComponent);
    SendMessageToReceiver(m_Table, m_List[0], EngineMessages::OnDestroyedComponent, nullptr);
    EXPECT_TRUE(m_Calls.empty());
    EXPECT_FALSE(AnyHandles(EngineMessages::OnDestroyedComponent));

    // The same receiver takes a message for scripts through its default callback.
    Dispatch(EngineMessages::OnApplicationQuit);
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_STREQ(m_Calls[0].handler, "default");
    EXPECT_TRUE(AnyHandles(EngineMessages::OnApplicationQuit));
}

TEST_F(MessageDispatchTest, SendToOneReceiverLeavesTheOthersAlone)
{
    m_Table.AddMessageCallback(&m_Transform, EngineMessages::OnLayersChanged, BaseHandler, nullptr);
    Add(m_Transform, 0);
    Add(m_Transform, 1);
    SendMessageToReceiver(m_Table, m_List[1], EngineMessages::OnLayersChanged, nullptr);
    EXPECT_TRUE(m_Calls.empty()); // no bits yet

    m_Table.BuildHandledBits();
    SendMessageToReceiver(m_Table, m_List[1], EngineMessages::OnLayersChanged, nullptr);
    SendMessageToReceiver(m_Table, MessageReceiver{IndexOf(m_GameObject), AsComponent(m_Probes[2])},
                          EngineMessages::OnLayersChanged, nullptr);
    SendMessageToReceiver(m_Table, MessageReceiver{-1, AsComponent(m_Probes[3])}, EngineMessages::OnLayersChanged,
                          nullptr);
    SendMessageToReceiver(m_Table, MessageReceiver{5000, AsComponent(m_Probes[4])}, EngineMessages::OnLayersChanged,
                          nullptr);
    EXPECT_EQ(Receivers(), (std::vector<int>{1}));
}
} // namespace
