#pragma once

#include <cstdint>

// This engine's version: three dot-separated numbers, a release letter and number, then the build
// revision in parentheses.
inline constexpr const char* kTavixVersionString = "5.5.0z2 (8d0ivez44827)";

enum VersionReleaseType : int32_t
{
    kReleaseAlpha = 0,        // a
    kReleaseBeta = 1,         // b
    kReleaseFinal = 2,        // f, or no letter at all
    kReleasePatch = 3,        // p
    kReleaseExperimental = 4, // x
};

// A parsed version text ("major.minor.revision" + release letter + release number).
struct VersionNumber
{
    int32_t majorNumber = 0;
    int32_t minorNumber = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    bool operator==(const VersionNumber& other) const = default;
};

// Reads the five fields in order; text after the release number is ignored. Malformed text logs
// one error and returns the fields read so far (the rest 0). A null text reads as empty.
VersionNumber ParseVersion(const char* text);
// Compares the fields in order.
bool VersionLess(const VersionNumber& a, const VersionNumber& b);

// Compares only the leading dot-separated numbers of two version texts, numerically ("10.2" is above
// "4.0"; "6.1.0-13-amd64" compares as 6.1.0); missing numbers count as 0. Logs nothing: texts of
// other systems (a kernel's release, say) need not follow this engine's form.
bool NumericVersionLess(const char* a, const char* b);
