/*
 * Plays a set of looping audio sources as music layers, either all together or through a coroutine
 * that keeps adding and removing single layers. Awake collects the sources and records their
 * initial volumes in a second list; set_Volume and SourceFade rely on the two lists sharing
 * indices. StartLayering splits the sources into active and idle ones, and Sequencer then moves at
 * most one source between those lists per step. FadeIn, FadeOut and FadeInRandom all end in
 * SourceFade, which runs as one coroutine per fade. StopLayering ends the sequencer and clears
 * running, without which StartLayering returns at once.
 */
#include "Scripts/Support/Audio/LayeredMusicPlayer.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/Audio/RandomPick.h"
#include "Scripts/Support/SupportCoroutines.h"
#include "Scripts/Support/ScriptImage.h"

// Methods that this code calls through VortanCallVirtual are entered with kVortanMethodSlot. The
// coroutine bodies are entered without it and are called directly.
VORTAN_CLASS_BEGIN(Support::LayeredMusicPlayer, Support::kImage, Support::kNamespace, "LayeredMusicPlayer",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(masterVolume, kVortanFieldAttrPublic);
    VORTAN_FIELD(autoStart, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(autoLayering, kVortanFieldAttrPublic);
    VORTAN_FIELD(layerCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(layerFadeInTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(layerFadeOutTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(changeInterval, kVortanFieldAttrPublic);
    VORTAN_FIELD(changeIntervalJitter, kVortanFieldAttrPublic);
    VORTAN_FIELD(layerCountSpread, kVortanFieldAttrPublic);
    VORTAN_FIELD(debugLog, kVortanFieldAttrPublic);
    VORTAN_FIELD(sources, kVortanFieldAttrPrivate);
    VORTAN_FIELD(relativeVolumes, kVortanFieldAttrPrivate);
    VORTAN_FIELD(sequencer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(running, kVortanFieldAttrPrivate);
    VORTAN_FIELD(activeSources, kVortanFieldAttrPrivate);
    VORTAN_FIELD(idleSources, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(get_Volume, kVortanMethodProperty);
    VORTAN_METHOD(set_Volume, kVortanMethodProperty);
    VORTAN_METHOD(get_Sources, kVortanMethodProperty);
    VORTAN_METHOD(Play, kVortanMethodSlot);
    VORTAN_METHOD(PlayAll, kVortanMethodSlot);
    VORTAN_METHOD(Stop, kVortanMethodSlot);
    VORTAN_METHOD(FadeOutAll, kVortanMethodSlot);
    VORTAN_METHOD(TogglePlay, kVortanMethodSlot);
    // The C++ name differs because the runtime sees two overloads of StartLayering, one without
    // arguments and one with three.
    VORTAN_METHOD_NAMED(StartLayeringDefault, "StartLayering", kVortanMethodSlot);
    VORTAN_METHOD(StartLayering, kVortanMethodSlot);
    VORTAN_METHOD(StopLayering, kVortanMethodSlot);
    VORTAN_METHOD(FadeOutMaster, kVortanMethodSlot);
    VORTAN_METHOD(FadeIn, kVortanMethodSlot);
    VORTAN_METHOD(FadeOut, kVortanMethodSlot);
    VORTAN_METHOD(RandomizeStartTimes, kVortanMethodSlot);
    VORTAN_METHOD(FadeInRandom, kVortanMethodAttrPublic);
    VORTAN_METHOD(Sequencer, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SourceFade, kVortanMethodAttrPrivate);
    VORTAN_METHOD(MasterFadeOut, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::LayeredMusicRestarter, Support::kImage, Support::kNamespace, "LayeredMusicRestarter",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(player, kVortanFieldAttrPublic);
    VORTAN_METHOD(Restart, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using Support::AudioSourceList;
using Support::LayeredMusicPlayer;
using TavixEngine::AudioSource;
using TavixEngine::Mathf;
using TavixEngine::Random;

namespace
{
// The arguments fill a managed array in their given order, so the first one becomes {0}. Numbers
// and flags have to be boxed by the caller.
System::String* Format(const char* format, std::initializer_list<System::Object*> arguments)
{
    auto* items = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(arguments.size()));
    int64_t at = 0;
    for (System::Object* argument : arguments)
        items->Data()[at++] = argument;
    return System::String::Format(System::String::New(format), items);
}

bool IsPlaying(AudioSource* source)
{
    return VortanNotNull(source)->get_isPlaying();
}
} // namespace

// A fade uses only the difference of two readings, so the clocks' different zero points do not
// matter as long as one fade keeps to one clock.
float LayeredMusicPlayer::Now(bool useRealtime)
{
    return useRealtime ? TavixEngine::Time::get_realtimeSinceStartup() : TavixEngine::Time::get_timeSinceLevelLoad();
}

void LayeredMusicPlayer::Shuffle(AudioSourceList* list)
{
    const int32_t n = VortanNotNull(list)->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        // Drawing from [i, n) makes every order equally likely; drawing from the whole list each
        // time would favour some. With four elements the draws cover 4, 3, 2 and 1 positions, and
        // j may equal i, which leaves the element in place.
        const int32_t j = Random::RandomRangeInt(i, n);
        AudioSource* swapped = list->get_Item(i);
        list->set_Item(i, list->get_Item(j));
        list->set_Item(j, swapped);
    }
}

// The flag is tested only here, after the caller has already built the arguments. A caller whose
// arguments are costly or can fail has to test debugLog itself, as FadeIn and FadeOut do.
void LayeredMusicPlayer::DebugLog(const char* format, std::initializer_list<System::Object*> arguments)
{
    if (debugLog)
        TavixEngine::Debug::Log(Format(format, arguments));
}

// Builds the lists before anything can play: both automatic starts read sources, and the fades
// they launch read relativeVolumes.
void LayeredMusicPlayer::Awake()
{
    sources = AudioSourceList::New();
    for (AudioSource* source : *get_gameObject()->GetComponentsInChildren<AudioSource>(false))
        sources->Add(source);
    // With four sources a layerCount of 6 becomes 4, so the sequencer does not aim at a number of
    // layers that cannot be reached.
    if (layerCount > sources->get_Count())
        layerCount = sources->get_Count();
    relativeVolumes = System::Collections::Generic::List<float>::New();
    for (AudioSource* source : *sources)
    {
        // The volume has to be read before set_Volume below overwrites it. A source set to 0.5
        // keeps 0.5 here and then sounds at 0.4 under a master volume of 0.8.
        relativeVolumes->Add(source->get_volume());
        source->set_loop(true);
    }
    set_Volume(masterVolume);
    if (!autoStart)
        return;
    if (autoLayering)
        VortanCallVirtual<&LayeredMusicPlayer::StartLayeringDefault>(this);
    else
        VortanCallVirtual<&LayeredMusicPlayer::PlayAll>(this, true, fadeTime);
}

// Writes every source at once, including those in the middle of a fade; such a fade reads the new
// volume on its next frame and goes on from there.
void LayeredMusicPlayer::set_Volume(float value)
{
    masterVolume = value;
    for (int32_t i = 0; i < VortanNotNull(sources)->get_Count(); ++i)
        VortanNotNull(sources->get_Item(i))->set_volume(relativeVolumes->get_Item(i) * value);
}

void LayeredMusicPlayer::Play()
{
    VortanCallVirtual<&LayeredMusicPlayer::PlayAll>(this, true, 0.0f);
}

void LayeredMusicPlayer::PlayAll(bool useRealtime, float duration)
{
    // Must come before the fade-ins: only silent sources get a new start time here, and a fade-in
    // sets its source playing.
    VortanCallVirtual<&LayeredMusicPlayer::RandomizeStartTimes>(this, false);
    for (AudioSource* source : *VortanNotNull(sources))
        VortanCallVirtual<&LayeredMusicPlayer::FadeIn>(this, source, useRealtime, duration);
}

void LayeredMusicPlayer::Stop()
{
    // The sequencer ends first, so that it cannot fade a layer in again after the sources have
    // stopped.
    VortanCallVirtual<&LayeredMusicPlayer::StopLayering>(this);
    for (AudioSource* source : *VortanNotNull(sources))
        VortanNotNull(source)->Stop();
}

void LayeredMusicPlayer::FadeOutAll(bool useRealtime, float duration)
{
    VortanCallVirtual<&LayeredMusicPlayer::StopLayering>(this);
    for (AudioSource* source : *VortanNotNull(sources))
        VortanCallVirtual<&LayeredMusicPlayer::FadeOut>(this, source, useRealtime, duration);
}

// One playing source is enough to count as playing, so a partly audible set fades out instead of
// starting the rest. Without a fade the duration is 0, which SourceFade treats as a jump to the
// end.
void LayeredMusicPlayer::TogglePlay(bool withFade)
{
    const float duration = withFade ? fadeTime : 0.0f;
    bool anyPlaying = false;
    for (AudioSource* source : *VortanNotNull(sources))
        anyPlaying = anyPlaying || IsPlaying(source);
    if (anyPlaying)
        VortanCallVirtual<&LayeredMusicPlayer::FadeOutAll>(this, true, duration);
    else
        VortanCallVirtual<&LayeredMusicPlayer::PlayAll>(this, true, duration);
}

void LayeredMusicPlayer::StartLayeringDefault()
{
    VortanCallVirtual<&LayeredMusicPlayer::StartLayering>(this, layerCount, true, fadeTime);
}

// Starts the sequencer unless one is already running. A count below 1 means layerCount, and count
// matters only when no source is playing yet; otherwise the playing sources become the first
// active layers.
void LayeredMusicPlayer::StartLayering(int32_t count, bool useRealtime, float duration)
{
    if (running)
        return;
    running = true;
    if (layerCount == 0)
    {
        TavixEngine::Debug::LogError(System::String::New(kNoLayersText));
        return;
    }
    if (count < 1)
        count = layerCount;
    DebugLog(kLayeringStartText, {});
    activeSources = AudioSourceList::New();
    for (AudioSource* source : *VortanNotNull(sources))
    {
        if (IsPlaying(source) && !activeSources->Contains(source))
            activeSources->Add(source);
    }
    // A copy is shuffled because the order of sources must keep matching relativeVolumes.
    AudioSourceList* shuffled = AudioSourceList::New();
    for (AudioSource* source : *sources)
        shuffled->Add(source);
    Shuffle(shuffled);
    if (activeSources->get_Count() == 0)
    {
        // The loop below indexes the shuffled copy, which is as long as sources, so a request for
        // 5 layers out of 4 has to be cut to 4.
        count = count < sources->get_Count() ? count : sources->get_Count();
        DebugLog(kInitialLayersFormat, {VortanBoxValue(count)});
        for (int32_t i = 0; i < count; ++i)
        {
            AudioSource* source = shuffled->get_Item(i);
            VortanCallVirtual<&LayeredMusicPlayer::FadeIn>(this, source, useRealtime, duration);
            activeSources->Add(source);
        }
    }
    // Built after the first fade-ins because it goes by what is playing: a layer they have just
    // started must not end up in both lists.
    idleSources = AudioSourceList::New();
    for (AudioSource* source : *sources)
    {
        if (!IsPlaying(source) && !idleSources->Contains(source))
            idleSources->Add(source);
    }
    Shuffle(idleSources);
    sequencer = StartCoroutine_Auto(AsEnumerator(Sequencer()));
}

// Each step draws a wanted number of layers, compares it with the active count, then fades one
// source and moves it to the other list. The two lists are the sequencer's own record, so sources
// started or stopped elsewhere do not change them.
VortanCoroutine LayeredMusicPlayer::Sequencer()
{
    // Drawn once per run, so all steps of a run are equally far apart: interval 15 and jitter 3
    // give one wait between 12 and 18 seconds.
    const float wait = changeInterval + Random::Range(-changeIntervalJitter, changeIntervalJitter);
    if (!running)
        co_return;
    co_yield VortanNew<TavixEngine::WaitForSeconds>(wait);
    for (;;)
    {
        if (!running)
            co_return;
        // The random part pulls the active count back towards layerCount. With layerCount 3 and
        // three layers active, a draw of 0.4 gives 3.4 and adds a layer, while -0.5 gives 2.5 and
        // removes one.
        const float target = static_cast<float>(layerCount) +
                             RandomPick::BellRange(static_cast<float>(-layerCountSpread), static_cast<float>(layerCountSpread));
        bool add = true;
        // With one active layer or none the step can only add, so the sequencer does not fade out
        // the last layer.
        if (activeSources->get_Count() > 1)
            add = target > static_cast<float>(activeSources->get_Count());
        DebugLog(kSequencerStepFormat, {VortanBoxValue(activeSources->get_Count()), VortanBoxValue(idleSources->get_Count()),
                                        VortanBoxValue(add)});
        AudioSourceList* from = add ? idleSources : activeSources;
        AudioSourceList* to = add ? activeSources : idleSources;
        // The pick is null when the list is empty, for example when adding while every layer is
        // active; the step then changes nothing and the next one draws again.
        if (AudioSource* picked = RandomPick::PickWeighted(from))
        {
            if (add)
                VortanCallVirtual<&LayeredMusicPlayer::FadeIn>(this, picked, true, layerFadeInTime);
            else
                VortanCallVirtual<&LayeredMusicPlayer::FadeOut>(this, picked, true, layerFadeOutTime);
            from->Remove(picked);
            // The source joins at the back while PickWeighted favours the front, so layers that
            // changed long ago tend to be chosen before recent ones.
            to->Add(picked);
        }
        // The fades go through overridable methods, which may have called StopLayering in the
        // meantime.
        if (!running)
            co_return;
        co_yield VortanNew<TavixEngine::WaitForSeconds>(wait);
    }
}

// May be called when nothing is running. Clearing running is what allows a later StartLayering,
// and it also ends a Sequencer that resumes after this call.
void LayeredMusicPlayer::StopLayering()
{
    if (sequencer != nullptr)
        StopCoroutine_Auto(sequencer);
    sequencer = nullptr;
    running = false;
}

void LayeredMusicPlayer::FadeOutMaster(bool useRealtime, float duration)
{
    StartCoroutine_Auto(AsEnumerator(MasterFadeOut(useRealtime, duration)));
}

// Lowers masterVolume itself, so it stays at 0 afterwards and later fade-ins aim at 0 until
// set_Volume raises it. The sources keep playing silently; only the sequencer is stopped.
VortanCoroutine LayeredMusicPlayer::MasterFadeOut(bool useRealtime, float duration)
{
    // A zero or negative duration ends at once: its rate would be infinite and its first step NaN.
    if (!(duration > 0.0f))
        set_Volume(0.0f);
    // The rate is that of a full fade from 1 to 0, so a lower start finishes sooner: from 0.8 with
    // a duration of 2 seconds it takes 1.6.
    const float rate = -1.0f / duration;
    float last = Now(useRealtime);
    while (masterVolume > 0.0f)
    {
        const float now = Now(useRealtime);
        set_Volume(Mathf::ClampUnit(masterVolume + rate * (now - last)));
        last = now;
        co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    }
    VortanCallVirtual<&LayeredMusicPlayer::StopLayering>(this);
}

void LayeredMusicPlayer::FadeIn(AudioSource* source, bool useRealtime, float duration)
{
    // The arguments are built before DebugLog can test the flag, so this outer test keeps a source
    // without a clip from failing while logging is off.
    if (debugLog)
        DebugLog(kFadeInFormat, {VortanNotNull(VortanNotNull(source)->get_clip())->get_name()});
    StartFade(source, true, useRealtime, duration);
}

void LayeredMusicPlayer::FadeOut(AudioSource* source, bool useRealtime, float duration)
{
    if (debugLog)
        DebugLog(kFadeOutFormat, {VortanNotNull(VortanNotNull(source)->get_clip())->get_name()});
    StartFade(source, false, useRealtime, duration);
}

void LayeredMusicPlayer::StartFade(AudioSource* source, bool up, bool useRealtime, float duration)
{
    StartCoroutine_Auto(AsEnumerator(SourceFade(source, up, useRealtime, duration)));
}

// Moves one source's volume a little each frame until it reaches its end. The target is fixed when
// the fade starts. The volume is read back from the source on every pass, so the fade continues
// from whatever value other code has set.
VortanCoroutine LayeredMusicPlayer::SourceFade(AudioSource* source, bool up, bool useRealtime, float duration)
{
    const int32_t index = VortanNotNull(sources)->IndexOf(source);
    if (index < 0)
    {
        TavixEngine::Debug::LogError(Format(kNotInListFormat, {VortanNotNull(source)->get_gameObject()->get_name()}));
        co_return;
    }
    const float target = relativeVolumes->get_Item(index) * masterVolume;
    if (up)
    {
        // Silenced before it plays, so that nothing is heard at the old volume.
        source->set_volume(0.0f);
        source->PlayNoDelay();
    }
    // A zero or negative duration is a jump to the end: its rate would be infinite, and times a zero
    // time step NaN.
    const bool instant = !(duration > 0.0f);
    // Measured for the full range from 0 to 1, not for this source's target. A duration of 2
    // seconds gives 0.5 per second, so a target of 0.4 is reached after 0.8 seconds.
    const float rate = (up ? 1.0f : -1.0f) / duration;
    float last = Now(useRealtime);
    for (;;)
    {
        const float volume = source->get_volume();
        // Tested before the step, so an instant fade ends here without using its rate. A step that
        // overshoots is corrected to the exact target on the next pass.
        if (up && (instant || !(volume < target)))
        {
            source->set_volume(target);
            co_return;
        }
        if (!up && (instant || !(volume > 0.0f)))
        {
            // Stopped before the volume goes back up, otherwise the layer would be heard again.
            // Restoring the target leaves the silent source at its normal volume for the next
            // plain start.
            source->Stop();
            source->set_volume(target);
            co_return;
        }
        const float now = Now(useRealtime);
        source->set_volume(Mathf::ClampUnit(volume + rate * (now - last)));
        last = now;
        co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    }
}

void LayeredMusicPlayer::RandomizeStartTimes(bool all)
{
    for (AudioSource* source : *VortanNotNull(sources))
    {
        // Moving the position of a playing source would be heard as a jump, so that happens only
        // when all is set.
        if (all || !IsPlaying(source))
            source->set_time(RandomPick::ClipStartTime(source->get_clip()));
    }
}

// Goes through the sources once and chooses as it goes. Playing sources are always taken and count
// towards the number, so the total can exceed count when more than that are playing.
void LayeredMusicPlayer::FadeInRandom(int32_t count, bool useRealtime, float duration)
{
    int32_t chosen = 0;
    const int32_t n = VortanNotNull(sources)->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        AudioSource* source = sources->get_Item(i);
        // The chance is the number still wanted over the number still to be seen. For 2 out of 4
        // silent sources the first has 2/4; if it is taken the second has 1/3, otherwise 2/3. Once
        // count is reached the chance is 0.
        const bool take = IsPlaying(source) ||
                          Random::get_value() < static_cast<float>(count - chosen) / static_cast<float>(n - i);
        if (!take)
            continue;
        StartFade(source, true, useRealtime, duration);
        ++chosen;
    }
}

void Support::LayeredMusicRestarter::Restart()
{
    // Stop has to come first: it clears running, without which StartLayering would return at once,
    // and it silences the sources, so a new random set is faded in.
    VortanCallVirtual<&LayeredMusicPlayer::Stop>(VortanNotNull(player));
    VortanCallVirtual<&LayeredMusicPlayer::StartLayeringDefault>(player);
}
