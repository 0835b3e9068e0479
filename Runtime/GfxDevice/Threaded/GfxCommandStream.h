#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"

// The item kinds of the command stream. A command's payload is one Transfer function (see
// GfxCommandPayloads.h) that both sides run: the writer stores each item, the reader takes the same
// item from the same offset, so the two can never disagree on sizes, alignment or order. Command<id>
// and Read<id> take the payload type the command table names for id.
//   U32     4 bytes at the current position        U8      one byte in a 4-byte item
//   Ptr/U64 8 bytes at the next multiple of 8      U64Packed 8 bytes, not rounded
//   Record  N bytes (a multiple of 4) in place     Record8 as Record, 8-aligned
//   Bytes   L bytes rounded up to 4; the reader gets a pointer into the stream
// Bulk data (by address, streamed, inline) and the streamed form are the client's and the worker's
// (GfxDeviceClient::WriteBulkData, GfxDeviceWorker::ReadBulkData), on the primitives below.
constexpr uint32_t kGfxStreamPieceSize = 4096;
constexpr uint32_t kGfxMainStreamSize = 8u * 1024u * 1024u;

constexpr uint32_t GfxStreamRound4(uint64_t size)
{
    return static_cast<uint32_t>((size + 3u) & ~uint64_t(3));
}

// The writer and the reader each keep their position in a cursor of their own: commands move the
// cursor alone, and the stream's offset of that side is brought up to date only where the stream is
// used (a publish, the item calls, the stream's path of a command). Whoever moves a side's position
// directly (streamed data, a reset, a stream made anew) takes the stream from that side's Stream()
// or calls its Detach() first; the side then takes the stream's position afresh at its next item.
// The reader's cursor: where it reads, and up to where the stream has granted it bytes. limit 0 means
// the stream holds the position (nothing was read since it was taken, or the stream was handed out).
// Positions are held 64 bits wide: a bound check adds to them with no widening move and no overflow.
struct GfxStreamCursor
{
    const uint8_t* data = nullptr;
    uint64_t offset = 0;
    uint64_t limit = 0;
    static GfxStreamCursor Reader(const ProducerConsumerBuffer& stream)
    {
        return {stream.GetData(), stream.GetReaderOffset(), stream.GetReaderLimit()};
    }
};

// How a payload goes to a command's out-of-line path: plain data by value, so the caller's payload
// never has its address taken and can stay in registers; anything else (stores the reader fills) by
// reference.
template <class Payload>
using GfxPayloadArgument = std::conditional_t<std::is_trivially_copyable_v<Payload>, Payload, Payload&>;

// Copies an item between the stream and a payload. A small record goes word by word: one built field
// by field just before comes straight from the stores that made it instead of through a wider load
// that waits for them, and one read from the stream lands in the payload's fields, which can then
// stay in registers.
inline void GfxStreamCopy(void* target, const void* source, uint32_t size)
{
    constexpr uint32_t kWordCopyLimit = 32;
    if (size <= kWordCopyLimit && size % 4 == 0)
    {
#pragma GCC unroll 8
        for (uint32_t at = 0; at < size; at += 4)
        {
            uint32_t word;
            std::memcpy(&word, static_cast<const uint8_t*>(source) + at, 4);
            asm("" : "+r"(word));
            std::memcpy(static_cast<uint8_t*>(target) + at, &word, 4);
        }
    }
    else if (size != 0)
    {
        std::memcpy(target, source, size);
    }
}

// Commands go through the writer's cursor into space already known to lie below the next publish
// point and the writer's limit (GfxStreamCursor on the two sides' cursors). Patch positions come from
// Offset, not from the stream.
class GfxCommandWriter
{
public:
    static constexpr bool kReading = false;

    explicit GfxCommandWriter(ProducerConsumerBuffer& stream) : m_Stream(&stream) {}
    // Hands the stream out with everything written in it; the next write takes the stream's
    // position afresh, so the caller may write, reset or remake the stream meanwhile.
    ProducerConsumerBuffer& Stream()
    {
        Detach();
        return *m_Stream;
    }
    void Detach()
    {
        Sync();
        m_Copy = Copy{};
    }
    // Where the next item starts (before its alignment): the stream's writer offset as it would be.
    uint32_t Offset() const { return m_Copy.end != 0 ? static_cast<uint32_t>(m_Copy.offset) : m_Stream->GetWriterOffset(); }

