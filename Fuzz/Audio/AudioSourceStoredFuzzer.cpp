// Arbitrary bytes read as a stored AudioSource. The first byte picks the reader: bits 0-1 the stored
// version given to the converting reader (1 to 4) under the source's own type tree, bit 2 the other
// byte order, bit 3 the stream reader instead. Then the consistency check, the parameters and a 3D
// update: nothing may crash, every clamped value stays in its range and no curve keeps a non-finite key.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
constexpr uint8_t kStreamReaderBit = 0x8;
constexpr uint8_t kSwappedBit = 0x4;
constexpr uint8_t kVersionBits = 0x3;

// A 3D source with curves, written once and handed to the converting reader as versions 1 to 4.
void WriteSeeds(const char* folder)
{
    AudioSource* source = NewObject<AudioSource>();
    source->Reset();
    source->SetMaxDistance(40.0f);
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    source->GetCustomRolloffCurve().AddKey(Keyframe(0.5f, 0.25f));
    source->GetReverbZoneMixCurve().AddKey(Keyframe(0.5f, 1.05f));
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    const char* const names[] = {"version1", "version2", "version3", "version4"};
    for (uint8_t version = 0; version < 4; ++version)
        WriteFuzzSeedWithMode(folder, names[version], version, bytes.data(), bytes.size());
    WriteFuzzSeedWithMode(folder, "stream", kStreamReaderBit, bytes.data(), bytes.size());
    DestroyAndFreeObject(source);
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void RequireFiniteKeys(const AnimationCurve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        Require(std::isfinite(key.time) && std::isfinite(key.value));
    }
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
    AudioSource* source = NewObject<AudioSource>();
    if ((mode & kStreamReaderBit) != 0)
    {
        if ((mode & kSwappedBit) != 0)
            FuzzReadStream<SwappingStreamReader>(*source, bytes);
        else
            FuzzReadStream<StreamReader>(*source, bytes);
    }
    else
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(*source, tree, 0);
        tree.GetMutableNode(tree.Root()).m_Version = static_cast<int16_t>((mode & kVersionBits) + 1);
        FuzzReadConverting(*source, tree, bytes, (mode & kSwappedBit) != 0);
    }
    source->CheckConsistency();
    source->ApplyParameters();
    source->UpdateChannels();
    Require(source->GetVolume() >= 0.0f && source->GetVolume() <= 1.0f);
    Require(source->GetPitch() >= -3.0f && source->GetPitch() <= 3.0f);
    Require(source->GetPriority() >= 0 && source->GetPriority() <= 256);
    Require(source->GetDopplerLevel() >= 0.0f && source->GetDopplerLevel() <= 5.0f);
    Require(source->GetMinDistance() >= 0.0f && source->GetMaxDistance() >= source->GetMinDistance());
    Require(std::isfinite(source->GetMaxDistance()));
    for (AnimationCurve* curve : {&source->GetCustomRolloffCurve(), &source->GetSpatialBlendCurve(), &source->GetSpreadCurve(),
                                  &source->GetReverbZoneMixCurve()})
        RequireFiniteKeys(*curve);
    for (float distance : {0.0f, 1.0f, 250.0f, 1e30f})
    {
        const float attenuation = source->GetRolloffAttenuation(distance);
        Require(attenuation >= 0.0f && attenuation <= 1.0f);
    }
    DestroyAndFreeObject(source);
    return 0;
}
