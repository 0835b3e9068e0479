#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Scripts/EngineApi/ScriptImage.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

// Nothing here names a script class: the classes are found only because the build links every image
// (and the script runtime with its core library) whole, as the player and the content builder are linked.
namespace
{
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(
    new ScriptEngineEnvironment({TavixEngine::kImage, TavixEngine::UI::kImage, Support::kImage, Game::kImage}));

struct ImageFolder
{
    const char* folder;
    const char* image;
};
constexpr ImageFolder kImageFolders[] = {
    {"Platform/ScriptRuntime", VortanCorlib::kImageName},
    {"Scripts/EngineApi", TavixEngine::kImage},
    {"Scripts/UI", TavixEngine::UI::kImage},
    {"Scripts/Support", Support::kImage},
    {"Scripts/Game", Game::kImage},
};

struct Registered
{
    std::string file;
    std::string name;
};

// The managed names the sources under a folder register, read from their registration macros (a
// name given by a macro parameter, as in a macro's own definition, is no literal and is skipped).
std::vector<Registered> RegisteredIn(const std::filesystem::path& folder)
{
    static const std::regex kTopLevel(R"re(VORTAN_(?:CLASS|ENUM)_BEGIN\(\s*[^,()]+,\s*[^,()]+,\s*[^,()]+,\s*"([^"]+)")re");
    static const std::regex kNested(R"re(VORTAN_NESTED_CLASS_BEGIN\(\s*[^,()]+,\s*[^,()]+,\s*"([^"]+)")re");
    std::vector<Registered> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream stream(entry.path());
        std::stringstream text;
        text << stream.rdbuf();
        const std::string source = text.str();
        for (const std::regex* pattern : {&kTopLevel, &kNested})
        {
            for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end; it != end; ++it)
                found.push_back({std::filesystem::relative(entry.path(), folder).string(), (*it)[1].str()});
        }
    }
    return found;
}
} // namespace

// Every class registered in an image's sources is in that image at run time, and no two of its
// top-level classes share a namespace and name (the later would hide the earlier by link order).
TEST(ScriptImages, EveryRegisteredClassOfTheSourcesIsInItsImage)
{
    VortanMetadataEnsureComplete();
    for (const ImageFolder& imageFolder : kImageFolders)
    {
        SCOPED_TRACE(imageFolder.image);
        VortanImage* image = VortanFindImage(imageFolder.image);
        ASSERT_NE(image, nullptr);
        std::set<std::string> names;
        std::map<std::string, int> topLevel;
        for (const VortanClass* klass : image->classes)
        {
            names.insert(klass->name);
            if (klass->declaringType == nullptr)
                ++topLevel[std::string(klass->namespaze) + "." + klass->name];
        }
        const std::vector<Registered> registered = RegisteredIn(std::filesystem::path(TAVIX_SOURCE_DIR) / imageFolder.folder);
        EXPECT_GT(registered.size(), 20u) << "the sources' registrations were not read";
        for (const Registered& entry : registered)
            EXPECT_TRUE(names.count(entry.name) != 0) << entry.file << " registers " << entry.name << ", absent at run time";
        for (const auto& [name, count] : topLevel)
            EXPECT_EQ(count, 1) << name;
    }
}
