/*
 * Collects typed parameters for a custom event, keeps a running size for the limit checks, and
 * writes them as JSON. Each Add method wraps its value with a kind and passes it to the shared
 * Add, which fills two maps: one finds a parameter by name, the other remembers the order of
 * insertion. Transfer walks the second map and looks up each value in the first, so both must hold
 * the same names.
 */
#include "Runtime/Services/Analytics/UserCustomEvent.h"

#include <utility>

#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace TavixEngine::Analytics
{
namespace
{
constexpr const char* kEventName = "custom";
// Bytes a value of each kind accounts; a text accounts its own length.
constexpr uint64_t kFourBytes = 4;
// Sizes follow the value's binary width, not its JSON text: the int32 1234567 accounts 4 bytes
// although it prints as seven digits.
constexpr uint64_t kEightBytes = 8;
constexpr uint64_t kOneByte = 1;

// The parameters as one JSON object, members in insertion order.
struct CustomParameters
{
    std::pmr::map<core::string, UserCustomEvent::Value>* parameters;
    const std::pmr::map<int32_t, core::string>* order;

    void Transfer(JsonTransferWriter& writer)
    {
        // The parameter map is sorted by name, so the walk goes over the insertion numbers
        // instead: "b" added before "a" is written first. The lookup with at() relies on Add
        // having put each name in both maps.
        for (const auto& [position, name] : *order)
        {
            UserCustomEvent::Value& value = parameters->at(name);
            switch (value.kind)
            {
                case UserCustomEvent::kInt32: writer.Transfer(value.int32Value, name.c_str()); break;
                case UserCustomEvent::kUInt32: writer.Transfer(value.uint32Value, name.c_str()); break;
                case UserCustomEvent::kInt64: writer.Transfer(value.int64Value, name.c_str()); break;
                case UserCustomEvent::kDouble: writer.Transfer(value.doubleValue, name.c_str()); break;
                case UserCustomEvent::kBool: writer.Transfer(value.boolValue, name.c_str()); break;
                case UserCustomEvent::kString: writer.Transfer(value.text, name.c_str()); break;
            }
        }
    }
};
} // namespace

// The base receives the fixed "custom"; the caller's name is kept apart and written as "name".
UserCustomEvent::UserCustomEvent(const core::string& eventName) : CloudServiceEvent(kEventName, 0), m_EventName(eventName)
{
}

bool UserCustomEvent::Add(const core::string& name, Value value, uint64_t valueSize)
{
    // One search finds both a name added before and the place of a new one.
    const auto place = m_Parameters.lower_bound(name);
    // lower_bound gives the first name not less than the new one, so a hit may be a different,
    // larger name and has to be compared.
    if (place != m_Parameters.end() && place->first == name)
        return false;
    // A four-byte integer named "level_num" adds 9 + 4 = 13. The duplicate check comes before
    // this, so a rejected name changes neither the totals nor the maps.
    m_TotalSize += name.size() + valueSize;
    m_ItemCount += 1;
    m_Parameters.emplace_hint(place, name, std::move(value));
    // Insertion numbers only grow: each goes last.
    m_Order.emplace_hint(m_Order.end(), static_cast<int32_t>(m_ItemCount), name);
    return true;
}

bool UserCustomEvent::AddInt32(const core::string& name, int32_t number)
{
    Value value;
    value.kind = kInt32;
    value.int32Value = number;
    return Add(name, std::move(value), kFourBytes);
}

bool UserCustomEvent::AddUInt32(const core::string& name, uint32_t number)
{
    Value value;
    value.kind = kUInt32;
    value.uint32Value = number;
    return Add(name, std::move(value), kFourBytes);
}

bool UserCustomEvent::AddInt64(const core::string& name, int64_t number)
{
    Value value;
    value.kind = kInt64;
    value.int64Value = number;
    return Add(name, std::move(value), kEightBytes);
}

bool UserCustomEvent::AddDouble(const core::string& name, double number)
{
    Value value;
    value.kind = kDouble;
    value.doubleValue = number;
    return Add(name, std::move(value), kEightBytes);
}

bool UserCustomEvent::AddBool(const core::string& name, bool flag)
{
    Value value;
    value.kind = kBool;
    value.boolValue = flag;
    return Add(name, std::move(value), kOneByte);
}

bool UserCustomEvent::AddString(const core::string& name, const core::string& text)
{
    Value value;
    value.kind = kString;
    value.text = text;
    return Add(name, std::move(value), text.size());
}

void UserCustomEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    writer.Transfer(m_EventName, "name");
    if (m_ItemCount == 0)
        return;
    // Only a view with pointers into this event, used for the one call below.
    CustomParameters parameters{&m_Parameters, &m_Order};
    writer.Transfer(parameters, "custom_params");
}
} // namespace TavixEngine::Analytics
