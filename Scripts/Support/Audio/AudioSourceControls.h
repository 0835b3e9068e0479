#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/Toggle.h"

// Audio sources tied to the UI or played in groups. The UI components bring their element in line
// with the source every frame; a UI event sets the source.
namespace Support
{
// Sources muted together (nestable: the first mute mutes, the matching last unmute restores), played
// or stopped together, and started at random on start-up.
class AudioGroup : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AudioGroup, TavixEngine::VortanBehaviour)

public:
    void Start() { RandomStart(); }
    void SetMuted(bool mute);
    void TogglePlayback();
    void RandomStart();

    System::ArrayOf<TavixEngine::AudioSource*>* sources = nullptr;
    double playChance = 0.0;
    System::Collections::Generic::List<TavixEngine::AudioSource*>* mutedSources =
        System::Collections::Generic::List<TavixEngine::AudioSource*>::New();
    int32_t muteDepth = 0;
};

// A toggle plays and pauses a source; a source that ended switches the toggle off and rewinds.
// Its first field is the source: the scrub slider takes its source from it.
class ToggleAudioPlayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ToggleAudioPlayer, TavixEngine::VortanBehaviour)

public:
    void OnToggle(bool on);
    void Update();

    TavixEngine::AudioSource* source = nullptr;
    TavixEngine::UI::Toggle* toggle = nullptr;
};

// A toggle that shows whether a source plays, its mark's alpha following the volume.
class PlaybackToggleIndicator : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PlaybackToggleIndicator, TavixEngine::VortanBehaviour)

public:
    void Start();
    void Update();

    TavixEngine::AudioSource* source = nullptr;
    float alphaOffset = 0.0f;
    TavixEngine::UI::Toggle* toggle = nullptr;
};

// A slider that shows the playback position and, dragged, plays the source muted from the dragged
// position until the button is released. Its source is the first field of the ToggleAudioPlayer on
// the same object (the play toggle that goes with the slider).
class AudioScrubSlider : public TavixEngine::UI::Slider
{
    VORTAN_CLASS(AudioScrubSlider, TavixEngine::UI::Slider)

public:
    // The primary mouse button.
    static constexpr int32_t kPrimaryButton = 0;
    // Scrubbing stops this many seconds before the clip's end.
    static constexpr float kEndMargin = 1.0f;

    void Start();
    void Update();
    void Dragged(TavixEngine::EventSystems::PointerEventRecord* record);

    TavixEngine::AudioSource* source = nullptr;
    bool scrubbing = false;
};

// Unmutes its object's source when told so.
class AudioUnmuter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AudioUnmuter, TavixEngine::VortanBehaviour)

public:
    void OnFlag(bool flag);
};

// A component without behaviour: a marker scenes may place.
class InertComponent : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(InertComponent, TavixEngine::VortanBehaviour)
};
} // namespace Support
