#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// The layered music's log texts ({0}... are the format arguments).
inline constexpr char kNoLayersText[] = "Layered music: there are no layers to play.";
inline constexpr char kLayeringStartText[] = "Layered music: layering starts.";
inline constexpr char kInitialLayersFormat[] = "Layered music: starting with {0} layers.";
inline constexpr char kFadeInFormat[] = "Layered music: fading in {0}.";
inline constexpr char kFadeOutFormat[] = "Layered music: fading out {0}.";
inline constexpr char kSequencerStepFormat[] = "Layered music: {0} active, {1} idle, adding: {2}.";
inline constexpr char kNotInListFormat[] = "Layered music: {0} is not one of the player's sources.";

using AudioSourceList = System::Collections::Generic::List<TavixEngine::AudioSource*>;

// Music of looping layers, one source per layer, under a master volume: all layers faded in together,
// or a sequencer that fades one layer in or out every interval, keeping about layerCount audible.
// Source i plays at relativeVolumes[i] × masterVolume except while a fade moves it.
class LayeredMusicPlayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LayeredMusicPlayer, TavixEngine::VortanBehaviour)

public:
    // Start-up runs in Awake: other components may call the player from their Start.
    void Awake();

    float get_Volume() { return masterVolume; }
    void set_Volume(float value);
    AudioSourceList* get_Sources() { return sources; }

    // Overridable, and called through the managed slots so that an override takes part.
    void Play();
    void PlayAll(bool useRealtime, float duration);
    void Stop();
    void FadeOutAll(bool useRealtime, float duration);
    void TogglePlay(bool withFade);
    void StartLayeringDefault();
    void StartLayering(int32_t count, bool useRealtime, float duration);
    void StopLayering();
    void FadeOutMaster(bool useRealtime, float duration);
    void FadeIn(TavixEngine::AudioSource* source, bool useRealtime, float duration);
    void FadeOut(TavixEngine::AudioSource* source, bool useRealtime, float duration);
    void RandomizeStartTimes(bool all);

    void FadeInRandom(int32_t count, bool useRealtime, float duration);

    VortanCoroutine Sequencer();
    VortanCoroutine SourceFade(TavixEngine::AudioSource* source, bool up, bool useRealtime, float duration);
    VortanCoroutine MasterFadeOut(bool useRealtime, float duration);

    // The clock of the fades: real time since start-up, or scaled time since the level loaded.
    static float Now(bool useRealtime);
    // In place: each position i swaps with a uniformly drawn position in [i, n).
    static void Shuffle(AudioSourceList* list);

    float masterVolume = 0.8f;
    bool autoStart = false;
    float fadeTime = 1.0f;
    bool autoLayering = false;
    int32_t layerCount = 3;
    float layerFadeInTime = 5.0f;
    float layerFadeOutTime = 5.0f;
    float changeInterval = 15.0f;
    float changeIntervalJitter = 3.0f;
    int32_t layerCountSpread = 2;
    bool debugLog = false;
    AudioSourceList* sources = nullptr;
    System::Collections::Generic::List<float>* relativeVolumes = nullptr;
    TavixEngine::Coroutine* sequencer = nullptr;
    bool running = false;
    AudioSourceList* activeSources = nullptr;
    AudioSourceList* idleSources = nullptr;

private:
    void StartFade(TavixEngine::AudioSource* source, bool up, bool useRealtime, float duration);
    void DebugLog(const char* format, std::initializer_list<System::Object*> arguments);
};

// Restarts a player's sequencer: stop, then layering with the player's defaults.
class LayeredMusicRestarter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LayeredMusicRestarter, TavixEngine::VortanBehaviour)

public:
    void Restart();

    LayeredMusicPlayer* player = nullptr;
};
} // namespace Support
