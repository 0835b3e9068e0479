#pragma once

// Finds the engine's functions longer than a limit by counting braces over the source text, with
// comments, string and character literals and preprocessor lines blanked first. A function runs from
// its signature's first line to its closing brace; lambdas and local classes count in the function
// that holds them. A brace-initialised member of a constructor's list starts the count at the next
// brace, so such a function may read a few lines short.

#include <filesystem>
#include <string>
#include <vector>

namespace FunctionLength
{
struct FunctionSpan
{
    std::string name; // as written before its parameters ("Camera::Render", "Play<kDraw>")
    int firstLine = 0;
    int lines = 0;
    bool operator==(const FunctionSpan&) const = default;
};

// The source with comments, literals and preprocessor lines as spaces (line breaks kept).
std::string BlankNonCode(const std::string& text);
// Every function body of one source text, in the order they close.
std::vector<FunctionSpan> FindFunctions(const std::string& text);

struct LongFunction
{
    std::string file; // relative to the root
    FunctionSpan span;
};

// The functions over limit lines in the .cpp/.h/.mm/.inl files under the folders of root.
std::vector<LongFunction> FindLongFunctions(const std::filesystem::path& root, const std::vector<std::string>& folders, int limit);

struct AllowedFunction
{
    std::string file;
    std::string name;
    std::string reason;
};

// "<file> <function name>  # <why it stays long>" per line; the reason is required. Blank lines and
// lines starting with '#' are comments. Malformed lines are reported in errors.
std::vector<AllowedFunction> ParseAllowList(const std::string& text, std::vector<std::string>& errors);

struct Comparison
{
    std::vector<std::string> problems; // long functions the list does not name
    std::vector<std::string> notes;    // listed functions no longer long (or gone)
};
Comparison CompareWithAllowList(const std::vector<LongFunction>& found, const std::vector<AllowedFunction>& allowed, int limit);
} // namespace FunctionLength
