/*
 * Serves a file as fixed-size blocks from two slot buffers, backed by a larger window buffer that
 * one read fills with several blocks ahead. Locking a block finds or refills a slot, starts the
 * next block into the other slot, and only then waits for its own bytes. The slots, the window and
 * direct reads each have their own command, which StartRead fills and FinishRead waits for. A
 * command and its buffer may be reused only once its earlier read has finished, so refills go
 * through AbandonSlot or FinishRead first.
 */
#include "Runtime/Serialization/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr int kDirectReadCommand = FileCacherRead::kSlotCount;
constexpr int kWindowCommand = FileCacherRead::kSlotCount + 1;
} // namespace

FileCacherRead::FileCacherRead(const core::string& path, size_t blockSize)
    : m_BlockSize(blockSize), m_Path(ResolveFileSystemPath(path)), m_ReadManager(GetAsyncReadManager())
{
    // Must stay in the body: m_FileLength is declared before m_Path, so an initializer for it
    // would run before the path exists.
    m_FileLength = static_cast<size_t>(GetFileSize(m_Path));
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::File, m_BlockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    // Reads in flight write into the slot and window buffers, so they have to end before these are
    // freed.
    for (int i = 0; i < kSlotCount; ++i)
        FinishRead(i);
    if (m_WindowReading)
        FinishRead(kWindowCommand);
    for (Slot& slot : m_Slots)
        TAVIX_FREE(MemoryLabel::File, slot.buffer);
    TAVIX_FREE(MemoryLabel::File, m_Window);
    if (m_ReadManager != nullptr)
        m_ReadManager->CloseCachedFile(m_Path);
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    // Only the bytes the file holds are asked for; the rest are zeros.
    size_t held = size;
    // Comparing position first keeps the unsigned subtraction from wrapping. With a length of 100,
    // 20 bytes at 90 give held = 10, and the last 10 bytes of the destination are zeroed.
    if (position > m_FileLength || m_FileLength - position < size)
    {
        ErrorString("m_FileSize - position < size");
        held = position < m_FileLength ? m_FileLength - position : 0;
        std::memset(static_cast<uint8_t*>(destination) + held, 0, size - held);
    }
    if (held == 0)
        return;
    StartRead(kDirectReadCommand, destination, position, held);
    if (!FinishRead(kDirectReadCommand))
    {
        // How much arrived is unknown: none of it is trusted.
        std::memset(destination, 0, held);
        ErrorString(Format("Reading %zu bytes at %zu from '%s' failed.", held, position, m_Path.c_str()));
    }
}

void FileCacherRead::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    *begin = nullptr;
    *end = nullptr;
    // The division rounds up so that a partial last block counts: 100 bytes in blocks of 64 make
    // two blocks, 0 and 1.
    if (block < 0 || static_cast<size_t>(block) >= (m_FileLength + m_BlockSize - 1) / m_BlockSize)
        return; // past the end of the file: empty

    const int chosen = ChooseSlot(block);
    if (chosen < 0)
    {
        ErrorString(Format("Cannot lock block %d of '%s': both cached blocks are locked.", block, m_Path.c_str()));
        return;
    }
    // Picking the other slot as 1 - chosen relies on there being exactly two slots.
    Slot& other = m_Slots[1 - chosen];
    const int next = block + 1;
    if (!other.locked && other.block != next && static_cast<size_t>(next) * m_BlockSize < m_FileLength)
    {
        AbandonSlot(1 - chosen);
        StartBlockRead(1 - chosen, next, true);
    }

    Slot& slot = m_Slots[chosen];
    // The wait comes after the read-ahead was started, so both reads can overlap. The failed flag
    // also limits the report to one per read of the slot, however often the block is locked again.
    if (!FinishSlot(chosen) && !slot.failed)
    {
        slot.failed = true;
        ErrorString(Format("Reading block %d of '%s' failed.", block, m_Path.c_str()));
    }
    if (slot.buffer == nullptr || slot.failed)
        return;
    // Set only on success: a lock that answered an empty block holds nothing and needs no unlock.
    slot.locked = true;
    *begin = slot.buffer;
    *end = slot.buffer + slot.size;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == block && slot.locked)
        {
            // The slot keeps its block, so locking it again before the slot is refilled needs no
            // new read. Locks are not counted; one unlock releases the slot.
            slot.locked = false;
            return;
        }
    }
}

// A slot that holds (or is reading) the block is used again. Otherwise slot 1, then slot 0, unless
// locked: a locked slot's bytes are in use and must not be overwritten.
int FileCacherRead::ChooseSlot(int block)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        // A locked or failed slot matches too, so the two slots do not come to hold the same
        // block.
        if (m_Slots[i].block == block)
            return i;
    }
    for (int i = kSlotCount - 1; i >= 0; --i)
    {
        if (!m_Slots[i].locked)
        {
            AbandonSlot(i);
            StartBlockRead(i, block);
            return i;
        }
    }
    return -1;
}