    // Null (logged by the buffer) when the item can never fit; the caller stops writing then. The
    // copy follows, so a command after bulk items keeps the quick path.
    void* Reserve(uint32_t size, uint32_t alignment)
    {
        Sync();
        void* item = m_Stream->ReserveWrite(size, alignment);
        m_Copy = Copy::Of(*m_Stream, m_Published);
        return item;
    }

    void U32(const uint32_t& value) { Store(&value, 4, 4); }
    void I32(const int32_t& value) { Store(&value, 4, 4); }
    void F32(const float& value) { Store(&value, 4, 4); }
    void U8(const uint8_t& value)
    {
        // Bytes 1-3 of the item stay as they were.
        if (void* item = Reserve(4, 4))
            std::memcpy(item, &value, 1);
    }
    template <class T>
    void Ptr(T* const& pointer)
    {
        static_assert(sizeof(pointer) == 8, "64-bit addresses");
        Store(&pointer, 8, 8);
    }
    void U64(const uint64_t& value) { Store(&value, 8, 8); }
    void U64Packed(const uint64_t& value) { Store(&value, 8, 4); }
    template <class T>
    void Record(const T& record)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "records are plain data in 4-byte words");
        Store(&record, sizeof(T), 4);
    }
    template <class T>
    void Record8(const T& record)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 8 == 0, "8-aligned records are 8-byte multiples");
        Store(&record, sizeof(T), 8);
    }
    // count records as one item.
    template <class T>
    void Array(const T* const& items, uint32_t count, uint32_t alignment = 4)
    {
        Store(items, static_cast<uint32_t>(sizeof(T)) * count, alignment);
    }
    void Bytes(const void* const& data, uint32_t size)
    {
        if (void* item = Reserve(GfxStreamRound4(size), 4); item != nullptr && size != 0)
            std::memcpy(item, data, size);
    }
    // A command's id; the payload follows. Before it, everything written since the last publish goes
    // out once it reaches an eighth of the buffer: the reader consumes only what was published, and a
    // ring full of unpublished commands would leave both sides waiting. Publishing only here, between
    // commands, keeps the reader's in-place items of a command valid until it has used them.
    void Id(GfxCommandId id)
    {
        if (Position() - m_Published >= m_Stream->GetCapacity() / kPublishFraction)
            Publish();
        U32(static_cast<uint32_t>(id));
    }
    void Publish()
    {
        Sync();
        m_Stream->PublishWrites();
        m_Published = Position();
        m_Copy = Copy::Of(*m_Stream, m_Published);
    }
    // The id and the payload its table row names, at the positions the item-by-item calls give. A
    // command whose bound (GfxCommandBound) stays below the cursor's end is placed from the cursor
    // with one check; one that may pass it (a publish, a wrap, a wait, growth) goes the stream's way.
    template <GfxCommandId Id>
    void Command(GfxCommandPayload<Id>& payload)
    {
        WriteCommand(static_cast<uint32_t>(Id), payload);
    }

