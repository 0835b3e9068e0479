#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Json/JsonTransferFlags.h"
#include "Runtime/Serialization/Json/JsonTransferTraits.h"
#include "Runtime/Serialization/Json/JsonValueTransfers.h"
#include "Runtime/Serialization/TransferTraits.h"

// One entry per member being read.
struct JsonReadLevel
{
    int32_t version;    // -1 until QueryVersion asks
    uint32_t metaFlags; // the member's own flags OR those of every enclosing member
};

// Reads fields out of one parsed JSON text: a field is the member of the current JSON object named
// after it, records are nested objects, arrays are JSON arrays. A member that is missing leaves its
// field as it was; a member of another JSON type is converted (0, false, empty) and never an error.
//
// Made, used for one pass of transfers and destroyed on one thread: all its memory is TempAlloc.
class JsonTransferReader
{
public:
    static constexpr bool kIsReading = true;
    // Text nested deeper than this is refused as a parse error: it would exhaust the stack.
    static constexpr int kMaxNestingDepth = 512;
    // The parse error of such text (one object: compare by address).
    static constexpr char kNestingTooDeep[] = "The text nests objects and arrays too deeply.";

    // Parses a copy of the zero-terminated text (null reads as empty text). Text that does not parse
    // is logged with the error and its offset, HasParseError answers true and the root is null, so
    // no member is found and every field keeps its contents. Arrays without storage that the reader
    // fills take containerLabel.
    explicit JsonTransferReader(const char* text, TransferOptions flags = 0,
                                MemoryLabel containerLabel = MemoryLabel::TempAlloc);
    // With inSitu the text is parsed in place: strings are decoded into it, so it must be writable
    // and outlive the reader. Without, as the constructor above.
    JsonTransferReader(char* text, TransferOptions flags, MemoryLabel containerLabel, bool inSitu);
    ~JsonTransferReader();

    JsonTransferReader(const JsonTransferReader&) = delete;
    JsonTransferReader& operator=(const JsonTransferReader&) = delete;

    bool HasParseError() const { return m_ParseError != nullptr; }
    // The library's description of the error (or kNestingTooDeep); null when the text parsed.
    const char* GetParseError() const { return m_ParseError; }
    size_t GetParseErrorOffset() const { return m_ParseErrorOffset; }

    TransferOptions GetFlags() const { return m_TransferFlags; }
    MemoryLabel GetMemoryLabel() const { return m_ContainerLabel; }
    // The type name of the value whose members are being read; null at the top level.
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }

    // The member of that name of the current object (exact name, no renames), or null; lets a caller
    // test for a member before transferring it.
    const JsonValue* GetMember(const char* name) const;

    // Reads the member name of the current object into data. A null name takes the next element
    // of the current JSON array (each array keeps its own position).
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // Whether the most recent member transfer found its member.
    bool LastMemberFound() const { return m_LastFound; }
    // The version of the value being read: its "serializedVersion" member, 1 when absent.
    int QueryVersion();
    // The writer's WriteVersion counterpart: nothing to do when reading.
    void DeclareVersion(int) {}

private:
    void Parse(const char* text, char* writableText);
    static const JsonValue* FindMember(const JsonValue& node, const char* name);
    const JsonValue* FindChild(const JsonValue& node, const char* name);
    // The current node's child of that name, else of a former name of the field.
    const JsonValue* FindChildWithRenames(const char* name)
    {
        const JsonValue* child = FindChild(*m_CurrentValue, name);
        if (child != nullptr || name == nullptr || m_CurrentTypeName == nullptr)
            return child;
        return FindRenamedChild(name);
    }
    const JsonValue* FindRenamedChild(const char* name);
    void EnterNode(const JsonValue* node, const char* typeName, TransferMetaFlags metaFlags)
    {
        m_LevelStack.push_back(JsonReadLevel{-1, metaFlags | CurrentMetaFlags()});
        m_ArrayCursors.push_back(0);
        m_CurrentValue = node;
        m_CurrentTypeName = typeName;
    }
    void LeaveNode(const JsonValue* parent, const char* parentTypeName)
    {
        m_LevelStack.pop_back();
        m_ArrayCursors.pop_back();
        m_CurrentValue = parent;
        m_CurrentTypeName = parentTypeName;
    }
    TransferMetaFlags CurrentMetaFlags() const { return m_LevelStack.back().metaFlags; }

    template <class T>
    void ReadValue(T& data);
    template <class T>
    void ReadInteger(T& data);
    template <class Array>
    void ReadArray(Array& data);

    // Scalar conversions of the current node.
    bool ReadBool() const;
    int32_t ReadSignedInteger() const { return ToSignedInteger(*m_CurrentValue); }
    static int32_t ToSignedInteger(const JsonValue& node);
    uint32_t ReadUnsignedInteger() const;
    uint32_t ReadUnsignedByte() const;
    uint64_t ReadInteger64(uint64_t current) const;
    double ReadFloatingPoint() const;
    // Out-of-range values become infinities of their sign.
    static float NarrowToFloat(double value);
    // Text of a node that is not a string: "true", "false", numbers in their printf forms, else empty.
    static core::string NodeToString(const JsonValue& node);
    static void ReportUnexpectedNodeType();

    TransferOptions m_TransferFlags = 0;
    MemoryLabel m_ContainerLabel = MemoryLabel::TempAlloc;
    const char* m_CurrentTypeName = nullptr;
    bool m_LastFound = false;
    const JsonValue* m_CurrentValue = nullptr;
    dynamic_array<JsonReadLevel> m_LevelStack{MemoryLabel::TempAlloc};
    JsonDocument m_Document;
    // The position of the next unnamed lookup, one per node entered (the top is the current node's).
    dynamic_array<uint32_t> m_ArrayCursors{MemoryLabel::TempAlloc};
    const char* m_ParseError = nullptr;
    size_t m_ParseErrorOffset = 0;
};

