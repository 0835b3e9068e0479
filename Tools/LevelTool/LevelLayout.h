#pragma once

#include <string>

// The written layout of a level source: one key a line at the top, a list one entry a line (a tile, an
// obstacle, a slice, a mechanic), everything else on its line with a space after each colon and comma.
// `tavix-levels check` refuses a source written otherwise; `tavix-levels layout` rewrites one so.
namespace LevelLayout
{
// The source's text in the layout, keys in their order; false with the reason when it is not JSON.
bool LaidOut(const std::string& text, std::string& laidOut, std::string& error);

// Empty when the file's text is in the layout, else the file, the first line that differs and what
// it should read.
std::string Difference(const std::string& file, const std::string& text);
} // namespace LevelLayout