private:
    static constexpr uint32_t kPublishFraction = 8;
    // The writer's side of the stream as the writer last took it, its position moved on by the
    // commands placed since, and where the cursor must stop: a command that ends at or below end
    // fits below the limit and needs no publish before it. end 0 means the stream holds the position
    // (nothing was placed since it was taken, or the stream was handed out).
    struct Copy
    {
        uint8_t* data = nullptr;
        uint64_t offset = 0;
        uint64_t end = 0;
        static Copy Of(const ProducerConsumerBuffer& stream, uint32_t published)
        {
            const uint32_t offset = stream.GetWriterOffset();
            const uint32_t limit = stream.GetWriterLimit();
            const uint32_t unpublished = stream.GetWriterBase() + offset - published;
            const uint32_t threshold = stream.GetCapacity() / kPublishFraction;
            const uint64_t publishAt = static_cast<uint64_t>(offset) + (unpublished < threshold ? threshold - unpublished : 0);
            return {stream.GetData(), offset, std::min<uint64_t>(publishAt, limit)};
        }
    };
    // What the stream's path leaves behind for the next command.
    struct State
    {
        Copy copy;
        uint32_t published;
    };
    // The cursor's position into the stream, where the stream's own calls expect it.
    void Sync()
    {
        if (m_Copy.end != 0)
            m_Stream->SetWriterOffset(static_cast<uint32_t>(m_Copy.offset));
    }
    template <class Payload>
    [[gnu::always_inline]] inline void WriteCommand(uint32_t id, Payload& payload);
    // Out of line, so the common case stays small enough to inline at every write. It works on the
    // stream alone and hands the cursor back, so a writer that lives in a caller's frame keeps its
    // cursor in registers across commands.
    template <class Payload>
    [[gnu::noinline]] static State WriteCommandOnStream(ProducerConsumerBuffer& stream, uint32_t published, uint32_t id,
                                                        GfxPayloadArgument<Payload> payload);
    uint32_t Position() const { return m_Stream->GetWriterBase() + Offset(); }
    uint32_t m_Published = 0;
    Copy m_Copy;

    void Store(const void* data, uint32_t size, uint32_t alignment)
    {
        if (void* item = Reserve(size, alignment); item != nullptr && size != 0)
            std::memcpy(item, data, size);
    }
    ProducerConsumerBuffer* m_Stream;
};

// The reader's item calls over a local cursor between an offset and the reader's limit. An item that
// does not end at or below the limit sets overflow: every item from there reads zeros, and the caller
// reads the command item by item instead.
class GfxCommandReadCursor
{
public:
    static constexpr bool kReading = true;

    GfxCommandReadCursor(const uint8_t* data, uint64_t offset, uint64_t limit) : m_Data(data), m_Offset(offset), m_Limit(limit) {}
    uint64_t Offset() const { return m_Offset; }
    bool Overflowed() const { return m_Overflow; }

    void U32(uint32_t& value) { Item(&value, 4, 4); }
    void I32(int32_t& value) { Item(&value, 4, 4); }
    void F32(float& value) { Item(&value, 4, 4); }
    void U8(uint8_t& value)
    {
        uint64_t start = 0;
        value = Take(4, 4, start) ? m_Data[start] : 0;
    }
    template <class T>
    void Ptr(T*& pointer) { Item(&pointer, 8, 8); }
    void U64(uint64_t& value) { Item(&value, 8, 8); }
    void U64Packed(uint64_t& value) { Item(&value, 8, 4); }
    template <class T>
    void Record(T& record) { Item(&record, sizeof(T), 4); }
    template <class T>
    void Record8(T& record) { Item(&record, sizeof(T), 8); }
    template <class T>
    void Array(const T*& items, uint32_t count, uint32_t alignment = 4)
    {
        items = reinterpret_cast<const T*>(Reserve(static_cast<uint32_t>(sizeof(T)) * count, alignment));
    }
    void Bytes(const void*& data, uint32_t size) { data = Reserve(GfxStreamRound4(size), 4); }

private:
    // The item's start when it ends at or below the limit; false (and overflow) when it does not.
    bool Take(uint32_t size, uint32_t alignment, uint64_t& start)
    {
        // Alignments are 4 or 8, as in the buffer's own reservation.
        start = alignment > 4 ? (m_Offset + alignment - 1) & ~uint64_t(alignment - 1) : m_Offset;
        const uint64_t end = start + size;
        if (m_Overflow || end > m_Limit) [[unlikely]]
        {
            m_Overflow = true;
            return false;
        }
        m_Offset = end;
        return true;
    }
    const uint8_t* Reserve(uint32_t size, uint32_t alignment)
    {
        uint64_t start = 0;
        return Take(size, alignment, start) ? m_Data + start : nullptr;
    }
    void Item(void* value, uint32_t size, uint32_t alignment)
    {
        uint64_t start = 0;
        if (Take(size, alignment, start)) [[likely]]
            GfxStreamCopy(value, m_Data + start, size);
        else
            std::memset(value, 0, size);
    }

