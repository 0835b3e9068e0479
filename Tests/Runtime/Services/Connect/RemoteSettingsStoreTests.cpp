#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/RemoteSettingsStore.h"

using namespace TavixEngine::Connect;

namespace
{
// The store as text, "name:kind=value" in name order, and the notifications each document posted.
class RemoteSettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasRunning = MainThreadCallQueue::Get().IsRunning();
        MainThreadCallQueue::Get().SetRunning(true);
        MainThreadCallQueue::Get().RunQueued();
        m_Registry = ConfigListenerRegistry::Create();
        m_Store.Register(m_Registry);
    }
    void TearDown() override
    {
        m_Store.Unregister(m_Registry);
        m_Registry->Release();
        MainThreadCallQueue::Get().RunQueued();
        MainThreadCallQueue::Get().SetRunning(m_WasRunning);
    }
    // The number of notifications the document posted.
    size_t Read(const char* document)
    {
        const size_t before = MainThreadCallQueue::Get().GetQueuedCount();
        m_Registry->Dispatch(document);
        return MainThreadCallQueue::Get().GetQueuedCount() - before;
    }
    std::string Stored()
    {
        std::string text;
        for (const auto& [name, value] : m_Store.GetSettings())
        {
            text += std::string(text.empty() ? "" : " ") + name.c_str() + ":" + std::to_string(value.kind) + "=";
            switch (value.kind)
            {
            case RemoteSettingValue::kInt: text += std::to_string(value.number.intValue); break;
            case RemoteSettingValue::kFloat: text += std::to_string(value.number.floatValue); break;
            case RemoteSettingValue::kBool: text += value.number.boolValue ? "true" : "false"; break;
            default: text += value.text.c_str(); break;
            }
        }
        return text;
    }

    ConfigListenerRegistry* m_Registry = nullptr;
    RemoteSettingsStore m_Store;
    bool m_WasRunning = false;
};
} // namespace

// Each document with a "prefs" object replaces the whole store and notifies once; values of none of
// the four kinds are left out without taking anything from their neighbours.
TEST_F(RemoteSettingsStoreTest, DocumentsReplaceTheStoreByKind)
{
    struct Case
    {
        const char* document;
        size_t notifications;
        const char* stored;
    };
    const Case cases[] = {
        {R"({"prefs":{"a":1,"b":1.5,"c":true,"d":"x"}})", 1, "a:0=1 b:1=1.500000 c:2=true d:3=x"},
        {R"({"prefs":{"z":-2147483648,"big":2147483648,"neg":-2147483649,"f":2.0,"e":1e3}})", 1,
         "e:1=1000.000000 f:1=2.000000 z:0=-2147483648"},
        {R"({"prefs":{"n":null,"arr":[1,2],"obj":{"q":1},"s":"","k":false}})", 1, "k:2=false s:3="},
        {R"({"prefs":{"dup":"first","dup":2}})", 1, "dup:3=first"},
        {R"({"prefs":{}})", 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(Read(c.document), c.notifications);
        EXPECT_EQ(Stored(), c.stored);
    }
}

// Documents without a "prefs" object, or that do not parse, leave the store and notify nobody; the
// same document read twice (cached, then downloaded) notifies twice.
TEST_F(RemoteSettingsStoreTest, OtherDocumentsLeaveTheStore)
{
    ASSERT_EQ(Read(R"({"prefs":{"keep":7}})"), 1u);
    for (const char* document : {R"({"connect":{}})", R"({"prefs":[1]})", R"({"prefs":"x"})", R"({"prefs":null})", "{not json"})
    {
        SCOPED_TRACE(document);
        EXPECT_EQ(Read(document), 0u);
        EXPECT_EQ(Stored(), "keep:0=7");
    }
    EXPECT_EQ(Read(R"({"connect":{},"prefs":{"keep":8}})"), 1u);
    EXPECT_EQ(Read(R"({"connect":{},"prefs":{"keep":8}})"), 1u);
    EXPECT_EQ(Stored(), "keep:0=8");

    // Unregistered, documents reach it no more.
    m_Store.Unregister(m_Registry);
    EXPECT_FALSE(m_Store.IsRegistered());
    EXPECT_EQ(Read(R"({"prefs":{}})"), 0u);
    EXPECT_EQ(Stored(), "keep:0=8");
}
