/*
 * Starts the engine for fuzz targets, writes their seed files and picks a temp folder for their
 * inputs. FuzzEngineInitialize runs first; a target that needs scripts then calls one of the two
 * script starters, which start the runtime before creating the manager that loads the assemblies.
 * In a seed-writing run the process ends here, with status 0 on success and 1 when a file cannot
 * be written.
 */
#include "Fuzz/Common/FuzzEngine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/ScriptImage.h"

void FuzzEngineInitialize()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;

    // Startup takes a mutable char**, so the name is an array, not a literal. Both arrays are
    // static and outlive this call.
    static char program[] = "tavix-fuzz";
    static char* argv[] = {program, nullptr};
    PlayerEarlyInit(1, argv);
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
    // Every rejected input logs an error; printing them all would drown the fuzzer's report.
    SetConsoleOutputStream(nullptr);
}

const char* FuzzSeedFolder()
{
    const char* folder = std::getenv("TAVIX_FUZZ_WRITE_SEEDS");
    // An empty variable counts as unset, so the target fuzzes normally.
    return folder != nullptr && folder[0] != '\0' ? folder : nullptr;
}

void FuzzWriteSeedsIfAsked(void (*writeSeeds)(const char* folder))
{
    if (const char* folder = FuzzSeedFolder())
    {
        writeSeeds(folder);
        std::exit(0);
    }
}

void WriteFuzzSeed(const char* folder, const char* name, const void* data, size_t size)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may reach the disk only on closing, so fclose is checked too. A size of 0
    // passes and leaves an empty file.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    {
        std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("seed %s: %zu bytes\n", path.c_str(), size);
}

void WriteFuzzSeedWithMode(const char* folder, const char* name, unsigned char mode, const void* data, size_t size)
{
    // A 10-byte payload gives an 11-byte seed; zero bytes survive because lengths are explicit.
    std::string seed(1, static_cast<char>(mode));
    seed.append(static_cast<const char*>(data), size);
    WriteFuzzSeed(folder, name, seed.data(), seed.size());
}

const char* FuzzTempFolder()
{
    // Creating a file in a folder needs both write and search permission.
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

void FuzzStartEngineScripts()
{
    // Registers the classes only if the registry has numbered no types yet.
    if (GetTypeRegistry().GetNumberedTypeCount() == 0)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
    }
    const char* const arguments[] = {"", nullptr};
    StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments);
    VortanManager* manager = NewObject<VortanManager>();
    manager->GetAssemblyNames() = {"TavixEngine.dll"};
    manager->OnAfterLoad(0);
}

void FuzzStartSupportScripts()
{
    InitManagerSlotTypes();
    const char* const arguments[] = {"", nullptr};
    StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments);
    VortanManager* manager = NewObject<VortanManager>();
    manager->GetAssemblyNames() = {"TavixEngine.dll", Support::kImage};
    manager->OnAfterLoad(0);
}
