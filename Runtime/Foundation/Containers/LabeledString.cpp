/*
 * Moves text between three storage states: inline, owned heap buffer and borrowed pointer. The
 * copying constructors and copy assignment go through assign, so copying a borrowed string makes
 * an owned copy. m_Data tells inline from the other two; capacity shares its bytes with the inline
 * buffer and has meaning only while m_Data is set.
 */
#include "Runtime/Foundation/Containers/LabeledString.h"

#include <cstring>

LabeledString::LabeledString(MemoryLabel label)
    : m_Label(label)
{
    m_Inline.buffer[0] = '\0';
}

LabeledString::LabeledString(const char* text, MemoryLabel label)
    : LabeledString(label)
{
    assign(text, std::strlen(text));
}

LabeledString::LabeledString(const core::string& text, MemoryLabel label)
    : LabeledString(label)
{
    assign(text.data(), text.size());
}

LabeledString::LabeledString(const LabeledString& other)
    : LabeledString(other.m_Label)
{
    assign(other.c_str(), other.m_Size);
}

// Copies the text only; this string keeps its own label.
LabeledString& LabeledString::operator=(const LabeledString& other)
{
    if (this != &other)
        assign(other.c_str(), other.m_Size);
    return *this;
}

LabeledString::~LabeledString()
{
    FreeHeapBuffer();
}

void LabeledString::FreeHeapBuffer()
{
    if (m_Data != nullptr && m_Inline.capacity != 0)
        MemFree(m_Data, m_Label);
    m_Data = nullptr;
}

void LabeledString::assign(const char* text, size_t length)
{
    char* current = m_Data != nullptr ? m_Data : m_Inline.buffer;
    // Assigning part of our own text: move it to the front instead of freeing it first. A borrowed
    // text is not ours to modify, so it takes the copying path below.
    if (!is_borrowed() && text >= current && text <= current + m_Size)
    {
        // A length running past the end is cut: in "abcdef", assigning 10 characters from offset 2
        // leaves 4, "cdef".
        const size_t available = static_cast<size_t>(current + m_Size - text);
        length = length < available ? length : available;
        if (text != current)
            std::memmove(current, text, length);
        current[length] = '\0';
        m_Size = length;
        return;
    }

    if (!is_borrowed() && length <= capacity())
    {
        std::memcpy(current, text, length);
        current[length] = '\0';
        m_Size = length;
        return;
    }

    FreeHeapBuffer();
    // Only a borrowed string gets here with a short text, since owned storage holds at least 15
    // characters and was handled above.
    if (length <= kInlineCapacity)
    {
        current = m_Inline.buffer;
    }
    else
    {
        current = static_cast<char*>(MemAlloc(length + 1, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        if (current == nullptr)
        {
            // Out of memory has been reported; keep a valid empty string.
            m_Inline.buffer[0] = '\0';
            m_Size = 0;
            return;
        }
        m_Data = current;
        // Excludes the terminator, and overwrites the first bytes of the inline buffer.
        m_Inline.capacity = length;
    }
    std::memcpy(current, text, length);
    current[length] = '\0';
    m_Size = length;
}

void LabeledString::borrow(const char* text, size_t length)
{
    FreeHeapBuffer();
    m_Data = const_cast<char*>(text);
    m_Inline.capacity = 0;
    m_Size = length;
}

bool LabeledString::operator==(const char* text) const
{
    // Sizes are compared first, so memcmp stays within both texts.
    return std::strlen(text) == m_Size && std::memcmp(c_str(), text, m_Size) == 0;
}
