#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class JsonTransferWriter;

namespace TavixEngine::CloudWebService
{
class EventRecord;

// An analytics or connect event: a name, flags for the queued record and a timestamp. Subclasses
// add their fields in Transfer.
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, int32_t flags) : m_Name(name != nullptr ? name : ""), m_Flags(flags) {}
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    // Writes the event's fields into the current object; the base writes "ts".
    virtual void Transfer(JsonTransferWriter& writer);

    // The compact JSON text of the event into the record: with a version, {"type":"[prefix.]name.vN",
    // "msg":{fields}}; with version 0, {"type":"name", fields} (the prefix is then unused).
    static void ToJson(CloudServiceEvent& event, EventRecord& record, uint32_t version, const char* prefix);
    static core::string ToJsonText(CloudServiceEvent& event, uint32_t version, const char* prefix);

    const core::string& GetName() const { return m_Name; }
    int32_t GetFlags() const { return m_Flags; }
    int64_t GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(int64_t milliseconds) { m_Timestamp = milliseconds; }

private:
    core::string m_Name;
    int32_t m_Flags;
    int64_t m_Timestamp = 0;
};
} // namespace TavixEngine::CloudWebService
