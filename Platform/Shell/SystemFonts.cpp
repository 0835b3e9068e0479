/*
 * Answers font requests from a fontconfig catalogue that is loaded on demand and held in
 * file-level state. The face search and the installed check share one list query by family name
 * and destroy its result themselves. The fallback list is built from that check plus a query
 * without a family, then cached beside the catalogue. A reset drops both, so it must not run while
 * a caller still holds the list by reference.
 */
#include "Platform/Shell/SystemFonts.h"

#include "Platform/Shell/ShellLanguage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace
{
// Owned here and released by ResetSystemFontCatalogue; null means not loaded yet, or that loading
// failed.
FcConfig* g_Config = nullptr;
std::unique_ptr<std::vector<std::string>> g_FallbackNames;

// Weights from this one up carry the bold trait.
constexpr int kBoldWeight = FC_WEIGHT_BOLD;

// Families the fallback list names after the East Asian ones, before the rest the machine has.
constexpr const char* kWellKnownFamilies[] = {".Sukhumvit Set UI", "AppleGothic", "Noto Sans Yi", "Helvetica", "Helvetica Neue",
                                              "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu",
                                              "Lao Sangam MN", ".LastResort"};

// A failed load leaves the pointer null, so the next call tries again; callers must handle null.
FcConfig* Catalogue()
{
    if (g_Config == nullptr)
        g_Config = FcInitLoadConfigAndFonts();
    return g_Config;
}

// Copies the text out, because fontconfig's pointer belongs to the pattern and dies with it. A
// missing property or an index past the last value gives an empty string.
std::string PatternString(FcPattern* pattern, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(value));
}

// A property that is missing or not numeric gives the fallback, so a face without a weight counts
// as regular and one without a slant as roman.
int PatternInt(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    return value;
}

// The fonts whose family list holds familyName, with the given properties.
FcFontSet* ListFamily(const std::string& familyName, FcObjectSet* objects)
{
    FcConfig* config = Catalogue();
    if (config == nullptr)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The returned set does not depend on the pattern, so the pattern can go at once; the caller
    // destroys the set.
    FcFontSet* set = FcFontList(config, pattern, objects);
    FcPatternDestroy(pattern);
    return set;
}

// Family names as fontconfig compares them: ASCII case and blanks ignored.
bool SameFamilyName(const std::string& a, const std::string& b)
{
    const auto folded = [](const std::string& text) {
        std::string result;
        for (const char c : text)
        {
            // Only A to Z are folded: "Noto Sans" and "notosans" both become "notosans", while
            // accented letters must match byte for byte.
            if (c != ' ')
                result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return result;
    };
    return folded(a) == folded(b);
}

// The family name of a font that matched familyName: the one among its names fontconfig equates with
// the request, else its first.
std::string MatchedFamily(FcPattern* font, const std::string& familyName)
{
    // A font can carry several family names, for example one per language; the loop ends at the
    // first index without a name.
    for (int i = 0;; ++i)
    {
        const std::string name = PatternString(font, FC_FAMILY, i);
        if (name.empty())
            break;
        if (SameFamilyName(name, familyName))
            return name;
    }
    return PatternString(font, FC_FAMILY);
}

bool IsInstalled(const std::string& familyName)
{
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = ListFamily(familyName, objects);
    const bool found = set != nullptr && set->nfont > 0;
    if (set != nullptr)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    return found;
}
} // namespace

