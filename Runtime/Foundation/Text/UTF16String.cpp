/*
 * Builds and releases the owning form of the string. Both constructors set m_Owns only after their
 * allocation succeeded, so empty input or a failed allocation leaves the default empty state. The
 * destructor goes through FreeOwnedText, which hands MemFree the same label the buffer was
 * allocated under.
 */
#include "Runtime/Foundation/Text/UTF16String.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

UTF16String::UTF16String(const char* utf8, MemoryLabel label)
    : m_Label(label)
{
    const size_t byteLength = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (byteLength == 0)
        return;
    // No UTF-8 byte decodes to more than one unit, so 2 bytes per input byte always suffice.
    m_Text = static_cast<uint16_t*>(MemAlloc(2 * byteLength, 16, label, kAllocateOptionNone, "", __LINE__));
    if (m_Text == nullptr)
        return;
    m_Owns = true;
    m_Length = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, byteLength, m_Text);
}

UTF16String::UTF16String(const UTF16String& other, MemoryLabel label)
    : m_Label(label)
{
    if (other.m_Length <= 0 || other.m_Text == nullptr)
        return;
    const size_t bytes = static_cast<size_t>(other.m_Length) * sizeof(uint16_t);
    m_Text = static_cast<uint16_t*>(MemAlloc(bytes, 16, label, kAllocateOptionNone, "", __LINE__));
    if (m_Text == nullptr)
        return;
    std::memcpy(m_Text, other.m_Text, bytes);
    m_Length = other.m_Length;
    m_Owns = true;
}

UTF16String::~UTF16String()
{
    FreeOwnedText();
}

void UTF16String::FreeOwnedText()
{
    // A borrowed buffer is only forgotten here, not freed. Clearing all three fields returns the
    // record to the empty state.
    if (m_Owns && m_Text != nullptr)
        MemFree(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}
