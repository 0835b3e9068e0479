// The script animation and audio calls a game makes every frame against the same engine calls made
// directly: speed and time set on the 1,000 states of a legacy animation component, and one-shots of
// 100 clips on a source (stopped between passes, outside the timing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"

namespace
{
// Also the number of clips added to the animation component and the items counted per pass, so the
// scene and the reported rate change together.
constexpr int kStates = 1000;
constexpr int kClips = 100;
constexpr int kClipRate = 24000;
// At kClipRate this is 2400 / 24000 = 0.1 seconds of sound per clip.
constexpr int kClipFrames = 2400;
constexpr float kSpeed = 1.5f;
constexpr float kTime = 0.25f;

// The script runtime over the engine image, a time manager, an animation component with one state
// per clip, and an audio manager on the manual output with a source and script-fed clips (no files).
struct AnimationAudioScene
{
    AnimationAudioScene()
    {
        BehaviourBench::StartBenchEngineImage();
        // The slot may already be filled when another benchmark in the same process has set up its
        // own scene, and that manager is then kept.
        if (!HasManagerInSlot(kTimeManagerSlot))
            SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
        GameObject* animated = CreateGameObject("Animated", {"Transform"});
        auto* animation = static_cast<Animation*>(AddComponentUnchecked(animated, Animation::GetTypeStatic()->classID));
        for (int i = 0; i < kStates; ++i)
        {
            AnimationClip* clip = NewObject<AnimationClip>();
            // Names run from Clip0 to Clip999, so no two clips share one.
            clip->SetName(("Clip" + std::to_string(i)).c_str());
            clip->SetLegacy(true);
            animation->AddClip(clip);
        }
        // Has to follow the last AddClip and precede the lookups below, which read states by index
        // from 0 to kStates - 1.
        animation->BuildAnimationStates();
        auto* script = static_cast<TavixEngine::Animation*>(GetScriptingObjectForNative(animation));
        for (int i = 0; i < kStates; ++i)
        {
            // The engine's states hold their script objects, so the pointers stay good.
            scriptStates.push_back(script->GetStateAtIndex(i));
            states.push_back(animation->GetStateAtIndex(i));
        }

        // Both output settings are made before the audio manager is created and loaded, so a
        // manager built here starts without a device.
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        // A manager that is already in the slot is used as it stands: the voice count below is
        // then not applied to it.
        if (GetAudioManagerPtr() == nullptr)
        {
            AudioManager* audio = NewObject<AudioManager>();
            audio->Reset();
            // One pass starts 100 one-shots before anything is stopped, so 101 real voices leave
            // one to spare.
            audio->SetRealVoiceCount(kClips + 1);
            SetManagerBySlot(kAudioManagerSlot, audio);
            audio->OnAfterLoad(0);
        }
        GameObject* sounding = CreateGameObject("Sounding", {"Transform"});
        source = static_cast<AudioSource*>(AddComponentByName(sounding, "AudioSource", nullptr));
        // The source makes no sound of its own, which leaves the one-shots as its only load.
        source->SetPlayOnAwake(false);
        scriptSource = static_cast<TavixEngine::AudioSource*>(GetScriptingObjectForNative(source));
        for (int i = 0; i < kClips; ++i)
        {
            AudioClip* clip = NewObject<AudioClip>();
            clip->InitScriptSource(kClipFrames, 1, kClipRate, false, nullptr, nullptr);
            clips.push_back(clip);
            scriptClips.push_back(static_cast<TavixEngine::AudioClip*>(GetScriptingObjectForNative(clip)));
        }
    }
    // Filled in the same loop as scriptStates: index i in both is the same state, seen from the
    // engine and from script.
    std::vector<AnimationState*> states;
    std::vector<TavixEngine::AnimationState*> scriptStates;
    AudioSource* source = nullptr;
    TavixEngine::AudioSource* scriptSource = nullptr;
    // Paired by index with scriptClips in the same way.
    std::vector<AudioClip*> clips;
    std::vector<TavixEngine::AudioClip*> scriptClips;
};

// The scene is built on the first call and shared by the four benchmarks. Each of them calls this
// before its timing loop, so the setup cost is never measured.
AnimationAudioScene& Scene()
{
    static AnimationAudioScene s_Scene;
    return s_Scene;
}

void BM_ScriptAnimationStateSpeedAndTime(benchmark::State& state)
{
    AnimationAudioScene& scene = Scene();
    for (auto _ : state)
    {
        for (TavixEngine::AnimationState* animationState : scene.scriptStates)
        {
            // Every pass writes the same two constants, so from the second pass on the states
            // already hold these values. Both state benchmarks do this, which keeps them
            // comparable.
            animationState->set_speed(kSpeed);
            animationState->set_time(kTime);
        }
    }
    // An item is one state with both its speed and time set, so a pass counts 1,000 items for
    // 2,000 setter calls.
    state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_ScriptAnimationStateSpeedAndTime)->Unit(benchmark::kMicrosecond);

void BM_AnimationStateSpeedAndTimeDirect(benchmark::State& state)
{
    AnimationAudioScene& scene = Scene();
    for (auto _ : state)
    {
        for (AnimationState* animationState : scene.states)
        {
            animationState->SetSpeed(kSpeed);
            animationState->SetTime(kTime);
        }
    }
    state.SetItemsProcessed(state.iterations() * kStates);
}
BENCHMARK(BM_AnimationStateSpeedAndTimeDirect)->Unit(benchmark::kMicrosecond);

void BM_ScriptAudioSourcePlayOneShot(benchmark::State& state)
{
    AnimationAudioScene& scene = Scene();
    for (auto _ : state)
    {
        for (TavixEngine::AudioClip* clip : scene.scriptClips)
            scene.scriptSource->PlayOneShot(clip, 1.0f);
        // Without the stop, voices would pile up from pass to pass. It goes through the engine
        // source here too, so the cleanup is identical in both one-shot benchmarks, as is the
        // small cost of pausing the timer.
        state.PauseTiming();
        scene.source->Stop(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_ScriptAudioSourcePlayOneShot)->Unit(benchmark::kMicrosecond);

void BM_AudioSourcePlayOneShotDirect(benchmark::State& state)
{
    AnimationAudioScene& scene = Scene();
    for (auto _ : state)
    {
        // Same source, clip order and volume as the script loop, so the difference between the two
        // results is the cost of the script call path.
        for (AudioClip* clip : scene.clips)
            scene.source->PlayOneShot(clip, 1.0f);
        state.PauseTiming();
        scene.source->Stop(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_AudioSourcePlayOneShotDirect)->Unit(benchmark::kMicrosecond);
} // namespace
