#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"

namespace System::Text
{
// A growable run of UTF-16 units that becomes a string at the end: text built in pieces without a new
// string per piece.
class StringBuilder : public Object
{
    VORTAN_CLASS(StringBuilder, Object)

public:
    static StringBuilder* New() { return VortanNew<StringBuilder>(); }
    StringBuilder* Append(String* text);          // null appends nothing
    StringBuilder* AppendChar(char16_t unit);
    StringBuilder* AppendInt(int32_t value);      // decimal, invariant
    StringBuilder* AppendUtf8(const char* utf8);  // C++ callers' literals
    StringBuilder* Clear();
    int32_t get_Length() { return m_Length; }
    String* ToString();

    ArrayOf<char16_t>* m_Units = nullptr;
    int32_t m_Length = 0;

private:
    char16_t* Reserve(int32_t more);
};
} // namespace System::Text
