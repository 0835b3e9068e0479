// The archive reader's block cache: decoded blocks shared between readers, streamed blocks decoded
// window by window by one reader at a time.

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

namespace
{
// Waiting for another thread's decode of the same block.
constexpr double kBusyPollSeconds = 0.01;

// Claims the entry by moving busy from 0 to 1; false when another thread has it. The exchange is
// the strong one because callers try once: a spurious failure would make a free entry look taken.
bool TryMarkBusy(ArchiveBlockCacheEntry* entry)
{
    int32_t expected = 0;
    return entry->busy.compare_exchange_strong(expected, 1);
}
} // namespace

// An id outside the table yields null, which CheckBlockReadable and DecodeNextWindow turn into -1.
// Also entered with m_CacheMutex already held, through ResetCacheEntry and FreeCacheEntry, so that
// mutex has to let its owner lock it again.
IDecompressor* ArchiveStorageReader::GetDecompressor(int compression)
{
    if (compression < 0 || compression >= kCompressionTypeCount)
        return nullptr;
    // One codec per id, made once.
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_Decompressors[compression] == nullptr)
        m_Decompressors[compression] = CreateDecompressor(compression, MemoryLabel::File);
    return m_Decompressors[compression];
}

// Returns a counted entry, or null when no cached one serves. Readers share a block that was
// decoded whole, with busy at 0; a streamed entry has one reader, with busy at 1 until
// ReleaseBlock. The calling thread must not hold m_CacheMutex yet, since the wait gives up only
// the lock taken here.
ArchiveBlockCacheEntry* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t inner)
{
    const bool streamed = IsStreamed(block);
    Mutex::AutoLock lock(m_CacheMutex);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
    {
        if (entry->blockIndex != block)
            continue;
        if (!streamed)
        {
            // Counted first so that the entry cannot be recycled while this thread waits.
            entry->refCount.fetch_add(1);
            // AcquireBlock's failure path takes this mutex before it clears busy, so waiting with
            // it held would deadlock. The array may grow meanwhile; both outcomes below return, so
            // the loop does not go on with an old iterator.
            m_CacheMutex.Unlock();
            while (entry->busy.load() != 0)
                ThreadSleep(kBusyPollSeconds);
            m_CacheMutex.Lock();
            // Its decode failed and it was reset meanwhile.
            if (entry->blockIndex != block)
            {
                entry->refCount.fetch_sub(1);
                return nullptr;
            }
            entry->lastUse = NextStamp();
            return entry;
        }
        // An entry claimed by another reader is passed over; a further entry may hold the same
        // streamed block at another window.
        if (!TryMarkBusy(entry))
            continue;
        // The end itself is a hit, because DecodeNextWindow continues from there. A window that
        // starts at 100 and holds 50 bytes accepts inner from 100 to 150. Earlier positions do not
        // match, as the stream only runs forward.
        const uint32_t windowEnd = entry->windowStart + static_cast<uint32_t>(entry->data.size());
        if (entry->windowStart <= inner && inner <= windowEnd)
        {
            entry->refCount.fetch_add(1);
            entry->lastUse = NextStamp();
            return entry; // stays busy for its reader
        }
        entry->busy.store(0);
    }
    return nullptr;
}

