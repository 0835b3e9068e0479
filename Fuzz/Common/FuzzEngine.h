#pragma once

#include <cstddef>
#include <string>

// Engine start for fuzz targets: the memory manager, logging and the object registry come up once,
// before the first input. Log output is muted so that the fuzzer's own report stays readable.
void FuzzEngineInitialize();

// After FuzzEngineInitialize and the images' link calls: the native classes registered, the script
// runtime started and the engine image "TavixEngine.dll" loaded, as the player has them.
void FuzzStartEngineScripts();

// After FuzzEngineInitialize: the engine's and the support scripts' images linked, the script runtime
// started and both images loaded, for targets that run support scripts.
void FuzzStartSupportScripts();

// Seed corpora (Fuzz/Seeds/<target>): a target whose inputs are binary makes its seeds with the
// engine's own writers. Run it with TAVIX_FUZZ_WRITE_SEEDS=<folder>: it writes them there and ends
// before fuzzing. Answers the folder, or null for a normal run.
const char* FuzzSeedFolder();
// In a seed-writing run: hands the folder to writeSeeds and ends the process; otherwise returns.
void FuzzWriteSeedsIfAsked(void (*writeSeeds)(const char* folder));
// Writes one seed file; ends the process with an error when it cannot.
void WriteFuzzSeed(const char* folder, const char* name, const void* data, size_t size);
// Writes each text of seeds as "seed0", "seed1", ... in order.
template <class Texts>
void WriteNumberedFuzzSeeds(const char* folder, const Texts& seeds)
{
    int index = 0;
    for (const auto& seed : seeds)
        WriteFuzzSeed(folder, ("seed" + std::to_string(index++)).c_str(), seed.data(), seed.size());
}
// The same for targets whose first input byte chooses the mode: that byte, then the payload.
void WriteFuzzSeedWithMode(const char* folder, const char* name, unsigned char mode, const void* data, size_t size);

// Where targets that read through files write each input: memory-backed /dev/shm when there is
// one (a disk folder costs a truncate and a write-back per run), /tmp otherwise.
const char* FuzzTempFolder();
