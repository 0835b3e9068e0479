#include "Runtime/Foundation/Memory/DebugAllocator.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AllocatorAlignment.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Where the kernel supports it, a hint that is taken must be taken exactly: the mapping can then
// only lie inside the range the cursor handed out, which is what keeps addresses from coming back.
#ifdef MAP_FIXED_NOREPLACE
constexpr int kPlacementFlags = MAP_FIXED_NOREPLACE;
#else
constexpr int kPlacementFlags = 0;
#endif

constexpr int kPlacementAttempts = 33;

// Below where the system puts mappings of its own accord, so that the hints land in free address
// space with room to grow.
uint64_t InitialCursor(size_t pageSize)
{
    void* probe = mmap(nullptr, pageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return pageSize;
    munmap(probe, pageSize);
    const uint64_t start = (reinterpret_cast<uintptr_t>(probe) / 4) & ~static_cast<uint64_t>(pageSize - 1);
    return start > pageSize ? start : pageSize;
}
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    , m_Granule(m_PageSize)
    , m_Cursor(InitialCursor(m_PageSize))
{
}

void DebugAllocator::SetGuardMode(int mode)
{
    m_GuardMode.store(mode == kGuardNone || mode == kGuardReadOnly ? mode : kGuardNoAccess, std::memory_order_relaxed);
}

// Attempt i steps the cursor past the mapping plus 2^i pages, so that a hint that keeps colliding
// with someone else's mapping jumps ever further.
void* DebugAllocator::ReserveMapping(size_t mappingSize)
{
    for (int attempt = 0; attempt < kPlacementAttempts; ++attempt)
    {
        const uint64_t step = AlignUp(mappingSize - m_PageSize + (static_cast<uint64_t>(m_PageSize) << attempt), m_Granule);
        const uint64_t hint = m_Cursor.fetch_add(step);
        void* mapped = mmap(reinterpret_cast<void*>(hint), mappingSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | kPlacementFlags, -1, 0);
        if (mapped == MAP_FAILED)
        {
            // The system refuses the size itself: hand the range back (unless another thread moved
            // on), so that an impossible request does not push the cursor out of the address space.
            if (errno == ENOMEM)
            {
                uint64_t expected = hint + step;
                m_Cursor.compare_exchange_strong(expected, hint);
            }
            continue;
        }
        if (reinterpret_cast<uintptr_t>(mapped) + m_Granule >= hint)
        {
            ApplyGuard(static_cast<unsigned char*>(mapped) + mappingSize - m_PageSize);
            return mapped;
        }
        munmap(mapped, mappingSize);
    }
    return nullptr;
}

void DebugAllocator::ApplyGuard(void* guardPage) const
{
    switch (GetGuardMode())
    {
        case kGuardNoAccess:
            mprotect(guardPage, m_PageSize, PROT_NONE);
            madvise(guardPage, m_PageSize, MADV_DONTNEED);
            break;
        case kGuardReadOnly:
            mprotect(guardPage, m_PageSize, PROT_READ);
            break;
        default:
            break;
    }
}

void* DebugAllocator::Allocate(size_t size, int alignment)
{
    if (!IsValidAlignment(alignment))
    {
        ErrorString(Format("Invalid alignment %d in allocator.", alignment));
        return nullptr;
    }
    const size_t align = static_cast<size_t>(alignment);
    const size_t slack = align + sizeof(BlockHeader) - 1 + 2 * m_PageSize;
    if (size > SIZE_MAX - slack)
        return nullptr;
    const size_t mappingSize = (size + slack) & ~(m_PageSize - 1);
    // The header keeps the offset and the remainder in 16 bits each.
    if (mappingSize - size > UINT16_MAX)
    {
        ErrorString(Format("%s cannot align a block to %d bytes.", m_Name, alignment));
        return nullptr;
    }

    unsigned char* start = static_cast<unsigned char*>(ReserveMapping(mappingSize));
    if (start == nullptr)
        return nullptr;

    // The block ends where the guard page starts.
    const uintptr_t guardPage = reinterpret_cast<uintptr_t>(start) + mappingSize - m_PageSize;
    const uintptr_t address = (guardPage - size) & ~static_cast<uintptr_t>(align - 1);
    const BlockHeader header{size, static_cast<uint16_t>(address - reinterpret_cast<uintptr_t>(start)),
                             static_cast<uint16_t>(mappingSize - size), kMagic};
    void* ptr = reinterpret_cast<void*>(address);
    std::memcpy(static_cast<unsigned char*>(ptr) - sizeof(BlockHeader), &header, sizeof(header));

    Mutex::AutoLock lock(m_Mutex);
    RegisterAllocation(size, mappingSize - size, mappingSize);
    return ptr;
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    // Unmapping from a header that is not ours could take anyone's memory with it.
    if (!Owns(ptr))
    {
        ErrorString(Format("%s cannot free %p: the block is not its own.", m_Name, ptr));
        return;
    }
    BlockHeader header;
    std::memcpy(&header, static_cast<unsigned char*>(ptr) - sizeof(BlockHeader), sizeof(header));
    {
        Mutex::AutoLock lock(m_Mutex);
        RegisterDeallocation(header.size, header.remainder, header.size + header.remainder);
    }
    munmap(static_cast<unsigned char*>(ptr) - header.offset, header.size + header.remainder);
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr != nullptr && !Owns(ptr))
    {
        ErrorString(Format("%s cannot reallocate %p: the block is not its own.", m_Name, ptr));
        return nullptr;
    }
    void* fresh = Allocate(size, alignment);
    if (ptr == nullptr || fresh == nullptr)
        return fresh;
    const size_t oldSize = GetAllocationSize(ptr);
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

bool DebugAllocator::Owns(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    uint32_t magic;
    std::memcpy(&magic, static_cast<const unsigned char*>(ptr) - sizeof(magic), sizeof(magic));
    return magic == kMagic;
}

size_t DebugAllocator::GetAllocationSize(const void* ptr) const
{
    if (ptr == nullptr)
        return 0;
    uint64_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(ptr) - sizeof(BlockHeader), sizeof(size));
    return static_cast<size_t>(size);
}
