/*
 * Cuts, joins and rewrites path text by character positions alone, so . and .. are ordinary names
 * here. The functions that search for a separator know only '/', so a path with backslashes has to
 * go through a converter first; RebasePath does that itself before it cuts and joins.
 * ConvertBackslashesInPlace and SkipPathPrefix answer pointers into the caller's text, which are
 * valid only as long as that text is.
 */
#include "Runtime/FileSystem/Files/PathText.h"

#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
core::string WithForwardSlashes(core::string text)
{
    ConvertSeparatorsToForwardSlashes(text);
    return text;
}

const char* SkipSlashes(const char* text)
{
    while (*text == '/')
        ++text;
    return text;
}
}

core::string JoinPath(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aEndsWithSlash = a.back() == '/';
    const bool bStartsWithSlash = b.front() == '/';
    core::string joined(a);
    // a/ and /b give a/b; a/ and //b give a//b, because just one character of b is dropped.
    if (aEndsWithSlash && bStartsWithSlash)
        joined.append(b, 1, core::string::npos);
    else
    {
        if (!aEndsWithSlash && !bStartsWithSlash)
            joined.push_back('/');
        joined.append(b);
    }
    return joined;
}

core::string AppendPathExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

core::string GetPathExtension(const core::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so a.b/c has no extension. A leading
    // dot does count: .config gives config.
    if (dot == core::string::npos || (slash != core::string::npos && dot < slash))
        return core::string();
    return path.substr(dot + 1);
}

core::string RemovePathExtension(const core::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The same test as in GetPathExtension, so both agree on where the extension starts. a.tar.gz
    // gives a.tar, and .config gives the empty text.
    if (dot == core::string::npos || (slash != core::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

core::string GetLastPathComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == core::string::npos ? path : path.substr(slash + 1);
}

core::string RemoveLastPathComponent(const core::string& path)
{
    // For /a//b/ end stops at 5, just after b; the search from index 4 finds the slash at 3, the
    // loop below moves cut back to 2, and the result is /a.
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return core::string();

    size_t cut = path.rfind('/', end - 1);
    if (cut == core::string::npos)
        return core::string();
    while (cut > 0 && path[cut - 1] == '/')
        --cut;
    // The separator run reaches the start, as in /a, so the root is the parent.
    if (cut == 0)
        return core::string("/");
    return path.substr(0, cut);
}

core::string RemoveFirstPathComponent(const core::string& path)
{
    const size_t slash = path.find('/');
    return slash == core::string::npos ? core::string() : path.substr(slash + 1);
}

core::string StripSingleLeadingSlash(const core::string& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

void ConvertSeparatorsToForwardSlashes(core::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

char* ConvertBackslashesInPlace(char* text)
{
    if (text == nullptr)
        return nullptr;
    for (; *text != '\0'; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
    return text;
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool atStart)
{
    if (text == nullptr || (prefix == nullptr && prefixLength != 0))
        return text;
    const std::string_view haystack(text);
    // A null prefix of length 0 gives an empty view, which matches at position 0, so only leading
    // slashes are skipped.
    const std::string_view needle(prefix, prefixLength);
    if (atStart)
        return haystack.starts_with(needle) ? SkipSlashes(text + prefixLength) : text;

    // With prefix Assets, x/Assets//a.png gives a.png here, while the atStart case would return it
    // whole.
    const size_t at = haystack.find(needle);
    if (at == std::string_view::npos)
        return text;
    return SkipSlashes(text + at + prefixLength);
}

core::string RebasePath(const core::string& path, const core::string& oldBase, const core::string& newBase)
{
    // Guards the substr below, which throws when it starts past the end.
    if (path.size() < oldBase.size())
    {
        WarningString(Format("RebasePath: '%s' is shorter than the base '%s'; left unchanged", path.c_str(),
                             oldBase.c_str()));
        return path;
    }
    // The conversion swaps characters one for one, so oldBase.size() still cuts at the same place.
    // With oldBase /old and newBase /new, /old/a.txt leaves /a.txt and gives /new/a.txt.
    const core::string rest = WithForwardSlashes(path).substr(oldBase.size());
    return JoinPath(WithForwardSlashes(newBase), rest);
}
