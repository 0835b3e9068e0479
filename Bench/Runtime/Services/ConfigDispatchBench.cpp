// A 4 KiB configuration document handed to three sections through the registry (the connect
// section's reader and an analytics and a prefs reader), against parsing the same document once and
// reading the same keys straight from the parsed tree.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/ConnectConfig.h"

using namespace TavixEngine::Connect;

namespace
{
// The document lands near this size, not exactly on it: with the padding loop in MakeDocument it
// ends between 4066 and 4102 bytes.
constexpr size_t kDocumentBytes = 4096;
constexpr int kPrefsKeys = 8;

// The analytics section's limits and the prefs section's values, as their readers keep them.
struct AnalyticsLimits
{
    static const char* GetTypeString() { return "AnalyticsLimits"; }
    uint32_t maximumEventsPerHour = 0;
    uint32_t maximumNameLength = 0;
    bool enabled = false;
    // Pairs the fields with the keys MakeDocument writes. A key renamed here has to change in the
    // document and in BM_ConfigParsedOnceReadByHand too, or the two benchmarks no longer read the
    // same values.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maximumEventsPerHour, "max_events_per_hour");
        transfer.Transfer(maximumNameLength, "max_name_length");
        transfer.Transfer(enabled, "enabled");
    }
};

struct PrefsValues
{
    static const char* GetTypeString() { return "PrefsValues"; }
    int32_t values[kPrefsKeys] = {};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Built on the first call and kept for the rest of the program, so later dispatches do not
        // pay for making the strings, and the c_str() pointers handed to the transfer stay valid.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> out;
            for (int i = 0; i < kPrefsKeys; ++i)
                out.push_back("setting_" + std::to_string(i));
            return out;
        }();
        for (int i = 0; i < kPrefsKeys; ++i)
            transfer.Transfer(values[i], names[static_cast<size_t>(i)].c_str());
    }
};

// The three sections, padded with prefs entries nobody reads to 4 KiB.
std::string MakeDocument()
{
    std::string prefs;
    // The value tells the key: setting_0 holds 0, setting_3 holds 33 and setting_7 holds 77. Each
    // entry ends in a comma, so something must follow the last one for the JSON to stay valid.
    for (int i = 0; i < kPrefsKeys; ++i)
        prefs += "\"setting_" + std::to_string(i) + "\":" + std::to_string(i * 11) + ",";
    std::string document = R"({"analytics":{"max_events_per_hour":100,"max_name_length":64,"enabled":true},)"
                           R"("connect":{"enabled":true,"events_end_point":"https://events.example.invalid/v1/events",)"
                           R"("events_new_end_point":"https://collect.example.invalid/v1/events","protocol_version":2,)"
                           R"("app_running_event_timeout_in_sec":3600,"session":{"resume_timeout_in_sec":1800,)"
                           R"("dispatch_retry_in_sec":[1,2,30,60,120,300],"grouping":{"max_num_in_queue":300,)"
                           R"("max_num_in_group":30,"min_wait_num_in_group":1,"max_timeout_in_sec":300,)"
                           R"("archived_session_expiry_time_in_sec":2592000,"max_continuous_request":20,)"
                           R"("max_continuous_request_timeout_in_sec":60}}},"prefs":{)" +
                           prefs;
    // An entry takes 36 or 37 bytes with a one- or two-digit number. The loop stops at 4056 bytes
    // or a little more, which leaves room for the closing text.
    for (int filler = 0; document.size() < kDocumentBytes - 40; ++filler)
        document += "\"unused_" + std::to_string(filler) + "\":\"some remote text value\",";
    // The entry without a trailing comma ends the list that the padding left open; the two braces
    // close "prefs" and the document.
    document += R"("last":0}})";
    return document;
}

