/*
 * Compares strings byte by byte, exactly or with ASCII letters folded to lower case. The
 * comparisons return a negative, zero or positive difference; the prefix and suffix tests return a
 * bool.
 */
#include "Runtime/Foundation/Text/StringCompare.h"

#include <cstring>

namespace
{
// Where char is signed, bytes above 127 would otherwise sort before the ASCII ones.
unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

unsigned char FoldedByte(char c)
{
    return Byte(ToLowerAscii(c));
}
}

char ToLowerAscii(char c)
{
    // Bytes outside 'A' to 'Z' pass unchanged, independent of the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int CompareBytes(const char* a, const char* b)
{
    // Testing a alone for the terminator is enough: if b ends first, the bytes differ and the loop
    // stops.
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return Byte(*a) - Byte(*b);
}

int CompareIgnoringCase(const char* a, const char* b)
{
    while (*a != '\0' && FoldedByte(*a) == FoldedByte(*b))
    {
        ++a;
        ++b;
    }
    return FoldedByte(*a) - FoldedByte(*b);
}

int CompareIgnoringCaseN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const int difference = FoldedByte(a[i]) - FoldedByte(b[i]);
        // Equal bytes that are both terminators end the comparison before n, so nothing after them
        // is read.
        if (difference != 0 || a[i] == '\0')
            return difference;
    }
    return 0;
}

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        // A text shorter than the prefix fails here at its terminator.
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool StartsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text)
    {
        if (FoldedByte(*text) != FoldedByte(*prefix))
            return false;
    }
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    // An empty suffix matches without calling memcmp, whose pointers must be valid even for length
    // 0.
    return suffixLength == 0 || std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithIgnoringCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    if (textLength < suffixLength)
        return false;
    // The length check above keeps this pointer inside the text.
    const char* tail = text + textLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (FoldedByte(tail[i]) != FoldedByte(suffix[i]))
            return false;
    }
    return true;
}
