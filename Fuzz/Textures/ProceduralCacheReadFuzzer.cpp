// The procedural output cache's reader on arbitrary file contents: the input is written as one
// ".cache" file and read back as a texture's output; whatever it reads is freed again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"

namespace
{
core::string g_Path;

SubstanceTextureRecord Record()
{
    SubstanceTextureRecord record;
    record.textureInstanceID = 7;
    record.textureUID = static_cast<uint64_t>(42) << 32;
    return record;
}

// A whole cache file of an 8 x 4 output with its mips, written by the cache's own writer.
void WriteSeeds(const char* folder)
{
    SubstanceKitTexture texture;
    texture.width = 8;
    texture.height = 4;
    std::vector<uint8_t> pixels(8 * 4 * 4 * 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 37 / 5);
    texture.buffer = pixels.data();
    texture.byteCount = pixels.size();
    if (!ProceduralCache::WriteOutput(g_Path, Record(), texture))
        std::exit(1);
    core::string file;
    if (!ReadTextFile(file, g_Path))
        std::exit(1);
    WriteFuzzSeed(folder, "whole", file.data(), file.size());
    WriteFuzzSeed(folder, "cut-short", file.data(), file.size() - 3);
    WriteFuzzSeed(folder, "header-only", file.data(), ProceduralCache::kHeaderBytes);
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Path = JoinPath(FuzzTempFolder(), "tavix-procedural-cache-fuzz.cache");
    FuzzWriteSeedsIfAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteBytesToFile(data, size, g_Path))
        return 0;
    SubstanceResultMap results;
    ProceduralCache::ReadOutput(g_Path, results, Record());
    for (auto& [id, result] : results)
        SubstanceSystem::OnFree(result.buffer);
    return 0;
}
