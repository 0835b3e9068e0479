#include "Runtime/Serialization/Json/JsonTransferWriter.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/HexEncoding.h"

namespace
{
constexpr size_t kReservedLevels = 64;
constexpr size_t kDocumentStackCapacity = 1024;

// The printers' output. The printers reserve room before each run of characters (a number, a
// string with its worst-case escapes) and then store without checks; a lone Put reserves for
// itself. The growth is kept out of line so that the printers' inner loops stay small.
class CharArrayStream
{
public:
    using Ch = char;

    CharArrayStream() { m_Storage.resize_uninitialized(kInitialCharacters); }

    void Reserve(size_t count)
    {
        if (count > m_Storage.size() - m_Length)
            Grow(count);
    }
    // The check only fails when growing failed (out of memory was reported): the character is dropped.
    void PutUnsafe(char c)
    {
        if (m_Length < m_Storage.size())
            m_Storage.data()[m_Length++] = c;
    }
    void Put(char c)
    {
        Reserve(1);
        PutUnsafe(c);
    }
    void Flush() {}
    const char* Data() const { return m_Storage.data(); }
    size_t Length() const { return m_Length; }

private:
    // An event's line fits without growing.
    static constexpr size_t kInitialCharacters = 256;

    __attribute__((noinline)) void Grow(size_t count)
    {
        m_Storage.resize_uninitialized(std::max(m_Length + count, m_Storage.size() * 2));
    }

    // Sized to its capacity; the characters written are the first m_Length.
    dynamic_array<char> m_Storage{MemoryLabel::TempAlloc};
    size_t m_Length = 0;
};
} // namespace

namespace rapidjson
{
template <>
inline void PutReserve(CharArrayStream& stream, size_t count)
{
    stream.Reserve(count);
}
template <>
inline void PutUnsafe(CharArrayStream& stream, char c)
{
    stream.PutUnsafe(c);
}
} // namespace rapidjson

namespace
{
using CompactPrinter = rapidjson::Writer<CharArrayStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>;
using PrettyPrinter = rapidjson::PrettyWriter<CharArrayStream, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>;

// Names the printers' nesting-level record, which the library keeps protected.
struct PrinterLevel : CompactPrinter
{
    using CompactPrinter::Level;
};
} // namespace

// Both printers keep their nesting levels on a stack of these records.
TAVIX_JSON_STACK_RESERVE(JsonAllocator, PrinterLevel::Level)

namespace
{
template <class Printer>
void Print(const JsonDocument& document, core::string& out)
{
    CharArrayStream stream;
    {
        JsonAllocator levelAllocator;
        Printer printer(stream, &levelAllocator);
        document.Accept(printer);
    }
    out.assign(stream.Data(), stream.Length());
}
}

JsonTransferWriter::JsonTransferWriter(TransferOptions flags)
    : m_TransferFlags(flags), m_Document(&m_Allocator, kDocumentStackCapacity)
{
    m_MetaFlagStack.reserve(kReservedLevels);
    m_MetaFlagStack.push_back(0);
    m_Document.SetObject();
    m_CurrentValue = &m_Document;
}

JsonTransferWriter::~JsonTransferWriter() = default;

void JsonTransferWriter::WriteVersion(int version)
{
    if (!m_CurrentValue->IsObject())
    {
        ErrorString("Unexpected node type.");
        return;
    }
    char text[256];
    const int length = FormatToBuffer(text, sizeof(text), "%d", version);
    JsonValue value(text, static_cast<rapidjson::SizeType>(length), m_Allocator);
    m_CurrentValue->AddMember(JsonValue("serializedVersion", m_Allocator), value, m_Allocator);
}

void JsonTransferWriter::SetCurrentToString(const char* text)
{
    WriteText(text, text != nullptr ? std::strlen(text) : 0);
}

void JsonTransferWriter::AttachToParent(JsonValue& parent, const char* name, JsonValue& value)
{
    if (parent.IsArray())
        parent.PushBack(value, m_Allocator);
    else if (parent.IsObject() && name != nullptr)
        parent.AddMember(JsonValue(name, static_cast<rapidjson::SizeType>(std::strlen(name)), m_Allocator), value,
                         m_Allocator);
    else
        ErrorString("Unexpected node type.");
}

void JsonTransferWriter::WriteToString(core::string& out, bool pretty)
{
    if (pretty)
        Print<PrettyPrinter>(m_Document, out);
    else
        Print<CompactPrinter>(m_Document, out);
}

void JsonTransferWriter::WriteUnsignedByte(uint8_t value)
{
    if ((CurrentMetaFlags() & kTransferMetaFlagByteIsBoolean) != 0)
        m_CurrentValue->SetBool(value != 0);
    else
        m_CurrentValue->SetUint(value);
}

void JsonTransferWriter::WriteInteger64(uint64_t bits, bool isSigned)
{
    if ((CurrentMetaFlags() & kTransferMetaFlagHexadecimal64) != 0)
    {
        char text[16];
        BytesToHexString(&bits, sizeof(bits), text);
        WriteText(text, sizeof(text));
    }
    else if (isSigned)
        m_CurrentValue->SetInt64(static_cast<int64_t>(bits));
    else
        m_CurrentValue->SetUint64(bits);
}

void JsonTransferWriter::WriteFloatingPoint(double value)
{
    if (!std::isfinite(value))
        m_CurrentValue->SetNull();
    else
        m_CurrentValue->SetDouble(value == 0.0 ? 0.0 : value);
}

void JsonTransferWriter::WriteText(const char* text, size_t length)
{
    m_CurrentValue->SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(length), m_Allocator);
}
