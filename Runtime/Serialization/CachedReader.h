#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheReaderBase.h"

// The cursor every reading transfer reads through: one block of a source is locked at a time, and
// only the bytes of [range start, range end) may be read. Small reads are a bounds test and a copy;
// block switches and out-of-range handling are out of line.
//
// A read that leaves the range or the source's data logs the corrupt-file error once per reader, sets
// the out-of-bounds flag and yields zeros; from then on every read that crosses a block yields zeros.
// The cursor always lies within the locked block, so no read ever leaves the source's memory.
// Positions are absolute stream positions. One thread at a time.
class CachedReader
{
public:
    CachedReader() = default;
    // Inline, so that a reader that handed its block over ends without a call.
    ~CachedReader()
    {
        if (m_CacheReader != nullptr && m_BlockIndex != -1)
            m_CacheReader->UnlockCacheBlock(m_BlockIndex);
    }
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Starts reading `size` bytes at `position`; the source must outlive the reader or End.
    void InitRead(CacheReaderBase& source, size_t position, size_t size);
    // Unlocks the block and answers the position reached.
    size_t End();
    // Gives the range, the locked block, the cursor and the out-of-bounds flag to `to`, which holds
    // no block; this reader holds none afterwards. Readers that take turns on one range pass the
    // block along instead of unlocking and locking it again.
    void HandOver(CachedReader& to)
    {
        to.m_Cursor = m_Cursor;
        to.m_Block = m_Block;
        to.m_BlockEnd = m_BlockEnd;
        to.m_CacheReader = m_CacheReader;
        to.m_BlockIndex = m_BlockIndex;
        to.m_CacheSize = m_CacheSize;
        to.m_MinimumPosition = m_MinimumPosition;
        to.m_MaximumPosition = m_MaximumPosition;
        to.m_End = m_End;
        to.m_ReservedTail = m_ReservedTail;
        to.m_OutOfBoundsRead = m_OutOfBoundsRead;
        m_Cursor = nullptr;
        m_Block = nullptr;
        m_BlockEnd = nullptr;
        m_BlockIndex = -1;
    }

    void SetPosition(size_t position)
    {
        // Inside the locked block and the range: only the cursor moves.
        const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_CacheSize;
        if (!m_OutOfBoundsRead && m_BlockIndex >= 0 && position >= m_MinimumPosition && position <= m_End && position >= blockStart &&
            position - blockStart < static_cast<size_t>(m_BlockEnd - m_Block))
        {
            m_Cursor = m_Block + (position - blockStart);
            return;
        }
        SetPositionOutsideBlock(position);
    }
    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_Block) + static_cast<size_t>(m_BlockIndex) * m_CacheSize; }

    void Read(void* destination, size_t size)
    {
        if (size <= static_cast<size_t>(m_BlockEnd - m_Cursor))
        {
            CopyBytes(destination, m_Cursor, size);
            m_Cursor += size;
            return;
        }
        ReadOutsideBlock(destination, size);
    }
    // A value by itself: returned rather than copied through a pointer, so that storing it does not
    // make the compiler reload the cursor for the next field.
    template <class T>
    T ReadValue()
    {
        if (sizeof(T) <= static_cast<size_t>(m_BlockEnd - m_Cursor))
        {
            T value;
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            return value;
        }
        return ReadValueOutsideBlock<T>();
    }
    // The next `size` bytes, the cursor moved past them, when they lie in the locked block; null
    // otherwise (read them with Read). Lets a container take its elements straight from the block.
    const uint8_t* ReadInBlock(size_t size)
    {
        if (size > static_cast<size_t>(m_BlockEnd - m_Cursor))
            return nullptr;
        const uint8_t* bytes = m_Cursor;
        m_Cursor += size;
        return bytes;
    }
    // The `size` bytes at `position` when they lie in the range and the locked block; null otherwise.
    // The cursor stays where it is.
    [[gnu::always_inline]] const uint8_t* BytesInBlockAt(size_t position, size_t size) const
    {
        // A position before the block wraps to an offset past it.
        const size_t offset = position - static_cast<size_t>(m_BlockIndex) * m_CacheSize;
        const size_t held = static_cast<size_t>(m_BlockEnd - m_Block);
        if (m_BlockIndex < 0 || m_Block == nullptr || position < m_MinimumPosition || offset > held || size > held - offset)
            return nullptr;
        return m_Block + offset;
    }
    // Whether the `size` bytes at `position` lie in the range and the source, the reader unflagged: a
    // read of them, in whatever blocks, yields them.
    bool HoldsBytesAt(size_t position, size_t size) const { return !m_OutOfBoundsRead && IsInRange(position, size); }
    // The slow path of a read of at most one block that leaves the current block.
    void ReadAcrossBlocks(void* destination, size_t size);

    uint8_t ReadByteAtCursor() { return ReadValue<uint8_t>(); }
    // Positioned reads in stored byte order; the cursor ends after the value.
    uint8_t ReadUInt8(size_t position) { return ReadAt<uint8_t>(position); }
    uint16_t ReadUInt16(size_t position) { return ReadAt<uint16_t>(position); }
    uint32_t ReadUInt32(size_t position) { return ReadAt<uint32_t>(position); }
    uint64_t ReadUInt64(size_t position) { return ReadAt<uint64_t>(position); }

    void Skip(size_t size)
    {
        if (size <= static_cast<size_t>(m_BlockEnd - m_Cursor))
            m_Cursor += size;
        else
            SkipOutsideBlock(size);
    }
    // Moves to the next multiple of 4 (block sizes are multiples of 4).
    void Align()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_Block);
        Skip(((offset + 3) & ~size_t(3)) - offset);
    }

    // Whether the next `size` bytes lie within the range and the source and still leave the reserved
    // tail. When they do not, the corrupt-file error is reported (once) and the reader is flagged, as
    // for a read past the end; used to refuse stored counts the data cannot hold before anything is
    // allocated for them.
    bool ValidateReadSize(size_t size)
    {
        // The locked block never reaches past the range end or the data.
        const size_t held = static_cast<size_t>(m_BlockEnd - m_Cursor);
        if (size <= held && m_ReservedTail <= held - size)
            return true;
        return ValidateReadSizeOutsideBlock(size);
    }
    // The least bytes the elements after the one being read still take at the end of the range: a
    // count read inside an element may not claim them too. A reader of an array sets it before each
    // element (the outer value plus the later elements' least sizes) and puts the outer value back
    // after the array. InitRead clears it.
    size_t GetReservedTail() const { return m_ReservedTail; }
    void SetReservedTail(size_t bytes) { m_ReservedTail = bytes; }

    bool IsOutOfBounds() const { return m_OutOfBoundsRead; }
    // Flags the reader as after a bad read without a report: another reader of the same range made it.
    void MarkOutOfBounds() { m_OutOfBoundsRead = true; }
    CacheReaderBase* GetCacheReader() const { return m_CacheReader; }
    // The range InitRead was given.
    size_t GetRangeStart() const { return m_MinimumPosition; }
    size_t GetRangeSize() const { return m_MaximumPosition - m_MinimumPosition; }

    // A copy of a run-time size: the short copies of stored fields and small arrays stay inline
    // instead of becoming a library call each.
    static void CopyBytes(void* destination, const void* source, size_t size)
    {
        uint8_t* out = static_cast<uint8_t*>(destination);
        const uint8_t* in = static_cast<const uint8_t*>(source);
        if (__builtin_constant_p(size) || size > 32)
        {
            if (size != 0)
                std::memcpy(out, in, size);
        }
        else if (size >= 16)
            CopyOverlapping<16>(out, in, size);
        else if (size >= 8)
            CopyOverlapping<8>(out, in, size);
        else if (size >= 4)
            CopyOverlapping<4>(out, in, size);
        else if (size != 0)
        {
            // 1 to 3 bytes: first, middle and last cover them all.
            out[0] = in[0];
            out[size / 2] = in[size / 2];
            out[size - 1] = in[size - 1];
        }
    }

