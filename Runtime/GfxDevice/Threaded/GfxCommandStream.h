#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"

// The item kinds of the command stream. A command's payload is one Transfer function (see
// GfxCommandPayloads.h) that both sides run: the writer stores each item, the reader takes the same
// item from the same offset, so the two can never disagree on sizes, alignment or order.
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

class GfxCommandWriter
{
public:
    static constexpr bool kReading = false;

    explicit GfxCommandWriter(ProducerConsumerBuffer& stream) : m_Stream(&stream) {}
    ProducerConsumerBuffer& Stream() const { return *m_Stream; }

    // Null (logged by the buffer) when the item can never fit; the caller stops writing then.
    void* Reserve(uint32_t size, uint32_t alignment) { return m_Stream->ReserveWrite(size, alignment); }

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
        m_Stream->PublishWrites();
        m_Published = Position();
    }

private:
    static constexpr uint32_t kPublishFraction = 8;
    uint32_t Position() const { return m_Stream->GetWriterBase() + m_Stream->GetWriterOffset(); }
    uint32_t m_Published = 0;

    void Store(const void* data, uint32_t size, uint32_t alignment)
    {
        if (void* item = Reserve(size, alignment); item != nullptr && size != 0)
            std::memcpy(item, data, size);
    }
    ProducerConsumerBuffer* m_Stream;
};

// An inline item needs room for itself and its command's leading items in one lap of the ring.
constexpr uint32_t kGfxCommandHeaderAllowance = 256;

class GfxCommandReader
{
public:
    static constexpr bool kReading = true;

    explicit GfxCommandReader(ProducerConsumerBuffer& stream) : m_Stream(&stream) {}
    ProducerConsumerBuffer& Stream() const { return *m_Stream; }
    void SetStream(ProducerConsumerBuffer& stream) { m_Stream = &stream; }

    // Waits for the writer when the item is not published yet. Debug builds check that the item lies
    // in the buffer; a read that fails answers zero bytes.
    const void* Reserve(uint32_t size, uint32_t alignment)
    {
        const void* item = m_Stream->ReserveRead(size, alignment);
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
    uint32_t Id()
    {
        uint32_t id = 0;
        U32(id);
        return id;
    }
    void Publish() { m_Stream->PublishReads(); }

private:
    void CheckBounds(const void*& item, uint32_t size) const;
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
};

// Bytes the streamed form of size bytes occupies: the size word, then each piece rounded to 4 and its
// marker word.
constexpr uint64_t GfxStreamedFormSize(uint64_t size)
{
    const uint64_t pieces = (size + kGfxStreamPieceSize - 1) / kGfxStreamPieceSize;
    return 4 + GfxStreamRound4(size) + 4 * pieces;
}
