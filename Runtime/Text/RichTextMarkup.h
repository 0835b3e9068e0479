#pragma once

// The rich-text markup: tags in UTF-16 text become TextFormatChange records in text order, and the
// format stack the layout and the font requests walk applies them.

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Text/TextFormatChange.h"

namespace TextRendering
{
// Tag kinds in table order: the index is the kind, and bit kind of the flags for kinds 0-5.
enum TextTagKind : int
{
    kTagNone = -1,
    kTagBold = 0,
    kTagItalic = 1,
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
    kTagY = 7,
    kTagWidth = 8,
    kTagHeight = 9,
};

// Empties changes and fills it with the text's tags; empties it again when the tags do not nest.
void ParseRichTextTags(const uint16_t* text, int length, dynamic_array<TextFormatChange>& changes);
// A tag name at '<' position: its kind with position on the code unit after the name, or -1 with
// position unchanged.
int ParseTagName(const uint16_t* text, int length, int& position, bool& closing);
// An attribute name followed by '=': its kind with position on the '='; -1 otherwise.
int ParseTagAttributeName(const uint16_t* text, int length, int& position);
// The value after '=' at position (low byte of each code unit), quotes dropped; empty without '='.
// Position ends on the terminator ('>', a space with stopAtSpace, or the text's end).
core::string ParseTagValue(const uint16_t* text, int length, int& position, bool stopAtSpace);
// The attributes of a quad tag, position on the code unit after "quad", up to '>'.
void ParseQuadAttributes(const uint16_t* text, int length, int& position, TextFormatChange& change);
bool ValidateTagNesting(const dynamic_array<TextFormatChange>& changes);

// Pushes a styled copy of the top entry, or pops for a closing record; the bottom entry stays.
void ApplyFormatChange(dynamic_array<TextFormatState>& formats, const TextFormatChange& change);
} // namespace TextRendering
