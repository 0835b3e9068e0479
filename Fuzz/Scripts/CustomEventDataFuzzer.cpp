// Script dictionaries of arbitrary names and values (every supported type, nulls, enumerations,
// structures, refused reference types, NaN and infinities, long names) added to a custom event's
// data, which then goes through the analytics handler's limits. Nothing may crash; the first refused
// value decides the exception (ArgumentException for a reference type, OverflowException for a float
// outside the decimal); without one every entry was added and the event's JSON parses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Scripts/EngineApi/Analytics.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Tests/Runtime/Services/Connect/HoldingClient.h"

using namespace TavixEngine::Analytics;

namespace
{
constexpr size_t kLongestName = 300;
// All names of an input together: more than twice the handler's total-size limit, so
// longer inputs only repeat the same per-character loops.
constexpr size_t kMostNameCharacters = 4 * kLongestName;
constexpr float kLargestDecimal = 7.9228162514264337593543950335e28f;

enum Expect
{
    kAdded,
    kArgument,
    kOverflow,
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    template <class T>
    T Value()
    {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& byte : bytes)
            byte = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// One value of the kind the byte picks; what adding it must do.
System::Object* MakeValue(Input& input, Expect& expect)
{
    expect = kAdded;
    switch (input.Byte() % 18)
    {
    case 0: return nullptr;
    case 1: return System::String::New(std::string(input.Byte() % 8, 'v').c_str());
    case 2: return VortanBoxValue(input.Value<char16_t>());
    case 3: return VortanBoxValue(input.Value<int8_t>());
    case 4: return VortanBoxValue(input.Value<uint8_t>());
    case 5: return VortanBoxValue(input.Value<int16_t>());
    case 6: return VortanBoxValue(input.Value<uint16_t>());
    case 7: return VortanBoxValue(input.Value<int32_t>());
    case 8: return VortanBoxValue(input.Value<uint32_t>());
    case 9: return VortanBoxValue(input.Value<int64_t>());
    case 10: return VortanBoxValue(input.Value<uint64_t>());
    case 11: return VortanBoxValue((input.Byte() & 1) != 0);
    case 12:
    {
        const float value = input.Value<float>();
        if (!std::isfinite(value) || std::fabs(value) > kLargestDecimal)
            expect = kOverflow;
        return VortanBoxValue(value);
    }
    case 13: return VortanBoxValue(input.Value<double>());
    case 14:
    {
        const float value = input.Value<float>();
        return VortanBoxValue(System::Decimal::op_Explicit(std::isfinite(value) && std::fabs(value) <= kLargestDecimal ? value : 1.0f));
    }
    case 15: return VortanBoxValue(static_cast<TavixEngine::PlayMode>(input.Byte() % 5));
    case 16: return VortanBoxValue(TavixEngine::Vector2{input.Value<float>(), input.Value<float>()});
    default: expect = kArgument; return ParameterDictionary::New();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartEngineScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    ParameterDictionary* values = ParameterDictionary::New();
    Expect first = kAdded;
    size_t nameCharacters = 0;
    for (int index = 0; !input.AtEnd(); ++index)
    {
        // Names are distinct by their index; their length reaches past any limit the handler has.
        const size_t length = std::min<size_t>(input.Byte() * kLongestName / 255, kMostNameCharacters - nameCharacters);
        nameCharacters += length;
        std::string name = std::to_string(index);
        name.append(length, 'n');
        Expect expect = kAdded;
        System::Object* value = MakeValue(input, expect);
        values->Add(System::String::New(name.c_str()), value);
        if (first == kAdded)
            first = expect;
    }
    CustomEventData* event = VortanNew<CustomEventData>(System::String::New("fuzzed"));
    Expect raised = kAdded;
    try
    {
        event->Add(values);
    }
    catch (const VortanManagedException& exception)
    {
        const std::string kind = VortanClassFullName(exception.Object()->m_VortanClass);
        raised = kind == "System.ArgumentException" ? kArgument : kind == "System.OverflowException" ? kOverflow : kAdded;
        Check(raised != kAdded);
    }
    Check(raised == first);
    auto* native = static_cast<UserCustomEvent*>(event->m_EventData);
    if (raised == kAdded)
    {
        Check(native->GetItemCount() == static_cast<uint64_t>(values->get_Count()));
        static ConnectTests::HoldingClient s_Client;
        static TavixAnalytics* s_Analytics = new TavixAnalytics(&s_Client);
        const int32_t result = s_Analytics->SendCustomEvent(*native);
        Check(result >= 0 && result <= 5);
        native->SetTimestamp(1);
        JsonTransferReader reader(TavixEngine::CloudWebService::CloudServiceEvent::ToJsonText(*native, 0, "analytics").c_str());
        Check(!reader.HasParseError());
    }
    event->Dispose();
    VortanApiGCRunPendingFinalizers();
    return 0;
}
