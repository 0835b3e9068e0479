#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// Numbered pages of one label, all released together. Up to kMaxPages pages (the table does not
// grow); AllocatePage may be called from several threads, ReleaseAll only when none allocates.
class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr int kPageAlignment = 128;
    // The most a full table is expected to hold (8192 pages of 32 KB), as the error reports it.
    static constexpr int64_t kMaxAllowedMemory = 268435456;

    // name must outlive the allocator.
    PageAllocator(const char* name, MemoryLabel label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of size bytes aligned to 128, owned by this allocator until ReleaseAll; null (with an
    // error) when the table is full or the label's allocator fails.
    void* AllocatePage(size_t size);
    void ReleaseAll();

    int GetPageCount() const;
    const char* GetName() const { return m_Name; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount{0};
};

// Bump allocation on top of a PageAllocator: 8-byte granules from the current page, a new page
// when it is full. Earlier pages are never revisited; the page allocator releases them all.
// Used by one thread at a time.
class PagedLinearBuffer
{
public:
    static constexpr uint32_t kDefaultPageSize = 32768;

    // Takes a first page of kDefaultPageSize bytes from allocator (which must outlive the buffer).
    void Init(PageAllocator* allocator);
    // Takes a page of size bytes and makes it current. When the page allocator refuses, returns
    // null and leaves the current page as it was.
    void* StartNewPage(size_t size);
    // n bytes rounded up to 8, 8-byte aligned; a full page is replaced by one of max(n, 32768)
    // bytes. Null when no page can be had; the buffer stays usable for requests that still fit.
    void* Allocate(size_t n);

    const void* GetCurrentPage() const { return m_Page; }
    uint32_t GetUsedBytes() const { return m_Used; }
    uint32_t GetPageSize() const { return m_PageSize; }

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_PageSize = 0;
    PageAllocator* m_Allocator = nullptr;
};
