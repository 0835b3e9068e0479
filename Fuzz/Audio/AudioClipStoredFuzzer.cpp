// Arbitrary bytes read as a stored AudioClip (the first byte picks the reader: bit 0 the converting
// reader, else the stream reader; bit 1 the other byte order), then its creation mode and handle flags.
// Nothing may crash; the clip is never played (its resource names no file the fuzzer has).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
// A streamed Vorbis clip and a PCM clip, for both readers.
void WriteSeeds(const char* folder)
{
    AudioClip* clip = NewObject<AudioClip>();
    clip->SetName("Seed");
    StreamedResource resource;
    resource.m_Source = "level0.resource";
    resource.m_Offset = 64;
    resource.m_Size = 4000;
    clip->SetResource(resource);
    struct Seed
    {
        const char* name;
        int loadType;
        int compression;
        uint8_t mode;
    } seeds[] = {{"vorbis-stream", 2, 1, 0}, {"vorbis-stream-converted", 2, 1, 1}, {"pcm", 0, 0, 0}, {"pcm-converted", 0, 0, 1}};
    for (const Seed& seed : seeds)
    {
        clip->SetFormat(44100, 2, 16, 1.5f, seed.compression);
        clip->SetLoadType(seed.loadType);
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        WriteObjectToBuffer(*clip, bytes, 0);
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, bytes.data(), bytes.size());
    }
    DestroyAndFreeObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    AudioClip* clip = NewObject<AudioClip>();
    if ((mode & 1) != 0)
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(*clip, tree, 0);
        FuzzReadConverting(*clip, tree, bytes, (mode & 2) != 0);
    }
    else if ((mode & 2) != 0)
    {
        FuzzReadStream<SwappingStreamReader>(*clip, bytes);
    }
    else
    {
        FuzzReadStream<StreamReader>(*clip, bytes);
    }
    volatile unsigned sink = clip->CalculateFMODMode() ^ clip->GetSoundHandleFlags();
    (void)sink;
    DestroyAndFreeObject(clip);
    return 0;
}
