// Arbitrary text as a "res:" path through the handler's name mapping, open, seek and read. The input is
// the path up to its first zero byte, then operations of 9 bytes each: a code (seek origin or read) and
// a 64-bit offset or size. A name must never reach a file outside the named-data store.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystemHandler.h"

namespace
{
constexpr size_t kOperationSize = 9;
constexpr uint64_t kMaxReadSize = 4096;
constexpr char kSecret[] = "outside the store";

std::string g_Bundle;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    namespace fs = std::filesystem;
    g_Bundle = std::string(FuzzTempFolder()) + "/tavix-res-fuzz";
    fs::create_directories(fs::path(g_Bundle) / kNamedDataFolderName / "icons");
    std::ofstream(fs::path(g_Bundle) / kNamedDataFolderName / "blob", std::ios::binary) << std::string(120, 'b');
    std::ofstream(fs::path(g_Bundle) / kNamedDataFolderName / "icons" / "a.txt", std::ios::binary) << "icon";
    // Beside the store: never served.
    std::ofstream(fs::path(g_Bundle) / "secret", std::ios::binary) << kSecret;
    ShellSetBundleResourceFolder(g_Bundle.c_str());
    MountAssetCatalogFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t pathLength = end != nullptr ? static_cast<size_t>(end - data) : size;
    const std::string path(reinterpret_cast<const char*>(data), pathLength);
    AssetCatalogFileSystemHandler handler("res:");
    FileEntryData entry;
    entry.SetPath(path.c_str());
    if (!handler.HandlesPath(entry.GetPath()))
        return 0;
    (void)handler.Exists(entry);
    (void)handler.Size(entry);
    if (!handler.Open(entry, kFileOpenModeRead, 0))
        return 0;
    const uint64_t length = handler.Size(entry);
    static char buffer[kMaxReadSize];
    for (size_t at = pathLength + 1; at + kOperationSize <= size; at += kOperationSize)
    {
        int64_t value = 0;
        std::memcpy(&value, data + at + 1, sizeof(value));
        const uint8_t code = data[at];
        if (code < 4)
        {
            // A seek that succeeds stays within the asset.
            if (handler.Seek(entry, value, static_cast<SeekOrigin>(code)) && handler.Position(entry) > length)
                __builtin_trap();
        }
        else
        {
            uint64_t read = 0;
            const uint64_t want = static_cast<uint64_t>(value) % (kMaxReadSize + 1);
            const bool ok = code & 1 ? handler.ReadAt(entry, static_cast<uint64_t>(value) % (length + 2), want, buffer, &read)
                                     : handler.Read(entry, want, buffer, &read);
            if (!ok || read > want || read > length)
                __builtin_trap();
            if (read >= sizeof(kSecret) - 1 && std::memcmp(buffer, kSecret, sizeof(kSecret) - 1) == 0)
                __builtin_trap();
        }
    }
    handler.Close(entry);
    return 0;
}
