#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitReverb.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"

// A reverb zone (ClassID 1022): one 3D reverb of the kit at its game object's position, heard in full
// within the minimum distance and fading out at the maximum, filled from a row of the preset table or
// from the zone's own values. While enabled it sits in the manager's zone list, which makes its kit
// reverb at every kit start; its position follows the game object every frame. Main thread.
class ReverbZone : public AudioBehaviour, public AudioManagedComponent
{
    TAVIX_DECLARE_OBJECT(ReverbZone, AudioBehaviour)
    TAVIX_DECLARE_TRANSFER(ReverbZone)

public:
    static constexpr const char* kSourcePath = "Runtime/Audio/ReverbZone";
    static constexpr int kPresetCount = 27;
    static constexpr int kUserPreset = 27;

    ReverbZone(MemoryLabel label, ObjectCreationMode mode);
    ~ReverbZone() override;

    AudioKit::ReverbProperties GetReverbProperties() const;
    void ApplyKitReverb();
    void CreateKitReverb();
    void ReleaseKitReverb();
    void AudioUpdate() override { ApplyKitReverb(); }

    void SetMinDistance(float distance) { m_MinDistance = distance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    void SetReverbPreset(int preset) { m_ReverbPreset = preset; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    // The user values (used for any preset outside the table).
    struct UserValues
    {
        int32_t room = -1000;
        int32_t roomHF = -100;
        int32_t roomLF = 0;
        float decayTime = 1.49f;
        float decayHFRatio = 0.83f;
        int32_t reflections = -2602;
        float reflectionsDelay = 0.007f;
        int32_t reverb = 200;
        float reverbDelay = 0.011f;
        float hfReference = 5000.0f;
        float lfReference = 250.0f;
        float unused = 0.0f;
        float diffusion = 100.0f;
        float density = 100.0f;
    };
    UserValues& GetUserValues() { return m_User; }
    AudioKit::Reverb* GetKitReverb() const { return m_Reverb; }

    // A row of the preset table (0 to 26).
    static const AudioKit::ReverbProperties& PresetRow(int preset);

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    UserValues m_User;
    AudioKit::Reverb* m_Reverb = nullptr;
    AudioListNode m_Node{this};
};
