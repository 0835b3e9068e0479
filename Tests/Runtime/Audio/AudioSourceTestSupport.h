#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Platform/Audio/AudioFixtures.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

// The manager's kit on the manual output at kSourceRate in blocks of kSourceBlock frames, a constant
// mono clip (every sample kLevel) read from a scratch bank, and game objects with sources and
// listeners destroyed after each test. Mixed samples are what the tests check.
class AudioSourceTest : public AudioManagerTest
{
protected:
    static constexpr int kSourceRate = 24000;
    static constexpr unsigned kSourceBlock = 240;
    static constexpr float kLevel = 0.5f;
    static constexpr size_t kClipFrames = 24000; // one second

    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->SetSampleRate(kSourceRate);
        m_Manager->SetDSPBufferSize(static_cast<int>(kSourceBlock));
        m_Manager->OnAfterLoad(0);
        ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
        SetCurrentDirectory(core::string(testing::TempDir().c_str()));
        m_Clip = NewConstantClip(kClipFrames);
        m_Name = m_Names.back();
        m_Path = m_Paths.back();
    }
    // A constant mono clip of the given frames (every sample kLevel, decoded as m_Level) read from a
    // scratch bank of its own; destroyed with the fixture.
    AudioClip* NewConstantClip(size_t frames)
    {
        m_Names.push_back("audio-source-" + std::to_string(getpid()) + "-" + std::to_string(s_Counter++) + ".resource");
        m_Paths.push_back(testing::TempDir() + "/" + m_Names.back());
        std::vector<AudioKit::BankPayload> payloads(1);
        const std::vector<float> constant(frames, kLevel);
        std::vector<float> decoded;
        payloads[0].entry = {AudioKit::kCodecPCM, 1, kSourceRate, AudioKit::kPCMFormat16, 0, 0, 0, 0, 0};
        payloads[0].bytes = AudioFixtures::EncodePCM(constant, 16, &decoded);
        payloads[0].entry.frames = static_cast<uint32_t>(frames);
        m_Level = decoded[0];
        const std::vector<uint8_t> bank = AudioKit::WriteBank(payloads);
        AudioFixtures::WriteFile(m_Paths.back(), bank);
        AudioClip* clip = NewObject<AudioClip>();
        StreamedResource resource;
        resource.m_Source = m_Names.back().c_str();
        resource.m_Offset = 0;
        resource.m_Size = bank.size();
        clip->SetResource(resource);
        clip->SetFormat(kSourceRate, 1, 16, static_cast<float>(frames) / kSourceRate, 0);
        clip->SetLoadType(SampleClip::kDecompressOnLoad);
        m_Clips.push_back(clip);
        return clip;
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        }
        for (AudioClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
        AudioManagerTest::TearDown();
        ResetCurrentDirectory();
        for (const std::string& path : m_Paths)
            std::remove(path.c_str());
    }

    GameObject* MakeObject(const char* name, std::initializer_list<const char*> components, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, components);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetPosition(position);
        return gameObject;
    }
    // A source with the clip, not playing on awake, fully 3D or 2D as asked.
    AudioSource* MakeSource(const Vector3f& position, float spatialBlend, bool withClip = true)
    {
        GameObject* gameObject = MakeObject("Source", {"Transform"}, position);
        AudioSource* source = static_cast<AudioSource*>(AddComponentByName(gameObject, "AudioSource", nullptr));
        source->SetPlayOnAwake(false);
        if (withClip)
            source->SetClip(m_Clip);
        source->SetSpatialBlend(spatialBlend);
        return source;
    }
    AudioListener* MakeListener(const Vector3f& position)
    {
        return MakeObject("Listener", {"AudioListener"}, position)->GetComponent<AudioListener>();
    }

    // A frame of the manager and the sound layer.
    void Frame()
    {
        m_Manager->Update();
        m_Manager->GetSoundManager()->Update();
    }
    std::vector<float> MixFrames(unsigned frames)
    {
        m_Mixed += frames;
        return Mix(frames);
    }
    // Mixes two blocks and answers the last frame's left and right samples.
    std::pair<float, float> SteadyFrame()
    {
        const std::vector<float> out = MixFrames(2 * kSourceBlock);
        return {out[out.size() - 2], out[out.size() - 1]};
    }
    void PlayNow(AudioSource* source, double startTime = 0.0)
    {
        source->Play(startTime);
        Frame();
        Frame();
    }

    static inline int s_Counter = 0;
    std::string m_Name;
    std::string m_Path;
    AudioClip* m_Clip = nullptr;
    float m_Level = kLevel;
    uint64_t m_Mixed = 0;
    std::vector<int32_t> m_GameObjects;
    std::vector<std::string> m_Names;
    std::vector<std::string> m_Paths;
    std::vector<AudioClip*> m_Clips;
};
