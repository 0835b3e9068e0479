// Arbitrary bytes opened as a serialized file through the persistent manager; every object it holds
// is loaded, integrated and destroyed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"

namespace
{
// Set once at start-up and rewritten by each run; it is a global because the exit handler captures
// nothing and still needs the path.
std::string g_Path;
constexpr const char* kStreamName = "fuzz/serialized file";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    CreatePersistentManager();
    // Build settings of a too-old version end the player; here the load just goes on.
    SetBuildSettingsExitFunction([](int) {});
    // mkstemp fills in the X's in place and creates the file, so processes fuzzing side by side
    // each get their own.
    std::string pattern = std::string(FuzzTempFolder()) + "/tavix-fuzz-serialized-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        std::abort();
    close(descriptor);
    g_Path = pattern;
    std::atexit([] { std::remove(g_Path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it.
    FILE* out = std::fopen(g_Path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    if (size != 0)
        std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes, which must be on disk before the manager opens the path.
    std::fclose(out);

    PathNamePersistentManager& manager = *GetPathNamePersistentManager();
    if (manager.LoadExternalStream(kStreamName, g_Path.c_str(), 0, 0, -1))
    {
        dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
        manager.CollectLocalIDsInFile(kStreamName, localIDs);
        manager.LoadFileCompletely(kStreamName);
        for (int64_t localID : localIDs)
        {
            const int id = manager.InstanceIDForPathAndLocalID(kStreamName, localID);
            // Looked up afresh for each ID, so one with no registered object is skipped.
            if (Object* object = FindRegisteredObject(id))
                DestroyAndFreeObject(object);
        }
    }
    // Reached also when the load is refused, since the next run mounts its file under the same
    // name.
    manager.UnloadStream(kStreamName);
    manager.ForgetFileMappings(kStreamName);
    return 0;
}
