/*
 * Parses version texts and orders versions in two independent ways. ParseVersion walks a
 * VersionReader over the text to fill a VersionNumber, which VersionLess compares field by field.
 * NumericVersionLess works on the texts directly and looks only at their leading dotted numbers,
 * so it ignores release types and logs nothing.
 */
#include "Runtime/Foundation/Utilities/Version.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
class VersionReader
{
public:
    explicit VersionReader(const char* text) : m_Cursor(text != nullptr ? text : "") {}

    bool AtEnd() const { return *m_Cursor == '\0'; }

    // A run of digits; 0 at the end of the text. Huge numbers saturate instead of overflowing.
    bool ReadNumber(int32_t& out)
    {
        out = 0;
        if (AtEnd())
            return true;
        if (!IsDigit(*m_Cursor))
            return Fail("number digit(0 - 9)");
        int64_t value = 0;
        for (; IsDigit(*m_Cursor); ++m_Cursor)
        {
            value = value * 10 + (*m_Cursor - '0');
            // Clamping after each digit keeps the next multiplication by ten well inside 64 bits.
            if (value > std::numeric_limits<int32_t>::max())
                value = std::numeric_limits<int32_t>::max();
        }
        out = static_cast<int32_t>(value);
        return true;
    }

    // ".number", or 0 at the end of the text.
    bool ReadSeparatedNumber(int32_t& out)
    {
        out = 0;
        if (AtEnd())
            return true;
        if (*m_Cursor != '.')
            return Fail("separator (.)");
        // A trailing dot is accepted: in "5." the text ends here and ReadNumber gives 0.
        ++m_Cursor;
        return ReadNumber(out);
    }

    // Answers false when parsing must stop, after an error or after the letter x.
    bool ReadReleaseType(int32_t& out)
    {
        if (AtEnd())
        {
            out = kReleaseFinal;
            return true;
        }
        switch (*m_Cursor | 0x20) // ASCII letters to lower case
        {
            case 'a': out = kReleaseAlpha; break;
            case 'b': out = kReleaseBeta; break;
            case 'f': out = kReleaseFinal; break;
            case 'p': out = kReleasePatch; break;
            // Stops without logging, so no release number is read after an x.
            case 'x': out = kReleaseExperimental; return false;
            default: return Fail("release type(a|b|f|p|x)");
        }
        ++m_Cursor;
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Fail(const char* expected)
    {
        ErrorString(Format("Invalid version provided - %s or end of string expected, got %c", expected, *m_Cursor));
        return false;
    }

    const char* m_Cursor;
};
}

// "5.3.2f1" gives 5, 3, 2, final, 1, while "5.3" gives 5, 3, 0, final, 0. After an error the
// fields read so far are kept, and text following the release number is not examined.
VersionNumber ParseVersion(const char* text)
{
    VersionNumber version;
    VersionReader reader(text);
    if (!reader.ReadNumber(version.majorNumber) || !reader.ReadSeparatedNumber(version.minorNumber) ||
        !reader.ReadSeparatedNumber(version.revision))
        return version;
    if (!reader.ReadReleaseType(version.releaseType))
        return version;
    reader.ReadNumber(version.releaseNumber);
    return version;
}

bool VersionLess(const VersionNumber& a, const VersionNumber& b)
{
    // Most significant field first: the first difference decides, so the release number counts
    // only when the other four are equal.
    const int32_t left[] = {a.majorNumber, a.minorNumber, a.revision, a.releaseType, a.releaseNumber};
    const int32_t right[] = {b.majorNumber, b.minorNumber, b.revision, b.releaseType, b.releaseNumber};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

namespace
{
// The next leading number of a version text, or false when none is left.
bool NextVersionNumber(const char*& cursor, int64_t& number)
{
    if (cursor == nullptr || *cursor < '0' || *cursor > '9')
        return false;
    constexpr int64_t kLargest = INT32_MAX;
    number = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor)
        number = std::min(kLargest, number * 10 + (*cursor - '0'));
    // A dot is skipped only when a digit follows; otherwise the null cursor ends the text for
    // later calls. "5.3.2f1" therefore yields 5, 3 and 2.
    if (cursor[0] == '.' && cursor[1] >= '0' && cursor[1] <= '9')
        ++cursor;
    else
        cursor = nullptr;
    return true;
}
} // namespace

bool NumericVersionLess(const char* a, const char* b)
{
    for (;;)
    {
        // A side that has run out keeps 0, so "5.3" and "5.3.0" are equal. For "5.3" and "5.10"
        // the second pass compares 3 with 10 and answers true.
        int64_t left = 0;
        int64_t right = 0;
        const bool hasLeft = NextVersionNumber(a, left);
        const bool hasRight = NextVersionNumber(b, right);
        if (!hasLeft && !hasRight)
            return false;
        if (left != right)
            return left < right;
    }
}
