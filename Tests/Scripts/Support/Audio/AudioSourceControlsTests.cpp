#include <gtest/gtest.h>

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/Support/Audio/AudioSourceControls.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/EventSystem/EventRecords.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Support/Audio/SoundScriptFixture.h"

using namespace Support;
namespace Api = TavixEngine;
namespace Ui = TavixEngine::UI;

namespace
{
class AudioControls : public SoundScriptFrames
{
protected:
    // A group of three sources that has started up with the chance.
    AudioGroup* StartedGroup(double chance, ::AudioClip* clip = nullptr)
    {
        auto* group = Host("Group")->AddComponentOfType<AudioGroup>();
        group->sources = System::ArrayOf<Api::AudioSource*>::New(3);
        group->playChance = chance;
        for (int i = 0; i < 3; ++i)
        {
            group->sources->Data()[i] = Source("Member");
            if (clip != nullptr)
                group->sources->Data()[i]->set_clip(static_cast<Api::AudioClip*>(GetScriptingObjectForNative(clip)));
        }
        Frame(); // Start
        return group;
    }
    // A started group with the first two of its sources playing.
    AudioGroup* PartlyPlayingGroup()
    {
        AudioGroup* group = StartedGroup(0.0);
        group->sources->Data()[0]->PlayNoDelay();
        group->sources->Data()[1]->PlayNoDelay();
        Frame();
        return group;
    }
    static bool Muted(Api::AudioSource* source) { return Native(source)->GetMute(); }
    // A UI object: rect transform and canvas renderer.
    Api::GameObject* UiHost(const char* name)
    {
        Api::GameObject* host = Host(name);
        AddComponentByName(EngineApiTests::NativeOfGameObject(host), "RectTransform", nullptr);
        host->AddComponentOfType<Api::CanvasRenderer>();
        return host;
    }
    // Mixes until a one-shot pass of the clip has ended, then lets the engine see it.
    void PlayOut(double seconds)
    {
        MixFrames(static_cast<unsigned>(seconds * kSourceRate) + 2 * kSourceBlock);
        Frame();
    }
};
} // namespace

// Mutes nest: only the first mutes (and only what plays), only the matching last unmute restores;
// an unmute without a mute leaves a debt that the next mute only repays.
TEST_F(AudioControls, GroupMutesNest)
{
    AudioGroup* group = PartlyPlayingGroup();
    Api::AudioSource** members = group->sources->Data();
    group->SetMuted(true);
    group->SetMuted(true);
    group->SetMuted(false);
    EXPECT_TRUE(Muted(members[0]));
    EXPECT_TRUE(Muted(members[1]));
    EXPECT_FALSE(Muted(members[2])) << "it was not playing at the first mute";
    group->SetMuted(false);
    EXPECT_FALSE(Muted(members[0]));
    EXPECT_EQ(group->mutedSources->get_Count(), 0);

    group->SetMuted(false);
    EXPECT_EQ(group->muteDepth, -1);
    group->SetMuted(true);
    EXPECT_EQ(group->muteDepth, 0);
    EXPECT_FALSE(Muted(members[0])) << "the mute only repaid the debt";
}

// A partly playing group restarts all (unmuted); a fully playing one stops all.
TEST_F(AudioControls, GroupTogglePlaybackRestartsOrStops)
{
    AudioGroup* group = PartlyPlayingGroup();
    Api::AudioSource** members = group->sources->Data();
    members[0]->set_mute(true);
    group->TogglePlayback();
    Frame();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(members[i]->get_isPlaying()) << i;
        EXPECT_FALSE(Muted(members[i])) << i;
    }
    group->TogglePlayback();
    Frame();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(members[i]->get_isPlaying()) << i;
}

// Start-up: chance 0 stops everything, chance 1 starts everything inside the clip's first
// length - 1 seconds.
TEST_F(AudioControls, GroupRandomStartFollowsTheChance)
{
    ::AudioClip* longClip = NewConstantClip(3 * kSourceRate);
    for (const double chance : {0.0, 1.0})
    {
        SCOPED_TRACE(chance);
        AudioGroup* group = StartedGroup(chance, longClip);
        Frame();
        for (Api::AudioSource* member : *group->sources)
        {
            EXPECT_EQ(member->get_isPlaying(), chance == 1.0);
            EXPECT_GE(member->get_time(), 0.0f);
            EXPECT_LE(member->get_time(), 2.0f + 0.1f);
        }
    }
}

