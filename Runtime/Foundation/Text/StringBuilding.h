#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

core::string Concat(const char* a, const char* b);
core::string AppendCString(const core::string& a, const char* b);
// a, separator, b; the separator only when both a and b are non-empty.
core::string JoinNonEmpty(const core::string& a, const core::string& separator, const core::string& b);

// text without its leading and trailing bytes that occur in characters.
core::string Trim(const core::string& text, const core::string& characters);

// Appends the non-empty pieces between separators to out. With maxParts > 1 at most maxParts pieces
// come out, the last being the whole rest of the text after the separator that ended the piece
// before it; maxParts 1 gives the whole text; 0 or less means no limit.
void Split(const core::string& text, char separator, std::vector<core::string>& out, int maxParts = 0);
// The non-empty pieces between separators of data[0, length).
std::vector<core::string> SplitByChar(const char* data, size_t length, char separator);
