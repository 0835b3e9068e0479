/*
 * Checks that source files include only headers of their own layer or a lower one, with a list of
 * exceptions that must match the includes found. ParseLayerTable turns text into rows, and
 * LayerTable gives a path the layer of its deepest matching folder. FindUpwardIncludes compares
 * each file's layer with those of its quoted includes, and CompareWithAllowList sets the result
 * against the entries of ParseAllowList in both directions. Separate checks cover the ceiling on
 * the entry count, table rows without effect, and angle includes reserved for one owner. Findings
 * are returned or appended as messages, so one run can report many.
 */
#include "Tools/IncludeLayers/IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace IncludeLayers
{
namespace
{
// ReadAllowListCeiling requires this word on the first line with content, and ParseAllowList skips
// lines that begin with it, so both can read the same text.
const char* const kCeilingKeyword = "ceiling";

// Rows are folders: a row matches the folder itself and whatever lies under it, never a sibling that
// only shares the start of its name.
bool HasPrefix(const std::string& path, const std::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The character after the prefix must be '/', so "Runtime/Core" matches "Runtime/Core/A.h" but
    // not "Runtime/CoreX/A.h". A prefix must itself be written without a trailing slash, or
    // nothing under the folder matches.
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// Cuts at the first '#', wherever it stands, so a path in the table or the allow-list cannot
// contain that character.
std::string StripComment(const std::string& line)
{
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

// The text after '#', without surrounding blanks; empty when the line has none.
std::string CommentOf(const std::string& line)
{
    const size_t hash = line.find('#');
    if (hash == std::string::npos)
        return {};
    // The '\r' is here because getline leaves it at the end of a line with Windows line endings;
    // without it such a line would seem to have a comment when nothing follows the '#'.
    const char* const blanks = " \t\r";
    const size_t first = line.find_first_not_of(blanks, hash + 1);
    if (first == std::string::npos)
        return {};
    // The last non-blank cannot lie before first, which is itself one, so the length is at least
    // 1.
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// The comparison is case-sensitive and covers just these extensions; files with others are neither
// checked nor able to make a table row count as used.
bool IsSourceFile(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".inl" || extension == ".mm";
}

// A file that cannot be opened gives empty text, in which no includes are found.
std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The C++ sources and headers under the folders, sorted; a missing folder is reported.
std::vector<std::filesystem::path> ListSourceFiles(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                                   std::vector<std::string>& errors)
{
    std::vector<std::filesystem::path> files;
    // Folders should not overlap: nothing removes duplicates, so a file under two of them would be
    // listed and reported twice.
    for (const std::string& folder : folders)
    {
        const std::filesystem::path base = root / folder;
        std::error_code error;
        if (!std::filesystem::is_directory(base, error))
        {
            errors.push_back("no folder " + folder + " under " + root.string());
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
        {
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps the messages the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// The target of an angle include on this line, or "".
std::string AngleIncludeOf(const std::string& line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return "";
    // Blanks may stand between '#' and the word, so "#  include" is recognised too.
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return "";
    const size_t open = line.find('<', at + 7);
    // The search must not go on from a missing '<': npos + 1 wraps to 0 and would look from the
    // start of the line.
    const size_t close = open == std::string::npos ? open : line.find('>', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}
} // namespace

// The longest matching prefix wins, whatever the order of the rows: with "Runtime" and
// "Runtime/Foundation" in the table, "Runtime/Foundation/A.h" takes the second. The result is an
// index into rows, or -1 when none matches.
int LayerTable::RowOf(const std::string& path) const
{
    int found = -1;
    size_t longest = 0;
    for (size_t index = 0; index < rows.size(); ++index)
    {
        const LayerRow& row = rows[index];
        // With >= the later of two rows with the same prefix wins. The earlier one then decides
        // nothing, and CheckLayerRows reports it.
        if (row.prefix.size() >= longest && HasPrefix(path, row.prefix))
        {
            found = static_cast<int>(index);
            longest = row.prefix.size();
        }
    }
    return found;
}

// Returns -1 for a path no row covers. That is below every parsed layer, since ParseLayerTable
// refuses negative numbers.
int LayerTable::LayerOf(const std::string& path) const
{
    const int row = RowOf(path);
    return row < 0 ? -1 : rows[static_cast<size_t>(row)].layer;
}

LayerTable ParseLayerTable(const std::string& text, std::vector<std::string>& errors)
{
    LayerTable table;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream fields(StripComment(line));
        std::string first;
        // Nothing but blanks or a comment: skipped, though still counted in number.
        if (!(fields >> first))
            continue;
        std::istringstream layerText(first);
        LayerRow row;
        std::string extra;
        // The eof test demands that the whole first field is the number: "3x" would otherwise read
        // as layer 3. A further field is refused as well, so a prefix cannot contain blanks.
        if (!(layerText >> row.layer) || !layerText.eof() || row.layer < 0 || !(fields >> row.prefix) ||
            (fields >> extra))
        {
            errors.push_back("layer table line " + std::to_string(number) + ": expected \"<layer> <prefix>\"");
            continue;
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::vector<AllowedInclude> ParseAllowList(const std::string& text, std::vector<std::string>& errors)
{
    std::vector<AllowedInclude> allowed;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream fields(StripComment(line));
        std::string reason;
        // The ceiling line shares this text but is no entry; ReadAllowListCeiling checks its form.
        if (!(fields >> reason) || reason == kCeilingKeyword)
            continue;
        AllowedInclude entry;
        std::string extra;
        const bool known = reason == "composition-root" || reason == "to-remove";
        // The entry needs a known reason and exactly two paths. Anything else is reported and left
        // out, so it excuses no include.
        if (!known || !(fields >> entry.source >> entry.included) || (fields >> extra))
        {
            errors.push_back("allow-list line " + std::to_string(number) +
                             ": expected \"<composition-root|to-remove> <source> <included>  # <why>\"");
            continue;
        }
        entry.reason = reason == "composition-root" ? AllowReason::kCompositionRoot : AllowReason::kToRemove;
        entry.note = CommentOf(line);
        // A bare entry says nothing a reader can act on: why it stays, or what takes it out.
        if (entry.note.empty())
            errors.push_back("allow-list line " + std::to_string(number) +
                             ": say after '#' why the include stays or what removes it");
        // An entry without a note is reported but still kept; otherwise CompareWithAllowList would
        // also complain about the include it names.
        allowed.push_back(std::move(entry));
    }
    return allowed;
}

// Returns the ceiling, or -1 after adding an error. CheckAllowListCeiling takes a negative ceiling
// as nothing to check, so a bad line is reported once and not followed by a misleading count.
int ReadAllowListCeiling(const std::string& text, std::vector<std::string>& errors)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream fields(StripComment(line));
        std::string keyword;
        if (!(fields >> keyword))
            continue;
        // An entry ahead of the ceiling ends the search and falls to the error below, as does text
        // without any content.
        if (keyword != kCeilingKeyword)
            break;
        int ceiling = -1;
        std::string extra;
        // A missing, negative or too large number fails here, and so does trailing text such as
        // "12x", where 12 is read and the x goes to extra.
        if (!(fields >> ceiling) || ceiling < 0 || (fields >> extra))
        {
            errors.push_back("allow-list line " + std::to_string(number) + ": expected \"ceiling <count>\"");
            return -1;
        }
        return ceiling;
    }
    errors.push_back("allow-list: the first line that is not a comment must be \"ceiling <count>\"");
    return -1;
}

// The count must equal the ceiling. With a ceiling of 10, 11 entries are refused as growth, while
// 9 ask for the ceiling to be lowered to 9, so that a removed entry leaves no room for a new one.
std::vector<std::string> CheckAllowListCeiling(size_t count, int ceiling)
{
    // This return also keeps the casts below from turning a negative ceiling into a huge count.
    if (ceiling < 0)
        return {};
    const std::string counts = std::to_string(count) + " entries, ceiling " + std::to_string(ceiling);
    if (count > static_cast<size_t>(ceiling))
        return {"allow-list has grown past its ceiling (" + counts +
                "): go through an interface of the lower layer instead of adding an entry"};
    if (count < static_cast<size_t>(ceiling))
        return {"allow-list has shrunk (" + counts + "): lower the ceiling to " + std::to_string(count)};
    return {};
}

std::vector<std::string> CheckLayerRows(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                        const LayerTable& table)
{
    // Messages about absent folders are dropped here; FindUpwardIncludes passes them on when it
    // lists the same folders.
    std::vector<std::string> ignored;
    // One flag per row, at the same index as in table.rows. A row is marked only when it wins for
    // some listed file, so a parent folder whose files all fall to deeper rows stays unmarked.
    // Being the target of an include does not mark a row.
    std::vector<bool> decides(table.rows.size(), false);
    for (const std::filesystem::path& file : ListSourceFiles(root, folders, ignored))
    {
        const int row = table.RowOf(std::filesystem::relative(file, root).generic_string());
        if (row >= 0)
            decides[static_cast<size_t>(row)] = true;
    }
    std::vector<std::string> messages;
    for (size_t index = 0; index < table.rows.size(); ++index)
    {
        const std::string& prefix = table.rows[index].prefix;
        std::error_code error;
        // A row naming no folder gets just this message; the check for use would only repeat the
        // problem.
        if (!std::filesystem::is_directory(root / prefix, error))
            messages.push_back("layer table row " + prefix + " is no folder under " + root.string() +
                               ": every row names a folder");
        else if (!decides[index])
            messages.push_back("layer table row " + prefix + " decides the layer of no source file: remove it");
    }
    return messages;
}

// Reads line by line without preprocessing, so includes inside inactive #if branches are returned
// as well. Only the quoted form counts; source is merely copied into each result.
std::vector<Include> ReadIncludes(const std::string& source, const std::string& text)
{
    std::vector<Include> includes;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0)
            continue;
        const size_t open = line.find('"', at + 7);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        // The text strictly between the quotes: for #include "A/B.h" open is 9 and close is 15,
        // which gives 5 characters.
        includes.push_back(Include{source, line.substr(open + 1, close - open - 1), number});
    }
    return includes;
}

std::vector<Include> FindUpwardIncludes(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                        const LayerTable& table, std::vector<std::string>& errors)
{
    const std::vector<std::filesystem::path> files = ListSourceFiles(root, folders, errors);
    std::vector<Include> upward;
    for (const std::filesystem::path& file : files)
    {
        const std::string source = std::filesystem::relative(file, root).generic_string();
        const int sourceLayer = table.LayerOf(source);
        // A file outside the table is an error and its includes are not checked, since there is no
        // layer to compare them with.
        if (sourceLayer < 0)
        {
            errors.push_back(source + " is in no layer of the table");
            continue;
        }
        for (Include& include : ReadIncludes(source, ReadWholeFile(file)))
        {
            // Including the same layer is allowed. The path is looked up as written, so it has to
            // be spelled from the root to find its row; one without a row has layer -1 and never
            // counts as upward.
            if (table.LayerOf(include.included) > sourceLayer)
                upward.push_back(std::move(include));
        }
    }
    return upward;
}

std::vector<std::string> CompareWithAllowList(const std::vector<Include>& upward,
                                              const std::vector<AllowedInclude>& allowed, const LayerTable& table)
{
    // Source and included path form the key, without the line, so moving an include does not upset
    // the list. One entry covers repeated includes of the same header in that file.
    std::set<std::pair<std::string, std::string>> listed;
    for (const AllowedInclude& entry : allowed)
        listed.emplace(entry.source, entry.included);

    std::vector<std::string> messages;
    std::set<std::pair<std::string, std::string>> found;
    for (const Include& include : upward)
    {
        const auto key = std::make_pair(include.source, include.included);
        // Recorded whether listed or not, because the second loop needs every pair that still
        // exists to tell which entries are out of date.
        found.insert(key);
        if (listed.count(key) == 0)
        {
            messages.push_back(include.source + ":" + std::to_string(include.line) + ": upward include of " +
                               include.included + " (layer " + std::to_string(table.LayerOf(include.source)) +
                               " includes layer " + std::to_string(table.LayerOf(include.included)) +
                               "): go through an interface of the lower layer, or move the code");
        }
    }
    for (const AllowedInclude& entry : allowed)
    {
        // An entry whose include has gone is reported too, so that it cannot quietly permit the
        // same include later.
        if (found.count(std::make_pair(entry.source, entry.included)) == 0)
            messages.push_back("allowed upward include " + entry.source + " -> " + entry.included +
                               " is gone: remove it from the allow-list");
    }
    return messages;
}
// Reports angle includes of a header that a rule reserves for one part of the tree, when the
// including file lies elsewhere. Layers play no part here, and there is no list of exceptions.
std::vector<std::string> FindForeignPrivateIncludes(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                                    const std::vector<PrivateHeaderRule>& rules)
{
    std::vector<std::string> ignored;
    std::vector<std::string> messages;
    for (const std::filesystem::path& file : ListSourceFiles(root, folders, ignored))
    {
        const std::string source = std::filesystem::relative(file, root).generic_string();
        std::istringstream lines(ReadWholeFile(file));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
        {
            const std::string included = AngleIncludeOf(line);
            for (const PrivateHeaderRule& rule : rules)
            {
                // Both tests compare plain leading characters, unlike HasPrefix. A rule can thus
                // cover headers that share the start of a name, but an owner prefix needs its
                // trailing '/' to leave out a sibling folder with a longer name.
                if (included.compare(0, rule.headerPrefix.size(), rule.headerPrefix) == 0 &&
                    source.compare(0, rule.ownerPrefix.size(), rule.ownerPrefix) != 0)
                    messages.push_back(source + ":" + std::to_string(number) + ": <" + included + "> belongs to " +
                                       rule.ownerPrefix + " only");
            }
        }
    }
    return messages;
}

} // namespace IncludeLayers
