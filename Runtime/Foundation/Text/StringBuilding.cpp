/*
 * Joins, trims and splits strings, returning new strings and leaving the inputs unchanged. Both
 * splitters drop empty pieces.
 */
#include "Runtime/Foundation/Text/StringBuilding.h"

// A null text joins as the empty text.
core::string Concat(const char* a, const char* b)
{
    core::string result(a != nullptr ? a : "");
    if (b != nullptr)
        result += b;
    return result;
}

core::string AppendCString(const core::string& a, const char* b)
{
    core::string result(a);
    if (b != nullptr)
        result += b;
    return result;
}

core::string JoinNonEmpty(const core::string& a, const core::string& separator, const core::string& b)
{
    core::string result(a);
    if (!a.empty() && !b.empty())
        result += separator;
    result += b;
    return result;
}

core::string Trim(const core::string& text, const core::string& characters)
{
    if (characters.empty())
        return text;
    const size_t first = text.find_first_not_of(characters);
    // The text is empty or consists wholly of trimmed characters. Past this check the search from
    // the end must succeed, since it can at least find the same character.
    if (first == core::string::npos)
        return core::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

void Split(const core::string& text, char separator, std::vector<core::string>& out, int maxParts)
{
    int produced = 0;
    size_t start = 0;
    // A piece that reaches the end sets start to size + 1, which ends the loop.
    while (start <= text.size())
    {
        // The last allowed part takes the rest unsplit, separators included: "a,,b,c" with
        // maxParts 2 gives "a" and ",b,c". Dropped empty pieces do not count towards the limit.
        if (maxParts > 0 && produced == maxParts - 1)
        {
            if (start < text.size())
                out.push_back(text.substr(start));
            return;
        }
        size_t end = text.find(separator, start);
        if (end == core::string::npos)
            end = text.size();
        if (end > start)
        {
            out.push_back(text.substr(start, end - start));
            ++produced;
        }
        start = end + 1;
    }
}

std::vector<core::string> SplitByChar(const char* data, size_t length, char separator)
{
    std::vector<core::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the data closes the last piece like a separator. It is tested first so that
        // data[length] is not read.
        if (i == length || data[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