    const uint8_t* m_Data;
    uint64_t m_Offset;
    uint64_t m_Limit;
    bool m_Overflow = false;
};

// The most bytes a payload's items take from any 4-byte position: each 8-aligned item may skip a
// word first. Runs the writer's Transfer, so counts and sizes are the payload's own; for a payload of
// fixed items it is a constant.
class GfxCommandBound
{
public:
    static constexpr bool kReading = false;
    static constexpr uint64_t kAlignmentSkip = 4;
    uint64_t bytes = 0;

    void U32(const uint32_t&) { bytes += 4; }
    void I32(const int32_t&) { bytes += 4; }
    void F32(const float&) { bytes += 4; }
    void U8(const uint8_t&) { bytes += 4; }
    template <class T>
    void Ptr(T* const&) { bytes += kAlignmentSkip + 8; }
    void U64(const uint64_t&) { bytes += kAlignmentSkip + 8; }
    void U64Packed(const uint64_t&) { bytes += 8; }
    template <class T>
    void Record(const T&) { bytes += sizeof(T); }
    template <class T>
    void Record8(const T&) { bytes += kAlignmentSkip + sizeof(T); }
    template <class T>
    void Array(const T* const&, uint32_t count, uint32_t alignment = 4)
    {
        bytes += (alignment > 4 ? kAlignmentSkip : 0) + static_cast<uint64_t>(sizeof(T)) * count;
    }
    void Bytes(const void* const&, uint32_t size) { bytes += GfxStreamRound4(size); }
};

// The writer's items into space already known to lie below the limit: no check per item, the
// positions (and skipped words) those of the item-by-item calls.
class GfxCommandPlacer
{
public:
    static constexpr bool kReading = false;

    GfxCommandPlacer(uint8_t* data, uint64_t offset) : m_Data(data), m_Offset(offset) {}
    uint64_t Offset() const { return m_Offset; }

    void U32(const uint32_t& value) { Place(&value, 4, 4); }
    void I32(const int32_t& value) { Place(&value, 4, 4); }
    void F32(const float& value) { Place(&value, 4, 4); }
    void U8(const uint8_t& value)
    {
        // Bytes 1-3 of the item stay as they were.
        std::memcpy(m_Data + m_Offset, &value, 1);
        m_Offset += 4;
    }
    template <class T>
    void Ptr(T* const& pointer) { Place(&pointer, 8, 8); }
    void U64(const uint64_t& value) { Place(&value, 8, 8); }
    void U64Packed(const uint64_t& value) { Place(&value, 8, 4); }
    template <class T>
    void Record(const T& record) { Place(&record, sizeof(T), 4); }
    template <class T>
    void Record8(const T& record) { Place(&record, sizeof(T), 8); }
    template <class T>
    void Array(const T* const& items, uint32_t count, uint32_t alignment = 4)
    {
        Place(items, static_cast<uint32_t>(sizeof(T)) * count, alignment);
    }
    void Bytes(const void* const& data, uint32_t size)
    {
        if (size != 0)
            std::memcpy(m_Data + m_Offset, data, size);
        m_Offset += GfxStreamRound4(size);
    }

private:
    void Place(const void* value, uint32_t size, uint32_t alignment)
    {
        if (alignment > 4)
            m_Offset = (m_Offset + alignment - 1) & ~(alignment - 1);
        uint8_t* target = m_Data + m_Offset;
        m_Offset += size;
        GfxStreamCopy(target, value, size);
    }

    uint8_t* m_Data;
    uint64_t m_Offset;
};

template <class Payload>
inline void GfxCommandWriter::WriteCommand(uint32_t value, Payload& payload)
{
    GfxCommandBound bound;
    bound.U32(value);
    payload.Transfer(bound);
    const Copy copy = m_Copy;
    // Publishing, waiting, wrapping and growing all happen on the stream's path.
    if (copy.offset + bound.bytes <= copy.end) [[likely]]
    {
        GfxCommandPlacer place(copy.data, copy.offset);
        place.U32(value);
        payload.Transfer(place);
        m_Copy.offset = place.Offset();
        return;
    }
    Sync();
    const State state = WriteCommandOnStream<Payload>(*m_Stream, m_Published, value, payload);
    m_Copy = state.copy;
    m_Published = state.published;
}

