// The content builder: builds Content/ into a player data folder.
//   tavix-content --content DIR --out DIR [--generated DIR] [--loose]
// Without --loose the data files are packed into the player data archive. --generated names the level
// tool's folder of scene sources, read beside DIR/Data.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Materials/MetalTextCheck.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Tools/Common/ToolArguments.h"
#include "Tools/ContentBuilder/ContentBuiltinResources.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"
#include "Tools/ContentBuilder/ContentInfoDictionary.h"
#include "Tools/ContentBuilder/ContentShaders.h"

namespace
{
bool BuildShaders(const std::string& content, const std::string& out, std::vector<ContentShaderEntry>& listing)
{
    std::vector<Shader*> shaders;
    std::string error;
    bool ok = BuildContentShaders(content + "/Shaders", shaders, error);
    if (!ok)
        std::fprintf(stderr, "tavix-content: %s\n", error.c_str());
    else if (!(ok = WriteContentShaders(shaders, out + "/" + kContentShadersFileName, kContentShadersFileName, &listing)))
        std::fprintf(stderr, "tavix-content: cannot write %s/%s\n", out.c_str(), kContentShadersFileName);
    DestroyContentShaders(shaders);
    return ok;
}

bool BuildBuiltins(const std::string& content, const std::string& out, std::vector<ContentShaderEntry>& listing)
{
    // A content folder without built-in resources (a test's) writes none.
    const std::string folder = content + "/BuiltinResources";
    std::error_code code;
    if (!std::filesystem::exists(folder + "/" + kBuiltinResourcesListFile, code))
        return true;
    std::string error;
    if (BuildBuiltinResources(folder, out + "/" + kBuiltinResourcesFileName, error, &listing))
        return true;
    std::fprintf(stderr, "tavix-content: %s\n", error.c_str());
    return false;
}

bool BuildDataFiles(const std::string& content, const std::string& generated, const std::string& out, bool loose,
                    const std::vector<ContentShaderEntry>& listing)
{
    std::string error;
    if (BuildContentDataFolder(content, out, loose, error, listing, generated) && CopyContentNamedData(content, out, error) &&
        CopyContentGameService(content, out, error))
        return true;
    std::fprintf(stderr, "tavix-content: %s\n", error.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    const char* content = ToolArguments::Value(argc, argv, "--content");
    const char* out = ToolArguments::Value(argc, argv, "--out");
    const char* generated = ToolArguments::Value(argc, argv, "--generated");
    if (content == nullptr || out == nullptr)
    {
        std::fprintf(stderr, "usage: tavix-content --content DIR --out DIR [--generated DIR] [--loose]\n");
        return 1;
    }
    std::error_code code;
    std::filesystem::create_directories(out, code);

    PlayerEarlyInit(argc, argv);
    // The Metal texts are proven on the job workers, and proofs are kept beside the builder so that
    // the next build of the same shaders compiles nothing.
    CreateJobSystem();
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    if (!code)
        SetMetalTextCheckFolder((executable.parent_path() / kMetalTextCheckFolderName).string());
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
    InitManagerSlotTypes();
    const char* const scriptArguments[] = {"", nullptr};
    const std::string scripts = std::string(out) + "/Managed";
    bool ok = StartScriptingRuntime(scripts.c_str(), scripts.c_str(), 1, scriptArguments);
    if (!ok)
        std::fprintf(stderr, "tavix-content: the script runtime did not start\n");
    {
        // Every shader written, for the script mapper; gone before the engine's heaps are.
        std::vector<ContentShaderEntry> shaders;
        ok = ok && BuildShaders(content, out, shaders) && BuildBuiltins(content, out, shaders) &&
             BuildDataFiles(content, generated == nullptr ? "" : generated, out, ToolArguments::HasFlag(argc, argv, "--loose"), shaders);
    }
    ShutdownScriptingRuntime();
    // The classes' initialise callbacks filled the dispatch table; it must go before the heaps do.
    GetMessageDispatchTable().Clear();
    GetTypeRegistry().CallCleanupCallbacks();
    DestroyJobSystem();
    PlayerFinalCleanup();
    return ok ? 0 : 1;
}
