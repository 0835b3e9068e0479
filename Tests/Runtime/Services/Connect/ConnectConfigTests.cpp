#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectConfig.h"
#include "Tests/Common/LogCapture.h"

using namespace TavixEngine::Connect;

namespace
{
// A config whose every field differs from the defaults, so that "unchanged" is visible.
ConnectConfig Changed()
{
    ConnectConfig config;
    config.enabled = false;
    config.eventsUrl = "http://127.0.0.1/old";
    config.newEventsUrl = "http://127.0.0.1/old-new";
    config.protocolVersion = 7;
    config.runningEventTimeoutSeconds = 11;
    config.session.resumeTimeoutSeconds = 42;
    config.session.dispatchRetrySeconds = {9, 8};
    config.session.grouping = {1, 2, 3, 4, 5, 6, 7};
    return config;
}

std::vector<uint32_t> GroupingOf(const ConnectConfig& config)
{
    const GroupingConfig& g = config.session.grouping;
    return {g.maximumInQueue, g.maximumInGroup, g.minimumWaitInGroup, g.maximumTimeoutSeconds,
            g.archivedSessionExpirySeconds, g.maximumContinuousRequests, g.continuousRequestTimeoutSeconds};
}

void ExpectSame(const ConnectConfig& actual, const ConnectConfig& expected)
{
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.eventsUrl, expected.eventsUrl);
    EXPECT_EQ(actual.newEventsUrl, expected.newEventsUrl);
    EXPECT_EQ(actual.configurationBaseUrl, expected.configurationBaseUrl);
    EXPECT_EQ(actual.protocolVersion, expected.protocolVersion);
    EXPECT_EQ(actual.runningEventTimeoutSeconds, expected.runningEventTimeoutSeconds);
    EXPECT_EQ(actual.session.resumeTimeoutSeconds, expected.session.resumeTimeoutSeconds);
    EXPECT_EQ(actual.session.dispatchRetrySeconds, expected.session.dispatchRetrySeconds);
    EXPECT_EQ(GroupingOf(actual), GroupingOf(expected));
}

// The config after the document went through a registry with the config registered.
ConnectConfig AfterDispatch(const std::string& document)
{
    ConnectConfig config = Changed();
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    config.Register(*registry);
    registry->Dispatch(document.c_str());
    config.Unregister(*registry);
    registry->Release();
    return config;
}
} // namespace

TEST(ConnectConfig, Defaults)
{
    const ConnectConfig config;
    EXPECT_TRUE(config.enabled);
    for (const core::string* url : {&config.eventsUrl, &config.newEventsUrl})
    {
        EXPECT_EQ(url->compare(0, 8, "https://"), 0) << *url;
        EXPECT_EQ(url->substr(url->size() - 10), "/v1/events");
    }
    EXPECT_EQ(config.configurationBaseUrl.compare(0, 8, "https://"), 0);
    EXPECT_EQ(config.protocolVersion, -1);
    EXPECT_EQ(config.runningEventTimeoutSeconds, 3600u);
    EXPECT_EQ(config.session.resumeTimeoutSeconds, 1800);
    EXPECT_EQ(config.session.dispatchRetrySeconds, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    EXPECT_EQ(GroupingOf(config), (std::vector<uint32_t>{300, 30, 1, 300, 2592000, 20, 60}));
}

TEST(ConnectConfig, EveryKeyIsReadFromTheSection)
{
    ConnectConfig expected = Changed();
    expected.enabled = true;
    expected.eventsUrl = "http://127.0.0.1:9/e";
    expected.newEventsUrl = "http://127.0.0.1:9/n";
    expected.protocolVersion = 3;
    expected.runningEventTimeoutSeconds = 99;
    expected.session.resumeTimeoutSeconds = 5;
    expected.session.dispatchRetrySeconds = {4, 3};
    expected.session.grouping = {10, 20, 30, 40, 50, 60, 70};
    ExpectSame(AfterDispatch(R"({"connect":{"enabled":true,"events_end_point":"http://127.0.0.1:9/e",
        "events_new_end_point":"http://127.0.0.1:9/n","protocol_version":3,"app_running_event_timeout_in_sec":99,
        "session":{"resume_timeout_in_sec":5,"dispatch_retry_in_sec":[4,3],"grouping":{"max_num_in_queue":10,
        "max_num_in_group":20,"min_wait_num_in_group":30,"max_timeout_in_sec":40,
        "archived_session_expiry_time_in_sec":50,"max_continuous_request":60,
        "max_continuous_request_timeout_in_sec":70}}}})"),
               expected);
}