// Claims an entry, decodes into it and returns it with one reference. A streamed block is also
// returned with status 1, its window cut short because stored bytes have not arrived; for a block
// decoded whole, 1 gives null like the negative codes.
ArchiveBlockCacheEntry* ArchiveStorageReader::AcquireBlock(uint32_t block, int* status)
{
    ArchiveBlockCacheEntry* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // The least recently used idle entry, else a new one.
        for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        {
            if (entry->refCount.load() != 0 || !TryMarkBusy(entry))
                continue;
            if (entry->refCount.load() != 0)
            {
                entry->busy.store(0);
                continue;
            }
            // Only the best candidate so far stays claimed. With idle entries stamped 7, 3 and 5,
            // the first is claimed, then released in favour of 3, and 5 is released at once.
            if (chosen == nullptr || entry->lastUse < chosen->lastUse)
            {
                if (chosen != nullptr)
                    chosen->busy.store(0);
                chosen = entry;
            }
            else
            {
                entry->busy.store(0);
            }
        }
        if (chosen == nullptr)
        {
            chosen = TAVIX_NEW(ArchiveBlockCacheEntry, MemoryLabel::File);
            if (chosen == nullptr)
            {
                *status = -1;
                return nullptr;
            }
            chosen->busy.store(1);
            chosen->lastUse = NextStamp();
            m_CacheEntries.push_back(chosen);
        }
        // Sets blockIndex while the mutex is held, so a thread that wants the same whole block now
        // finds this entry and waits on busy instead of decoding it again.
        ResetCacheEntry(chosen, block);
        chosen->refCount.store(1);
    }

    // Runs outside the mutex so that a slow read or decode does not hold up other lookups; busy is
    // still 1 and keeps the buffers to this thread.
    const bool streamed = IsStreamed(block);
    *status = streamed ? DecodeNextWindow(chosen) : DecodeWholeBlock(chosen);
    if (*status >= 0 && (*status != 1 || streamed))
    {
        if (!streamed)
            chosen->busy.store(0);
        return chosen;
    }

    // The index must change before busy is cleared: waiters in FindCachedBlock wake on busy and
    // recognise the failure by the changed index. The count drops by one instead of being set to
    // 0, because those waiters have added their own.
    Mutex::AutoLock lock(m_CacheMutex);
    ResetCacheEntry(chosen, ArchiveBlockCacheEntry::kNoBlock);
    chosen->refCount.fetch_sub(1);
    chosen->busy.store(0);
    return nullptr;
}

// Needs the entry claimed and m_CacheMutex held. The codec that made the old stream state is found
// through the old blockIndex, so the state has to be dealt with before that field is overwritten.
void ArchiveStorageReader::ResetCacheEntry(ArchiveBlockCacheEntry* entry, uint32_t block)
{
    const bool hasBlock = block != ArchiveBlockCacheEntry::kNoBlock;
    const bool newStreamed = hasBlock && IsStreamed(block) && CompressionOf(block) != kCompressionNone;
    if (entry->streamState != nullptr)
    {
        const int oldCompression = CompressionOf(entry->blockIndex);
        // A kept state is reset below for a streamed block of the same codec; any other block
        // gets rid of it.
        if (!newStreamed || CompressionOf(block) != oldCompression)
        {
            if (IDecompressor* codec = GetDecompressor(oldCompression))
                codec->DestroyStreamState(entry->streamState);
            entry->streamState = nullptr;
        }
    }
    entry->blockIndex = block;
    entry->windowStart = 0;
    entry->data.clear();
    entry->input.clear();
    entry->inputPos = 0;
    entry->compressedRead = 0;
    if (newStreamed)
    {
        IDecompressor* codec = GetDecompressor(CompressionOf(block));
        // A null state is what makes DecodeNextWindow answer -1.
        if (codec != nullptr && !codec->CreateStreamState(&entry->streamState))
            entry->streamState = nullptr;
    }
    entry->lastUse = NextStamp();
}

int ArchiveStorageReader::DecodeWholeBlock(ArchiveBlockCacheEntry* entry)
{
    const uint32_t block = entry->blockIndex;
    const ArchiveStorageBlock& info = m_BlocksInfo.blocks[block];
    const int readable = CheckBlockReadable(block);
    if (readable != 0)
        return readable;
    // Scratch for the stored bytes unless they are decoded straight from the mapping.
    const size_t inputSize = info.compressedSize == info.uncompressedSize || MappedStored(block) != nullptr ? 0 : info.compressedSize;
    // A block of 100 bytes stored in 40 gets 40 bytes of scratch when it is not mapped. Stored in
    // 100 it gets none, because DecodeBlock reads it straight into the output. A size that differs
    // after the resize means the allocation failed.
    entry->data.resize_uninitialized(info.uncompressedSize, true);
    entry->input.resize_uninitialized(inputSize, true);
    if (entry->data.size() != info.uncompressedSize || entry->input.size() != inputSize)
        return -1;
    const int result = DecodeBlock(block, entry->input.data(), entry->data.data());
    if (result == 0)
        entry->windowStart = 0;
    return result;
}

