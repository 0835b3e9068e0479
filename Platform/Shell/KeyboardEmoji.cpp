#include "Platform/Shell/ShellKeyboard.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

// The keyboard's emoji refusal: a replacement text is walked by composed character sequences, and a
// sequence that is an emoji refuses the whole change.
namespace
{
struct UnitRange
{
    char16_t first;
    char16_t last;
};

// First code units that make a sequence an emoji, sorted.
constexpr UnitRange kEmojiLeadUnits[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};
constexpr char32_t kEmojiPlaneFirst = 0x1D000;
constexpr char32_t kEmojiPlaneLast = 0x1F9FF;
constexpr char16_t kCombiningEnclosingKeycap = 0x20E3;
constexpr char16_t kZeroWidthJoiner = 0x200D;

bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Units outside [U+00A9, U+3299] and between U+00AE and U+203C never lead an emoji: most text is
// decided without the table search.
constexpr char16_t kFirstLeadUnit = 0x00A9;
constexpr char16_t kLastLatinLeadUnit = 0x00AE;
constexpr char16_t kFirstSymbolLeadUnit = 0x203C;
constexpr char16_t kLastLeadUnit = 0x3299;

bool IsEmojiLeadUnit(char16_t unit)
{
    if (unit < kFirstLeadUnit || unit > kLastLeadUnit || (unit > kLastLatinLeadUnit && unit < kFirstSymbolLeadUnit))
        return false;
    const auto it = std::upper_bound(std::begin(kEmojiLeadUnits), std::end(kEmojiLeadUnits), unit,
                                     [](char16_t u, const UnitRange& r) { return u < r.first; });
    return it != std::begin(kEmojiLeadUnits) && unit <= std::prev(it)->last;
}

// The code point at index and its unit count; a lone surrogate is one unit of its own value.
char32_t CodePointAt(const char16_t* units, size_t length, size_t index, size_t& count)
{
    const char16_t unit = units[index];
    if (IsHighSurrogate(unit) && index + 1 < length && IsLowSurrogate(units[index + 1]))
    {
        count = 2;
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(units[index + 1]) - 0xDC00);
    }
    count = 1;
    return unit;
}

// What joins the character before it into one composed sequence.
bool ExtendsSequence(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// Whether a unit may join the sequence before it (a mark, a selector, a joiner, a keycap, or a
// surrogate that may pair into a modifier or a tag): a unit that cannot ends a one-unit sequence.
bool MayExtend(char16_t u)
{
    return u >= 0x0300 && (u <= 0x036F || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) || u == 0x200D ||
                           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xD800 && u <= 0xDFFF) || (u >= 0xFE00 && u <= 0xFE0F) ||
                           (u >= 0xFE20 && u <= 0xFE2F));
}

// Each unit of the basic plane classified once, so the common case costs two table reads.
enum UnitClass : uint8_t
{
    kUnitLeadsEmoji = 1,
    kUnitMayExtend = 2,
    kUnitSurrogate = 4,
};

struct UnitClassTable
{
    uint8_t classes[0x10000];
    UnitClassTable()
    {
        for (uint32_t u = 0; u < 0x10000; ++u)
        {
            const auto unit = static_cast<char16_t>(u);
            classes[u] = static_cast<uint8_t>((IsEmojiLeadUnit(unit) ? kUnitLeadsEmoji : 0) | (MayExtend(unit) ? kUnitMayExtend : 0) |
                                              (u >= 0xD800 && u <= 0xDFFF ? kUnitSurrogate : 0));
        }
    }
};

const uint8_t* UnitClasses()
{
    static const UnitClassTable s_Table;
    return s_Table.classes;
}

bool IsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}
} // namespace

size_t ComposedSequenceLength(const char16_t* units, size_t length, size_t index)
{
    if (units == nullptr || index >= length)
        return 0;
    size_t count = 0;
    const char32_t first = CodePointAt(units, length, index, count);
    size_t end = index + count;
    // A flag is a pair of regional indicators.
    if (IsRegionalIndicator(first) && end < length)
    {
        size_t next = 0;
        if (IsRegionalIndicator(CodePointAt(units, length, end, next)))
            end += next;
    }
    while (end < length)
    {
        size_t next = 0;
        const char32_t c = CodePointAt(units, length, end, next);
        if (ExtendsSequence(c))
            end += next;
        else if (c == kZeroWidthJoiner)
        {
            end += next;
            if (end < length)
            {
                CodePointAt(units, length, end, next);
                end += next;
            }
        }
        else
            break;
    }
    return end - index;
}

bool KeyboardTextContainsEmoji(const char16_t* units, size_t length)
{
    if (units == nullptr)
        return false;
    const uint8_t* classes = UnitClasses();
    for (size_t index = 0; index < length;)
    {
        // The common case: a unit of the basic plane with only marks or selectors of the basic plane
        // after it (most often none). A joiner or a surrogate after it takes the full walk.
        const uint8_t unitClass = classes[units[index]];
        if ((unitClass & kUnitSurrogate) == 0)
        {
            if (index + 1 == length || (classes[units[index + 1]] & kUnitMayExtend) == 0)
            {
                if ((unitClass & kUnitLeadsEmoji) != 0)
                    return true;
                ++index;
                continue;
            }
            size_t end = index + 1;
            bool plain = true;
            for (; end < length; ++end)
            {
                const uint8_t k = classes[units[end]];
                if ((k & kUnitMayExtend) == 0)
                    break;
                if ((k & kUnitSurrogate) != 0 || units[end] == kZeroWidthJoiner)
                {
                    plain = false;
                    break;
                }
            }
            if (plain)
            {
                if ((unitClass & kUnitLeadsEmoji) != 0 || (end - index >= 2 && units[index + 1] == kCombiningEnclosingKeycap))
                    return true;
                index = end;
                continue;
            }
        }
        // A pair beyond the basic plane that nothing joins.
        if (IsHighSurrogate(units[index]) && index + 1 < length && IsLowSurrogate(units[index + 1]) &&
            (index + 2 == length || (classes[units[index + 2]] & kUnitMayExtend) == 0))
        {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(units[index]) - 0xD800) << 10) +
                               (static_cast<char32_t>(units[index + 1]) - 0xDC00);
            if (c >= kEmojiPlaneFirst && c <= kEmojiPlaneLast)
                return true;
            index += 2;
            continue;
        }
        const size_t count = ComposedSequenceLength(units, length, index);
        const char16_t first = units[index];
        // A high surrogate forms a code point only with a low surrogate inside this sequence.
        if (IsHighSurrogate(first) && count >= 2 && IsLowSurrogate(units[index + 1]))
        {
            const char32_t c = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(units[index + 1]) - 0xDC00);
            if (c >= kEmojiPlaneFirst && c <= kEmojiPlaneLast)
                return true;
        }
        if (count >= 2 && units[index + 1] == kCombiningEnclosingKeycap)
            return true;
        if (IsEmojiLeadUnit(first))
            return true;
        index += count;
    }
    return false;
}