// The toggle plays and pauses; a clip that ended switches it off and rewinds, so the next switch-on
// plays from the start; a playing source switches an off toggle on.
TEST_F(AudioControls, ToggleAudioPlayerFollowsAndDrivesTheSource)
{
    Api::AudioSource* source = Source();
    auto* toggle = UiHost("Toggle")->AddComponentOfType<Ui::Toggle>();
    auto* player = Host("Player")->AddComponentOfType<ToggleAudioPlayer>();
    player->source = source;
    player->toggle = toggle;
    Frame();
    player->OnToggle(true);
    Frame();
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_TRUE(toggle->IsSwitchedOn()) << "the playing source switched it on";
    player->OnToggle(false);
    Frame();
    EXPECT_FALSE(source->get_isPlaying());
    EXPECT_FALSE(toggle->IsSwitchedOn());

    player->OnToggle(true);
    Frame();
    PlayOut(1.0);
    Frame();
    EXPECT_FALSE(toggle->IsSwitchedOn()) << "the clip ended";
    EXPECT_EQ(source->get_time(), 0.0f);
    player->source = nullptr;
    player->OnToggle(true); // nothing, and no fault
}

// The indicator's toggle follows playback, and with offset 0 its mark's alpha is the volume.
TEST_F(AudioControls, PlaybackIndicatorAlphaFollowsTheVolume)
{
    Api::AudioSource* source = Source();
    Api::GameObject* host = UiHost("Indicator");
    auto* toggle = host->AddComponentOfType<Ui::Toggle>();
    auto* mark = UiHost("Mark")->AddComponentOfType<Ui::Image>();
    toggle->markGraphic = mark;
    auto* indicator = host->AddComponentOfType<PlaybackToggleIndicator>();
    indicator->source = source;
    Frame();
    EXPECT_EQ(indicator->toggle, toggle);
    EXPECT_FALSE(toggle->IsSwitchedOn());
    source->PlayNoDelay();
    for (const float volume : {0.25f, 0.75f})
    {
        source->set_volume(volume);
        Frame();
        EXPECT_TRUE(toggle->IsSwitchedOn());
        EXPECT_EQ(mark->GetVertexColor().a, volume);
    }
    indicator->alphaOffset = 0.125f;
    Frame();
    EXPECT_EQ(mark->GetVertexColor().a, 0.875f);
    source->Stop();
    Frame();
    EXPECT_FALSE(toggle->IsSwitchedOn());
}

// The scrub slider spans the clip, follows playback, and a drag to the very end plays muted from one
// second before the end; a clip under a second scrubs from 0, never from a negative time.
TEST_F(AudioControls, ScrubSliderSpansTheClipAndScrubsMuted)
{
    Api::AudioSource* source = Source();
    source->set_clip(static_cast<Api::AudioClip*>(GetScriptingObjectForNative(NewConstantClip(3 * kSourceRate))));
    Api::GameObject* host = UiHost("Scrubber");
    host->AddComponentOfType<ToggleAudioPlayer>()->source = source;
    host->GetComponentOfType<ToggleAudioPlayer>()->toggle = UiHost("Toggle")->AddComponentOfType<Ui::Toggle>();
    auto* slider = host->AddComponentOfType<AudioScrubSlider>();
    Frame();
    EXPECT_EQ(slider->source, source);
    EXPECT_FLOAT_EQ(slider->get_rangeMax(), 3.0f);

    source->PlayNoDelay();
    Frame();
    source->set_time(1.5f);
    Frame();
    EXPECT_NEAR(slider->GetValue(), 1.5f, 0.05f) << "the slider follows the position";

    auto* record = VortanNew<TavixEngine::EventSystems::PointerEventRecord>(nullptr);
    slider->SetValue(3.0f);
    slider->Dragged(record);
    EXPECT_NEAR(source->get_time(), 2.0f, 1e-3f);
    EXPECT_TRUE(slider->scrubbing);
    EXPECT_TRUE(Native(source)->GetMute());
    m_Input->SetKeyState(kMouseButtonKeyCode, true);
    Frame();
    EXPECT_NEAR(slider->GetValue(), 3.0f, 1e-3f) << "held while scrubbing: the slider stays where dragged";
    m_Input->SetKeyState(kMouseButtonKeyCode, false);
    Frame();
    EXPECT_FALSE(slider->scrubbing);
    EXPECT_FALSE(Native(source)->GetMute()) << "released: back to following playback, audible";

    ::AudioClip* shortClip = NewConstantClip(kSourceRate / 2);
    source->set_clip(static_cast<Api::AudioClip*>(GetScriptingObjectForNative(shortClip)));
    source->PlayNoDelay();
    Frame();
    slider->SetValue(0.4f);
    slider->Dragged(record);
    EXPECT_EQ(source->get_time(), 0.0f);
}

// The unmuter unmutes on true and ignores false; the inert component just sits there.
TEST_F(AudioControls, UnmuterAndInertComponent)
{
    Api::AudioSource* source = Source();
    source->set_mute(true);
    auto* unmuter = source->get_gameObject()->AddComponentOfType<AudioUnmuter>();
    unmuter->OnFlag(false);
    EXPECT_TRUE(Native(source)->GetMute());
    unmuter->OnFlag(true);
    EXPECT_FALSE(Native(source)->GetMute());
    EXPECT_NE(source->get_gameObject()->AddComponentOfType<InertComponent>(), nullptr);
}
