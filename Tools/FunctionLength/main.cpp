// tavix-function-length <source root>: fails when an engine function is longer than the limit and the
// allow-list does not name it with its reason. A listed function that is no longer long is noted, not
// failed, so work that shortens one in parallel lands in any order.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Tools/FunctionLength/FunctionLength.h"

namespace
{
const char* const kAllowListFile = "Tools/FunctionLength/long-functions.txt";
constexpr int kLineLimit = 150;
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: tavix-function-length <source root>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::ifstream stream(root / kAllowListFile, std::ios::binary);
    if (!stream)
    {
        std::fprintf(stderr, "cannot read %s under %s\n", kAllowListFile, root.c_str());
        return 2;
    }
    std::ostringstream allowText;
    allowText << stream.rdbuf();

    std::vector<std::string> errors;
    const auto allowed = FunctionLength::ParseAllowList(allowText.str(), errors);
    const auto found = FunctionLength::FindLongFunctions(root, {"Runtime", "Platform", "Scripts", "Classes"}, kLineLimit);
    const FunctionLength::Comparison comparison = FunctionLength::CompareWithAllowList(found, allowed, kLineLimit);
    errors.insert(errors.end(), comparison.problems.begin(), comparison.problems.end());
    for (const std::string& note : comparison.notes)
        std::printf("note: %s\n", note.c_str());
    for (const std::string& error : errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    std::printf("%zu functions over %d lines, %zu listed; %zu problems\n", found.size(), kLineLimit, allowed.size(), errors.size());
    return errors.empty() ? 0 : 1;
}
