/*
 * Turns an event into JSON text and stores it in a record. ToJsonText writes the type first and
 * then calls the event's virtual Transfer, so subclass fields land either in a "msg" object or
 * beside "type", depending on the version.
 */
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"

#include <cstdio>

#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

namespace TavixEngine::CloudWebService
{
namespace
{
// Runs the event's own transfer inside the "msg" object.
struct EventMessage
{
    // Borrowed: the event only has to outlive the writer.Transfer call in ToJsonText.
    CloudServiceEvent* event;
    void Transfer(JsonTransferWriter& writer) { event->Transfer(writer); }
};
} // namespace

void CloudServiceEvent::Transfer(JsonTransferWriter& writer)
{
    writer.Transfer(m_Timestamp, "ts");
}

core::string CloudServiceEvent::ToJsonText(CloudServiceEvent& event, uint32_t version, const char* prefix)
{
    JsonTransferWriter writer;
    // For an event named "start", version 2 with prefix "app" gives "app.start.v2", without a
    // prefix "start.v2"; version 0 leaves "start".
    if (version != 0)
    {
        core::string type;
        if (prefix != nullptr)
            type = Format("%s.%s.v%u", prefix, event.GetName().c_str(), version);
        else
            type = Format("%s.v%u", event.GetName().c_str(), version);
        writer.Transfer(type, "type");
        EventMessage message{&event};
        writer.Transfer(message, "msg");
    }
    else
    {
        core::string type = event.GetName();
        writer.Transfer(type, "type");
        event.Transfer(writer);
    }
    core::string text;
    writer.WriteToString(text, false);
    return text;
}

void CloudServiceEvent::ToJson(CloudServiceEvent& event, EventRecord& record, uint32_t version, const char* prefix)
{
    record.SetJson(ToJsonText(event, version, prefix));
}
} // namespace TavixEngine::CloudWebService
