#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Tests/Common/LogCapture.h"

using namespace TavixEngine::Connect;

namespace
{
// What the listeners saw, in call order: "tag:section".
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void PlainListener(const char* section, JsonTransferReader&)
{
    Calls().push_back(std::string("plain:") + section);
}

void TaggedListener(void* tag, const char* section, JsonTransferReader&)
{
    Calls().push_back(std::string(static_cast<const char*>(tag)) + ":" + section);
}

class ConfigListenerRegistryTest : public testing::Test
{
protected:
    void SetUp() override { Calls().clear(); }
    void TearDown() override { m_Registry->Release(); }

    ConfigListenerRegistry* m_Registry = ConfigListenerRegistry::Create();
};
} // namespace

TEST_F(ConfigListenerRegistryTest, SectionsRunInByteOrderAndListenersInRegistrationOrder)
{
    char first[] = "first";
    char second[] = "second";
    ConfigListenerRegistry::Register(m_Registry->GetListeners("prefs"), &PlainListener);
    ConfigListenerRegistry::Register(m_Registry->GetListeners("connect"), &TaggedListener, first);
    ConfigListenerRegistry::Register(m_Registry->GetListeners("connect"), &PlainListener);
    ConfigListenerRegistry::Register(m_Registry->GetListeners("analytics"), &TaggedListener, second);
    ConfigListenerRegistry::Register(m_Registry->GetListeners("Zeta"), &PlainListener); // 'Z' sorts before 'a'
    ConfigListenerRegistry::Register(m_Registry->GetListeners("absent"), &PlainListener);

    m_Registry->Dispatch(R"({"prefs":{}, "connect":{}, "Zeta":1, "analytics":[]})");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"plain:Zeta", "second:analytics", "first:connect", "plain:connect", "plain:prefs"}));
}

TEST_F(ConfigListenerRegistryTest, TextThatIsNotAnObjectDocumentCallsNobody)
{
    ConfigListenerRegistry::Register(m_Registry->GetListeners("connect"), &PlainListener);
    LogCapture log;
    for (const char* text : {"", "{\"connect\":", "not json", "[{\"connect\":{}}]", "\"connect\"", "null"})
        m_Registry->Dispatch(text);
    EXPECT_TRUE(Calls().empty());
    m_Registry->Dispatch(R"({"connect":null})");
    EXPECT_EQ(Calls().size(), 1u); // a member of any value still reaches its listeners
}

TEST_F(ConfigListenerRegistryTest, SixtyFifthRegistrationIsRefusedWithTheMessageAndTheRestStillRun)
{
    FixedCallbackList& list = m_Registry->GetListeners("connect");
    for (int i = 0; i < FixedCallbackList::kMaxCallback; ++i)
        ASSERT_TRUE(ConfigListenerRegistry::Register(list, &PlainListener));
    LogCapture log;
    EXPECT_FALSE(ConfigListenerRegistry::Register(list, &PlainListener));
    EXPECT_EQ(log.CountContaining("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(list.GetCount(), 64u);
    m_Registry->Dispatch(R"({"connect":{}})");
    EXPECT_EQ(Calls().size(), 64u);
}

TEST_F(ConfigListenerRegistryTest, UnregisterRemovesOnlyTheFirstMatchAndKeepsTheOrder)
{
    char a[] = "a";
    char b[] = "b";
    FixedCallbackList& list = m_Registry->GetListeners("prefs");
    ConfigListenerRegistry::Register(list, &TaggedListener, a);
    ConfigListenerRegistry::Register(list, &PlainListener);
    ConfigListenerRegistry::Register(list, &TaggedListener, b);
    ConfigListenerRegistry::Register(list, &PlainListener);

    ConfigListenerRegistry::Unregister(list, &TaggedListener, b);
    ConfigListenerRegistry::Unregister(list, &PlainListener);
    char other[] = "other";
    ConfigListenerRegistry::Unregister(list, &TaggedListener, other); // no match: nothing happens
    m_Registry->Dispatch(R"({"prefs":{}})");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:prefs", "plain:prefs"}));

    // The section stays when its last listener goes.
    ConfigListenerRegistry::Unregister(list, &TaggedListener, a);
    ConfigListenerRegistry::Unregister(list, &PlainListener);
    EXPECT_EQ(&m_Registry->GetListeners("prefs"), &list);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(ConfigListenerRegistryTest, ReferenceCountKeepsTheRegistryUntilTheLastRelease)
{
    m_Registry->AddRef();
    EXPECT_EQ(m_Registry->GetRefCount(), 2);
    m_Registry->Release();
    EXPECT_EQ(m_Registry->GetRefCount(), 1);
    ConfigListenerRegistry::Register(m_Registry->GetListeners("connect"), &PlainListener);
    m_Registry->Dispatch(R"({"connect":{}})");
    EXPECT_EQ(Calls().size(), 1u); // still alive; TearDown's release frees it (checked by the sanitizers)
}
