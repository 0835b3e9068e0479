// Arbitrary bytes opened as a sound by the audio kit (our bank reader and the PCM, Vorbis and MPEG
// decoders), then played and mixed for 4096 frames on the manual no-sound output. The first byte picks
// the storage (0 decoded into memory, 1 compressed in memory and decoded by the channel, 2 streamed)
// and bit 2 the bank hint; every sub-sound of a bank plays. Nothing may crash or read past the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Platform/Audio/AudioKitSystem.h"

namespace
{
constexpr unsigned kMixFrames = 4096;
constexpr int kMaxPlayedSubSounds = 4;

AudioKit::System* StartSystem()
{
    AudioKit::SetDeviceOutputEnabled(false);
    AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
    AudioKit::System* system = nullptr;
    AudioKit::SystemCreate(&system);
    system->setOutput(AudioKit::kOutputNoSound);
    system->setSoftwareFormat(22050, AudioKit::kSoundFormatPCMFloat, 0, 8, 1);
    system->init(16, 0, nullptr);
    return system;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioKit::System* s_System = nullptr;
    if (s_System == nullptr)
    {
        FuzzEngineInitialize();
        s_System = StartSystem();
    }
    if (size < 2)
        return 0;
    const unsigned storages[] = {AudioKit::kModeCreateSample, AudioKit::kModeCreateCompressed, AudioKit::kModeCreateStream};
    const unsigned storage = storages[(data[0] & 3) % 3];
    AudioKit::CreateSoundExInfo info = {};
    info.size = AudioKit::kCreateSoundExInfoSize;
    info.length = static_cast<unsigned>(size - 1);
    info.suggestedSoundType = (data[0] & 4) != 0 ? AudioKit::kSoundTypeBank : AudioKit::kSoundTypeUnknown;
    AudioKit::Sound* sound = nullptr;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    if (s_System->createSound(bytes, storage | AudioKit::kModeOpenMemory | AudioKit::kModeLoopNormal, &info, &sound) != AudioKit::kOK)
        return 0;
    int subSounds = 0;
    sound->getNumSubSounds(&subSounds);
    std::vector<AudioKit::Sound*> played = {sound};
    for (int i = 0; i < subSounds && i < kMaxPlayedSubSounds; ++i)
    {
        AudioKit::Sound* sub = nullptr;
        if (sound->getSubSound(i, &sub) == AudioKit::kOK)
            played.push_back(sub);
    }
    for (AudioKit::Sound* each : played)
    {
        AudioKit::Channel* channel = nullptr;
        if (s_System->playSound(-1, each, false, &channel) == AudioKit::kOK)
        {
            // A position past the middle, a faster rate: the seek and resampling paths run too.
            unsigned length = 0;
            each->getLength(&length, AudioKit::kTimeUnitPCM);
            channel->setPosition(length / 2, AudioKit::kTimeUnitPCM);
            channel->setFrequency(30000.0f);
        }
    }
    std::vector<float> out(kMixFrames * 2);
    s_System->mixManual(out.data(), kMixFrames);
    s_System->update();
    sound->release();
    return 0;
}
