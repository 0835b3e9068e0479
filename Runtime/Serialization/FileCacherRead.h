#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Objects/AsyncReadManager.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// A file read in fixed-size blocks, kept in exactly two block slots. Locking block i also starts
// reading block i + 1 into the other slot (read-ahead) unless that slot is locked or already holds
// it. Blocks are read by the asynchronous read thread when it runs at construction (it must then
// outlive this source), else on the calling thread.
// A block that starts at or past the file length is empty (begin = end = null); a block whose read
// fails is empty too, and the failure is logged. At most two blocks can be locked at once. One
// thread at a time.
class FileCacherRead : public CacheReaderBase
{
public:
    static constexpr int kSlotCount = 2;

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
    };

    int ChooseSlot(int block);
    void StartBlockRead(int slot, int block);
    // Queues the read of command `index` (0, 1: the slots, 2: direct reads).
    void StartRead(int index, void* destination, size_t position, size_t size);
    // Waits for command `index`; answers whether all its bytes arrived.
    bool FinishRead(int index);

    size_t m_BlockSize;
    size_t m_FileLength = 0;
    core::string m_Path;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_Commands[kSlotCount + 1];
    AsyncReadManager* m_ReadManager; // null: reads run on the calling thread through m_File
    File m_File;
};