// Goes through the same steps as DecodeWholeBlock without a cache entry; destination must have
// room for the block's whole uncompressedSize.
int ArchiveStorageReader::DecodeWholeBlockInto(uint32_t block, uint8_t* destination)
{
    const ArchiveStorageBlock& info = m_BlocksInfo.blocks[block];
    const int readable = CheckBlockReadable(block);
    if (readable != 0)
        return readable;
    if (info.compressedSize == info.uncompressedSize || MappedStored(block) != nullptr)
        return DecodeBlock(block, nullptr, destination);
    // Scratch for the stored bytes: the calling thread's temporary stack.
    uint8_t* input = static_cast<uint8_t*>(MemAlloc(info.compressedSize, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
    if (input == nullptr)
        return -1;
    const int result = DecodeBlock(block, input, destination);
    MemFree(input, MemoryLabel::TempAlloc);
    return result;
}

int ArchiveStorageReader::CheckBlockReadable(uint32_t block)
{
    if (GetDecompressor(CompressionOf(block)) == nullptr)
        return -1;
    // A download may not have the stored bytes yet: allocate only for bytes that are there. A
    // complete file was checked when it opened.
    if (!m_CompleteFile)
    {
        Mutex::AutoLock lock(m_FileMutex);
        const uint64_t available = m_File.Size();
        // One past the last stored byte. With a data offset of 100, a block offset of 1000 and a
        // compressed size of 500 this is 1600: a file of 1599 bytes gives 1, one of 1600 gives 0.
        const uint64_t end = m_DataOffset + m_CompressedOffsets[block] + m_BlocksInfo.blocks[block].compressedSize;
        if (end > available)
            return 1;
    }
    return 0;
}

// Gives 0 when decoded, 1 when fewer stored bytes came than expected, -1 on a codec failure or a
// wrong output size, -2 on a failed read. input may be null only for a raw or mapped block.
// CheckBlockReadable has to pass first, because the codec is used here without a null test.
int ArchiveStorageReader::DecodeBlock(uint32_t block, uint8_t* input, uint8_t* output)
{
    const ArchiveStorageBlock& info = m_BlocksInfo.blocks[block];
    IDecompressor* codec = GetDecompressor(CompressionOf(block));
    // Stored raw because compression did not make it smaller: no decoding.
    const bool raw = info.compressedSize == info.uncompressedSize;
    const uint8_t* stored = MappedStored(block);
    if (stored != nullptr && raw)
    {
        std::memcpy(output, stored, info.compressedSize);
        return 0;
    }
    if (stored == nullptr)
    {
        uint64_t got = 0;
        if (!ReadRaw(m_CompressedOffsets[block], info.compressedSize, raw ? output : input, &got))
            return -2;
        if (got != info.compressedSize)
            return 1;
        if (raw)
            return 0;
        stored = input;
    }
    size_t consumed = info.compressedSize;
    size_t produced = info.uncompressedSize;
    if (!codec->Decompress(stored, &consumed, output, &produced) || produced != info.uncompressedSize)
        return -1;
    return 0;
}

// Replaces the entry's window with the next one. The entry must stay claimed, since windowStart,
// inputPos, compressedRead and the stream state advance together. Gives 0 for a full window and
// otherwise the codes of DecodeBlock, with 1 meaning that the bytes produced so far are kept.
int ArchiveStorageReader::DecodeNextWindow(ArchiveBlockCacheEntry* entry)
{
    const uint32_t block = entry->blockIndex;
    const ArchiveStorageBlock& info = m_BlocksInfo.blocks[block];
    const int compression = CompressionOf(block);
    IDecompressor* codec = GetDecompressor(compression);
    if (codec == nullptr || entry->streamState == nullptr)
        return -1;

    // Steps over what the last call really produced; after a reset that is 0. With a piece size of
    // 100, a 250-byte block gives windows at 0, 100 and 200 of 100, 100 and 50 bytes, then an
    // empty one.
    entry->windowStart += static_cast<uint32_t>(entry->data.size());
    const uint32_t windowLength = std::min<uint32_t>(info.uncompressedSize - entry->windowStart, kStreamPieceSize);
    entry->data.resize_uninitialized(windowLength, true);
    if (windowLength == 0)
        return 0;

    int result = 0;
    uint32_t filled = 0;
    while (filled < windowLength)
    {
        if (entry->inputPos >= entry->input.size() && entry->compressedRead < info.compressedSize)
        {
            entry->inputPos = 0;
            const uint32_t take = std::min<uint32_t>(info.compressedSize - entry->compressedRead, kStreamPieceSize);
            entry->input.resize_uninitialized(take, true);
            uint64_t got = 0;
            if (!ReadRaw(m_CompressedOffsets[block] + entry->compressedRead, take, entry->input.data(), &got))
            {
                entry->input.clear();
                result = -2;
                break;
            }
            // After a short read only the bytes that came are counted, so the next refill
            // continues at the right offset.
            entry->input.resize_uninitialized(static_cast<size_t>(got));
            // The stream's dictionary need not be larger than the block, nor than what its stored
            // bytes can decode to (a tiny block declaring a huge size must not reserve it).
            if (entry->compressedRead == 0 && compression == kCompressionLzma && got >= kLzmaPropertiesSize)
                LimitLzmaDictionary(entry->input.data(),
                                    std::min<uint64_t>(info.uncompressedSize,
                                                       GetMaxDecodedBlockSize(compression, info.compressedSize)));
            entry->compressedRead += static_cast<uint32_t>(got);
        }
        const uint32_t unconsumed = static_cast<uint32_t>(entry->input.size()) - entry->inputPos;
        // The last input, and the output reaches the block's end.
        const bool finish = entry->compressedRead == info.compressedSize && entry->windowStart + windowLength == info.uncompressedSize;
        // Every stored byte of the block is in: a stream that stops short of the block's size
        // is broken, not waiting for data.
        const bool allInput = entry->compressedRead == info.compressedSize;
        if (unconsumed == 0 && !finish)
        {
            result = allInput ? -1 : 1; // else the stored data is not there yet
            break;
        }
        // Both sizes go in as limits and come back as the amounts used.
        size_t consumed = unconsumed;
        size_t produced = windowLength - filled;
        if (!codec->DecompressStream(entry->streamState, unconsumed != 0 ? entry->input.data() + entry->inputPos : nullptr,
                                     &consumed, entry->data.data() + filled, &produced, finish))
        {
            result = -1;
            break;
        }
        // Without progress on either side the loop would never end.
        if (consumed == 0 && produced == 0)
        {
            result = allInput ? -1 : 1;
            break;
        }
        entry->inputPos += static_cast<uint32_t>(consumed);
        filled += static_cast<uint32_t>(produced);
    }
    entry->data.resize_uninitialized(filled);
    return filled == windowLength ? 0 : result;
}

void ArchiveStorageReader::ReleaseBlock(ArchiveBlockCacheEntry* entry)
{
    // Read before the count drops: a whole block's entry without references can be recycled by
    // another thread at once, which changes blockIndex.
    const bool streamed = IsStreamed(entry->blockIndex);
    entry->refCount.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

void ArchiveStorageReader::FreeCacheEntry(ArchiveBlockCacheEntry* entry)
{
    if (entry->streamState != nullptr)
    {
        if (IDecompressor* codec = GetDecompressor(CompressionOf(entry->blockIndex)))
            codec->DestroyStreamState(entry->streamState);
    }
    TAVIX_DELETE(entry, MemoryLabel::File);
}

// Deletes entries without looking at refCount or busy, so no thread may still be reading, decoding
// or waiting on one.
void ArchiveStorageReader::FreeCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        FreeCacheEntry(entry);
    m_CacheEntries.clear_dealloc();
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CacheEntries.size();
}
