#pragma once

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// A name held as one pointer: either into the constant common-string block (free to hold and copy,
// never counted, never freed) or to a reference-counted heap copy shared by every handle copied from
// it. Only handle copies share a heap copy; two assignments of the same uncommon text make two.
//
// Threads: handles sharing one heap copy may be copied and released on different threads (the
// count is atomic). One handle must not be assigned from two threads at once. Assigning a text needs
// the common-string index, which exists between the runtime's init and cleanup callbacks; outside
// that window a handle should only hold the empty string.
class InternedName
{
public:
    // The empty string of the common-string block.
    InternedName();
    InternedName(const char* text, MemoryLabel label);
    InternedName(const InternedName& other);
    // Takes other's text; other is left holding the empty string.
    InternedName(InternedName&& other) noexcept;
    ~InternedName();

    InternedName& operator=(const InternedName& other)
    {
        assign(other);
        return *this;
    }
    InternedName& operator=(InternedName&& other) noexcept;

    // Shares other's text; for a heap copy, one more reference.
    void assign(const InternedName& other);
    // A common string points into the block; any other text is copied to the heap under label, with
    // count 1. text may point into this handle's own current text. A null text is refused with an
    // error and leaves the empty string.
    void assign(const char* text, MemoryLabel label);

    // NUL-terminated; valid as long as this handle keeps its current text.
    const char* c_str() const { return m_Text; }
    // Whether the text lives in the common-string block (no count, no allocation).
    bool is_common() const;

private:
    void Release();

    const char* m_Text;
};
