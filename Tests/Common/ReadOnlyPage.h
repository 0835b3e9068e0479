#pragma once

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

// One page whose writes can be switched off: code that should only read the objects placed in it
// faults (and the test binary fails) the moment it writes.
class ReadOnlyPage
{
public:
    ReadOnlyPage() : m_Size(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* memory = mmap(nullptr, m_Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_Memory = memory == MAP_FAILED ? nullptr : memory;
    }
    ~ReadOnlyPage()
    {
        if (m_Memory != nullptr)
            munmap(m_Memory, m_Size);
    }
    ReadOnlyPage(const ReadOnlyPage&) = delete;
    ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;

    // Null when the page could not be mapped.
    void* Memory() const { return m_Memory; }
    void SetReadOnly(bool readOnly)
    {
        ASSERT_EQ(mprotect(m_Memory, m_Size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE), 0);
    }

private:
    size_t m_Size;
    void* m_Memory = nullptr;
};