// One callback serves both sections, and the name alone decides which type the untyped pointer is
// cast to. Any name but "analytics" is taken as PrefsValues, so a further section with another
// struct needs its own branch before it is registered.
void ReadSection(void* section, const char* name, JsonTransferReader& reader)
{
    // The std::string makes this a comparison of text; comparing the two char pointers would
    // compare addresses.
    if (std::string(name) == "analytics")
        reader.Transfer(*static_cast<AnalyticsLimits*>(section), name);
    else
        reader.Transfer(*static_cast<PrefsValues*>(section), name);
}

void BM_ConfigRegistryDispatch(benchmark::State& state)
{
    const core::string document(MakeDocument().c_str());
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    ConnectConfig connect;
    AnalyticsLimits analytics;
    PrefsValues prefs;
    connect.Register(*registry);
    // The registry receives the plain addresses of locals of this function, paired with the
    // section names that ReadSection tests. They have to stay in scope for as long as Dispatch can
    // run.
    ConfigListenerRegistry::Register(registry->GetListeners("analytics"), &ReadSection, &analytics);
    ConfigListenerRegistry::Register(registry->GetListeners("prefs"), &ReadSection, &prefs);
    for (auto _ : state)
    {
        registry->Dispatch(document);
        // Makes one field that the connect section fills observable, so the compiler has to keep
        // the result of the dispatch.
        benchmark::DoNotOptimize(connect.session.grouping.maximumInQueue);
    }
    // Uses the real length of the document, so the throughput stays right when the padding misses
    // 4096 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
    connect.Unregister(*registry);
    registry->Release();
}
BENCHMARK(BM_ConfigRegistryDispatch);

// The same keys read by hand: one parse, then member lookups on the tree.
const JsonValue* Member(const JsonValue& node, const char* name)
{
    // RapidJSON's FindMember may only be called on an object. With this test callers can pass a
    // node of whatever type and get null, the same answer as for a missing key.
    if (!node.IsObject())
        return nullptr;
    const auto found = node.FindMember(name);
    // The pointer leads into the parsed tree and owns nothing; it must not be used after the tree
    // is gone.
    return found != node.MemberEnd() ? &found->value : nullptr;
}

// Hands back the current value when the key is missing or is not a 32-bit unsigned integer. With
// "max_num_in_group":30 the result is 30; with -1, "30" or 30.0 the field keeps what it had.
uint32_t ReadUnsigned(const JsonValue& node, const char* name, uint32_t current)
{
    const JsonValue* value = Member(node, name);
    return value != nullptr && value->IsUint() ? value->GetUint() : current;
}

