#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Json/JsonTransferFlags.h"
#include "Runtime/Serialization/Json/JsonTransferTraits.h"
#include "Runtime/Serialization/Json/JsonValueTransfers.h"
#include "Runtime/Serialization/TransferTraits.h"

// Scalars and strings: values that read no members of their own, so reading one needs no level.
template <class T>
inline constexpr bool kIsJsonLeaf = std::is_arithmetic_v<T> || IsJsonString<T>::value;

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
    // A scalar or string out of node, under the member's flags (those of the enclosing members too).
    template <class T>
    static void ReadLeaf(const JsonValue& node, TransferMetaFlags metaFlags, T& data);
    template <class Array>
    void ReadArray(Array& data);

    // Scalar conversions of a node.
    static bool ReadBool(const JsonValue& node);
    static int32_t ToSignedInteger(const JsonValue& node);
    static uint32_t ReadUnsignedInteger(const JsonValue& node);
    static uint32_t ReadUnsignedByte(const JsonValue& node, TransferMetaFlags metaFlags);
    static uint64_t ReadInteger64(const JsonValue& node, TransferMetaFlags metaFlags, uint64_t current);
    static double ReadFloatingPoint(const JsonValue& node)
    {
        return node.IsNumber() ? node.GetDouble() : ReadFloatingPointFromOther(node);
    }
    static double ReadFloatingPointFromOther(const JsonValue& node);
    // Out-of-range values become infinities of their sign.
    static float NarrowToFloat(double value)
    {
        constexpr double kLargest = std::numeric_limits<float>::max();
        if (value > kLargest)
            return std::numeric_limits<float>::infinity();
        if (value < -kLargest)
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    }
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

    if constexpr (kIsJsonLeaf<T>)
        ReadLeaf(*child, metaFlags | CurrentMetaFlags(), data);
    else
    {
        const JsonValue* parent = m_CurrentValue;
        const char* parentTypeName = m_CurrentTypeName;
        EnterNode(child, JsonTypeNameOf<T>(), metaFlags);
        ReadValue(data);
        LeaveNode(parent, parentTypeName);
    }
    m_LastFound = true;
}

template <class T>
void JsonTransferReader::ReadValue(T& data)
{
    if constexpr (kIsJsonLeaf<T>)
        ReadLeaf(*m_CurrentValue, CurrentMetaFlags(), data);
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
void JsonTransferReader::ReadLeaf(const JsonValue& node, TransferMetaFlags metaFlags, T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        data = ReadBool(node);
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
        data = static_cast<T>(ReadInteger64(node, metaFlags, static_cast<uint64_t>(data)));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        data = static_cast<T>(ToSignedInteger(node));
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
        data = static_cast<T>(ReadUnsignedByte(node, metaFlags));
    else if constexpr (std::is_integral_v<T>)
        data = static_cast<T>(ReadUnsignedInteger(node));
    else if constexpr (std::is_same_v<T, float>)
        data = NarrowToFloat(ReadFloatingPoint(node));
    else if constexpr (std::is_floating_point_v<T>)
        data = static_cast<T>(ReadFloatingPoint(node));
    else
    {
        if (node.IsString())
            data.assign(node.GetString()); // up to the first zero byte
        else
        {
            const core::string text = NodeToString(node);
            data.assign(text.data(), text.size());
        }
    }
}

// 1. JSON null empties the array; any other node but an array is refused and changes nothing.
// 2. Resize to the JSON array's size, keeping existing elements; new ones are value-initialised.
// 3. Each JSON element becomes the current node under the element's type name and is read into its
//    element (scalars and strings are read straight from their node). Elements get no level of their
//    own: the array member's flags (and version) apply.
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

    if constexpr (kIsJsonLeaf<Element>)
    {
        const TransferMetaFlags metaFlags = CurrentMetaFlags();
        for (size_t i = 0; i < count; ++i)
            ReadLeaf((*node)[static_cast<rapidjson::SizeType>(i)], metaFlags, data[i]);
    }
    else
    {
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
}
