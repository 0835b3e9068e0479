#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/String.h"

// Pure text operations on '/'-separated paths. They never touch storage; any thread.

// a, one '/', then b; either alone when the other is empty. Two separators at the seam collapse to
// one, a longer run in b is kept.
core::string JoinPath(const core::string& a, const core::string& b);
// path + "." + extension; path alone when the extension is empty.
core::string AppendPathExtension(const core::string& path, const core::string& extension);
// The text after the last '.' of the last component; empty when that component has none.
core::string GetPathExtension(const core::string& path);
// path without its extension; unchanged when the last component has none.
core::string RemovePathExtension(const core::string& path);
// The text after the last '/', or the whole path.
core::string GetLastPathComponent(const core::string& path);
// Ignoring trailing separators, the text before the last separator run; "/" when only a leading
// separator run remains; empty when there is no separator or nothing but separators.
core::string RemoveLastPathComponent(const core::string& path);
// The text after the first '/'; empty when there is none.
core::string RemoveFirstPathComponent(const core::string& path);
// Drops the first character when the path starts with exactly one '/' and is longer than that.
core::string StripSingleLeadingSlash(const core::string& path);
// Replaces every '\' by '/' in place; answers the position of the terminator (null for null).
char* ConvertBackslashesInPlace(char* text);
// The same for a whole string (embedded terminators included), before a resource path is searched.
void ConvertSeparatorsToForwardSlashes(core::string& path);
// atStart: when text starts with the prefix, the position after it and after any '/' that follows;
// else text. Otherwise: the same after the first occurrence of the prefix anywhere, or text when
// there is none. The prefix need not be terminated.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart);
// The three with '\' turned into '/'; the first oldBase.size() characters of path (not compared
// with oldBase) are replaced by newBase. A path shorter than oldBase is returned unchanged, with a
// warning.
core::string RebasePath(const core::string& path, const core::string& oldBase, const core::string& newBase);
