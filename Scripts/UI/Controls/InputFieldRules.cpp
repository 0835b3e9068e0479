/*
 * Decides for one character at a time what may enter an input field: the answer is the character
 * itself, a changed one, or 0 for refused. A delegate set on the field replaces the built-in
 * rules; without one, the virtual CheckCharacter applies the field's rule to the present text and
 * the insert position. Letter tests and case maps go through one shared Unicode locale and fall
 * back to ASCII ranges, or to no case change, if it could not be made.
 */
#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string_view>

#include "Scripts/UI/Controls/InputField.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
constexpr char16_t kSpace = u' ';
constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kMinus = u'-';
constexpr char16_t kPoint = u'.';
constexpr char16_t kAtSign = u'@';
// What an address's local part may hold beside letters, digits and points.
constexpr std::u16string_view kMailSpecials = u"!#$%&'*+/=?^_`{|}~-";

// Letter classes and case maps over the whole Unicode table, not only ASCII: a UTF-8 character
// locale made once. A surrogate unit is no letter.
locale_t UnicodeLocale()
{
    // Made on the first call. A failed attempt is kept as well, so the callers' fallbacks then
    // hold for the rest of the run.
    static const locale_t s_Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return s_Locale;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsLetter(char16_t c)
{
    if (IsSurrogate(c))
        return false;
    const locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return iswalpha_l(static_cast<wint_t>(c), locale) != 0 && iswdigit_l(static_cast<wint_t>(c), locale) == 0;
}

bool IsLower(char16_t c)
{
    const locale_t locale = UnicodeLocale();
    return locale != static_cast<locale_t>(nullptr) ? iswlower_l(static_cast<wint_t>(c), locale) != 0 : (c >= u'a' && c <= u'z');
}

bool IsUpper(char16_t c)
{
    const locale_t locale = UnicodeLocale();
    return locale != static_cast<locale_t>(nullptr) ? iswupper_l(static_cast<wint_t>(c), locale) != 0 : (c >= u'A' && c <= u'Z');
}

// A case map that would leave the basic plane keeps the character.
char16_t MapCase(char16_t c, bool upper)
{
    const locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return c;
    const wint_t mapped = upper ? towupper_l(static_cast<wint_t>(c), locale) : towlower_l(static_cast<wint_t>(c), locale);
    return mapped <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(mapped)) ? static_cast<char16_t>(mapped) : c;
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool Contains(std::u16string_view text, char16_t c)
{
    return text.find(c) != std::u16string_view::npos;
}

// The character at index, clamped into the text; fallback for an empty text.
char16_t ClampedAt(std::u16string_view text, int32_t index, char16_t fallback)
{
    if (text.empty())
        return fallback;
    // An index past the end gives the last character: for "Ann" and index 3 that is 'n', the
    // character before the caret when typing at the end.
    const int32_t last = static_cast<int32_t>(text.size()) - 1;
    return text[static_cast<size_t>(std::min(std::max(index, 0), last))];
}
} // namespace

// The delegate comes first and its answer is final, even when the field's rule is RuleNone.
char16_t InputField::CheckIncoming(System::String* text, int32_t index, char16_t ch)
{
    if (onValidateInput != nullptr)
        return onValidateInput->Invoke(text, index, ch);
    return VortanCallVirtual<&InputField::CheckCharacter>(this, text, index, ch);
}

char16_t InputField::CheckCharacter(System::String* text, int32_t index, char16_t ch)
{
    // A disabled field lets everything through, just as one without a rule does.
    if (validation == CharacterRule::RuleNone || !get_enabled())
        return ch;
    const std::u16string_view units =
        text != nullptr ? std::u16string_view(text->Chars(), static_cast<size_t>(text->Length())) : std::u16string_view();
    switch (validation)
    {
        case CharacterRule::RuleSignedInteger:
        case CharacterRule::RuleSignedDecimal:
        {
            // Nothing goes in front of the sign.
            if (index == 0 && !units.empty() && units.front() == kMinus)
                return 0;
            if (ch >= u'0' && ch <= u'9')
                return ch;
            if (ch == kPoint && validation == CharacterRule::RuleSignedDecimal && !Contains(units, kPoint))
                return ch;
            // A selection that reaches back to position 0 is replaced by the input, so the minus
            // would still land in front although index may differ.
            if (ch == kMinus && (index == 0 || anchorWithComposition() == 0 || focusWithComposition() == 0))
                return ch;
            return 0;
        }
        case CharacterRule::RuleLettersDigits: return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case CharacterRule::RuleCapitalisedName:
        {
            const char16_t at = ClampedAt(units, index, kSpace);
            // The line feed is a fallback that matches none of the tests below, so in an empty
            // text the following character forbids nothing.
            const char16_t after = ClampedAt(units, index + 1, kLineFeed);
            if (IsLetter(ch))
            {
                // In an empty text the fallback is a space, so the first letter is raised like one
                // after a space.
                if (IsLower(ch) && at == kSpace)
                    return MapCase(ch, true);
                // Capitals inside a word are lowered, so "AN" becomes "An"; after an apostrophe
                // the letter stays as typed, which allows "O'Brien".
                if (IsUpper(ch) && at != kSpace && at != kApostrophe)
                    return MapCase(ch, false);
                return ch;
            }
            // One apostrophe for the whole text, and not at the start of a word.
            if (ch == kApostrophe)
                return at != kSpace && at != kApostrophe && after != kApostrophe && !Contains(units, kApostrophe) ? ch : 0;
            if (ch == kSpace)
                return at != kSpace && at != kApostrophe && after != kSpace && after != kApostrophe ? ch : 0;
            return 0;
        }
        case CharacterRule::RuleMailAddress:
        {
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            if (ch == kAtSign && !Contains(units, kAtSign))
                return ch;
            if (Contains(kMailSpecials, ch))
                return ch;
            if (ch == kPoint)
            {
                const char16_t at = ClampedAt(units, index, kSpace);
                const char16_t after = ClampedAt(units, index + 1, kLineFeed);
                // Stops two points in a row. In an empty text neither fallback is a point, so a
                // leading one is accepted.
                return at != kPoint && after != kPoint ? ch : 0;
            }
            return 0;
        }
        // A rule without a case of its own refuses every character.
        default: return 0;
    }
}