template <class Payload>
GfxCommandWriter::State GfxCommandWriter::WriteCommandOnStream(ProducerConsumerBuffer& stream, uint32_t published,
                                                               uint32_t value, GfxPayloadArgument<Payload> payload)
{
    if (stream.GetWriterBase() + stream.GetWriterOffset() - published >= stream.GetCapacity() / kPublishFraction)
    {
        stream.PublishWrites();
        published = stream.GetWriterBase() + stream.GetWriterOffset();
    }
    const uint32_t offset = stream.GetWriterOffset();
    GfxCommandBound bound;
    bound.U32(value);
    payload.Transfer(bound);
    if (offset + bound.bytes <= stream.GetWriterLimit())
    {
        GfxCommandPlacer place(stream.GetData(), offset);
        place.U32(value);
        payload.Transfer(place);
        stream.SetWriterOffset(static_cast<uint32_t>(place.Offset()));
    }
    else
    {
        GfxCommandWriter items(stream);
        items.U32(value);
        payload.Transfer(items);
    }
    return {Copy::Of(stream, published), published};
}

// An inline item needs room for itself and its command's leading items in one lap of the ring.
constexpr uint32_t kGfxCommandHeaderAllowance = 256;

class GfxCommandReader
{
public:
    static constexpr bool kReading = true;

    explicit GfxCommandReader(ProducerConsumerBuffer& stream) : m_Stream(&stream) {}
    // Hands the stream out with the reader's position in it; the next read takes the stream's
    // position afresh.
    ProducerConsumerBuffer& Stream()
    {
        Detach();
        return *m_Stream;
    }
    void Detach()
    {
        Sync();
        m_Cursor = GfxStreamCursor{};
    }
    // The cursor's position into the stream; the cursor stays in use.
    void Sync()
    {
        if (m_Cursor.limit != 0)
            m_Stream->SetReaderOffset(static_cast<uint32_t>(m_Cursor.offset));
    }
    uint32_t Offset() const { return m_Cursor.limit != 0 ? static_cast<uint32_t>(m_Cursor.offset) : m_Stream->GetReaderOffset(); }
    // The position read so far stays with the stream it was read from.
    void SetStream(ProducerConsumerBuffer& stream)
    {
        if (&stream == m_Stream)
            return;
        Detach();
        m_Stream = &stream;
    }

    // Waits for the writer when the item is not published yet. Debug builds check that the item lies
    // in the buffer; a read that fails answers zero bytes.
    const void* Reserve(uint32_t size, uint32_t alignment)
    {
        Sync();
        const void* item = m_Stream->ReserveRead(size, alignment);
        m_Cursor = GfxStreamCursor::Reader(*m_Stream);
#ifndef NDEBUG
        CheckBounds(item, size);
#endif
        return item;
    }

