/*
 * Checks the parsing of version text and two ways of comparing versions. ParseVersion fills a
 * VersionNumber from left to right and, on malformed text, logs one error and keeps the fields
 * read so far. VersionLess compares such structs, while NumericVersionLess takes raw strings,
 * looks at their leading numbers and logs nothing. Most cases are table rows, with a LogCapture in
 * place before the call to count messages.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Version.h"
#include "Tests/Common/LogCapture.h"

namespace
{
VersionNumber Make(int32_t majorNumber, int32_t minorNumber, int32_t revision, int32_t releaseType, int32_t releaseNumber)
{
    VersionNumber version;
    version.majorNumber = majorNumber;
    version.minorNumber = minorNumber;
    version.revision = revision;
    version.releaseType = releaseType;
    version.releaseNumber = releaseNumber;
    return version;
}
}

// Found by the test framework next to VersionNumber, so failures show the fields.
static void PrintTo(const VersionNumber& v, std::ostream* os)
{
    *os << v.majorNumber << '.' << v.minorNumber << '.' << v.revision << " type " << v.releaseType << " #"
        << v.releaseNumber;
}

TEST(ParseVersion, ReadsFieldsAndReportsMalformedText)
{
    struct Case
    {
        const char* text;
        VersionNumber expected;
        const char* error; // null when the text is well formed
    };
    // Text that ends early is well formed: missing numbers become 0 and a missing type becomes
    // final. After an error the type is not defaulted, so "1,2" stops at the comma with major 1
    // and type 0. A number too large for the field is clamped to 2147483647, and text behind a
    // complete release number is ignored.
    const Case cases[] = {
        {"2017.4.12p3", Make(2017, 4, 12, kReleasePatch, 3), nullptr},
        {"5.5.0f3 (a1b2c3)", Make(5, 5, 0, kReleaseFinal, 3), nullptr},
        {"1.2.3B5", Make(1, 2, 3, kReleaseBeta, 5), nullptr},
        {"1.2.3a", Make(1, 2, 3, kReleaseAlpha, 0), nullptr},
        {"1.2.3", Make(1, 2, 3, kReleaseFinal, 0), nullptr},
        {"1.2", Make(1, 2, 0, kReleaseFinal, 0), nullptr},
        {"", Make(0, 0, 0, kReleaseFinal, 0), nullptr},
        {"3.1.4x12", Make(3, 1, 4, kReleaseExperimental, 0), nullptr},
        {"3.1.4X", Make(3, 1, 4, kReleaseExperimental, 0), nullptr},
        {"99999999999.1", Make(2147483647, 1, 0, kReleaseFinal, 0), nullptr},
        {"1,2", Make(1, 0, 0, 0, 0), "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"v1", Make(0, 0, 0, 0, 0), "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"1.2.q", Make(1, 2, 0, 0, 0), "Invalid version provided - number digit(0 - 9) or end of string expected, got q"},
        {"1.2.3q1", Make(1, 2, 3, 0, 0), "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.2.3 (f)", Make(1, 2, 3, 0, 0), "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got  "},
        {"1.2.3pz", Make(1, 2, 3, kReleasePatch, 0), "Invalid version provided - number digit(0 - 9) or end of string expected, got z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Made anew for each row, so the count covers this row's call alone.
        LogCapture capture;
        EXPECT_EQ(ParseVersion(c.text), c.expected);
        if (c.error == nullptr)
        {
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, c.error);
        EXPECT_EQ(capture.Entries()[0].logType, kLogTypeError);
    }
    // Null reads like the empty string.
    EXPECT_EQ(ParseVersion(nullptr), Make(0, 0, 0, kReleaseFinal, 0));
}

TEST(VersionLess, ComparesFieldsInOrder)
{
    const VersionNumber base = Make(5, 5, 0, kReleaseFinal, 3);
    EXPECT_FALSE(VersionLess(base, base));

    // The first four rows win at an earlier field although their release number is 0 against 3, so
    // a comparison that weighed the fields in another order would fail.
    const VersionNumber greater[] = {
        Make(6, 0, 0, 0, 0),
        Make(5, 6, 0, 0, 0),
        Make(5, 5, 1, 0, 0),
        Make(5, 5, 0, kReleasePatch, 0),
        Make(5, 5, 0, kReleaseFinal, 4),
    };
    for (const VersionNumber& other : greater)
    {
        SCOPED_TRACE(::testing::PrintToString(other));
        EXPECT_TRUE(VersionLess(base, other));
        EXPECT_FALSE(VersionLess(other, base));
    }
}

TEST(NumericVersionLess, ComparesLeadingNumbersOnlyAndLogsNothing)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // Parts compare as numbers: as text, "10.2" would sort before "4.0". A missing part counts as
    // 0, so "4" equals "4.0" and is not less, and null or empty text sorts below 4.0.
    const Case cases[] = {
        {"3.2", "4.0", true},           {"4.0", "4.0", false},      {"4", "4.0", false},
        {"10.2", "4.0", false},         {"4.0", "10.2", true},      {"6.1.0-13-amd64", "4.0", false},
        {"3.16.0-4-amd64", "4.0", true}, {"7.3.0-fc-v793", "4.0", false}, {"4.0.1", "4.0", false},
        {"", "4.0", true},              {nullptr, "4.0", true},     {"4.", "4.0", false},
        {"99999999999.1", "4.0", false},
    };
    LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(NumericVersionLess(c.a, c.b), c.less) << (c.a != nullptr ? c.a : "(null)") << " vs " << c.b;
    EXPECT_EQ(log.Count(), 0u);
}
