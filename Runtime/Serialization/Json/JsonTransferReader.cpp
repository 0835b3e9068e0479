#include "Runtime/Serialization/Json/JsonTransferReader.h"

#include <limits>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/HexEncoding.h"
#include "Runtime/Foundation/Text/JsonForwardingHandler.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Foundation/Text/StringConversions.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace
{
constexpr size_t kReservedLevels = 64;
constexpr size_t kDocumentStackCapacity = 1024;

// Forwards the parser's events to the document and refuses nesting beyond the limit: both the
// document's destruction and the writer recurse once per level.
class DepthLimitedHandler : public JsonForwardingHandler<JsonDocument>
{
public:
    explicit DepthLimitedHandler(JsonDocument& document) : JsonForwardingHandler(document) {}

    bool StartObject() { return Enter() && m_Document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { --m_Depth; return m_Document.EndObject(count); }
    bool StartArray() { return Enter() && m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { --m_Depth; return m_Document.EndArray(count); }

    bool TooDeep() const { return m_Depth > JsonTransferReader::kMaxNestingDepth; }

private:
    bool Enter() { return ++m_Depth <= JsonTransferReader::kMaxNestingDepth; }

    int m_Depth = 0;
};

// The document takes the parsed root only when the whole text parsed; otherwise it stays null.
template <unsigned ParseFlags, class Stream>
rapidjson::ParseResult ParseDepthLimited(JsonDocument& document, Stream& stream, bool& tooDeep)
{
    rapidjson::ParseResult result;
    auto generator = [&](JsonDocument& target) {
        DepthLimitedHandler handler(target);
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
        result = reader.Parse<ParseFlags>(stream, handler);
        tooDeep = handler.TooDeep();
        return !result.IsError();
    };
    document.Populate(generator);
    return result;
}

// Numbers that are not a signed or unsigned 32-bit integer: truncated toward zero into an unsigned
// 32-bit integer, saturating (negative and NaN give 0).
uint32_t SaturateToUInt32(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// Without branches: the digits of hashes are random.
bool IsHexDigit(char c)
{
    const unsigned digit = static_cast<unsigned char>(c) - '0';
    const unsigned letter = (static_cast<unsigned char>(c) | 0x20u) - 'a';
    return (digit < 10) | (letter < 6);
}
}

JsonTransferReader::JsonTransferReader(const char* text, TransferOptions flags, MemoryLabel containerLabel)
    : m_TransferFlags(flags), m_ContainerLabel(containerLabel), m_Document(nullptr, kDocumentStackCapacity)
{
    Parse(text != nullptr ? text : "", nullptr);
}

JsonTransferReader::JsonTransferReader(char* text, TransferOptions flags, MemoryLabel containerLabel, bool inSitu)
    : m_TransferFlags(flags), m_ContainerLabel(containerLabel), m_Document(nullptr, kDocumentStackCapacity)
{
    if (inSitu && text != nullptr)
        Parse(text, text);
    else
        Parse(text != nullptr ? text : "", nullptr);
}

JsonTransferReader::~JsonTransferReader() = default;

void JsonTransferReader::Parse(const char* text, char* writableText)
{
    m_LevelStack.reserve(kReservedLevels);
    m_LevelStack.push_back(JsonReadLevel{-1, 0});
    m_ArrayCursors.reserve(kReservedLevels);
    m_ArrayCursors.push_back(0);

    bool tooDeep = false;
    rapidjson::ParseResult result;
    if (writableText != nullptr)
    {
        rapidjson::InsituStringStream stream(writableText);
        result = ParseDepthLimited<rapidjson::kParseInsituFlag>(m_Document, stream, tooDeep);
    }
    else
    {
        rapidjson::StringStream stream(text);
        result = ParseDepthLimited<rapidjson::kParseDefaultFlags>(m_Document, stream, tooDeep);
    }
    m_CurrentValue = &m_Document;

    // On failure the root is null: nothing of the text is half-read.
    if (result.IsError())
    {
        m_ParseError = tooDeep ? kNestingTooDeep : rapidjson::GetParseError_En(result.Code());
        m_ParseErrorOffset = result.Offset();
        ErrorString(Format("JSON parse error: %s (at offset %zu)", m_ParseError, m_ParseErrorOffset));
    }
}

const JsonValue* JsonTransferReader::GetMember(const char* name) const
{
    return FindMember(*m_CurrentValue, name);
}

// The first member of that exact name (byte-wise, full length) of an object node. Every field read
// scans its object: most members differ in their first byte, so the bytes are compared before the
// member's length is asked for (a name with a zero byte inside still needs the lengths to agree).
const JsonValue* JsonTransferReader::FindMember(const JsonValue& node, const char* name)
{
    if (name == nullptr || !node.IsObject())
        return nullptr;
    for (auto member = node.MemberBegin(), end = node.MemberEnd(); member != end; ++member)
    {
        const char* memberName = member->name.GetString();
        size_t i = 0;
        while (name[i] != '\0' && memberName[i] == name[i])
            ++i;
        if (name[i] == '\0' && member->name.GetStringLength() == i)
            return &member->value;
    }
    return nullptr;
}

// Objects: the first member of that exact name. Arrays: the element at this node's cursor, which
// then advances. Anything else has no children.
const JsonValue* JsonTransferReader::FindChild(const JsonValue& node, const char* name)
{
    if (node.IsObject())
        return FindMember(node, name);
    if (node.IsArray())
    {
        uint32_t& cursor = m_ArrayCursors.back();
        if (cursor >= node.Size())
            return nullptr;
        return &node[cursor++];
    }
    return nullptr;
}

const JsonValue* JsonTransferReader::FindRenamedChild(const char* name)
{
    const FieldRenameSet* formerNames = FindFieldRenames(GetGlobalFieldRenameTable(), m_CurrentTypeName, name);
    if (formerNames == nullptr)
        return nullptr;
    for (const char* formerName : *formerNames)
    {
        if (const JsonValue* child = FindChild(*m_CurrentValue, formerName))
            return child;
    }
    return nullptr;
}

// The version member is looked up only in an object: an array node's cursor is not touched.
int JsonTransferReader::QueryVersion()
{
    JsonReadLevel& level = m_LevelStack.back();
    if (level.version != -1)
        return level.version;

    int version = 1;
    if (const JsonValue* member = GetMember("serializedVersion"))
    {
        if (member->IsString() || member->IsNumber())
            version = ToSignedInteger(*member);
    }
    level.version = version;
    return version;
}

bool JsonTransferReader::ReadBool(const JsonValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsString())
        return CompareIgnoringCase(node.GetString(), "true") == 0;
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    return false;
}

int32_t JsonTransferReader::ToSignedInteger(const JsonValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return static_cast<int32_t>(SaturateToUInt32(node.GetDouble()));
    if (node.IsString())
        return static_cast<int32_t>(StringToInt(node.GetString()));
    return 0;
}

uint32_t JsonTransferReader::ReadUnsignedInteger(const JsonValue& node)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return SaturateToUInt32(node.GetDouble());
    if (node.IsString())
        return static_cast<uint32_t>(StringToInt(node.GetString()));
    return 0;
}

uint32_t JsonTransferReader::ReadUnsignedByte(const JsonValue& node, TransferMetaFlags metaFlags)
{
    if (node.IsBool())
        return (metaFlags & kTransferMetaFlagByteIsBoolean) != 0 && node.GetBool() ? 1u : 0u;
    return ReadUnsignedInteger(node);
}

// Integers take their 64 bits; other numbers follow the 32-bit rule. Hexadecimal text must be exactly
// 16 digits, else the field keeps its value.
uint64_t JsonTransferReader::ReadInteger64(const JsonValue& node, TransferMetaFlags metaFlags, uint64_t current)
{
    if ((metaFlags & kTransferMetaFlagHexadecimal64) != 0 && node.IsString())
    {
        const char* text = node.GetString();
        bool valid = node.GetStringLength() == 16;
        for (size_t i = 0; valid && i < 16; ++i)
            valid = IsHexDigit(text[i]);
        if (!valid)
        {
            ErrorString(Format("JSON: \"%s\" is not a 64-bit value of 16 hexadecimal digits; the field keeps its value",
                               text));
            return current;
        }
        uint64_t value = 0;
        HexStringToBytes(text, sizeof(value), &value);
        return value;
    }
    if (node.IsUint64())
        return node.GetUint64();
    if (node.IsInt64())
        return static_cast<uint64_t>(node.GetInt64());
    if (node.IsNumber())
        return SaturateToUInt32(node.GetDouble());
    return 0;
}

double JsonTransferReader::ReadFloatingPointFromOther(const JsonValue& node)
{
    if (node.IsString())
        return SimpleStringToFloat(node.GetString());
    return 0.0;
}

core::string JsonTransferReader::NodeToString(const JsonValue& node)
{
    if (node.IsBool())
        return node.GetBool() ? "true" : "false";
    if (node.IsInt())
        return IntToString(node.GetInt());
    if (node.IsUint())
        return UnsignedIntToString(node.GetUint());
    if (node.IsInt64())
        return Int64ToString(node.GetInt64());
    if (node.IsUint64())
        return UInt64ToString(node.GetUint64());
    if (node.IsDouble())
        return FloatToString(node.GetDouble());
    return core::string();
}

void JsonTransferReader::ReportUnexpectedNodeType()
{
    ErrorString("Unexpected node type.");
}