    void U32(uint32_t& value) { Load(&value, 4, 4); }
    void I32(int32_t& value) { Load(&value, 4, 4); }
    void F32(float& value) { Load(&value, 4, 4); }
    void U8(uint8_t& value) { Load4ByteItemByte(value); }
    template <class T>
    void Ptr(T*& pointer)
    {
        Load(&pointer, 8, 8);
    }
    void U64(uint64_t& value) { Load(&value, 8, 8); }
    void U64Packed(uint64_t& value) { Load(&value, 8, 4); }
    template <class T>
    void Record(T& record)
    {
        Load(&record, sizeof(T), 4);
    }
    template <class T>
    void Record8(T& record)
    {
        Load(&record, sizeof(T), 8);
    }
    // In place: items points into the stream (valid until the reader publishes past it).
    template <class T>
    void Array(const T*& items, uint32_t count, uint32_t alignment = 4)
    {
        items = static_cast<const T*>(Reserve(static_cast<uint32_t>(sizeof(T)) * count, alignment));
    }
    void Bytes(const void*& data, uint32_t size) { data = Reserve(GfxStreamRound4(size), 4); }
    // A command's id, from the reader's cursor while it lies below the limit.
    uint32_t Id()
    {
        const GfxStreamCursor cursor = m_Cursor;
        const uint64_t end = cursor.offset + 4;
        if (end <= cursor.limit) [[likely]]
        {
            uint32_t id;
            CopyOut(&id, cursor.data + cursor.offset, 4);
            m_Cursor.offset = end;
            return id;
        }
        Sync();
        const IdState state = ReadIdOnStream(*m_Stream);
        m_Cursor = state.cursor;
        return state.id;
    }
    void Publish()
    {
        Sync();
        m_Stream->PublishReads();
    }
    // The payload of the command Id just read, as the writer's Command laid it out: from a local
    // cursor while it lies below the reader's limit, else item by item (waiting, wrapping).
    template <GfxCommandId Id>
    void Read(GfxCommandPayload<Id>& payload)
    {
        ReadPayload(payload);
    }

private:
    struct IdState
    {
        GfxStreamCursor cursor;
        uint32_t id;
    };
    // The stream's paths, out of line and on the stream alone: they hand the cursor back.
    [[gnu::noinline]] static IdState ReadIdOnStream(ProducerConsumerBuffer& stream)
    {
        GfxCommandReader items(stream);
        uint32_t id = 0;
        items.U32(id);
        return {GfxStreamCursor::Reader(stream), id};
    }
    template <class Payload>
    struct PayloadState
    {
        Payload payload;
        GfxStreamCursor cursor;
    };
    template <class Payload>
    [[gnu::noinline]] static GfxStreamCursor ReadPayloadOnStream(ProducerConsumerBuffer& stream, Payload& payload)
    {
        GfxCommandReader items(stream);
        payload.Transfer(items);
        return GfxStreamCursor::Reader(stream);
    }
    template <class Payload>
    [[gnu::noinline]] static PayloadState<Payload> ReadPayloadCopyOnStream(ProducerConsumerBuffer& stream, Payload payload)
    {
        GfxCommandReader items(stream);
        payload.Transfer(items);
        return {payload, GfxStreamCursor::Reader(stream)};
    }
    template <class Payload>
    void ReadPayload(Payload& payload)
    {
        const GfxStreamCursor copy = m_Cursor;
        GfxCommandReadCursor cursor(copy.data, copy.offset, copy.limit);
        payload.Transfer(cursor);
        if (!cursor.Overflowed()) [[likely]]
        {
            m_Cursor.offset = cursor.Offset();
            return;
        }
        Sync();
        ProducerConsumerBuffer& stream = *m_Stream;
        if constexpr (std::is_trivially_copyable_v<Payload>)
        {
            const PayloadState<Payload> state = ReadPayloadCopyOnStream(stream, payload);
            payload = state.payload;
            m_Cursor = state.cursor;
        }
        else
        {
            m_Cursor = ReadPayloadOnStream(stream, payload);
        }
    }
    void CheckBounds(const void*& item, uint32_t size) const;
    // Debug builds check the item first; a read that fails answers zero bytes.
    void CopyOut(void* out, const void* item, uint32_t size) const
    {
#ifndef NDEBUG
        CheckBounds(item, size);
        if (item == nullptr)
        {
            std::memset(out, 0, size);
            return;
        }
#endif
        std::memcpy(out, item, size);
    }
    void Load(void* out, uint32_t size, uint32_t alignment)
    {
        if (const void* item = Reserve(size, alignment))
            std::memcpy(out, item, size);
        else
            std::memset(out, 0, size);
    }
    void Load4ByteItemByte(uint8_t& value)
    {
        const void* item = Reserve(4, 4);
        value = item != nullptr ? *static_cast<const uint8_t*>(item) : 0;
    }
    ProducerConsumerBuffer* m_Stream;
    GfxStreamCursor m_Cursor;
};

// Bytes the streamed form of size bytes occupies: the size word, then each piece rounded to 4 and its
// marker word.
constexpr uint64_t GfxStreamedFormSize(uint64_t size)
{
    const uint64_t pieces = (size + kGfxStreamPieceSize - 1) / kGfxStreamPieceSize;
    return 4 + GfxStreamRound4(size) + 4 * pieces;
}
