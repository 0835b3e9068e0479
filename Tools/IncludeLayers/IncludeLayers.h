#pragma once

// Checks every quoted #include of the engine's sources against the layer table: a file may include
// its own layer and the ones below it. Upward includes already in the tree are listed in an
// allow-list that may only shrink: a listed include that is gone is reported too, so the list is
// kept exact, and the list's count must equal the ceiling written at its top.

#include <filesystem>
#include <string>
#include <vector>

namespace IncludeLayers
{
// One row of the table: a folder (relative to the source root) and its layer; the deepest folder that
// holds a path decides.
struct LayerRow
{
    int layer = 0;
    std::string prefix;
};

struct LayerTable
{
    std::vector<LayerRow> rows;
    // The layer of a source-relative path, or -1 when no row matches.
    int LayerOf(const std::string& path) const;
    // The index of the row that decides a path's layer, or -1.
    int RowOf(const std::string& path) const;
};

// "<layer> <prefix>" per line; '#' starts a comment. Malformed lines are reported in errors.
LayerTable ParseLayerTable(const std::string& text, std::vector<std::string>& errors);

struct Include
{
    std::string source;   // the including file, relative to the root
    std::string included; // the path written in the include
    int line = 0;
    bool operator==(const Include& other) const { return source == other.source && included == other.included; }
};

enum class AllowReason
{
    kCompositionRoot, // stays: a composition root's own file
    kToRemove,        // a debt, to go through an interface or a move
};

struct AllowedInclude
{
    AllowReason reason = AllowReason::kToRemove;
    std::string source;
    std::string included;
    std::string note; // why it stays, or what removes it
};

// "<composition-root|to-remove> <source> <included>  # <why>" per line; an entry without its note after
// '#' is an error. Lines of '#' alone are comments. The "ceiling" line is read by ReadAllowListCeiling.
std::vector<AllowedInclude> ParseAllowList(const std::string& text, std::vector<std::string>& errors);

// The "ceiling <count>" line that must come first (after comments); -1 with an error when absent.
int ReadAllowListCeiling(const std::string& text, std::vector<std::string>& errors);

// A message when the list holds more entries than its ceiling (it grew), or fewer (the ceiling must come
// down with it, so the room freed is not taken again). Nothing for a negative ceiling (already reported).
std::vector<std::string> CheckAllowListCeiling(size_t count, int ceiling);

// A message per table row that is not a folder under root, and per row that decides the layer of no
// source file under the folders (a stale row).
std::vector<std::string> CheckLayerRows(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                        const LayerTable& table);

// The quoted includes of one file's text whose target has a layer in the table.
std::vector<Include> ReadIncludes(const std::string& source, const std::string& text);

// Walks the folders under root (C++ sources and headers) and returns every include that goes up a
// layer; a source file outside the table is reported in errors.
std::vector<Include> FindUpwardIncludes(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                        const LayerTable& table, std::vector<std::string>& errors);

// A library's headers that only the folder of its own layer may include (angle includes, such as
// ENet's "enet/" under "Platform/NetKit/").
struct PrivateHeaderRule
{
    std::string headerPrefix;
    std::string ownerPrefix;
};

// One message per angle include of a rule's headers from a file outside the rule's folder.
std::vector<std::string> FindForeignPrivateIncludes(const std::filesystem::path& root, const std::vector<std::string>& folders,
                                                    const std::vector<PrivateHeaderRule>& rules);

// The messages for upward includes missing from the allow-list and for list entries no longer found.
std::vector<std::string> CompareWithAllowList(const std::vector<Include>& upward,
                                              const std::vector<AllowedInclude>& allowed, const LayerTable& table);
} // namespace IncludeLayers
