#pragma once

#include <string>
#include <vector>

// The preferred language and what the engine derives from it. The answers are worked out on first use
// and kept for the process (a language change while running is not seen). Main thread.

// The first entry of "AppleLanguages" in the standard user defaults ("pt-BR"), null when there is none.
const char* ShellPreferredLanguage();
// The engine's system-language value of the preferred language (see SystemLanguageForLanguage).
int ShellSystemLanguage();
// The four East Asian fallback families in the order the preferred language asks for.
const char* const* ShellFallbackFontNames();

constexpr int kSystemLanguageUnknown = 42;
constexpr int kFallbackFontNameCount = 4;

// "zh-Hans" 40, "zh-Hant" and "zh-HK" 41 by prefix; otherwise by the first two characters from the
// language table; null, a language shorter than two characters or no match give kSystemLanguageUnknown.
int SystemLanguageForLanguage(const char* language);
// The fallback order for a language: Korean and Chinese first for "ko" and "zh", else Japanese first.
const char* const* FallbackFontNamesForLanguage(const char* language);

// Languages from the process locale, best first: LANGUAGE (a ':' list), else LC_ALL, LC_MESSAGES, LANG,
// the first one set. Each loses its codeset and modifier and takes '-' for '_' ("pt_BR.UTF-8" ->
// "pt-BR"); "C" and "POSIX" name no language. Arguments may be null.
std::vector<std::string> LanguagesFromLocale(const char* language, const char* lcAll, const char* lcMessages, const char* lang);
// The same from the environment.
std::vector<std::string> LanguagesFromEnvironment();
