// Arbitrary configuration documents through the remote-settings store. Nothing may crash; after a
// document with a "prefs" object the store holds exactly that object's members of the four kinds
// (first of a repeated name), each with the kind and value of its own member, and one notification
// was posted; any other document changes nothing and posts nothing.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/RemoteSettingsStore.h"

using namespace TavixEngine::Connect;

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void WriteSeeds(const char* folder)
{
    const std::string seeds[] = {
        R"({"prefs":{"a":1,"b":1.5,"c":true,"d":"x"}})",
        R"({"prefs":{"n":null,"big":4294967296,"arr":[1],"obj":{},"dup":1,"dup":"two"}})",
        R"({"prefs":[],"connect":{}})",
    };
    WriteNumberedFuzzSeeds(folder, seeds);
}

// What the store must hold after the document, parsed here on its own; false when the document has
// no "prefs" object.
bool Expected(const std::string& text, std::map<core::string, RemoteSettingValue>& expected)
{
    // The registry's own parse (a text ends at its first zero byte; nesting is bounded).
    JsonTransferReader reader(text.c_str());
    if (reader.HasParseError())
        return false;
    const JsonValue* prefs = reader.GetMember("prefs");
    if (prefs == nullptr || !prefs->IsObject())
        return false;
    for (auto member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
    {
        RemoteSettingValue value;
        const JsonValue& json = member->value;
        if (json.IsInt())
        {
            value.kind = RemoteSettingValue::kInt;
            value.number.intValue = json.GetInt();
        }
        else if (json.IsDouble())
        {
            value.kind = RemoteSettingValue::kFloat;
            value.number.floatValue = json.GetDouble();
        }
        else if (json.IsBool())
        {
            value.kind = RemoteSettingValue::kBool;
            value.number.boolValue = json.GetBool();
        }
        else if (json.IsString())
        {
            value.kind = RemoteSettingValue::kString;
            value.text.assign(json.GetString(), json.GetStringLength());
        }
        else
            continue;
        expected.emplace(core::string(member->name.GetString(), member->name.GetStringLength()), value);
    }
    return true;
}

bool Same(const RemoteSettingValue& a, const RemoteSettingValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case RemoteSettingValue::kInt: return a.number.intValue == b.number.intValue;
    case RemoteSettingValue::kFloat: return a.number.floatValue == b.number.floatValue;
    case RemoteSettingValue::kBool: return a.number.boolValue == b.number.boolValue;
    default: return a.text == b.text;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (const char* folder = FuzzSeedFolder())
    {
        WriteSeeds(folder);
        std::exit(0);
    }
    MainThreadCallQueue::Get().SetRunning(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MainThreadCallQueue& queue = MainThreadCallQueue::Get();
    queue.RunQueued();
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    RemoteSettingsStore store;
    store.Register(registry);
    registry->Dispatch(R"({"prefs":{"before":1}})");
    queue.RunQueued();
    registry->Dispatch(core::string(text.data(), text.size()));
    std::map<core::string, RemoteSettingValue> expected;
    const bool replaced = Expected(text, expected);
    const std::map<core::string, RemoteSettingValue> stored = store.GetSettings();
    Check(queue.GetQueuedCount() == (replaced ? 1u : 0u));
    if (!replaced)
    {
        Check(stored.size() == 1 && stored.count("before") == 1);
    }
    else
    {
        Check(stored.size() == expected.size());
        for (const auto& [name, value] : expected)
        {
            const auto found = stored.find(name);
            Check(found != stored.end() && Same(found->second, value));
        }
    }
    queue.RunQueued();
    store.Unregister(registry);
    registry->Release();
    return 0;
}