// Each document and the fields it leaves changed from Changed().
TEST(ConnectConfig, DocumentsOfEveryShapeChangeOnlyWhatTheRulesRead)
{
    struct Case
    {
        const char* document;
        void (*expect)(ConnectConfig&);
    };
    const Case cases[] = {
        {R"({"connect":{"session":{"resume_timeout_in_sec":0}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":[0,0]}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":[]}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":[5,0,7]}}})",
         [](ConnectConfig& c) { c.session.dispatchRetrySeconds = {5, 7}; }},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]}}})",
         [](ConnectConfig& c) { c.session.dispatchRetrySeconds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}; }},
        // Zeros among the first 20 do not let later elements in.
        {R"({"connect":{"session":{"dispatch_retry_in_sec":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,6]}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":"12"}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"dispatch_retry_in_sec":["8",true,{}]}}})",
         [](ConnectConfig& c) { c.session.dispatchRetrySeconds = {8}; }}, // true and {} read as 0
        {R"({"connect":{"protocol_version":"12","app_running_event_timeout_in_sec":"77"}})",
         [](ConnectConfig& c) {
             c.protocolVersion = 12;
             c.runningEventTimeoutSeconds = 77;
         }},
        {R"({"connect":{"protocol_version":[],"events_end_point":{}}})",
         [](ConnectConfig& c) {
             c.protocolVersion = 0;
             c.eventsUrl.clear();
         }},
        {R"({"connect":5})", [](ConnectConfig&) {}},
        {R"({"connect":"text"})", [](ConnectConfig&) {}},
        {R"({"connect":[{"enabled":true}]})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":3,"enabled":true}})", [](ConnectConfig& c) { c.enabled = true; }},
        {R"({"connect":{"session":{"grouping":[1,2]}}})", [](ConnectConfig&) {}},
        {R"({"connect":{"session":{"grouping":{"max_num_in_group":8}}}})",
         [](ConnectConfig& c) { c.session.grouping.maximumInGroup = 8; }},
        {R"({"analytics":{"enabled":true},"prefs":{}})", [](ConnectConfig&) {}},
        {R"({"connect":{"enabled":true})", [](ConnectConfig&) {}}, // does not parse
        {R"([{"connect":{"enabled":true}}])", [](ConnectConfig&) {}},
    };
    LogCapture log; // the reader reports values of the wrong kind
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.document);
        ConnectConfig expected = Changed();
        c.expect(expected);
        ExpectSame(AfterDispatch(c.document), expected);
    }
}

TEST(ConnectConfig, RegistersOnceAndUnregistersItsOwnEntry)
{
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    ConnectConfig first = Changed();
    ConnectConfig second = Changed();
    first.Register(*registry);
    first.Register(*registry);
    second.Register(*registry);
    EXPECT_EQ(registry->GetListeners("connect").GetCount(), 2u);
    first.Unregister(*registry);
    EXPECT_FALSE(first.IsRegistered());
    registry->Dispatch(R"({"connect":{"protocol_version":4}})");
    EXPECT_EQ(first.protocolVersion, 7);
    EXPECT_EQ(second.protocolVersion, 4);
    second.Unregister(*registry);
    registry->Release();
}
