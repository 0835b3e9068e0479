// Arbitrary bytes read as the stored audio settings, then the consistency check, a start on the
// no-sound output (manual: nothing runs behind the fuzzer's back), a few mixed blocks and a reload.
// The first byte picks the reader: bit 0 the converting reader (else the stream reader), bit 1 the
// other byte order. Afterwards every setting must lie in its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
void CheckRanges(const AudioManager& manager)
{
    const bool inRange = manager.GetVolume() >= 0.0f && manager.GetVolume() <= 1.0f && manager.GetRolloffScale() >= 0.0f &&
                         manager.GetRolloffScale() <= 10.0f && manager.GetDopplerFactor() >= 0.0f &&
                         manager.GetDopplerFactor() <= 10.0f && manager.GetDefaultSpeakerMode() >= 1 &&
                         manager.GetDefaultSpeakerMode() <= 7 && manager.GetSampleRate() >= 0 &&
                         manager.GetSampleRate() <= 96000 && manager.GetDSPBufferSize() >= 0 &&
                         manager.GetDSPBufferSize() <= 8192 && manager.GetVirtualVoiceCount() >= 1 &&
                         manager.GetVirtualVoiceCount() <= 4095 && manager.GetRealVoiceCount() >= 1 &&
                         manager.GetRealVoiceCount() <= 255;
    if (!inRange)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_Started = false;
    if (!s_Started)
    {
        FuzzEngineInitialize();
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        s_Started = true;
    }
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);

    AudioManager* manager = NewObject<AudioManager>();
    manager->Reset();
    if ((mode & 1) != 0)
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(*manager, tree, 0);
        FuzzReadConverting(*manager, tree, bytes, (mode & 2) != 0);
    }
    else if ((mode & 2) != 0)
    {
        FuzzReadStream<SwappingStreamReader>(*manager, bytes);
    }
    else
    {
        FuzzReadStream<StreamReader>(*manager, bytes);
    }
    manager->CheckConsistency();
    CheckRanges(*manager);
    SetManagerBySlot(kAudioManagerSlot, manager);
    manager->OnAfterLoad(0);
    if (AudioKit::System* system = manager->GetFMODSystem())
    {
        std::vector<float> out(2048 * 8);
        system->mixManual(out.data(), 2048);
    }
    manager->SetSampleRate(manager->GetSampleRate() == 44100 ? 22050 : 44100);
    manager->OnAfterLoad(0);
    CheckRanges(*manager);
    SetManagerBySlot(kAudioManagerSlot, nullptr);
    DestroyAndFreeObject(manager);
    return 0;
}