template <class T>
void JsonTransferReader::Transfer(T& data, const char* name, TransferMetaFlags metaFlags)
{
    m_LastFound = false;
    if ((metaFlags & kTransferMetaFlagSkippableInJson) != 0 && (m_TransferFlags & kTransferSkipMarkedJsonMembers) != 0)
        return;
    if (name != nullptr && !m_CurrentValue->IsObject())
        return;
    const JsonValue* child = FindChildWithRenames(name);
    if (child == nullptr)
        return;

    const JsonValue* parent = m_CurrentValue;
    const char* parentTypeName = m_CurrentTypeName;
    EnterNode(child, JsonTypeNameOf<T>(), metaFlags);
    ReadValue(data);
    LeaveNode(parent, parentTypeName);
    m_LastFound = true;
}

template <class T>
void JsonTransferReader::ReadValue(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        data = ReadBool();
    else if constexpr (std::is_integral_v<T>)
        ReadInteger(data);
    else if constexpr (std::is_same_v<T, float>)
        data = NarrowToFloat(ReadFloatingPoint());
    else if constexpr (std::is_floating_point_v<T>)
        data = static_cast<T>(ReadFloatingPoint());
    else if constexpr (IsJsonString<T>::value)
    {
        if (m_CurrentValue->IsString())
            data.assign(m_CurrentValue->GetString()); // up to the first zero byte
        else
        {
            const core::string text = NodeToString(*m_CurrentValue);
            data.assign(text.data(), text.size());
        }
    }
    else if constexpr (IsJsonArray<T>::value)
        ReadArray(data);
    else if constexpr (HasJsonValueTransfer<T, JsonTransferReader>)
        TransferJsonValue(*this, data);
    else if constexpr (TransfersItself<T, JsonTransferReader>)
        data.Transfer(*this);
    else
        static_assert(kJsonUnsupportedType<T>, "the JSON back-ends cannot transfer this type");
}

template <class T>
void JsonTransferReader::ReadInteger(T& data)
{
    if constexpr (sizeof(T) == 8)
        data = static_cast<T>(ReadInteger64(static_cast<uint64_t>(data)));
    else if constexpr (std::is_signed_v<T>)
        data = static_cast<T>(ReadSignedInteger());
    else if constexpr (sizeof(T) == 1)
        data = static_cast<T>(ReadUnsignedByte());
    else
        data = static_cast<T>(ReadUnsignedInteger());
}

// 1. JSON null empties the array; any other node but an array is refused and changes nothing.
// 2. Resize to the JSON array's size, keeping existing elements; new ones are value-initialised.
// 3. Each JSON element becomes the current node under the element's type name and is read into its
//    element. Elements get no level of their own: the array member's flags (and version) apply.
template <class Array>
void JsonTransferReader::ReadArray(Array& data)
{
    using Element = typename Array::value_type;
    const JsonValue* node = m_CurrentValue;
    if (node->IsNull())
    {
        data.clear();
        return;
    }
    if (!node->IsArray())
    {
        ReportUnexpectedNodeType();
        return;
    }

    size_t count = node->Size();
    if constexpr (std::is_same_v<Array, dynamic_array<Element>>)
    {
        if (data.data() == nullptr)
            data.set_label(m_ContainerLabel);
        data.resize_initialized(count, Element{});
        if (data.size() < count) // the allocation failed and was reported
            count = data.size();
    }
    else
        data.resize(count);

    const char* parentTypeName = m_CurrentTypeName;
    const char* elementTypeName = JsonTypeNameOf<Element>();
    for (size_t i = 0; i < count; ++i)
    {
        m_CurrentValue = &(*node)[static_cast<rapidjson::SizeType>(i)];
        m_CurrentTypeName = elementTypeName;
        m_ArrayCursors.push_back(0);
        ReadValue(data[i]);
        m_ArrayCursors.pop_back();
    }
    m_CurrentValue = node;
    m_CurrentTypeName = parentTypeName;
}