void FileCacherRead::StartBlockRead(int index, int block, bool readAhead)
{
    Slot& slot = m_Slots[index];
    slot.block = block;
    slot.failed = false;
    const size_t position = static_cast<size_t>(block) * m_BlockSize;
    // The last block may be short. The block must start before the end of the file or the
    // subtraction wraps; both callers check this.
    slot.size = std::min(m_BlockSize, m_FileLength - position);
    if (slot.buffer == nullptr)
        return;
    // With no window, first is -1 and count 0, which no block matches. A block read on demand also
    // uses the window when it lies inside.
    const bool inWindow = block >= m_WindowFirst && block - m_WindowFirst < m_WindowCount;
    if (inWindow || (readAhead && PrepareWindow(block)))
        slot.fromWindow = true;
    else
        StartRead(index, slot.buffer, position, slot.size);
}

bool FileCacherRead::PrepareWindow(int block)
{
    const size_t blockCount = (m_FileLength + m_BlockSize - 1) / m_BlockSize;
    const size_t ahead = blockCount - static_cast<size_t>(block);
    const size_t windowBlocks = std::max<size_t>(2, kReadAheadBytes / m_BlockSize);
    // For the last block a window would save nothing, so the caller reads it alone.
    if (ahead < 2)
        return false;
    if (m_Window == nullptr)
    {
        m_WindowCapacity = std::min(windowBlocks, blockCount) * m_BlockSize;
        m_Window = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::File, m_WindowCapacity, 16));
        if (m_Window == nullptr)
            return false;
    }
    // Blocks still to be copied out of the window take their bytes before it is read again.
    for (int i = 0; i < kSlotCount; ++i)
        TakeFromWindow(i);
    // The loop above waits for the window's read only if a slot still needed it. A read that no
    // slot was waiting for may still be writing into the buffer.
    if (m_WindowReading)
        FinishRead(kWindowCommand);
    const size_t position = static_cast<size_t>(block) * m_BlockSize;
    // With 32768-byte blocks and a file of 100000 bytes (4 blocks), a read-ahead at block 1 has
    // ahead = 3 and a capacity of 4 blocks, so count is 3. The read is cut from 98304 to the 67232
    // bytes left.
    const size_t count = std::min(ahead, m_WindowCapacity / m_BlockSize);
    m_WindowFirst = block;
    m_WindowCount = static_cast<int32_t>(count);
    m_WindowReading = true;
    StartRead(kWindowCommand, m_Window, position, std::min(count * m_BlockSize, m_FileLength - position));
    return true;
}

void FileCacherRead::TakeFromWindow(int index)
{
    Slot& slot = m_Slots[index];
    if (!slot.fromWindow)
        return;
    slot.fromWindow = false;
    if (m_WindowReading)
    {
        // The window's read is waited for once; a later slot copies straight from the buffer.
        // After a failure the range is emptied, so later blocks are not taken from it either.
        m_WindowReading = false;
        if (!FinishRead(kWindowCommand))
        {
            m_WindowFirst = -1;
            m_WindowCount = 0;
        }
    }
    if (slot.block >= m_WindowFirst && slot.block - m_WindowFirst < m_WindowCount)
    {
        std::memcpy(slot.buffer, m_Window + static_cast<size_t>(slot.block - m_WindowFirst) * m_BlockSize, slot.size);
        // No read was issued for this slot, so its command still has the status of an earlier one.
        // FinishRead looks at that status next and must find success.
        m_Commands[index].status.store(AsyncReadCommand::kAsyncReadComplete, std::memory_order_relaxed);
        return;
    }
    // The window's read failed: the block is read alone, as it would have been without a window.
    StartRead(index, slot.buffer, static_cast<size_t>(slot.block) * m_BlockSize, slot.size);
}

bool FileCacherRead::FinishSlot(int index)
{
    TakeFromWindow(index);
    return FinishRead(index);
}

void FileCacherRead::AbandonSlot(int index)
{
    // A slot waiting on the window has no read of its own in flight, so dropping the flag is
    // enough; the window's read goes on for other blocks.
    if (m_Slots[index].fromWindow)
        m_Slots[index].fromWindow = false;
    else
        FinishRead(index);
}

void FileCacherRead::StartRead(int index, void* destination, size_t position, size_t size)
{
    AsyncReadCommand& command = m_Commands[index];
    command.path = m_Path;
    command.buffer = destination;
    command.size = size;
    command.offset = position;
    command.kind = AsyncReadCommand::kAsyncRead;
    if (m_ReadManager != nullptr)
    {
        m_ReadManager->Request(command);
        return;
    }
    // Without a read manager the file is opened at the first read and stays open for later ones.
    // The read is then done, and its status set, before StartRead returns.
    if (!m_File.IsOpen() && !m_File.Open(m_Path, kFileOpenModeRead, 0))
    {
        command.status.store(AsyncReadCommand::kAsyncReadFailed, std::memory_order_relaxed);
        return;
    }
    // A short read counts as a failure, since the callers have already limited the size to what
    // the file holds.
    const bool complete = m_File.ReadAt(position, destination, size) == size;
    command.status.store(complete ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed,
                         std::memory_order_relaxed);
}

bool FileCacherRead::FinishRead(int index)
{
    AsyncReadCommand& command = m_Commands[index];
    if (m_ReadManager != nullptr)
        m_ReadManager->WaitForCommand(command);
    return command.GetStatus() != AsyncReadCommand::kAsyncReadFailed;
}
