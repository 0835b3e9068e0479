/*
 * Controls audio sources from UI elements and in groups. A group mutes, toggles or randomly starts
 * its sources together, counting nested mutes. The UI components work in two directions: an event
 * such as OnToggle or Dragged changes the source, and Update copies the source's state back to the
 * element. The scrub slider depends on a ToggleAudioPlayer on the same object, from which it takes
 * its source in Start, and its slider value is a time in seconds.
 */
#include "Scripts/Support/Audio/AudioSourceControls.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/Audio/RandomPick.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/UI/Core/Graphic.h"

VORTAN_CLASS_BEGIN(Support::AudioGroup, Support::kImage, Support::kNamespace, "AudioGroup", kVortanTypeAttrPublic)
    VORTAN_FIELD(sources, kVortanFieldAttrPublic);
    // Compared with a random draw for each source, so 0 starts none and 0.3 starts roughly three
    // in ten.
    VORTAN_FIELD(playChance, kVortanFieldAttrPublic);
    // Holds the sources that SetMuted silenced, so the last unmute leaves alone those that were
    // not playing at the time.
    VORTAN_FIELD(mutedSources, kVortanFieldAttrPrivate);
    // The number of mutes not yet matched by an unmute.
    VORTAN_FIELD(muteDepth, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetMuted, kVortanMethodAttrPublic);
    VORTAN_METHOD(TogglePlayback, kVortanMethodAttrPublic);
    VORTAN_METHOD(RandomStart, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::ToggleAudioPlayer, Support::kImage, Support::kNamespace, "ToggleAudioPlayer",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(source, kVortanFieldAttrPublic);
    VORTAN_FIELD(toggle, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnToggle, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::PlaybackToggleIndicator, Support::kImage, Support::kNamespace, "PlaybackToggleIndicator",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(source, kVortanFieldAttrPublic);
    VORTAN_FIELD(alphaOffset, kVortanFieldAttrPublic);
    VORTAN_FIELD(toggle, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::AudioScrubSlider, Support::kImage, Support::kNamespace, "AudioScrubSlider",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(source, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scrubbing, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dragged, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::AudioUnmuter, Support::kImage, Support::kNamespace, "AudioUnmuter", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnFlag, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::InertComponent, Support::kImage, Support::kNamespace, "InertComponent", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

using TavixEngine::AudioSource;

void Support::AudioGroup::SetMuted(bool mute)
{
    if (mute)
    {
        // The first mute alone collects sources. A nested mute just raises the depth, which keeps
        // a source from entering the list twice.
        if (muteDepth == 0)
        {
            for (AudioSource* source : *VortanNotNull(sources))
            {
                if (VortanNotNull(source)->get_isPlaying())
                {
                    source->set_mute(true);
                    mutedSources->Add(source);
                }
            }
        }
        ++muteDepth;
        return;
    }
    // The value before the decrement decides. After two mutes the first unmute sees 2 and returns;
    // the second sees 1 and restores the sources.
    const int32_t before = muteDepth--;
    if (before != 1)
        return;
    for (AudioSource* source : *mutedSources)
        VortanNotNull(source)->set_mute(false);
    // The next first mute must begin with an empty list, or its restore would also unmute sources
    // from this round.
    mutedSources->Clear();
}

void Support::AudioGroup::TogglePlayback()
{
    // One silent source is enough to make this false, so a partly playing group is started as a
    // whole and is stopped by the next toggle.
    bool allPlaying = true;
    for (AudioSource* source : *VortanNotNull(sources))
        allPlaying = allPlaying && VortanNotNull(source)->get_isPlaying();
    for (AudioSource* source : *sources)
    {
        if (allPlaying)
            source->Stop();
        else
            source->PlayNoDelay();
        source->set_mute(false);
    }
}

void Support::AudioGroup::RandomStart()
{
    for (AudioSource* source : *VortanNotNull(sources))
    {
        // Stopped before the draw, so a source that was playing and loses the draw falls silent.
        VortanNotNull(source)->Stop();
        source->set_mute(false);
        const double r = TavixEngine::Random::get_value();
        // Each source gets its own draw. With a chance of 0.3, a draw of 0.2 plays and one of 0.5
        // does not.
        if (playChance > r)
        {
            source->PlayNoDelay();
            // Set after the stop and the start, so that neither can put the position back.
            source->set_time(RandomPick::ClipStartTime(source->get_clip()));
        }
    }
}

void Support::ToggleAudioPlayer::OnToggle(bool on)
{
    if (!TavixEngine::Object::IsAlive(source))
        return;
    // Pausing keeps the position, so switching on again continues from there. The rewind belongs
    // to Update, for a source that ended by itself.
    if (on)
        source->PlayNoDelay();
    else
        source->Pause();
}

void Support::ToggleAudioPlayer::Update()
{
    const bool playing = VortanNotNull(source)->get_isPlaying();
    // Silence with the toggle still on means that the source stopped without the toggle. A pause
    // made by switching the toggle off does not come in here, so its position is kept.
    if (!playing && VortanNotNull(toggle)->IsSwitchedOn())
    {
        toggle->SetSwitchedOn(false);
        source->set_time(0.0f);
    }
    // Covers a source started from elsewhere: the toggle follows it.
    if (playing && !toggle->IsSwitchedOn())
        toggle->SetSwitchedOn(true);
}

void Support::PlaybackToggleIndicator::Start()
{
    toggle = get_gameObject()->GetComponentOfType<TavixEngine::UI::Toggle>();
}

void Support::PlaybackToggleIndicator::Update()
{
    VortanNotNull(toggle)->SetSwitchedOn(VortanNotNull(source)->get_isPlaying());
    // The alpha is worked out just for the switched-on state; when playback starts again, this
    // same Update brings it up to date.
    if (!toggle->IsSwitchedOn())
        return;
    // The offset is added to the volume: 0.2 with a volume of 0.5 gives an alpha of 0.7.
    const float alpha = alphaOffset + source->get_volume();
    TavixEngine::UI::Graphic* mark = VortanNotNull(toggle->markGraphic);
    TavixEngine::Color colour = mark->GetVertexColor();
    if (colour.a != alpha)
    {
        colour.a = alpha;
        mark->SetVertexColor(colour);
    }
}

void Support::AudioScrubSlider::Start()
{
    Slider::Start();
    source = VortanNotNull(get_gameObject()->GetComponentOfType<ToggleAudioPlayer>())->source;
    // Makes the slider's value a time in seconds, which lets Update and Dragged exchange it with
    // the source's time without conversion. The length is taken once, from the clip present at
    // start.
    set_rangeMax(VortanNotNull(VortanNotNull(source)->get_clip())->get_length());
}

void Support::AudioScrubSlider::Update()
{
    // While the user holds the slider, the playback position must not be written over the dragged
    // value. Otherwise the slider follows the source.
    if (!(scrubbing && TavixEngine::Input::GetMouseButton(kPrimaryButton)))
        SetValue(VortanNotNull(source)->get_time());
    // Undoes the mute that Dragged set. Without the scrubbing test, any release of the button
    // would unmute the source.
    if (scrubbing && TavixEngine::Input::GetMouseButtonUp(kPrimaryButton))
    {
        scrubbing = false;
        source->set_mute(false);
    }
}

void Support::AudioScrubSlider::Dragged(TavixEngine::EventSystems::PointerEventRecord* record)
{
    // Never before the start: a clip under a second would give a negative limit.
    const float limit = TavixEngine::Mathf::Max(0.0f, VortanNotNull(VortanNotNull(source)->get_clip())->get_length() - kEndMargin);
    // With a 30 second clip the limit is 29, so a value of 29.6 seeks to 29. The margin keeps a
    // drag to the far end from finishing the clip at once, on which ToggleAudioPlayer would switch
    // off and rewind.
    source->set_time(TavixEngine::Mathf::Min(GetValue(), limit));
    // Set on each drag event and cleared in Update, not here, as the release is detected by
    // polling the button.
    scrubbing = true;
    source->set_mute(true);
    Slider::Dragged(record);
}

void Support::AudioUnmuter::OnFlag(bool flag)
{
    // A false flag changes nothing; it does not mute the source.
    if (flag)
        VortanNotNull(get_gameObject()->GetComponentOfType<AudioSource>())->set_mute(false);
}
