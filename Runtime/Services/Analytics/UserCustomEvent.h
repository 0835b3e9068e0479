#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"

namespace TavixEngine::Analytics
{
// A script's own event: a name and typed parameters, written in the order they were added. Each
// parameter accounts its name's bytes and its value's size towards the event's total size.
class UserCustomEvent : public CloudWebService::CloudServiceEvent
{
public:
    enum Kind : int32_t
    {
        kInt32 = 0,
        kUInt32 = 1,
        kInt64 = 2,
        kDouble = 3,
        kBool = 4,
        kString = 5,
    };
    struct Value
    {
        Kind kind = kInt32;
        int32_t int32Value = 0;
        uint32_t uint32Value = 0;
        int64_t int64Value = 0;
        double doubleValue = 0.0;
        bool boolValue = false;
        core::string text;
    };

    explicit UserCustomEvent(const core::string& eventName);

    // False, with nothing changed, when a parameter of that name was added before.
    bool AddInt32(const core::string& name, int32_t value);
    bool AddUInt32(const core::string& name, uint32_t value);
    bool AddInt64(const core::string& name, int64_t value);
    bool AddDouble(const core::string& name, double value);
    bool AddBool(const core::string& name, bool value);
    bool AddString(const core::string& name, const core::string& value);

    // "name", then "custom_params" when there is a parameter. Doubles that are not finite are
    // written as the JSON writer writes them: null.
    void Transfer(JsonTransferWriter& writer) override;

    const core::string& GetEventName() const { return m_EventName; }
    uint64_t GetItemCount() const { return m_ItemCount; }
    uint64_t GetTotalSize() const { return m_TotalSize; }

private:
    bool Add(const core::string& name, Value value, uint64_t valueSize);

    // Room for the nodes of both maps for ten parameters (the default item limit), with some to spare:
    // the nodes live in the event, not in two allocations a parameter; more spill to the heap.
    static constexpr size_t kInlineNodeBytes = 10 * 224;

    core::string m_EventName;
    alignas(std::max_align_t) std::byte m_InlineNodes[kInlineNodeBytes];
    std::pmr::monotonic_buffer_resource m_NodeMemory{m_InlineNodes, sizeof(m_InlineNodes)};
    std::pmr::map<core::string, Value> m_Parameters{&m_NodeMemory};
    std::pmr::map<int32_t, core::string> m_Order{&m_NodeMemory};
    uint64_t m_ItemCount = 0;
    uint64_t m_TotalSize = 0;
};
} // namespace TavixEngine::Analytics
