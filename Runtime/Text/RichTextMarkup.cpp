/*
 * Turns markup tags in UTF-16 text into format change records and applies such records to a stack
 * of formats. ParseRichTextTags scans the text once; the smaller parsers share a position with it,
 * which they move forward only over what they recognise. The records then go through
 * ValidateTagNesting, and a single mismatch discards them all. ApplyFormatChange takes one record
 * at a time, in text order: an opening pushes a format and a closing pops it.
 */
#include "Runtime/Text/RichTextMarkup.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Math/HtmlColor.h"
#include "Runtime/Foundation/Text/StringConversions.h"
#include "Runtime/Text/FontManager.h"

namespace TextRendering
{
namespace
{
// The index of a name is its kind, so the order must match the kTag constants: it also selects the
// flag bit and, from kTagX on, the slot in quadRect.
constexpr const char* kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int kTagCount = 10;
constexpr int kLastFlagKind = kTagQuad; // kinds above it set no flag
constexpr int kMinQuotedValue = 3;      // a quoted value keeps its quotes up to two characters

// Folds only A to Z, whatever the locale; the names in the table must therefore be lower case.
char FoldedUnit(uint16_t unit)
{
    const char c = static_cast<char>(unit & 0xFF);
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name at position, compared case-folded; the code unit after it must lie inside the text.
bool NameAt(const uint16_t* text, int length, int position, const char* name, int& end)
{
    const int n = static_cast<int>(std::strlen(name));
    // The sum is taken in 64 bits so that it cannot overflow. Using >= keeps text[end] readable
    // for the callers: in "<b" of length 2, the name at 1 is refused because nothing follows it.
    if (position < 0 || int64_t(position) + n >= length)
        return false;
    for (int i = 0; i < n; ++i)
    {
        if (FoldedUnit(text[position + i]) != name[i])
            return false;
    }
    end = position + n;
    return true;
}

// Color is kind 2 and gets bit 4. ApplyFormatChange tests the kFormat constants against these
// bits, so the two numberings must agree.
uint32_t KindFlag(int kind)
{
    return kind <= kLastFlagKind ? 1u << kind : 0u;
}

void ReadColor(const core::string& value, TextFormatChange& change)
{
    ColorRGBA32 color = ColorRGBA32::white;
    ParseHtmlColor(value, color); // white when it fails
    change.color[0] = color.r;
    change.color[1] = color.g;
    change.color[2] = color.b;
    change.color[3] = color.a;
}

} // namespace

// On success position stands on the unit after the name, otherwise it is unchanged. For
// "<size=20>" at 0 the result is kTagSize with position 5, on the '='.
int ParseTagName(const uint16_t* text, int length, int& position, bool& closing)
{
    const int a = position;
    if (a < 0 || a >= length || text[a] != '<' || a + 1 >= length)
        return kTagNone;
    closing = text[a + 1] == '/';
    const int start = a + (closing ? 2 : 1);
    for (int kind = 0; kind < kTagCount; ++kind)
    {
        int end = 0;
        if (!NameAt(text, length, start, kTagNames[kind], end))
            continue;
        const uint16_t next = text[end];
        // The unit after the name decides, so "<big>" is not taken for "b". A closing tag takes no
        // value, and only quad may go on with a space, before its attributes.
        if (next == '>' || (!closing && next == '=') || (next == ' ' && kind == kTagQuad))
        {
            position = end;
            return kind;
        }
    }
    return kTagNone;
}

int ParseTagAttributeName(const uint16_t* text, int length, int& position)
{
    for (int kind = 0; kind < kTagCount; ++kind)
    {
        int end = 0;
        if (NameAt(text, length, position, kTagNames[kind], end) && text[end] == '=')
        {
            // Left on the '=', where ParseTagValue expects to start.
            position = end;
            return kind;
        }
    }
    return kTagNone;
}

core::string ParseTagValue(const uint16_t* text, int length, int& position, bool stopAtSpace)
{
    core::string value;
    if (position < 0 || position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length)
    {
        const uint16_t unit = text[position];
        // The stopping unit is not consumed, so the caller still finds the '>' there. Only quad
        // attributes end at a space; the value of a plain tag may contain spaces.
        if (unit == '>' || (stopAtSpace && unit == ' '))
            break;
        value.push_back(static_cast<char>(unit & 0xFF));
        ++position;
    }
    // Quotes come off only as a matching pair: 'red' in single quotes gives red, while an opening
    // quote without its partner stays in the value.
    if (value.size() >= kMinQuotedValue && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

void ParseQuadAttributes(const uint16_t* text, int length, int& position, TextFormatChange& change)
{
    while (position < length && text[position] != '>')
    {
        const int kind = ParseTagAttributeName(text, length, position);
        switch (kind)
        {
        // Spaces and unknown text are passed one unit at a time. The other cases have already
        // moved on to the '=', so each round makes progress.
        case kTagNone:
            ++position;
            break;
        case kTagColor:
            change.flags |= kFormatColor;
            ReadColor(ParseTagValue(text, length, position, true), change);
            break;
        case kTagSize:
            change.flags |= kFormatSize;
            change.size = static_cast<int32_t>(StringToInt(ParseTagValue(text, length, position, true).c_str()));
            break;
        case kTagMaterial:
            change.flags |= kFormatMaterial;
            change.material = static_cast<int32_t>(StringToInt(ParseTagValue(text, length, position, true).c_str()));
            break;
        case kTagX:
        case kTagY:
        case kTagWidth:
        case kTagHeight:
        {
            const core::string value = ParseTagValue(text, length, position, true);
            float number = 0.0f;
            // x, y, width and height go to slots 0 to 3. A value that is not a number leaves the
            // slot as it was.
            if (std::sscanf(value.c_str(), "%f", &number) == 1)
                change.quadRect[kind - kTagX] = number;
            break;
        }
        default: // b, i, quad: the next pass skips the '='
            break;
        }
    }
}

bool ValidateTagNesting(const dynamic_array<TextFormatChange>& changes)
{
    dynamic_array<uint32_t> open(MemoryLabel::TempAlloc);
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // A closing must match the latest open tag exactly, so b, i, then a closing b fails. A
        // record of no kind leaves 0 here, which no open tag has, so a single "<x>" fails the
        // whole text.
        if (open.empty() || (change.flags & ~uint32_t(kFormatClosing)) != open.back())
            return false;
        open.pop_back();
    }
    return open.empty();
}

// Steps: a tag name at a makes a record (opening kinds 6-9 count as closing records of no kind);
// color, size, material and quad read their values; the record covers the tag through its '>';
// a quad closes itself with a second record of length 0.
void ParseRichTextTags(const uint16_t* text, int length, dynamic_array<TextFormatChange>& changes)
{
    changes.clear();
    int a = 0;
    while (a < length)
    {
        int p = a;
        bool closing = false;
        const int kind = ParseTagName(text, length, p, closing);
        if (kind == kTagNone)
        {
            ++a;
            continue;
        }
        TextFormatChange change;
        change.start = a;
        if (closing)
            change.flags = KindFlag(kind) | kFormatClosing;
        else
        {
            change.flags = kind <= kLastFlagKind ? KindFlag(kind) : uint32_t(kFormatClosing);
            switch (kind)
            {
            case kTagColor:
                ReadColor(ParseTagValue(text, length, p, false), change);
                break;
            case kTagSize:
                change.size = static_cast<int32_t>(StringToInt(ParseTagValue(text, length, p, false).c_str()));
                break;
            case kTagMaterial:
                change.material = static_cast<int32_t>(StringToInt(ParseTagValue(text, length, p, false).c_str()));
                break;
            case kTagQuad:
                ParseQuadAttributes(text, length, p, change);
                break;
            default:
                break;
            }
        }
        // p is on the '>', and the 1 counts it: "<size=20>" at 0 ends with p = 8, giving length 9,
        // and the scan goes on at 9.
        change.length = p - a + 1;
        changes.push_back(change);
        if (kind == kTagQuad)
        {
            // The copy carries the same flags, including those set by attributes, so the nesting
            // check pairs the two records.
            TextFormatChange implicitClose = change;
            implicitClose.length = 0;
            implicitClose.flags |= kFormatClosing;
            changes.push_back(implicitClose);
        }
        a = p + 1;
    }
    if (!ValidateTagNesting(changes))
        changes.clear();
}

void ApplyFormatChange(dynamic_array<TextFormatState>& formats, const TextFormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        // The bottom entry is the base format and is never popped. The caller must supply it,
        // since an opening copies the last entry.
        if (formats.size() > 1)
            formats.pop_back();
        return;
    }
    // Each opening pushes one entry, even if nothing in it differs, so that its closing removes
    // exactly that one and brings the former format back. Styles add up, so italic inside bold
    // gives both; colour, size and material replace the outer value.
    TextFormatState state = formats.back();
    if ((change.flags & kFormatBold) != 0)
        state.style |= kFontStyleBold;
    if ((change.flags & kFormatItalic) != 0)
        state.style |= kFontStyleItalic;
    if ((change.flags & kFormatColor) != 0)
        std::memcpy(state.color, change.color, sizeof(state.color));
    if ((change.flags & kFormatSize) != 0)
        state.size = change.size;
    if ((change.flags & kFormatMaterial) != 0)
        state.material = change.material;
    formats.push_back(state);
}
} // namespace TextRendering
