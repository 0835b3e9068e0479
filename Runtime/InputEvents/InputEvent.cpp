/*
 * Gives an event sole ownership of its heap text, while the other fields are copied as raw bytes.
 * The constructors delegate to the assignments, which works because the member initialisers have
 * already set text to null.
 */
#include "Runtime/InputEvents/InputEvent.h"

#include <cstring>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Input, size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

void FreeText(char*& text)
{
    if (text != nullptr)
        TAVIX_FREE(MemoryLabel::Input, text);
    text = nullptr;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
{
    *this = other;
}

InputEvent::InputEvent(InputEvent&& other) noexcept
{
    *this = std::move(other);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Set aside because the byte copy overwrites it. If it were not put back, SetText would see
    // two equal pointers, return early and leave both events owning one buffer.
    char* const ownText = text;
    std::memcpy(static_cast<void*>(this), &other, sizeof(InputEvent));
    text = ownText;
    SetText(other.text);
    return *this;
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeText(text);
    std::memcpy(static_cast<void*>(this), &other, sizeof(InputEvent));
    // The buffer now belongs to this event; nulling the source stops its destructor from freeing
    // it again.
    other.text = nullptr;
    return *this;
}

InputEvent::~InputEvent()
{
    FreeText(text);
}

void InputEvent::SetText(const char* newText)
{
    if (newText == text)
        return;
    // Copying before freeing lets newText point into the current text.
    char* const copy = DuplicateText(newText);
    FreeText(text);
    text = copy;
}