// 1. List the faces of the family (no substitution: a list matches only fonts of that family).
// 2. Keep the face whose traits differ least from the request; ties go to the weight nearest the
//    asked one, then to the file path, so the answer does not depend on the order fontconfig lists.
SystemFontInfo FindSystemFont(const std::string& familyName, bool bold, bool italic)
{
    SystemFontInfo result;
    if (familyName.empty())
        return result;
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_WEIGHT, FC_SLANT, FC_FULLNAME, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = ListFamily(familyName, objects);
    FcObjectSetDestroy(objects);
    if (set == nullptr)
        return result;

    const int wantedWeight = bold ? kBoldWeight : FC_WEIGHT_REGULAR;
    FcPattern* best = nullptr;
    int bestScore = 0;
    int bestDistance = 0;
    std::string bestPath;
    for (int i = 0; i < set->nfont; ++i)
    {
        FcPattern* font = set->fonts[i];
        const std::string path = PatternString(font, FC_FILE);
        if (path.empty())
            continue;
        const int weight = PatternInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
        const bool fontBold = weight >= kBoldWeight;
        // Any slant other than roman counts as italic, so oblique faces do too.
        const bool fontItalic = PatternInt(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        // A wrong weight costs 2 and a wrong slant 1, so weight outranks slant: for bold italic,
        // an upright bold face scores 1 and beats a regular italic one at 2.
        const int score = (fontBold != bold ? 2 : 0) + (fontItalic != italic ? 1 : 0);
        // Separates faces with equal traits: for a plain request (80), medium at 100 is 20 away
        // and wins over light at 50, which is 30 away.
        const int distance = std::abs(weight - wantedWeight);
        if (best == nullptr || score < bestScore || (score == bestScore && distance < bestDistance) ||
            (score == bestScore && distance == bestDistance && path < bestPath))
        {
            best = font;
            bestScore = score;
            bestDistance = distance;
            bestPath = path;
        }
    }
    if (best != nullptr)
    {
        // best points into the set, so everything is copied out before the set is destroyed.
        result.path = bestPath;
        result.familyName = MatchedFamily(best, familyName);
        result.name = PatternString(best, FC_POSTSCRIPT_NAME);
        if (result.name.empty())
            result.name = PatternString(best, FC_FULLNAME);
        result.styleName = PatternString(best, FC_STYLE);
        result.bold = PatternInt(best, FC_WEIGHT, FC_WEIGHT_REGULAR) >= kBoldWeight;
        result.italic = PatternInt(best, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    }
    FcFontSetDestroy(set);
    return result;
}

std::string GetPreferredLanguage()
{
    // The first variable that is set and not empty wins, and its text is returned whole, without
    // cutting off an encoding.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return std::string();
}

const std::vector<std::string>& GetSystemFallbackFontNames()
{
    if (g_FallbackNames != nullptr)
        return *g_FallbackNames;
    g_FallbackNames = std::make_unique<std::vector<std::string>>();
    std::vector<std::string>& names = *g_FallbackNames;
    std::set<std::string> seen;
    // Keeps the first position of a name: an installed Helvetica is placed with the well-known
    // families and skipped in the closing pass.
    const auto add = [&](const std::string& name) {
        if (seen.insert(name).second)
            names.push_back(name);
    };

    const std::string language = GetPreferredLanguage();
    const char* const* eastAsian = FallbackFontNamesForLanguage(language.c_str());
    for (int i = 0; i < kFallbackFontNameCount; ++i)
    {
        if (IsInstalled(eastAsian[i]))
            add(eastAsian[i]);
    }
    for (const char* family : kWellKnownFamilies)
    {
        if (IsInstalled(family))
            add(family);
    }

    // Every other scalable family, by name so the order does not depend on the scan.
    FcConfig* config = Catalogue();
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    if (pattern != nullptr)
    {
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(config, pattern, objects);
        // The set sorts the names and merges the faces of one family; only each font's first
        // family name is taken.
        std::set<std::string> installed;
        for (int i = 0; set != nullptr && i < set->nfont; ++i)
        {
            const std::string family = PatternString(set->fonts[i], FC_FAMILY);
            if (!family.empty())
                installed.insert(family);
        }
        for (const std::string& family : installed)
            add(family);
        if (set != nullptr)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    return names;
}

void ResetSystemFontCatalogue()
{
    g_FallbackNames.reset();
    if (g_Config != nullptr)
        FcConfigDestroy(g_Config);
    g_Config = nullptr;
}
