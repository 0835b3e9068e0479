#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// One allocation for a record and all its arrays. Members are laid out in the order they are added;
// Commit allocates the block and writes each member's address into its pointer slot. A slot is an
// absolute address for a member without parent, and a byte offset inside the parent member
// otherwise (the parent must be added first). The caller frees the block as a whole, with MemFree
// under the label given to Commit.
// The member table lives in the derived InlineCombinedAllocation<N>, which has room for N members.
class CombinedAllocation
{
public:
    struct Member
    {
        int32_t parentIndex; // -1 for none
        size_t offset;
        size_t byteSize;
        size_t pointerSlot;
    };

    void Init();
    // Adds an array and answers its member index, or -1 (logged) for bad input or no room left;
    // after a refusal Commit refuses too, so that no slot is left unset. alignment: a power of two.
    int AddArray(uintptr_t pointerSlot, int parentIndex, size_t elementSize, size_t elementCount, size_t alignment);
    // A top-level array whose address goes into *slot.
    template <class T>
    int AddArray(T** slot, size_t elementCount, size_t alignment = alignof(T))
    {
        return AddArray(reinterpret_cast<uintptr_t>(slot), -1, sizeof(T), elementCount, alignment);
    }
    // A child array whose address goes at slotOffset inside member parentIndex.
    template <class T>
    int AddChildArray(int parentIndex, size_t slotOffset, size_t elementCount, size_t alignment = alignof(T))
    {
        return AddArray(slotOffset, parentIndex, sizeof(T), elementCount, alignment);
    }
    // Allocates total bytes with the largest alignment and fills every slot; null (no slot written)
    // when the allocation fails or an AddArray was refused.
    void* Commit(MemoryLabel label);
    // Fills every slot for a block the caller owns, of GetTotalSize() bytes aligned to
    // GetLargestAlignment(); false (no slot written) when a member was refused.
    bool CommitInto(void* block);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetMemberCount() const { return m_MemberCount; }
    size_t GetLargestAlignment() const { return m_LargestAlignment; }
    const Member& GetMember(size_t index) const { return m_Members[index]; }

protected:
    CombinedAllocation(Member* members, size_t capacity)
        : m_Members(members)
        , m_Capacity(capacity)
    {
        Init();
    }

private:
    int Refuse(const char* reason); // logs, marks the layout refused, answers -1

    size_t m_TotalSize = 0;
    size_t m_MemberCount = 0;
    size_t m_LargestAlignment = 4;
    bool m_Refused = false;
    Member* m_Members;
    size_t m_Capacity;
};

template <size_t MaxMembers>
class InlineCombinedAllocation : public CombinedAllocation
{
public:
    InlineCombinedAllocation()
        : CombinedAllocation(m_Storage, MaxMembers)
    {
    }
    InlineCombinedAllocation(const InlineCombinedAllocation&) = delete;
    InlineCombinedAllocation& operator=(const InlineCombinedAllocation&) = delete;

private:
    Member m_Storage[MaxMembers];
};
