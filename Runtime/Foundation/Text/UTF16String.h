#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

namespace System
{
class String;
}

// UTF-16 code units (not terminated) that either own their buffer or borrow a script string's
// characters. Empty is text null, length 0, not owning.
class UTF16String
{
public:
    UTF16String() = default;
    // Converts utf8 (null is empty) into a buffer of its own under label.
    UTF16String(const char* utf8, MemoryLabel label);
    // Copies other's units into a buffer of its own under label.
    UTF16String(const UTF16String& other, MemoryLabel label);
    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();

    // Points at the script string's own characters without copying; null or empty gives the empty
    // state. This record must not outlive the script string. Defined with the script bridge's strings
    // (Runtime/Vortan/ScriptingStrings.cpp), which can read them.
    void Assign(System::String* string);

    const uint16_t* GetText() const { return m_Text; }
    int32_t GetLength() const { return m_Length; }
    bool GetOwns() const { return m_Owns; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void FreeOwnedText();

    uint16_t* m_Text = nullptr;
    int32_t m_Length = 0;
    bool m_Owns = false;
    MemoryLabel m_Label = MemoryLabel::UTF16String;
};
