// Effect definitions built from arbitrary bytes go through the plug-in entry list: the scalar fields,
// the flags and the 32-byte name come from the input; the parameter table (when the input asks for
// one) holds as many records as it counts, with their 16-byte texts from the input too. Every accepted
// definition is made into a DSP and mixed once on the manual no-sound output.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/NativePluginCallbacks.h"

namespace
{
constexpr size_t kMaxDefinitions = 4;
constexpr uint32_t kMaxParameters = 16;

std::vector<AudioEffectDefinition> s_Definitions;
std::vector<std::vector<AudioEffectParameterDefinition>> s_Tables;
std::vector<void*> s_Offered;

int Offer(void*** out)
{
    *out = s_Offered.data();
    return static_cast<int>(s_Offered.size());
}

int Process(AudioEffectState*, float* in, float* out, unsigned length, int inChannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inChannels));
    return 0;
}

// Reads n bytes (zeros past the end).
void Take(const uint8_t*& data, size_t& size, void* out, size_t n)
{
    const size_t got = n < size ? n : size;
    std::memset(out, 0, n);
    std::memcpy(out, data, got);
    data += got;
    size -= got;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        FuzzEngineInitialize();
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        CreateNativePluginTable();
        NativePluginRecord plugin;
        plugin.audioEffectDefinitions = &Offer;
        RegisterNativePlugin(plugin);
        s_Manager = NewObject<AudioManager>();
        s_Manager->Reset();
        s_Manager->SetDSPBufferSize(64);
        SetManagerBySlot(kAudioManagerSlot, s_Manager);
        s_Manager->OnAfterLoad(0);
    }
    s_Definitions.assign(kMaxDefinitions, AudioEffectDefinition{});
    s_Tables.assign(kMaxDefinitions, {});
    s_Offered.clear();
    for (size_t d = 0; d < kMaxDefinitions && size > 0; ++d)
    {
        AudioEffectDefinition& definition = s_Definitions[d];
        Take(data, size, &definition, offsetof(AudioEffectDefinition, create)); // sizes, versions, counts, flags, name
        uint8_t shape = 0;
        Take(data, size, &shape, 1);
        definition.process = (shape & 1) != 0 ? &Process : nullptr;
        if ((shape & 2) != 0)
        {
            // A table as long as it counts (bounded); otherwise the count stands without one.
            definition.numParameters %= kMaxParameters + 1;
            std::vector<AudioEffectParameterDefinition>& table = s_Tables[d];
            table.resize(definition.numParameters);
            for (AudioEffectParameterDefinition& parameter : table)
            {
                Take(data, size, &parameter, offsetof(AudioEffectParameterDefinition, description));
                parameter.description = nullptr;
                Take(data, size, &parameter.min, 3 * sizeof(float));
            }
            definition.parameterDefinitions = table.empty() ? nullptr : table.data();
        }
        s_Offered.push_back((shape & 4) != 0 ? nullptr : &definition);
    }

    int count = 0;
    AudioPluginEntry** entries = GetAudioPluginEntries(&count);
    for (int i = 0; i < count; ++i)
    {
        AudioKit::DSP* dsp = entries[i]->CreateDSP(s_Manager->GetFMODSystem(), nullptr, nullptr, nullptr);
        if (dsp == nullptr)
            continue;
        s_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr);
        float out[64 * 8];
        s_Manager->GetFMODSystem()->mixManual(out, 64);
        dsp->release();
    }
    s_Offered.clear();
    GetAudioPluginEntries(&count); // every entry goes: nothing is offered
    return 0;
}
