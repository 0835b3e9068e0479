/*
 * Turns the user's preferred language into a language number and an order of fallback fonts, and
 * turns locale settings into a list of language codes. The preferred language is the first entry
 * of a list in the user defaults and is read once per process. The number and the font order are
 * each worked out from it once and kept, so later changes to the defaults have no effect until a
 * restart. The locale functions keep no state and build a new list on each call.
 */
#include "Platform/Shell/ShellLanguage.h"

#include <cstdlib>
#include <cstring>
#include <string.h>

#include "Platform/Shell/UserDefaults.h"

namespace
{
// One row of a lookup table: a language that begins with the code gets the value. Matching is
// case-sensitive.
struct LanguageCode
{
    const char* code;
    int value;
};

// Compared on the first two characters, first match wins ("hr" and "sr" share 31, "iw" is Hebrew's
// old code, "in" Indonesian's).
constexpr LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};

// Chinese scripts and regions checked before the two-character table, each as a prefix of its length.
constexpr LanguageCode kChineseVariants[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}};

// The three orders hold the same four fonts and differ in which come first. Languages other than
// Korean and Chinese, and a missing language, get this one.
constexpr const char* kJapaneseFirst[kFallbackFontNameCount] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC",
                                                                "Apple SD Gothic Neo"};
constexpr const char* kKoreanFirst[kFallbackFontNameCount] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC",
                                                              "Heiti SC"};
constexpr const char* kChineseFirst[kFallbackFontNameCount] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN",
                                                               "Apple SD Gothic Neo"};

constexpr const char* kLanguagesKey = "AppleLanguages";

bool HasTwoCharacterPrefix(const char* language, const char* code)
{
    return language != nullptr && std::strlen(language) >= 2 && std::strncmp(language, code, 2) == 0;
}

// "pt_BR.UTF-8@euro" -> "pt-BR"; "" for the C locale.
std::string LanguageOfLocaleName(std::string name)
{
    // The cut comes before the comparison, so "C.UTF-8" is recognised as the C locale too.
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos)
        name.resize(cut);
    if (name == "C" || name == "POSIX")
        return std::string();
    for (char& c : name)
    {
        if (c == '_')
            c = '-';
    }
    return name;
}
} // namespace

int SystemLanguageForLanguage(const char* language)
{
    if (language == nullptr || std::strlen(language) < 2)
        return kSystemLanguageUnknown;
    // These have to be tried first, since the "zh" row below would match them all. "zh-Hant-TW"
    // gives 41 here, while "zh-TW" matches no variant and falls through to 6.
    for (const LanguageCode& variant : kChineseVariants)
    {
        if (std::strncmp(language, variant.code, std::strlen(variant.code)) == 0)
            return variant.value;
    }
    for (const LanguageCode& entry : kLanguageCodes)
    {
        if (std::strncmp(language, entry.code, 2) == 0)
            return entry.value;
    }
    return kSystemLanguageUnknown;
}

const char* const* FallbackFontNamesForLanguage(const char* language)
{
    if (HasTwoCharacterPrefix(language, "ko"))
        return kKoreanFirst;
    if (HasTwoCharacterPrefix(language, "zh"))
        return kChineseFirst;
    return kJapaneseFirst;
}

// A LANGUAGE list wins if it yields at least one code; "de_DE:en:de_DE" gives "de-DE" and "en", in
// order and without the repeat. Otherwise a single locale variable decides.
std::vector<std::string> LanguagesFromLocale(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
{
    std::vector<std::string> result;
    const auto add = [&](const std::string& name) {
        const std::string code = LanguageOfLocaleName(name);
        if (code.empty())
            return;
        for (const std::string& known : result)
        {
            if (known == code)
                return;
        }
        result.push_back(code);
    };
    if (language != nullptr && language[0] != '\0')
    {
        const std::string list(language);
        size_t start = 0;
        // The bound includes the size so that a trailing colon ends in one empty piece, which
        // substr allows at that position and add drops.
        while (start <= list.size())
        {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            add(list.substr(start, end - start));
            start = end + 1;
        }
        if (!result.empty())
            return result;
    }
    for (const char* value : {lcAll, lcMessages, lang})
    {
        if (value != nullptr && value[0] != '\0')
        {
            add(value);
            // The first variable that is set decides even if it names the C locale: "C" in lcAll
            // gives an empty list whatever lang holds.
            break;
        }
    }
    return result;
}

std::vector<std::string> LanguagesFromEnvironment()
{
    return LanguagesFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* ShellPreferredLanguage()
{
    // Looked up once; a missing answer stays missing for the process as well.
    static const char* const s_Language = []() -> const char* {
        const std::optional<std::vector<std::string>> languages = UserDefaults::Standard().GetStringArray(kLanguagesKey);
        // The list is destroyed when the lambda returns, so the string is duplicated. The copy is
        // never freed, which keeps the returned pointer valid for the whole process.
        return languages && !languages->empty() ? strdup(languages->front().c_str()) : nullptr;
    }();
    return s_Language;
}

int ShellSystemLanguage()
{
    // A null language is accepted and gives kSystemLanguageUnknown, which is then kept like any
    // other answer.
    static const int s_Value = SystemLanguageForLanguage(ShellPreferredLanguage());
    return s_Value;
}

// Returns a constant table of kFallbackFontNameCount names that the caller must not free. It is
// never null, even without a preferred language.
const char* const* ShellFallbackFontNames()
{
    static const char* const* const s_Names = FallbackFontNamesForLanguage(ShellPreferredLanguage());
    return s_Names;
}
