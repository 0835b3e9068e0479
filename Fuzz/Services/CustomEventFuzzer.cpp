// Custom events from arbitrary parameter lists (names, kinds and values taken from the input) through
// the analytics handler's limits and the event's JSON. Nothing may crash; the JSON text always parses,
// the item count is the number of distinct names and the accounted size the sum of what was added.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/CloudWebService/CloudServiceEvent.h"
#include "Tests/Runtime/Services/Connect/HoldingClient.h"

using namespace TavixEngine::Analytics;
using ConnectTests::HoldingClient;

namespace
{
// The input read front to back; past its end every read gives zeros.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    template <class T>
    T Value()
    {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& byte : bytes)
            byte = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    core::string Text(size_t length)
    {
        core::string text;
        for (size_t i = 0; i < length && !AtEnd(); ++i)
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void WriteSeeds(const char* folder)
{
    // kind, name length, name, value: a string "ab" = "xyz", a double NaN, a bool.
    const unsigned char seed[] = {4, 'e', 'v', 't', 'x', 5, 2, 'a', 'b', 3, 'x', 'y', 'z', 3, 1, 'n',
                                  0,  0,   0,   0,   0,   0,  0xF8, 0x7F, 4, 1, 'b', 1};
    WriteFuzzSeed(folder, "seed0", seed, sizeof(seed));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    UserCustomEvent event(input.Text(input.Byte() % 16));
    std::set<core::string> names;
    uint64_t accounted = 0;
    while (!input.AtEnd())
    {
        const uint8_t kind = input.Byte() % 6;
        const core::string name = input.Text(input.Byte() % 32);
        const bool fresh = names.insert(name).second;
        bool added = false;
        uint64_t valueSize = 0;
        switch (kind)
        {
            case UserCustomEvent::kInt32: added = event.AddInt32(name, input.Value<int32_t>()); valueSize = 4; break;
            case UserCustomEvent::kUInt32: added = event.AddUInt32(name, input.Value<uint32_t>()); valueSize = 4; break;
            case UserCustomEvent::kInt64: added = event.AddInt64(name, input.Value<int64_t>()); valueSize = 8; break;
            case UserCustomEvent::kDouble: added = event.AddDouble(name, input.Value<double>()); valueSize = 8; break;
            case UserCustomEvent::kBool: added = event.AddBool(name, (input.Byte() & 1) != 0); valueSize = 1; break;
            default:
            {
                const core::string text = input.Text(input.Byte());
                added = event.AddString(name, text);
                valueSize = text.size();
                break;
            }
        }
        if (added != fresh)
            std::abort();
        if (added)
            accounted += name.size() + valueSize;
    }
    if (event.GetItemCount() != names.size() || event.GetTotalSize() != accounted)
        std::abort();

    const core::string json = TavixEngine::CloudWebService::CloudServiceEvent::ToJsonText(event, 1, "analytics");
    JsonTransferReader reader(json.c_str());
    if (reader.HasParseError())
        std::abort();

    HoldingClient client;
    TavixAnalytics* analytics = new TavixAnalytics(&client);
    const int32_t result = analytics->SendCustomEvent(event);
    if (result < kAnalyticsResultOk || result > kAnalyticsResultTooManyRequests || result == kAnalyticsResultNotInitialized)
        std::abort();
    analytics->Release();
    return 0;
}
