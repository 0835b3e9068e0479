// The built-in conversions of stored values: between the integer types, among floating point and
// integers to float, and class ids to type records.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
// Read by loading threads while the main thread may install it.
std::atomic<ClassIDTypeLookup> g_ClassIDTypeLookup{nullptr};

template <class Requested>
void Store(void* destination, Requested value)
{
    std::memcpy(destination, &value, sizeof(value));
}

// The stored value keeps the signedness of its stored type (Stored is the C++ type read: a stored
// bool is its byte) and is narrowed to the requested width by keeping the low bits; a requested
// bool is 1 for any non-zero value.
template <class Stored, class Requested>
bool ConvertInteger(void* destination, ConvertingBinaryReader& reader)
{
    const Stored stored = reader.ReadStoredValue<Stored>();
    if constexpr (std::is_same_v<Requested, bool>)
        Store<bool>(destination, stored != 0);
    else
        Store<Requested>(destination, static_cast<Requested>(stored));
    return true;
}

template <class Stored, class Requested>
bool ConvertNumber(void* destination, ConvertingBinaryReader& reader)
{
    Store<Requested>(destination, static_cast<Requested>(reader.ReadStoredValue<Stored>()));
    return true;
}

// A stored class id: -1 (all bits set in the stored width) is no type.
template <class Stored>
bool ConvertClassID(void* destination, ConvertingBinaryReader& reader)
{
    const Stored stored = reader.ReadStoredValue<Stored>();
    const TypeRecord* type = nullptr;
    const ClassIDTypeLookup lookup = g_ClassIDTypeLookup.load(std::memory_order_acquire);
    if (stored != static_cast<Stored>(-1) && lookup != nullptr)
        type = lookup(static_cast<int>(stored));
    Store<const TypeRecord*>(destination, type);
    return true;
}

template <class Stored>
void RegisterIntegerRow(const char* storedName)
{
    RegisterConversion(storedName, "UInt64", &ConvertInteger<Stored, uint64_t>);
    RegisterConversion(storedName, "SInt64", &ConvertInteger<Stored, int64_t>);
    RegisterConversion(storedName, "int", &ConvertInteger<Stored, int32_t>);
    RegisterConversion(storedName, "unsigned int", &ConvertInteger<Stored, uint32_t>);
    RegisterConversion(storedName, "UInt16", &ConvertInteger<Stored, uint16_t>);
    RegisterConversion(storedName, "SInt16", &ConvertInteger<Stored, int16_t>);
    RegisterConversion(storedName, "UInt8", &ConvertInteger<Stored, uint8_t>);
    RegisterConversion(storedName, "SInt8", &ConvertInteger<Stored, int8_t>);
    RegisterConversion(storedName, "bool", &ConvertInteger<Stored, bool>);
}
} // namespace

void SetClassIDTypeLookup(ClassIDTypeLookup lookup)
{
    g_ClassIDTypeLookup.store(lookup, std::memory_order_release);
}

void RegisterDefaultConversions()
{
    RegisterConversion("float", "double", &ConvertNumber<float, double>);
    RegisterConversion("double", "float", &ConvertNumber<double, float>);
    RegisterConversion("int", "float", &ConvertNumber<int32_t, float>);

    RegisterIntegerRow<uint64_t>("UInt64");
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    RegisterIntegerRow<uint8_t>("bool");

    RegisterConversion("SInt16", "Type*", &ConvertClassID<int16_t>);
    RegisterConversion("UInt16", "Type*", &ConvertClassID<uint16_t>);
    RegisterConversion("int", "Type*", &ConvertClassID<int32_t>);
    RegisterConversion("unsigned int", "Type*", &ConvertClassID<uint32_t>);
}
