#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/NetKit/BitStream.h"

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Networking/FloatDeltaMarks.h"
#include "Runtime/Networking/NetworkViewID.h"

// Reads or writes typed values through a kit bit stream, one call per value for both directions. With
// a new record it delta-compresses against the base record (the last state sent or received) and
// records every value packed; without one it writes plain values. The stream, base and record are
// not owned and must outlive the packer. Reads never stop the caller: a short read clears ok and
// leaves the base value (or zero); check IsOk after a whole state.
class StatePacker
{
public:
    static constexpr size_t kMaximumStringLength = 4096;

    // Without delta.
    StatePacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}
    // With delta: base may be null (every entry reads as zero or empty); newRecord receives the entries.
    // Inline: a packer is made for every state sent.
    StatePacker(BitStream& stream, std::vector<uint8_t>* newRecord, const uint8_t* base, int baseSize, bool reading)
        : m_Stream(stream), m_Base(base), m_BaseSize(base != nullptr && baseSize > 0 ? baseSize : 0),
          m_NewRecord(newRecord), m_Reading(reading), m_WritingDelta(newRecord != nullptr && !reading)
    {
    }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    void Serialize(int& value);
    // Within the maximum delta of the base a 0 bit, and the base is recorded rather than the value, so
    // the value the peers hold drifts at most by the maximum delta; else a 1 bit and the 32-bit value.
    // Written inline: a state is mostly floats.
    void Serialize(float& value, float maxDelta)
    {
        if (m_WritingDelta)
            WriteFloatsAgainstBase<1>(&value, maxDelta);
        else
            SerializeFloatPlain(value);
    }
    void Serialize(Vector3f& value, float maxDelta)
    {
        if (m_WritingDelta)
        {
            const float components[3] = {value.x, value.y, value.z};
            WriteFloatsAgainstBase<3>(components, maxDelta);
            return;
        }
        Serialize(value.x, maxDelta);
        Serialize(value.y, maxDelta);
        Serialize(value.z, maxDelta);
    }
    // A run of count values, packed as count calls of the one-value form pack them; writing with a
    // record, the run takes the stream's and the record's room once.
    void Serialize(float* values, int count, float maxDelta)
    {
        if (m_WritingDelta)
            WriteFloatRunAgainstBase(values, count > 0 ? static_cast<size_t>(count) : 0, maxDelta);
        else
            for (int i = 0; i < count; ++i)
                SerializeFloatPlain(values[i]);
    }
    void Serialize(Vector3f* values, int count, float maxDelta)
    {
        if (m_WritingDelta)
            WriteFloatRunAgainstBase(values, count > 0 ? static_cast<size_t>(count) * kVectorFloats : 0, maxDelta);
        else
            for (int i = 0; i < count; ++i)
                Serialize(values[i], maxDelta);
    }
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(core::string& value);
    // A block of exactly length bytes at data.
    void Serialize(char* data, int length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    BitStream& GetStream() { return m_Stream; }

private:
    // A run of vectors is packed as their floats in a row, read from their bytes.
    static constexpr size_t kVectorFloats = 3;
    static_assert(sizeof(Vector3f) == kVectorFloats * sizeof(float));

    bool DeltaOn() const { return m_NewRecord != nullptr; }
    void TakeBaseBytes(void* out, size_t size);
    // The next base entry of a number (zero past the end).
    template <class T>
    T BaseNumber()
    {
        T base{};
        const size_t position = static_cast<size_t>(m_BaseReadPosition);
        if (position + sizeof(T) <= static_cast<size_t>(m_BaseSize))
            std::memcpy(&base, m_Base + position, sizeof(T));
        m_BaseReadPosition += static_cast<int>(sizeof(T));
        return base;
    }
    template <class T>
    void RecordNumber(const T& value)
    {
        const size_t position = static_cast<size_t>(m_NewRecordPosition);
        if (m_NewRecord->size() < position + sizeof(T))
            GrowRecord(position + sizeof(T));
        std::memcpy(m_NewRecord->data() + position, &value, sizeof(T));
        m_NewRecordPosition += static_cast<int>(sizeof(T));
    }
    void GrowRecord(size_t size);
    // A number's bytes, without a record.
    template <class T>
    void WriteNumber(const T& value)
    {
        if constexpr (sizeof(T) <= sizeof(uint32_t))
            m_Stream.WriteBitsFirstHigh(BitStream::InWriteOrder(value), 8 * sizeof(T));
        else
            m_Stream.Write(value);
    }
    // A number with a record: a 0 bit when equal to the base, else a 1 bit and the value, in one
    // write; changed.
    template <class T>
    void WriteNumberAgainstBase(bool equal, const T& value)
    {
        static_assert(sizeof(T) <= sizeof(uint32_t));
        constexpr unsigned kValueBits = 8 * sizeof(T);
        const uint64_t changedAndValue = uint64_t{1} << kValueBits | BitStream::InWriteOrder(value);
        m_Stream.WriteBitsFirstHigh(equal ? 0 : changedAndValue, equal ? 1 : 1 + kValueBits);
        // Without a base every value counts as changed.
        if (!equal || m_Base == nullptr)
            m_Changed = true;
    }
    void SerializeFloatPlain(float& value);
    // Count floats written with a record, as count calls of the float's rule would write them: the
    // stream's and the record's room taken once, the values through a cursor.
    template <int Count>
    void WriteFloatsAgainstBase(const float* values, float maxDelta)
    {
        constexpr unsigned kFloatBits = 8 * sizeof(float);
        BitStream::Cursor cursor = m_Stream.Reserve(Count * (1 + kFloatBits));
        const size_t recordAt = static_cast<size_t>(m_NewRecordPosition);
        if (m_NewRecord->size() < recordAt + Count * sizeof(float))
            GrowRecord(recordAt + Count * sizeof(float));
        uint8_t* record = m_NewRecord->data() + recordAt;
        size_t baseAt = static_cast<size_t>(m_BaseReadPosition);
        bool changed = m_Base == nullptr;
        for (int i = 0; i < Count; ++i, baseAt += sizeof(float))
        {
            // An entry past the end of the base reads as zero.
            float base = 0.0f;
            if (baseAt + sizeof(float) <= static_cast<size_t>(m_BaseSize))
                std::memcpy(&base, m_Base + baseAt, sizeof(float));
            const float value = values[i];
            const bool withinDelta = std::fabs(value - base) <= maxDelta;
            const uint64_t changedAndValue = uint64_t{1} << kFloatBits | BitStream::InWriteOrder(value);
            cursor.Put(withinDelta ? 0 : changedAndValue, withinDelta ? 1 : 1 + kFloatBits);
            const float recorded = withinDelta ? base : value;
            std::memcpy(record + i * sizeof(float), &recorded, sizeof(float));
            changed = changed || !withinDelta;
        }
        m_Stream.Commit(cursor);
        m_BaseReadPosition = static_cast<int>(baseAt);
        m_NewRecordPosition += static_cast<int>(Count * sizeof(float));
        if (changed)
            m_Changed = true;
    }
    // count floats read from the bytes at floats (the components of floats or vectors in a row),
    // written with a record as one call of the float's rule per float would write them: the record's
    // room taken once, the floats compared four at a time, then their flags and moved values written
    // in one pass for up to 64 floats. Inline: the usual run is a handful of floats, packed for every
    // state sent.
    void WriteFloatRunAgainstBase(const void* floats, size_t count, float maxDelta)
    {
        const size_t bytes = count * sizeof(float);
        const size_t recordAt = static_cast<size_t>(m_NewRecordPosition);
        if (m_NewRecord->size() < recordAt + bytes)
            GrowRecord(recordAt + bytes);
        uint8_t* record = m_NewRecord->data() + recordAt;
        const size_t baseAt = static_cast<size_t>(m_BaseReadPosition);
        m_BaseReadPosition += static_cast<int>(bytes);
        m_NewRecordPosition += static_cast<int>(bytes);
        const uint8_t* values = static_cast<const uint8_t*>(floats);
        // The usual run: every entry in the base, four floats or more, one pass of flags.
        if (count >= kFloatMarkLanes && count <= kMostFloatMarks && baseAt + bytes <= static_cast<size_t>(m_BaseSize)) [[likely]]
        {
            const uint64_t moved = MarkFloatsPastDelta<Float4Native>(values, m_Base + baseAt, record, count, maxDelta);
            m_Stream.WriteFlaggedWords(moved, count, values);
            if (moved != 0)
                m_Changed = true;
            return;
        }
        WriteFloatRunInParts(values, count, baseAt, record, maxDelta);
    }
    // The other runs: none, fewer than four floats, more than 64, or a base that ends inside them
    // (without a base, every entry reads as zero).
    void WriteFloatRunInParts(const uint8_t* values, size_t count, size_t baseAt, uint8_t* record, float maxDelta);
    core::string TakeBaseBlock();
    void Record(const void* data, size_t size);
    void RecordBlock(const char* data, size_t size);
    template <class T>
    void SerializePlain(T& value);
    // Reading with a record: the changed bit, then readValue on 1 or takeBase on 0; a read that runs
    // out of bits clears ok and takes the base.
    template <class ReadValue, class TakeBase>
    void ReadAgainstBase(ReadValue&& readValue, TakeBase&& takeBase);
    // Writing with a record: a 0 bit when equal to the base, else a 1 bit, writeValue and changed.
    template <class WriteValue>
    void WriteAgainstBase(bool equal, WriteValue&& writeValue);
    void WriteString(const core::string& value);
    bool ReadString(core::string& value);

    BitStream& m_Stream;
    int m_BaseReadPosition = 0;
    const uint8_t* m_Base = nullptr;
    int m_BaseSize = 0;
    std::vector<uint8_t>* m_NewRecord = nullptr;
    int m_NewRecordPosition = 0;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_Ok = true;
    bool m_WritingDelta = false; // writing with a new record
};
