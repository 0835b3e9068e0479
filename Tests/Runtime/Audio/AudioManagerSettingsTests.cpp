/*
 * Checks the manager's settings as stored values: their defaults, the limits CheckConsistency
 * holds them to, and their serialized form. The tests set values through the setters, call one
 * operation and read the result back. None of them starts the kit with OnAfterLoad.
 */
#include <cmath>
#include <string>

#include "Tests/Runtime/Audio/AudioTestSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

TEST_F(AudioManagerTest, ResetGivesTheDefaults)
{
    // These four start away from their defaults, so Reset has to write them and cannot pass by
    // leaving them alone.
    m_Manager->SetVolume(0.2f);
    m_Manager->SetRealVoiceCount(7);
    m_Manager->SetSpatializerPlugin("x");
    m_Manager->SetVirtualizeEffects(false);
    m_Manager->Reset();
    EXPECT_EQ(m_Manager->GetVolume(), 1.0f);
    EXPECT_EQ(m_Manager->GetRolloffScale(), 1.0f);
    EXPECT_EQ(m_Manager->GetDopplerFactor(), 1.0f);
    EXPECT_EQ(m_Manager->GetDefaultSpeakerMode(), 2);
    EXPECT_EQ(m_Manager->GetSampleRate(), 0);
    EXPECT_EQ(m_Manager->GetDSPBufferSize(), 0);
    EXPECT_EQ(m_Manager->GetVirtualVoiceCount(), 512);
    EXPECT_EQ(m_Manager->GetRealVoiceCount(), 32);
    EXPECT_TRUE(m_Manager->GetSpatializerPlugin().empty());
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    EXPECT_TRUE(m_Manager->GetVirtualizeEffects());
}

TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting)
{
    struct Case
    {
        float volume, rolloff, doppler;
        int speakerMode, sampleRate, bufferSize, virtualVoices, realVoices;
        float wantVolume, wantRolloff, wantDoppler;
        // The limits the rows show are 0 to 1 for volume, 0 to 10 for rolloff and doppler, 1 to 7
        // for the speaker mode, 0 to 96000 for the rate, 0 to 8192 for the buffer, 1 to 4095
        // virtual and 1 to 255 real voices.
        int wantSpeakerMode, wantSampleRate, wantBufferSize, wantVirtualVoices, wantRealVoices;
    };
    // NaN compares false with both limits, so a plain clamp would let it through; it has to become
    // 1.0 instead.
    const float nan = std::nanf("");
    // The second row ends with 1 virtual and 255 real voices: the two counts are limited
    // separately, not against each other.
    const Case cases[] = {
        {2.0f, 11.0f, -1.0f, 0, 100000, 9000, 5000, 0, 1.0f, 10.0f, 0.0f, 1, 96000, 8192, 4095, 1},
        {-1.0f, -1.0f, 11.0f, 8, -5, -5, -3, 256, 0.0f, 0.0f, 10.0f, 7, 0, 0, 1, 255},
        {0.5f, 5.0f, 2.0f, 7, 44100, 512, 4095, 255, 0.5f, 5.0f, 2.0f, 7, 44100, 512, 4095, 255},
        {nan, nan, nan, 1, 0, 0, 4096, 1, 1.0f, 1.0f, 1.0f, 1, 0, 0, 4095, 1},
    };
    for (const Case& c : cases)
    {
        m_Manager->SetVolume(c.volume);
        m_Manager->SetRolloffScale(c.rolloff);
        m_Manager->SetDopplerFactor(c.doppler);
        m_Manager->SetDefaultSpeakerMode(c.speakerMode);
        m_Manager->SetSampleRate(c.sampleRate);
        m_Manager->SetDSPBufferSize(c.bufferSize);
        m_Manager->SetVirtualVoiceCount(c.virtualVoices);
        m_Manager->SetRealVoiceCount(c.realVoices);
        m_Manager->CheckConsistency();
        EXPECT_EQ(m_Manager->GetVolume(), c.wantVolume);
        EXPECT_EQ(m_Manager->GetRolloffScale(), c.wantRolloff);
        EXPECT_EQ(m_Manager->GetDopplerFactor(), c.wantDoppler);
        EXPECT_EQ(m_Manager->GetDefaultSpeakerMode(), c.wantSpeakerMode);
        EXPECT_EQ(m_Manager->GetSampleRate(), c.wantSampleRate);
        EXPECT_EQ(m_Manager->GetDSPBufferSize(), c.wantBufferSize);
        EXPECT_EQ(m_Manager->GetVirtualVoiceCount(), c.wantVirtualVoices);
        EXPECT_EQ(m_Manager->GetRealVoiceCount(), c.wantRealVoices);
    }
}

TEST_F(AudioManagerTest, SettingsRoundTripThroughEveryBackend)
{
    // All eleven values differ from what Reset gives, so a field lost on the way cannot pass by
    // falling back to its default.
    m_Manager->SetVolume(0.75f);
    m_Manager->SetRolloffScale(2.5f);
    m_Manager->SetDopplerFactor(0.5f);
    m_Manager->SetDefaultSpeakerMode(5);
    m_Manager->SetSampleRate(44100);
    m_Manager->SetDSPBufferSize(512);
    m_Manager->SetVirtualVoiceCount(100);
    m_Manager->SetRealVoiceCount(16);
    m_Manager->SetSpatializerPlugin("Spatial");
    m_Manager->SetDisableAudio(true);
    m_Manager->SetVirtualizeEffects(false);
    ExpectRoundTripsThroughEveryBackend(*m_Manager);

    const std::string json = JsonOf(*m_Manager);
    // Three keys are spelled with spaces and without the prefix. They are the stored names, so
    // changing one would orphan that value in existing data.
    for (const char* name : {"\"m_Volume\"", "\"Rolloff Scale\"", "\"Doppler Factor\"", "\"Default Speaker Mode\"",
                             "\"m_SampleRate\"", "\"m_DSPBufferSize\"", "\"m_VirtualVoiceCount\"", "\"m_RealVoiceCount\"",
                             "\"m_SpatializerPlugin\"", "\"m_DisableAudio\"", "\"m_VirtualizeEffects\""})
        EXPECT_NE(json.find(name), std::string::npos) << name;

    // The stream form: eight 4-byte values, the string (length, bytes, padding to 4), the two flags
    // and their padding.
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Manager);
    // "Spatial" has 7 bytes and takes 8 with padding; the two flags take 2 and are filled up to 4.
    // The total is 32 + 4 + 8 + 4 = 48 bytes.
    EXPECT_EQ(bytes.size(), 8u * 4u + 4u + 8u + 4u);
}
