#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Json/JsonTransferFlags.h"
#include "Runtime/Serialization/Json/JsonTransferTraits.h"
#include "Runtime/Serialization/Json/JsonValueTransfers.h"
#include "Runtime/Serialization/TransferTraits.h"

// Builds a JSON document from fields: a field becomes a member of the current object named after
// it, records nested objects, arrays JSON arrays; WriteToString prints it. Members are written in
// transfer order, and writing a name twice gives two members.
//
// Made, filled by one pass of transfers, printed and destroyed on one thread: all its memory is
// TempAlloc.
class JsonTransferWriter
{
public:
    static constexpr bool kIsReading = false;

    explicit JsonTransferWriter(TransferOptions flags = 0);
    ~JsonTransferWriter();

    JsonTransferWriter(const JsonTransferWriter&) = delete;
    JsonTransferWriter& operator=(const JsonTransferWriter&) = delete;

    TransferOptions GetFlags() const { return m_TransferFlags; }

    // Adds data to the current node as the member name (appended as an element when the current
    // node is an array).
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // Adds "serializedVersion" to the current node, the version as decimal text.
    void WriteVersion(int version);
    // Replaces the current node by a copy of the zero-terminated text.
    void SetCurrentToString(const char* text);
    // Moves value into parent: appended to an array, or as a member named name (copied) of an
    // object. Any other parent, or an object with a null name, logs "Unexpected node type." and
    // drops the value.
    void AttachToParent(JsonValue& parent, const char* name, JsonValue& value);

    // Prints the whole document into out: compact, or pretty (four-space indents, one member or
    // element per line). Can be called more than once.
    void WriteToString(core::string& out, bool pretty = false);

private:
    template <class T>
    void WriteValue(T& data);
    template <class T>
    void WriteInteger(T data);
    template <class Array>
    void WriteArray(Array& data);

    void WriteSigned(int64_t value) { m_CurrentValue->SetInt64(value); }
    void WriteUnsigned(uint64_t value) { m_CurrentValue->SetUint64(value); }
    void WriteUnsignedByte(uint8_t value);
    void WriteInteger64(uint64_t bits, bool isSigned);
    // NaN and infinities have no JSON form: they are written as null. Negative zero prints as 0.0.
    void WriteFloatingPoint(double value);
    void WriteText(const char* text, size_t length);
    TransferMetaFlags CurrentMetaFlags() const { return m_MetaFlagStack.back(); }

    TransferOptions m_TransferFlags = 0;
    dynamic_array<uint32_t> m_MetaFlagStack{MemoryLabel::TempAlloc};
    JsonValue* m_CurrentValue = nullptr;
    JsonPoolAllocator m_Allocator;
    JsonDocument m_Document;
};

template <class T>
void JsonTransferWriter::Transfer(T& data, const char* name, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kTransferMetaFlagSkippableInJson) != 0 && (m_TransferFlags & kTransferSkipMarkedJsonMembers) != 0)
        return;
    m_MetaFlagStack.push_back(metaFlags | CurrentMetaFlags());
    JsonValue* parent = m_CurrentValue;
    JsonValue value(rapidjson::kObjectType);
    m_CurrentValue = &value;
    WriteValue(data);
    AttachToParent(*parent, name, value);
    m_MetaFlagStack.pop_back();
    m_CurrentValue = parent;
}

template <class T>
void JsonTransferWriter::WriteValue(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        m_CurrentValue->SetBool(data);
    else if constexpr (std::is_integral_v<T>)
        WriteInteger(data);
    else if constexpr (std::is_floating_point_v<T>)
        WriteFloatingPoint(static_cast<double>(data));
    else if constexpr (IsJsonString<T>::value)
        WriteText(data.c_str(), std::strlen(data.c_str())); // up to the first zero byte
    else if constexpr (IsJsonArray<T>::value)
        WriteArray(data);
    else if constexpr (HasJsonValueTransfer<T, JsonTransferWriter>)
        TransferJsonValue(*this, data);
    else if constexpr (TransfersItself<T, JsonTransferWriter>)
        data.Transfer(*this);
    else
        static_assert(kJsonUnsupportedType<T>, "the JSON back-ends cannot transfer this type");
}

template <class T>
void JsonTransferWriter::WriteInteger(T data)
{
    if constexpr (sizeof(T) == 8)
        WriteInteger64(static_cast<uint64_t>(data), std::is_signed_v<T>);
    else if constexpr (std::is_signed_v<T>)
        WriteSigned(data);
    else if constexpr (sizeof(T) == 1)
        WriteUnsignedByte(data);
    else
        WriteUnsigned(data);
}

template <class Array>
void JsonTransferWriter::WriteArray(Array& data)
{
    m_CurrentValue->SetArray();
    m_CurrentValue->Reserve(static_cast<rapidjson::SizeType>(data.size()), m_Allocator);
    for (auto& element : data)
        Transfer(element, "data");
}
