#include "Runtime/Services/Connect/PersistentValues.h"

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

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
} // namespace TavixEngine::Connect
