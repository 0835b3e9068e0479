#include "Runtime/Serialization/Json/JsonTransferWriter.h"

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

// The printers' output: characters appended one at a time, the storage doubling as it fills. The
// growth is kept out of line so that the printers' inner loops stay small.
class CharArrayStream
{
public:
    using Ch = char;

    void Put(char c)
    {
        const size_t size = m_Characters.size();
        if (size == m_Characters.capacity())
            return Grow(c);
        m_Characters.resize_uninitialized(size + 1);
        m_Characters[size] = c;
    }
    void Flush() {}
    const dynamic_array<char>& Characters() const { return m_Characters; }

private:
    __attribute__((noinline)) void Grow(char c) { m_Characters.push_back(c); }

    dynamic_array<char> m_Characters{MemoryLabel::TempAlloc};
};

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
    out.assign(stream.Characters().data(), stream.Characters().size());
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
