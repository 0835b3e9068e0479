#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/String.h"

// A text string that carries its own memory label. Up to 15 characters live inline; a longer text
// gets a heap buffer of exactly length + 1 bytes; a borrowed text (capacity 0) is never freed.
// The text is always terminated.
class LabeledString
{
public:
    explicit LabeledString(MemoryLabel label = MemoryLabel::String);
    LabeledString(const char* text, MemoryLabel label);
    LabeledString(const core::string& text, MemoryLabel label);
    LabeledString(const LabeledString& other);
    LabeledString& operator=(const LabeledString& other);
    ~LabeledString();

    void assign(const char* text, size_t length);
    // Points at text owned by someone else; nothing is copied and nothing will be freed.
    void borrow(const char* text, size_t length);

    const char* c_str() const { return m_Data != nullptr ? m_Data : m_Inline.buffer; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    MemoryLabel label() const { return m_Label; }
    bool is_inline() const { return m_Data == nullptr; }
    bool is_borrowed() const { return m_Data != nullptr && m_Inline.capacity == 0; }
    size_t capacity() const { return m_Data == nullptr ? kInlineCapacity : m_Inline.capacity; }

    bool operator==(const char* text) const;

    static constexpr size_t kInlineCapacity = 15;

private:
    void FreeHeapBuffer();

    char* m_Data = nullptr;
    union
    {
        char buffer[kInlineCapacity + 1];
        size_t capacity;
    } m_Inline;
    size_t m_Size = 0;
    MemoryLabel m_Label;
};
