#pragma once

#include <string>
#include <vector>

// The installed fonts, found through fontconfig. The catalogue is the one fontconfig loads from its
// configuration (FONTCONFIG_FILE when set); it is loaded on first use and kept until
// ResetSystemFontCatalogue. Main thread.

// One installed face as the font manager needs it; every string empty and both traits false when
// nothing matched.
struct SystemFontInfo
{
    std::string name;       // the face's PostScript name, else its full name
    std::string familyName; // the family the request matched
    std::string styleName;
    std::string path;       // the font file, whole (never shortened)
    bool bold = false;
    bool italic = false;
};

// The installed face of familyName that best fits bold and italic. The family is mandatory (no other
// family is ever substituted); the traits are a preference, so a family with only a regular face
// answers a bold request with that face and bold false. Family names compare as fontconfig compares
// them (without regard to case or blanks).
SystemFontInfo FindSystemFont(const std::string& familyName, bool bold, bool italic);

// The platform's fallback families, built once: the four East Asian families in the order of the
// preferred language, then the remaining well-known families, each only when installed; then every
// other installed scalable family in fontconfig's order. Each name once.
const std::vector<std::string>& GetSystemFallbackFontNames();

// The preferred language as the environment gives it ("ko_KR.UTF-8" ...), empty when unset.
std::string GetPreferredLanguage();

// Drops the loaded catalogue and the fallback list: the next call loads the configuration again
// (tests point FONTCONFIG_FILE elsewhere first).
void ResetSystemFontCatalogue();
