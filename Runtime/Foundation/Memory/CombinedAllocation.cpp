/*
 * Plans several arrays as offsets first and turns them into addresses later, once a block exists.
 * AddArray validates a member and appends it to the table; Commit obtains the block and passes it
 * to CommitInto, which fills the slots. One refusal blocks both commits until Init starts a new
 * layout.
 */
#include "Runtime/Foundation/Memory/CombinedAllocation.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AllocatorAlignment.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

void CombinedAllocation::Init()
{
    m_TotalSize = 0;
    m_MemberCount = 0;
    m_LargestAlignment = 4;
    m_Refused = false;
}

int CombinedAllocation::Refuse(const char* reason)
{
    ErrorString(Format("CombinedAllocation: %s", reason));
    m_Refused = true;
    return -1;
}

int CombinedAllocation::AddArray(uintptr_t pointerSlot, int parentIndex, size_t elementSize, size_t elementCount, size_t alignment)
{
    if (m_MemberCount >= m_Capacity)
        return Refuse("no room for another member");
    if (!IsPowerOfTwoAlignment(alignment) || alignment > (1u << 30))
        return Refuse("alignment is not a power of two");
    if (parentIndex < -1 || parentIndex >= static_cast<int>(m_MemberCount))
        return Refuse("parent must be a member added before");
    // The first test keeps the unsigned subtraction from wrapping. With 8-byte pointers and a
    // 24-byte parent, slot 16 fits, while slot 17 leaves 7 bytes and is refused.
    if (parentIndex >= 0 && (pointerSlot > m_Members[parentIndex].byteSize ||
                             m_Members[parentIndex].byteSize - pointerSlot < sizeof(void*)))
        return Refuse("pointer slot lies outside its parent");
    if (parentIndex < 0 && pointerSlot == 0)
        return Refuse("pointer slot is null");
    if (elementSize != 0 && elementCount > SIZE_MAX / elementSize)
        return Refuse("array size overflows");

    // With 10 bytes used and alignment 8 the member starts at 16; three 4-byte elements then bring
    // the total to 28. An AlignUp that wraps yields an offset below the total, which the next test
    // catches.
    const size_t offset = AlignUp(m_TotalSize, alignment);
    const size_t byteSize = elementSize * elementCount;
    if (offset < m_TotalSize || byteSize > SIZE_MAX - offset)
        return Refuse("total size overflows");

    m_Members[m_MemberCount] = Member{parentIndex, offset, byteSize, pointerSlot};
    m_TotalSize = offset + byteSize;
    // For powers of two this yields the larger one: 16 and 4 give (15 | 3) + 1 = 16.
    m_LargestAlignment = ((alignment - 1) | (m_LargestAlignment - 1)) + 1;
    return static_cast<int>(m_MemberCount++);
}

void* CombinedAllocation::Commit(MemoryLabel label)
{
    if (m_Refused)
    {
        ErrorString("CombinedAllocation: not committed because a member was refused");
        return nullptr;
    }
    void* block = GetMemoryManager().Allocate(m_TotalSize, static_cast<int>(m_LargestAlignment), label, kAllocateOptionNone, "",
                                              __LINE__);
    if (block == nullptr)
        return nullptr;
    CommitInto(block);
    return block;
}

bool CombinedAllocation::CommitInto(void* memory)
{
    if (m_Refused)
    {
        ErrorString("CombinedAllocation: not committed because a member was refused");
        return false;
    }
    char* block = static_cast<char*>(memory);
    for (size_t i = 0; i < m_MemberCount; ++i)
    {
        const Member& member = m_Members[i];
        void* address = block + member.offset;
        // A slot inside the block need not be pointer-aligned: copy, never cast.
        char* slot = member.parentIndex < 0 ? reinterpret_cast<char*>(member.pointerSlot)
                                            : block + m_Members[member.parentIndex].offset + member.pointerSlot;
        std::memcpy(slot, &address, sizeof(address));
    }
    return true;
}
