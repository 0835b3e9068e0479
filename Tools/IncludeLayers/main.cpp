// tavix-include-check <source root>: fails when an engine source includes a higher layer than its own
// without an entry in the allow-list, when an allow-list entry is no longer needed, when the list's
// count differs from its ceiling, or when a table row is no folder or decides no file.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Tools/IncludeLayers/IncludeLayers.h"

namespace
{
const char* const kTableFile = "Tools/IncludeLayers/layers.txt";
const char* const kAllowListFile = "Tools/IncludeLayers/upward-includes.txt";

bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    std::ostringstream contents;
    contents << stream.rdbuf();
    text = contents.str();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: tavix-include-check <source root>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string tableText;
    std::string allowText;
    if (!ReadText(root / kTableFile, tableText) || !ReadText(root / kAllowListFile, allowText))
    {
        std::fprintf(stderr, "cannot read %s or %s under %s\n", kTableFile, kAllowListFile, root.c_str());
        return 2;
    }

    std::vector<std::string> errors;
    const IncludeLayers::LayerTable table = IncludeLayers::ParseLayerTable(tableText, errors);
    const auto allowed = IncludeLayers::ParseAllowList(allowText, errors);
    const int ceiling = IncludeLayers::ReadAllowListCeiling(allowText, errors);
    const std::vector<std::string> engineFolders = {"Runtime", "Platform", "Scripts", "Classes", "Tools"};
    const auto upward = IncludeLayers::FindUpwardIncludes(root, engineFolders, table, errors);
    for (const std::string& message : IncludeLayers::CompareWithAllowList(upward, allowed, table))
        errors.push_back(message);
    for (const std::string& message : IncludeLayers::CheckAllowListCeiling(allowed.size(), ceiling))
        errors.push_back(message);
    for (const std::string& message : IncludeLayers::CheckLayerRows(root, engineFolders, table))
        errors.push_back(message);
    // Libraries under a kit layer stay inside it.
    const std::vector<IncludeLayers::PrivateHeaderRule> kitHeaders = {{"enet/", "Platform/NetKit/"}};
    for (const std::string& message : IncludeLayers::FindForeignPrivateIncludes(
             root, {"Runtime", "Platform", "Scripts", "Classes", "Tools", "Tests", "Fuzz"}, kitHeaders))
        errors.push_back(message);

    for (const std::string& error : errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    std::printf("%zu upward includes, %zu allowed; %zu problems\n", upward.size(), allowed.size(), errors.size());
    return errors.empty() ? 0 : 1;
}
