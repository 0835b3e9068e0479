#include "Runtime/Networking/StatePacker.h"

#include <cmath>
#include <cstring>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/Networking/FloatDeltaMarks.h"

namespace
{
// The state record's entry of a view ID: level prefix, id, type.
constexpr size_t kViewIDEntryBytes = 12;
} // namespace

// The next base entry; one that runs past the end reads as zero.
void StatePacker::TakeBaseBytes(void* out, size_t size)
{
    std::memset(out, 0, size);
    const size_t position = static_cast<size_t>(m_BaseReadPosition);
    if (m_Base != nullptr && position + size <= static_cast<size_t>(m_BaseSize))
        std::memcpy(out, m_Base + position, size);
    m_BaseReadPosition += static_cast<int>(size);
}

core::string StatePacker::TakeBaseBlock()
{
    uint32_t length = 0;
    TakeBaseBytes(&length, sizeof(length));
    const size_t position = static_cast<size_t>(m_BaseReadPosition);
    if (m_Base == nullptr || position > static_cast<size_t>(m_BaseSize) || length > m_BaseSize - position)
    {
        m_BaseReadPosition = m_BaseSize;
        return core::string();
    }
    m_BaseReadPosition += static_cast<int>(length);
    return core::string(reinterpret_cast<const char*>(m_Base + position), length);
}

void StatePacker::WriteFloatRunInParts(const uint8_t* values, size_t count, size_t baseAt, uint8_t* record, float maxDelta)
{
    // The entries the base holds whole; the rest read as zero.
    const size_t baseSize = static_cast<size_t>(m_BaseSize);
    const size_t inBase = baseAt < baseSize ? (baseSize - baseAt) / sizeof(float) : 0;
    const uint8_t* base = m_Base + (inBase != 0 ? baseAt : 0);
    static_assert(kMostFloatMarks == BitStream::kMostFlags);
    uint64_t anyMoved = 0;
    for (size_t done = 0; done < count; done += kMostFloatMarks)
    {
        const size_t part = count - done < kMostFloatMarks ? count - done : kMostFloatMarks;
        const size_t at = done * sizeof(float);
        const uint64_t moved = part >= kFloatMarkLanes && done + part <= inBase
                                   ? MarkFloatsPastDelta<Float4Native>(values + at, base + at, record + at, part, maxDelta)
                                   : MarkFloatsPastDeltaOneByOne(values + at, base + (inBase > done ? at : 0),
                                                                 inBase > done ? inBase - done : 0, record + at, part, maxDelta);
        m_Stream.WriteFlaggedWords(moved, part, values + at);
        anyMoved |= moved;
    }
    // Without a base every value counts as changed; an empty run changes nothing.
    if (anyMoved != 0 || (m_Base == nullptr && count != 0))
        m_Changed = true;
}

void StatePacker::GrowRecord(size_t size)
{
    m_NewRecord->resize(size);
}

void StatePacker::Record(const void* data, size_t size)
{
    const size_t position = static_cast<size_t>(m_NewRecordPosition);
    if (m_NewRecord->size() < position + size)
        m_NewRecord->resize(position + size);
    if (size > 0)
        std::memcpy(m_NewRecord->data() + position, data, size);
    m_NewRecordPosition += static_cast<int>(size);
}

void StatePacker::RecordBlock(const char* data, size_t size)
{
    const uint32_t length = static_cast<uint32_t>(size);
    Record(&length, sizeof(length));
    Record(data, size);
}

template <class ReadValue, class TakeBase>
void StatePacker::ReadAgainstBase(ReadValue&& readValue, TakeBase&& takeBase)
{
    bool changed = false;
    if (!m_Stream.ReadBit(changed) || (changed && !readValue()))
    {
        m_Ok = false;
        takeBase();
    }
    else if (!changed)
        takeBase();
}

template <class WriteValue>
void StatePacker::WriteAgainstBase(bool equal, WriteValue&& writeValue)
{
    m_Stream.WriteBit(!equal);
    if (!equal)
        writeValue();
    // Without a base every value counts as changed.
    if (!equal || m_Base == nullptr)
        m_Changed = true;
}