void BM_ConfigParsedOnceReadByHand(benchmark::State& state)
{
    const core::string document(MakeDocument().c_str());
    ConnectConfig connect;
    AnalyticsLimits analytics;
    PrefsValues prefs;
    // Made ahead of the timed loop, as PrefsValues keeps its names in a static, so neither
    // benchmark builds key strings in every iteration.
    std::vector<std::string> prefNames;
    for (int i = 0; i < kPrefsKeys; ++i)
        prefNames.push_back("setting_" + std::to_string(i));
    for (auto _ : state)
    {
        // Constructed inside the loop so that the parse counts in every iteration. The section
        // pointers below are used only while this reader lives.
        JsonTransferReader reader(document.c_str());
        // No object test is needed here, since Member answers null for other nodes and the three
        // fields then keep their values.
        if (const JsonValue* section = reader.GetMember("analytics"))
        {
            analytics.maximumEventsPerHour = ReadUnsigned(*section, "max_events_per_hour", analytics.maximumEventsPerHour);
            analytics.maximumNameLength = ReadUnsigned(*section, "max_name_length", analytics.maximumNameLength);
            if (const JsonValue* enabled = Member(*section, "enabled"); enabled != nullptr && enabled->IsBool())
                analytics.enabled = enabled->GetBool();
        }
        if (const JsonValue* section = reader.GetMember("connect"); section != nullptr && section->IsObject())
        {
            if (const JsonValue* enabled = Member(*section, "enabled"); enabled != nullptr && enabled->IsBool())
                connect.enabled = enabled->GetBool();
            // The length is passed along, so the text is not scanned for its terminator.
            if (const JsonValue* url = Member(*section, "events_end_point"); url != nullptr && url->IsString())
                connect.eventsUrl.assign(url->GetString(), url->GetStringLength());
            if (const JsonValue* url = Member(*section, "events_new_end_point"); url != nullptr && url->IsString())
                connect.newEventsUrl.assign(url->GetString(), url->GetStringLength());
            if (const JsonValue* version = Member(*section, "protocol_version"); version != nullptr && version->IsInt())
                connect.protocolVersion = version->GetInt();
            connect.runningEventTimeoutSeconds = ReadUnsigned(*section, "app_running_event_timeout_in_sec", connect.runningEventTimeoutSeconds);
            if (const JsonValue* session = Member(*section, "session"); session != nullptr && session->IsObject())
            {
                // Zero counts as not set: 1800 replaces the timeout, 0 leaves the earlier one.
                if (const JsonValue* resume = Member(*session, "resume_timeout_in_sec"); resume != nullptr && resume->IsInt() && resume->GetInt() != 0)
                    connect.session.resumeTimeoutSeconds = resume->GetInt();
                if (const JsonValue* retries = Member(*session, "dispatch_retry_in_sec"); retries != nullptr && retries->IsArray())
                {
                    // Collected apart, so the current intervals survive until there is something
                    // to replace them with.
                    std::vector<int32_t> kept;
                    // The limit applies to the positions looked at, not to the entries kept: a
                    // zero or a non-integer within it uses up a place.
                    for (rapidjson::SizeType i = 0; i < retries->Size() && i < SessionConfig::kMaximumRetryIntervals; ++i)
                        if ((*retries)[i].IsInt() && (*retries)[i].GetInt() != 0)
                            kept.push_back((*retries)[i].GetInt());
                    // An array such as [0,0] keeps nothing, and the intervals already set remain.
                    if (!kept.empty())
                        connect.session.dispatchRetrySeconds = std::move(kept);
                }
                // A "grouping" that is not an object passes this test, but ReadUnsigned then
                // returns the current value for each of the seven fields.
                if (const JsonValue* grouping = Member(*session, "grouping"))
                {
                    GroupingConfig& g = connect.session.grouping;
                    g.maximumInQueue = ReadUnsigned(*grouping, "max_num_in_queue", g.maximumInQueue);
                    g.maximumInGroup = ReadUnsigned(*grouping, "max_num_in_group", g.maximumInGroup);
                    g.minimumWaitInGroup = ReadUnsigned(*grouping, "min_wait_num_in_group", g.minimumWaitInGroup);
                    g.maximumTimeoutSeconds = ReadUnsigned(*grouping, "max_timeout_in_sec", g.maximumTimeoutSeconds);
                    g.archivedSessionExpirySeconds = ReadUnsigned(*grouping, "archived_session_expiry_time_in_sec", g.archivedSessionExpirySeconds);
                    g.maximumContinuousRequests = ReadUnsigned(*grouping, "max_continuous_request", g.maximumContinuousRequests);
                    g.continuousRequestTimeoutSeconds = ReadUnsigned(*grouping, "max_continuous_request_timeout_in_sec", g.continuousRequestTimeoutSeconds);
                }
            }
        }
        // The keys are looked up one at a time, and a missing or non-integer one leaves its slot
        // in the array as it was.
        if (const JsonValue* section = reader.GetMember("prefs"))
            for (int i = 0; i < kPrefsKeys; ++i)
                if (const JsonValue* value = Member(*section, prefNames[static_cast<size_t>(i)].c_str()); value != nullptr && value->IsInt())
                    prefs.values[i] = value->GetInt();
        benchmark::DoNotOptimize(connect.session.grouping.maximumInQueue);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_ConfigParsedOnceReadByHand);
} // namespace
