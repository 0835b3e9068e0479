#include "Runtime/Objects/InternedName.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialization/CommonStrings.h"

namespace
{
// Sits right before the characters of a heap copy: [count][label][text...][NUL].
struct HeapNameHeader
{
    std::atomic<int32_t> refCount;
    MemoryLabel label;
};
static_assert(sizeof(HeapNameHeader) == 8, "heap names keep an 8-byte header");
static_assert(std::atomic<int32_t>::is_always_lock_free, "the count is one lock-free word");

HeapNameHeader* HeaderOf(const char* heapText)
{
    return reinterpret_cast<HeapNameHeader*>(const_cast<char*>(heapText) - sizeof(HeapNameHeader));
}

void AddReference(const char* text)
{
    if (!IsInCommonStringBuffer(text))
        HeaderOf(text)->refCount.fetch_add(1, std::memory_order_relaxed);
}

// Null when the allocation failed (the memory manager has reported it).
const char* MakeHeapCopy(const char* text, MemoryLabel label)
{
    const size_t length = std::strlen(text);
    void* block = MemAlloc(length + sizeof(HeapNameHeader) + 1, 16, label, kAllocateOptionNone, "", __LINE__);
    if (block == nullptr)
        return nullptr;
    HeapNameHeader* header = new (block) HeapNameHeader{};
    header->refCount.store(1, std::memory_order_relaxed);
    header->label = label;
    char* characters = static_cast<char*>(block) + sizeof(HeapNameHeader);
    std::memcpy(characters, text, length + 1);
    return characters;
}
}

InternedName::InternedName() : m_Text(GetCommonEmptyString())
{
}

InternedName::InternedName(const char* text, MemoryLabel label) : m_Text(GetCommonEmptyString())
{
    assign(text, label);
}

InternedName::InternedName(const InternedName& other) : m_Text(other.m_Text)
{
    AddReference(m_Text);
}

InternedName::InternedName(InternedName&& other) noexcept : m_Text(other.m_Text)
{
    other.m_Text = GetCommonEmptyString();
}

InternedName::~InternedName()
{
    Release();
}

InternedName& InternedName::operator=(InternedName&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Text = other.m_Text;
        other.m_Text = GetCommonEmptyString();
    }
    return *this;
}

void InternedName::assign(const InternedName& other)
{
    // Counted before the release, so sharing the text this handle already holds cannot free it.
    const char* text = other.m_Text;
    AddReference(text);
    Release();
    m_Text = text;
}

void InternedName::assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
    {
        ErrorString("InternedName: a null text cannot be a name; the name is left empty");
        Release();
        m_Text = GetCommonEmptyString();
        return;
    }
    // The new text is settled before the release: text may be this handle's own heap copy.
    const char* fresh = LookupCommonString(GetCommonStringIndex(), text);
    if (fresh == nullptr)
        fresh = MakeHeapCopy(text, label);
    if (fresh == nullptr)
        fresh = GetCommonEmptyString();
    Release();
    m_Text = fresh;
}

bool InternedName::is_common() const
{
    return IsInCommonStringBuffer(m_Text);
}

void InternedName::Release()
{
    if (m_Text != nullptr && !IsInCommonStringBuffer(m_Text))
    {
        HeapNameHeader* header = HeaderOf(m_Text);
        if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemoryLabel label = header->label;
            header->~HeapNameHeader();
            MemFree(header, label);
        }
    }
    m_Text = nullptr;
}