// Numbers: without a record the value's bytes; with one, against the base entry.
template <class T>
void StatePacker::SerializePlain(T& value)
{
    if (!DeltaOn())
    {
        if (m_Reading)
            m_Ok = m_Stream.Read(value) && m_Ok;
        else
        {
            WriteNumber(value);
            m_Changed = true;
        }
        return;
    }
    const T base = BaseNumber<T>();
    if (m_Reading)
        ReadAgainstBase([&] { return m_Stream.Read(value); }, [&] { value = base; });
    else
        WriteNumberAgainstBase(value == base, value);
    RecordNumber(value);
}

void StatePacker::Serialize(bool& value)
{
    uint8_t base = 0;
    if (DeltaOn())
        TakeBaseBytes(&base, sizeof(base));
    if (m_Reading)
    {
        bool read = false;
        if (m_Stream.ReadBit(read))
            value = read;
        else
        {
            m_Ok = false;
            value = base != 0;
        }
    }
    else
    {
        m_Stream.WriteBit(value);
        if (!DeltaOn() || m_Base == nullptr || value != (base != 0))
            m_Changed = true;
    }
    if (DeltaOn())
    {
        const uint8_t entry = value ? 1 : 0;
        Record(&entry, sizeof(entry));
    }
}

void StatePacker::Serialize(char& value)
{
    SerializePlain(value);
}

void StatePacker::Serialize(short& value)
{
    SerializePlain(value);
}

void StatePacker::Serialize(int& value)
{
    SerializePlain(value);
}

void StatePacker::SerializeFloatPlain(float& value)
{
    SerializePlain(value);
}

void StatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    if (m_WritingDelta)
    {
        const float components[4] = {value.x, value.y, value.z, value.w};
        WriteFloatsAgainstBase<4>(components, maxDelta);
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    if (!DeltaOn())
    {
        if (m_Reading)
            m_Ok = value.ReadCompact(m_Stream) && m_Ok;
        else
        {
            value.WriteCompact(m_Stream);
            m_Changed = true;
        }
        return;
    }
    uint32_t entry[3] = {0, 0, 0};
    static_assert(sizeof(entry) == kViewIDEntryBytes);
    TakeBaseBytes(entry, sizeof(entry));
    const NetworkViewID base{entry[0], entry[1], entry[2]};
    if (m_Reading)
        ReadAgainstBase([&] { return value.ReadCompact(m_Stream); }, [&] { value = base; });
    else
        WriteAgainstBase(value == base, [&] { value.WriteCompact(m_Stream); });
    const uint32_t record[3] = {value.m_LevelPrefix, value.m_ID, value.m_Type};
    Record(record, sizeof(record));
}

void StatePacker::WriteString(const core::string& value)
{
    StringCompressor::Instance().EncodeString(value.c_str(), kMaximumStringLength, m_Stream);
}

bool StatePacker::ReadString(core::string& value)
{
    std::vector<char> buffer(StringCompressor::kDecodeCapacity);
    const bool decoded = StringCompressor::Instance().DecodeString(buffer.data(), buffer.size(), m_Stream);
    value = decoded ? core::string(buffer.data()) : core::string();
    return decoded;
}

void StatePacker::Serialize(core::string& value)
{
    if (!DeltaOn())
    {
        if (m_Reading)
            m_Ok = ReadString(value) && m_Ok;
        else
        {
            WriteString(value);
            m_Changed = true;
        }
        return;
    }
    const core::string base = TakeBaseBlock();
    if (m_Reading)
        ReadAgainstBase([&] { return ReadString(value); }, [&] { value = base; });
    else
        WriteAgainstBase(value == base, [&] { WriteString(value); });
    RecordBlock(value.c_str(), value.size());
}

void StatePacker::Serialize(char* data, int length)
{
    const size_t size = data != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
    if (!DeltaOn())
    {
        if (m_Reading)
            m_Ok = m_Stream.ReadBytes(data, size) && m_Ok;
        else
        {
            m_Stream.WriteBytes(data, size);
            m_Changed = true;
        }
        return;
    }
    const core::string base = TakeBaseBlock();
    auto takeBase = [&] {
        if (size == 0)
            return;
        std::memset(data, 0, size);
        std::memcpy(data, base.data(), base.size() < size ? base.size() : size);
    };
    if (m_Reading)
        ReadAgainstBase([&] { return m_Stream.ReadBytes(data, size); }, takeBase);
    else
        WriteAgainstBase(base.size() == size && (size == 0 || std::memcmp(base.data(), data, size) == 0),
                         [&] { m_Stream.WriteBytes(data, size); });
    RecordBlock(data, size);
}
