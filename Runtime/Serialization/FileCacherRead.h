#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// A file read in fixed-size blocks, kept in exactly two block slots. Locking block i also starts
// reading block i + 1 into the other slot (read-ahead) unless that slot is locked or already holds
// it. Blocks are read by the asynchronous read thread when it runs at construction (it must then
// outlive this source), else on the calling thread.
// A read-ahead reads the blocks after i + 1 too, up to kReadAheadBytes in one read, into a window
// buffer that later read-aheads copy from: a file read front to back costs one read per window
// rather than one per block. A block read on demand (not ahead) is read alone. When the window's
// read fails, its blocks are read one by one as before, with the same failure reports.
// A block that starts at or past the file length is empty (begin = end = null); a block whose read
// fails is empty too, and the failure is logged. At most two blocks can be locked at once. One
// thread at a time.
class FileCacherRead : public CacheReaderBase
{
public:
    static constexpr int kSlotCount = 2;
    static constexpr size_t kReadAheadBytes = 128 * 1024;

    // The path is resolved (ResolveFileSystemPath); the length is the file's length now. blockSize
    // is a non-zero multiple of 4.
    FileCacherRead(const core::string& path, size_t blockSize);
    // Waits for the reads in flight and closes the file.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    // A range the file does not hold is logged and its missing bytes are zeros.
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileLength; }

    // The block slot `slot` holds or is reading, -1 for none.
    int GetSlotBlock(int slot) const { return m_Slots[slot].block; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        bool locked = false;
        bool failed = false;
        size_t size = 0; // bytes of the read issued last
        bool fromWindow = false; // its bytes are still to be copied from the window
    };

    int ChooseSlot(int block);
    void StartBlockRead(int slot, int block, bool readAhead = false);
    // Answers whether the window holds (or is reading) the block, starting a window read at the
    // block when it does not and more than one block lies ahead.
    bool PrepareWindow(int block);
    // Copies a slot's block out of the window once the window's read is done; when that read
    // failed, starts reading the block alone instead.
    void TakeFromWindow(int index);
    // TakeFromWindow, then waits for the slot's read; answers whether all its bytes arrived.
    bool FinishSlot(int index);
    // Waits for the slot's read without using its bytes: the slot is about to be read again.
    void AbandonSlot(int index);
    // Queues the read of command `index` (0, 1: the slots, 2: direct reads, 3: the window).
    void StartRead(int index, void* destination, size_t position, size_t size);
    // Waits for command `index`; answers whether all its bytes arrived.
    bool FinishRead(int index);

    size_t m_BlockSize;
    size_t m_FileLength = 0;
    core::string m_Path;
    Slot m_Slots[kSlotCount];
    uint8_t* m_Window = nullptr; // allocated with the first window read
    size_t m_WindowCapacity = 0;
    int32_t m_WindowFirst = -1; // first block the window holds or is reading
    int32_t m_WindowCount = 0;
    bool m_WindowReading = false; // its command is still to be finished
    AsyncReadCommand m_Commands[kSlotCount + 2];
    AsyncReadManager* m_ReadManager; // null: reads run on the calling thread through m_File
    File m_File;
};
