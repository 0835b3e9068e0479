#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// One fresh virtual-memory mapping per allocation; the block ends right before the mapping's last
// page, the guard page, so overruns fault at once. Freed mappings are unmapped and their addresses
// never handed out again (a cursor that only grows places the mappings), so stale accesses fault too.
// Safe for concurrent use.
class DebugAllocator : public BaseAllocator
{
public:
    // Guard page protection: no access (and its contents dropped), read-only, or none.
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardNoAccess = 2,
    };

    explicit DebugAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    // A new mapping every time; on failure returns null and the old block stays valid.
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // True when the 32 bits before the pointer hold the block magic.
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;

    // Applies to mappings made from now on; values other than 0 and 1 mean kGuardNoAccess.
    void SetGuardMode(int mode);
    int GetGuardMode() const { return m_GuardMode.load(std::memory_order_relaxed); }

    static constexpr uint32_t kMagic = 0x0D09F00D;

private:
    // The 16 bytes right before the caller's pointer.
    struct BlockHeader
    {
        uint64_t size;
        uint16_t offset; // mapping start to caller's pointer
        uint16_t remainder; // mapping size minus requested size
        uint32_t magic;
    };
    static_assert(sizeof(BlockHeader) == 16);

    void* ReserveMapping(size_t mappingSize);
    void ApplyGuard(void* guardPage) const;

    size_t m_PageSize;
    size_t m_Granule;
    std::atomic<int> m_GuardMode{kGuardNoAccess};
    Mutex m_Mutex;
    std::atomic<uint64_t> m_Cursor;
};
