#include "Runtime/Services/Connect/PersistentValues.h"

#include <optional>
#include <string>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"

namespace TavixEngine::Connect
{
template <class TransferFunction>
void BasePersistentValues::TransferBase(TransferFunction& transfer)
{
    transfer.Transfer(configEntityTag, "config_etag");
    transfer.Transfer(appInfoHash, "app_info_hash");
    transfer.Transfer(appInstalled, "app_installed");
    transfer.Transfer(engineVersion, "engine_ver");
    transfer.Transfer(applicationVersion, "app_ver");
}

void BasePersistentValues::Reset()
{
    appInfoHash = 0;
    appInstalled = false;
    configEntityTag.clear();
}

void BasePersistentValues::Read(JsonTransferReader& reader)
{
    TransferBase(reader);
}

void BasePersistentValues::Write(JsonTransferWriter& writer)
{
    TransferBase(writer);
}

template <class TransferFunction>
void PersistentValues::TransferOwn(TransferFunction& transfer)
{
    transfer.Transfer(customEventTimeMs, "custom_event_time");
    transfer.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTimeMs = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonTransferReader& reader)
{
    BasePersistentValues::Read(reader);
    TransferOwn(reader);
}

void PersistentValues::Write(JsonTransferWriter& writer)
{
    BasePersistentValues::Write(writer);
    TransferOwn(writer);
}

core::string PersistentValues::ToJson()
{
    JsonTransferWriter writer;
    Write(writer);
    core::string text;
    writer.WriteToString(text);
    return text;
}

bool PersistentValues::FromJson(const core::string& text)
{
    if (text.empty())
        return false;
    JsonTransferReader reader(text.c_str());
    Read(reader);
    return true;
}
void PersistentValues::Store(CloudWebService::CloudServiceHandler& handler, bool persistentDirectory)
{
    const core::string text = ToJson();
    if (persistentDirectory)
        handler.WriteFile(kFileName, text);
    else
        UserDefaults::Standard().SetString(kPreferenceKey, core::ToStd(text));
}

void PersistentValues::Load(CloudWebService::CloudServiceHandler& handler, bool persistentDirectory)
{
    core::string text;
    if (persistentDirectory)
    {
        if (handler.ReadFile(kFileName, text))
            FromJson(text);
        return;
    }
    const std::optional<std::string> stored = UserDefaults::Standard().GetString(kPreferenceKey);
    if (stored && !stored->empty())
        FromJson(core::ToCore(*stored));
}
} // namespace TavixEngine::Connect
