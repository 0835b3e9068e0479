/*
 * Keeps pages in a table of fixed size and cuts small blocks from them by moving an offset.
 * PagedLinearBuffer::Allocate goes through StartNewPage to AllocatePage when the current page
 * cannot hold a request. Blocks are not freed one by one: ReleaseAll ends them all, and a buffer
 * needs Init again before further use.
 */
#include "Runtime/Foundation/Memory/PageAllocator.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringConversions.h"

PageAllocator::PageAllocator(const char* name, MemoryLabel label)
    : m_Label(label)
    , m_Name(name)
{
}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

void* PageAllocator::AllocatePage(size_t size)
{
    // The atomic increment gives each caller its own slot without a lock. A refused caller raises
    // the count past kMaxPages for a moment, so readers of the count clamp it.
    const int32_t index = m_PageCount.fetch_add(1);
    if (index >= kMaxPages)
    {
        m_PageCount.fetch_sub(1);
        LogMessage(Format("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                          FormatBytes(kMaxAllowedMemory).c_str()).c_str(),
                   0, TAVIX_LOG_FILE, __LINE__, kLogModeErrorMessage, 0, 0, 0);
        return nullptr;
    }
    void* page = MemAlloc(size, kPageAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    const int32_t count = std::min(m_PageCount.load(), kMaxPages);
    for (int32_t i = 0; i < count; ++i)
        MemFree(m_Pages[i], m_Label);
    m_PageCount.store(0);
}

int PageAllocator::GetPageCount() const
{
    return std::min(m_PageCount.load(), kMaxPages);
}

void PagedLinearBuffer::Init(PageAllocator* allocator)
{
    m_Allocator = allocator;
    m_Page = nullptr;
    m_Used = 0;
    m_PageSize = 0;
    StartNewPage(kDefaultPageSize);
}

void* PagedLinearBuffer::StartNewPage(size_t size)
{
    if (m_Allocator == nullptr || size > std::numeric_limits<uint32_t>::max())
    {
        ErrorString(Format("PagedLinearBuffer: cannot start a page of %zu bytes", size));
        return nullptr;
    }
    char* page = static_cast<char*>(m_Allocator->AllocatePage(size));
    if (page == nullptr)
        return nullptr;
    m_Page = page;
    m_Used = 0;
    m_PageSize = static_cast<uint32_t>(size);
    return page;
}

void* PagedLinearBuffer::Allocate(size_t n)
{
    // Keeps the rounded size within 32 bits: the largest n accepted is 4294967288, already a
    // multiple of 8.
    if (n > std::numeric_limits<uint32_t>::max() - 7u)
    {
        ErrorString(Format("PagedLinearBuffer: allocation of %zu bytes is too large", n));
        return nullptr;
    }
    const uint32_t rounded = static_cast<uint32_t>((n + 7) & ~size_t(7));
    // Summed in 64 bits so it cannot wrap. With 32760 bytes used, a request of 10 rounds to 16 and
    // needs 32776, so a new page starts.
    if (m_Page == nullptr || static_cast<uint64_t>(m_Used) + rounded > m_PageSize)
    {
        if (StartNewPage(std::max<uint32_t>(rounded, kDefaultPageSize)) == nullptr)
            return nullptr;
    }
    char* ptr = m_Page + m_Used;
    m_Used += rounded;
    return ptr;
}
