#include "Runtime/Services/WebRequest/HttpHeaderMap.h"

#include <algorithm>

namespace
{
unsigned char FoldAsciiLetter(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsHeaderWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool HttpHeaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char x = FoldAsciiLetter(a[i]);
        const unsigned char y = FoldAsciiLetter(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void HttpHeaderMap::MergeHeader(const core::string& name, const core::string& value, bool replace)
{
    auto found = m_Entries.find(name);
    if (found == m_Entries.end())
    {
        m_Entries.emplace(name, value);
        return;
    }
    if (replace)
    {
        found->second = value;
        return;
    }
    found->second += ",";
    found->second += value;
}

// 1. A text of white space only stores nothing.
// 2. Scan for ':'; a line break first means a line without a name: resume at that break.
// 3. Skip line breaks; the name runs from there to the ':' (spaces before it stay). No ':' left: stop.
// 4. The line ends at the first break after the ':'; the value starts after the ':' and its leading
//    white space, and keeps its trailing white space.
// 5. A non-empty value joins an earlier one with ","; an empty value replaces it.
// 6. Skip the breaks that follow and go on at 2.
void HttpHeaderMap::ParseHeaders(const char* text, size_t size)
{
    if (text == nullptr || std::all_of(text, text + size, IsHeaderWhiteSpace))
        return;
    size_t position = 0;
    while (position < size)
    {
        size_t scan = position;
        while (scan < size && text[scan] != ':' && !IsLineBreak(text[scan]))
            ++scan;
        if (scan < size && IsLineBreak(text[scan]))
        {
            position = scan;
            while (position < size && IsLineBreak(text[position]))
                ++position;
            continue;
        }
        if (scan == size)
            return;
        while (position < scan && IsLineBreak(text[position]))
            ++position;
        const size_t colon = scan;
        size_t lineEnd = colon + 1;
        while (lineEnd < size && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && IsHeaderWhiteSpace(text[valueStart]))
            ++valueStart;
        const core::string name(text + position, colon - position);
        const core::string value(text + valueStart, lineEnd - valueStart);
        MergeHeader(name, value, value.empty());
        position = lineEnd;
        while (position < size && IsLineBreak(text[position]))
            ++position;
    }
}

core::string HttpHeaderMap::FormatHeaders() const
{
    core::string text;
    for (const auto& entry : m_Entries)
    {
        text += entry.first;
        text += ": ";
        text += entry.second;
        text += "\r\n";
    }
    return text;
}
