#pragma once

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Frees a temporary array that had to go to the heap when the scope ends, under the label it was
// allocated with. Null (the array fitted on the stack) is left alone.
class AutoFreeTempBuffer
{
public:
    AutoFreeTempBuffer(void* pointer, MemoryLabel label) : m_Pointer(pointer), m_Label(label) {}
    ~AutoFreeTempBuffer()
    {
        if (m_Pointer != nullptr)
            MemFree(m_Pointer, m_Label);
    }
    AutoFreeTempBuffer(const AutoFreeTempBuffer&) = delete;
    AutoFreeTempBuffer& operator=(const AutoFreeTempBuffer&) = delete;

private:
    void* m_Pointer;
    MemoryLabel m_Label;
};