private:
    // Two copies of N bytes, from the start and up to the end, cover any size in [N, 2N].
    template <size_t N>
    static void CopyOverlapping(uint8_t* out, const uint8_t* in, size_t size)
    {
        uint8_t head[N];
        uint8_t tail[N];
        std::memcpy(head, in, N);
        std::memcpy(tail, in + size - N, N);
        std::memcpy(out, head, N);
        std::memcpy(out + size - N, tail, N);
    }

    // Out of line and returning the value, so that the fast path's value stays in a register.
    template <class T>
    [[gnu::noinline]] T ReadValueOutsideBlock()
    {
        T value;
        ReadOutsideBlock(&value, sizeof(T));
        return value;
    }

    template <class T>
    T ReadAt(size_t position)
    {
        T value;
        const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_CacheSize;
        const size_t held = static_cast<size_t>(m_BlockEnd - m_Block);
        if (position >= blockStart && position - blockStart <= held && sizeof(T) <= held - (position - blockStart))
        {
            m_Cursor = m_Block + (position - blockStart);
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            ReadAcrossBlocksAt(&value, position, sizeof(T));
        }
        return value;
    }

    // One test for the three limits: the range start, the range end and the source's length.
    bool IsInRange(size_t position, size_t size) const
    {
        return position >= m_MinimumPosition && position <= m_End && size <= m_End - position;
    }
    bool CheckBounds(size_t position, size_t size);
    void SetPositionOutsideBlock(size_t position);
    bool ValidateReadSizeOutsideBlock(size_t size);
    void ReportOutOfBounds();
    void LockBlock(size_t block);
    void ReadOutsideBlock(void* destination, size_t size);
    void SkipOutsideBlock(size_t size);
    void ReadAcrossBlocksAt(void* destination, size_t position, size_t size);
    // Moves the cursor to a position already checked, locking its block when it lies in another.
    void MoveTo(size_t position);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_Block = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_CacheReader = nullptr;
    int32_t m_BlockIndex = -1;
    size_t m_CacheSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    size_t m_End = 0; // min(range end, source length): no read reaches it
    size_t m_ReservedTail = 0;
    bool m_OutOfBoundsRead = false;
};
