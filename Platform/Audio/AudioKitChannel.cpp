/*
 * Plays one sound, or passes on one generator's signal, and holds the settings that shape it. The
 * control methods store volume, pan, frequency, mode and clocks in atomics that the mixer reads
 * block by block, while position, loop count and the decode window are shared under m_Lock.
 * Refresh3D turns the 3D placement into an attenuation and a pan, and MixGains blends these with
 * the 2D settings. Render finds the audible part of a block, then copies or interpolates frames
 * obtained through Fetch, which refills the window from the decoder. Frames written only to a
 * caller's sum stay owed until WriteOwedFrames, which must run before the block is read.
 */
#include "Platform/Audio/AudioKitChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitSound.h"
#include "Platform/Audio/AudioKitSystem.h"

namespace AudioKit
{
namespace
{
constexpr int kLowestPriority = 256;
constexpr uint64_t kMillisecondsPerSecond = 1000;

// A rendered sample stored into a block not yet written, or added to what is there.
template <bool kStore>
void Put(float& target, float value)
{
    // Chosen at compile time, so the sample loops carry no test for it.
    if constexpr (kStore)
        target = value;
    else
        target += value;
}
// Silence over the frames [from, to) of an interleaved block.
void ClearFrames(float* out, unsigned from, unsigned to, int outChannels)
{
    const size_t frameSamples = static_cast<size_t>(outChannels);
    // The guard also keeps the unsigned difference from wrapping when from lies past to. In
    // stereo, frames 3 to 5 are the four floats from index 6.
    if (from < to)
        std::memset(out + from * frameSamples, 0, (to - from) * frameSamples * sizeof(float));
}
#if defined(__SSE2__)
// Uses unaligned loads and stores, because a run may start at any frame of the block.
template <bool kStore>
void PutFour(float* target, __m128 values)
{
    if constexpr (kStore)
        _mm_storeu_ps(target, values);
    else
        _mm_storeu_ps(target, _mm_add_ps(_mm_loadu_ps(target), values));
}
#endif
} // namespace

// A null sound makes the channel a generator, and the methods that need a sound test for that. The
// system is used without a test, so it has to be there and outlive the channel's use of it.
Channel::Channel(System* system, Sound* sound) : m_System(system), m_Sound(sound) {}

Channel::~Channel()
{
    // A decoder that is only borrowed stays open; the window is released in either case.
    if (m_OwnsDecoder && m_Decoder != nullptr)
        CloseDecoder(m_Decoder);
    KitFree(m_Window, kMemoryStreamDecode);
}

int Channel::stop()
{
    // The system does the ending, and nothing of the channel is touched after the call.
    return m_System->EndChannel(this);
}

int Channel::setPaused(bool paused)
{
    // While this is set SpanInBlock returns false, so Render leaves the position, the loop count
    // and the end and pause marks as they were.
    m_Paused.store(paused, std::memory_order_relaxed);
    return kOK;
}

int Channel::getPaused(bool* paused) const
{
    if (paused == nullptr)
        return kErrInvalidParam;
    *paused = m_Paused.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    // Negative volumes become silence, and there is no upper limit, so values above 1 amplify.
    // Infinity and NaN are refused above because MixGains multiplies with this value unchecked.
    m_Volume.store(std::max(volume, 0.0f), std::memory_order_relaxed);
    return kOK;
}

int Channel::getVolume(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Volume.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::setFrequency(float frequency)
{
    if (!std::isfinite(frequency))
        return kErrInvalidFloat;
    // Sign and zero carry meaning: a negative frequency plays backwards and 0 holds the voice on
    // its current frame.
    m_Frequency.store(frequency, std::memory_order_relaxed);
    return kOK;
}

int Channel::getFrequency(float* frequency) const
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    *frequency = m_Frequency.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::setPan(float pan)
{
    if (!std::isfinite(pan))
        return kErrInvalidFloat;
    // Out-of-range pans are clamped, where set3DPanLevel and set3DSpread refuse them.
    m_Pan.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
    return kOK;
}

int Channel::getPan(float* pan) const
{
    if (pan == nullptr)
        return kErrInvalidParam;
    *pan = m_Pan.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::setMute(bool mute)
{
    m_Mute.store(mute, std::memory_order_relaxed);
    return kOK;
}

int Channel::getMute(bool* mute) const
{
    if (mute == nullptr)
        return kErrInvalidParam;
    *mute = m_Mute.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::setPriority(int priority)
{
    if (priority < 0 || priority > kLowestPriority)
        return kErrInvalidParam;
    m_Priority = priority;
    return kOK;
}

int Channel::getPriority(int* priority) const
{
    if (priority == nullptr)
        return kErrInvalidParam;
    *priority = m_Priority;
    return kOK;
}

int Channel::setPosition(unsigned position, unsigned unit)
{
    if (m_Sound == nullptr)
        return kOK; // a generator has no position
    const int rate = m_Sound->Rate();
    uint64_t frame = position;
    // Widened before the multiplication so that long positions do not overflow: 1500 ms at 44100
    // Hz is frame 66150.
    if (unit == kTimeUnitMS)
        frame = static_cast<uint64_t>(position) * static_cast<uint64_t>(rate) / kMillisecondsPerSecond;
    else if (unit == kTimeUnitPCMBytes)
        frame = position / std::max<uint64_t>(1, static_cast<uint64_t>(m_Sound->Channels()) * (m_Sound->m_SourceBits / 8));
    else if (unit != kTimeUnitPCM)
        return kErrInvalidParam;
    if (frame >= m_Sound->LengthFrames())
        return kErrInvalidPosition;
    // The mixer moves m_Position and reads the window under the same lock.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Decoder != nullptr)
    {
        // Decoded now, so that a stream position whose data has not arrived is refused at once.
        m_WindowFrames = 0;
        // Only missing stream data refuses the position. The old m_Position then stays, and since
        // the window is empty the next Fetch decodes from there again. Other failures let the
        // position through, and the renderer meets them when it fetches the frame.
        if (!FillWindow(frame) && m_Starving)
            return kErrNotReady;
    }
    m_Position = static_cast<double>(frame);
    return kOK;
}

int Channel::getPosition(unsigned* position, unsigned unit) const
{
    if (position == nullptr)
        return kErrInvalidParam;
    if (m_Sound == nullptr)
    {
        *position = 0;
        return kOK;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // Drops the fraction a resampled voice carries between two frames.
    const uint64_t frame = static_cast<uint64_t>(m_Position);
    uint64_t value = frame;
    if (unit == kTimeUnitMS)
        value = m_Sound->Rate() > 0 ? frame * kMillisecondsPerSecond / static_cast<uint64_t>(m_Sound->Rate()) : 0;
    else if (unit == kTimeUnitPCMBytes)
        value = frame * static_cast<uint64_t>(m_Sound->Channels()) * static_cast<uint64_t>(m_Sound->m_SourceBits / 8);
    else if (unit != kTimeUnitPCM)
        return kErrInvalidParam;
    *position = static_cast<unsigned>(std::min<uint64_t>(value, UINT32_MAX));
    return kOK;
}

int Channel::setMode(unsigned mode)
{
    const unsigned loop = mode & kModeLoopBits;
    const unsigned dimensions = mode & (kMode2D | kMode3D);
    // At least one loop bit or one dimension bit is required, and the other bits of mode are
    // ignored. A call with loop bits alone leaves the dimension as it is, and the reverse.
    if (loop == 0 && dimensions == 0)
        return kErrInvalidParam;
    if (dimensions == (kMode2D | kMode3D))
        return kErrInvalidParam;
    if (loop != 0)
        m_LoopMode.store(loop, std::memory_order_relaxed);
    if (dimensions != 0)
    {
        m_Is3D.store(dimensions == kMode3D, std::memory_order_relaxed);
        // The stored mix differs between the two: a 2D voice holds a neutral one, so it has to be
        // made anew.
        Refresh3D();
    }
    return kOK;
}

int Channel::getMode(unsigned* mode) const
{
    if (mode == nullptr)
        return kErrInvalidParam;
    // The sound supplies the other bits, while loop and dimension come from the channel, which may
    // have changed them since. A generator has no sound to supply bits.
    const unsigned base = m_Sound != nullptr ? m_Sound->Mode() & ~(kModeLoopBits | kMode2D | kMode3D) : 0u;
    *mode = base | m_LoopMode.load(std::memory_order_relaxed) | (m_Is3D.load(std::memory_order_relaxed) ? kMode3D : kMode2D);
    return kOK;
}

int Channel::setLoopCount(int count)
{
    if (count < -1)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_Lock);
    // -1 loops without limit, because the renderers count down only from values above 0. A count
    // of 0 makes LoopsNow false, so the voice plays through to its end.
    m_LoopsLeft = count;
    return kOK;
}

int Channel::getLoopCount(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_Lock);
    *count = m_LoopsLeft;
    return kOK;
}

int Channel::setDelay(int delayType, unsigned high, unsigned low)
{
    if (delayType < 0 || delayType >= kDelayTypeCount)
        return kErrInvalidParam;
    // Both halves go into one 64-bit atomic, so the mixer cannot see a new high half with an old
    // low one. high 1 and low 5 make clock 4294967301.
    m_Delay[delayType].store((static_cast<uint64_t>(high) << 32) | low, std::memory_order_release);
    return kOK;
}

int Channel::getDelay(int delayType, unsigned* high, unsigned* low) const
{
    if (delayType < 0 || delayType >= kDelayTypeCount)
        return kErrInvalidParam;
    const uint64_t value = m_Delay[delayType].load(std::memory_order_acquire);
    // Either half may be left out by passing null.
    if (high != nullptr)
        *high = static_cast<unsigned>(value >> 32);
    if (low != nullptr)
        *low = static_cast<unsigned>(value & 0xFFFFFFFFu);
    return kOK;
}

int Channel::setChannelGroup(ChannelGroup* group)
{
    // Left to the system, which also has to connect the channel's signal to the group.
    return m_System->RouteChannel(this, group);
}

int Channel::getChannelGroup(ChannelGroup** group) const
{
    if (group == nullptr)
        return kErrInvalidParam;
    *group = m_Group;
    return kOK;
}

int Channel::getCurrentSound(Sound** sound) const
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = m_Sound;
    return kOK;
}

int Channel::isVirtual(bool* isVirtual) const
{
    if (isVirtual == nullptr)
        return kErrInvalidParam;
    *isVirtual = m_Virtual.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::getAudibility(float* audibility) const
{
    if (audibility == nullptr)
        return kErrInvalidParam;
    // A channel without a group counts as being in one of full audibility. The 3D attenuation is
    // not part of this product; get3DMix reports it.
    float group = 1.0f;
    if (m_Group != nullptr)
        m_Group->getAudibility(&group);
    *audibility = m_Mute.load(std::memory_order_relaxed) ? 0.0f : m_Volume.load(std::memory_order_relaxed) * group;
    return kOK;
}

int Channel::setUserData(void* userData)
{
    m_UserData = userData;
    return kOK;
}

int Channel::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOK;
}

int Channel::setCallback(ChannelCallback callback)
{
    m_Callback = callback;
    return kOK;
}

int Channel::getSystemObject(System** system) const
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

int Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    // Both vectors are checked before either is stored, so a refused call changes nothing. A null
    // vector keeps the held one.
    if ((position != nullptr && !(std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z))) ||
        (velocity != nullptr && !(std::isfinite(velocity->x) && std::isfinite(velocity->y) && std::isfinite(velocity->z))))
        return kErrInvalidFloat;
    const auto same = [](const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // Compared before the store below, after which the two would be equal. Velocity does not
    // count, since Refresh3D does not use it.
    const bool moved = position != nullptr && !same(*position, m_Position3D);
    if (position != nullptr)
        m_Position3D = *position;
    if (velocity != nullptr)
        m_Velocity3D = *velocity;
    // A voice that stays put keeps its mix until the system's update asks again.
    if (moved)
        Refresh3D();
    return kOK;
}

int Channel::get3DAttributes(Vector* position, Vector* velocity) const
{
    if (position != nullptr)
        *position = m_Position3D;
    if (velocity != nullptr)
        *velocity = m_Velocity3D;
    return kOK;
}

int Channel::set3DConeOrientation(const Vector* orientation)
{
    if (orientation == nullptr)
        return kErrInvalidParam;
    m_ConeOrientation = *orientation;
    return kOK;
}

int Channel::get3DConeOrientation(Vector* orientation) const
{
    if (orientation == nullptr)
        return kErrInvalidParam;
    *orientation = m_ConeOrientation;
    return kOK;
}

int Channel::set3DDopplerLevel(float level)
{
    if (!std::isfinite(level))
        return kErrInvalidFloat;
    // Levels outside 0 to 5 are refused, not clamped.
    if (level < 0.0f || level > 5.0f)
        return kErrInvalidParam;
    m_DopplerLevel = level;
    return kOK;
}

int Channel::get3DDopplerLevel(float* level) const
{
    if (level == nullptr)
        return kErrInvalidParam;
    *level = m_DopplerLevel;
    return kOK;
}

int Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
        return kErrInvalidFloat;
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    // A rolloff callback is handed the channel and can ask it for both distances, so a change of
    // either calls for a new mix. Equal distances are accepted.
    const bool changed = minDistance != m_MinDistance || maxDistance != m_MaxDistance;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    if (changed)
        Refresh3D();
    return kOK;
}

int Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kOK;
}

int Channel::set3DPanLevel(float level)
{
    if (!std::isfinite(level))
        return kErrInvalidFloat;
    if (level < 0.0f || level > 1.0f)
        return kErrInvalidParam;
    // Needs no Refresh3D: MixGains reads the level itself for each block.
    m_PanLevel3D.store(level, std::memory_order_relaxed);
    return kOK;
}

int Channel::get3DPanLevel(float* level) const
{
    if (level == nullptr)
        return kErrInvalidParam;
    *level = m_PanLevel3D.load(std::memory_order_relaxed);
    return kOK;
}

int Channel::set3DSpread(float angle)
{
    if (!std::isfinite(angle))
        return kErrInvalidFloat;
    if (angle < 0.0f || angle > 360.0f)
        return kErrInvalidParam;
    // Spread is folded into the stored 3D pan, so unlike the pan level it takes effect only
    // through Refresh3D.
    const bool changed = angle != m_Spread;
    m_Spread = angle;
    if (changed)
        Refresh3D();
    return kOK;
}

int Channel::get3DSpread(float* angle) const
{
    if (angle == nullptr)
        return kErrInvalidParam;
    *angle = m_Spread;
    return kOK;
}

int Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    m_Reverb = *properties;
    // The properties are stored first because the system is given the channel, not the values. The
    // flag set after it lets SetReverbRoom skip the call while the room stays the same.
    m_System->UpdateReverbSend(this);
    m_ReverbSendFollowsRoom = true;
    return kOK;
}

int Channel::getReverbProperties(ReverbChannelProperties* properties) const
{
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = m_Reverb;
    return kOK;
}

int Channel::get3DMix(float* attenuation, float* pan) const
{
    if (attenuation != nullptr)
        *attenuation = m_Attenuation.load(std::memory_order_relaxed);
    if (pan != nullptr)
        *pan = m_Pan3D.load(std::memory_order_relaxed);
    return kOK;
}

// Applies a whole 3D frame at once by one of three ways: nothing to do when the voice already
// holds it, one refresh for a frame in range with a known attenuation, or the setters one by one.
// The first two return kOK without writing results, so a caller cannot rely on results being
// filled after success.
int Channel::update3DFrame(const Channel3DFrame& frame, int* results, ReverbChannelProperties* reverb)
{
    // A voice that stays put: the frame repeats what the voice holds, which passed every check when it
    // was set, and its mix was made from the same answer. Only the mark for the system's update is new.
    if (frame.attenuation >= 0.0f && m_System->m_RolloffCallback != nullptr && m_MixFromGivenAttenuation && HoldsFrame(frame))
    {
        if (frame.attenuationHoldsUntilUpdate)
            m_RefreshedForUpdate = true;
        if (reverb != nullptr)
            *reverb = m_Reverb;
        return kOK;
    }
    // x * 0 is 0 for every finite x and NaN otherwise: one test finds a value the setters would refuse.
    const float zero = (frame.position.x + frame.position.y + frame.position.z + frame.velocity.x + frame.velocity.y + frame.velocity.z +
                        frame.panLevel + frame.spread + frame.pan + frame.frequency + frame.volume) *
                       0.0f;
    // Huge finite values can also overflow the sum to infinity and fail the test. That merely
    // sends the frame to the setters, which judge each value by itself. Attenuation is not in the
    // sum: NaN already fails its comparison with 0.
    const bool inRange = zero == 0.0f && frame.panLevel >= 0.0f && frame.panLevel <= 1.0f && frame.spread >= 0.0f &&
                         frame.spread <= 360.0f;
    // The usual frame: the caller knows the rolloff answer, so the refreshes the setters would make in
    // turn come to one refresh from the final values, asking the callback nothing.
    if (!(inRange && frame.attenuation >= 0.0f && m_System->m_RolloffCallback != nullptr))
    {
        const int result = Update3DFrameSteps(frame, results);
        if (reverb != nullptr)
            *reverb = m_Reverb;
        return result;
    }
    // Taken before the new position overwrites the old one.
    const bool moved = frame.position.x != m_Position3D.x || frame.position.y != m_Position3D.y || frame.position.z != m_Position3D.z;
    m_Position3D = frame.position;
    m_Velocity3D = frame.velocity;
    m_PanLevel3D.store(frame.panLevel, std::memory_order_relaxed);
    const bool spreadChanged = frame.spread != m_Spread;
    m_Spread = frame.spread;
    // The same occasions on which the setters would refresh: a new position, a new spread, or an
    // answer meant to stand until the system's update.
    if (moved || spreadChanged || frame.attenuationHoldsUntilUpdate)
    {
        // A voice that stays put with the answer its mix was made from keeps that mix.
        const bool mixCurrent = !moved && !spreadChanged && m_MixFromGivenAttenuation &&
                                m_Attenuation.load(std::memory_order_relaxed) == std::min(frame.attenuation, 1.0f);
        // m_Attenuation holds the clamped answer, so the given one is clamped for the comparison:
        // 1.4 matches a stored 1.0.
        if (!mixCurrent)
        {
            // Lent to Refresh3D for this one call. Left in place, it would answer for later
            // positions too, where the callback has to be asked.
            m_GivenAttenuation = frame.attenuation;
            Refresh3D();
            m_GivenAttenuation = Channel3DFrame::kAskRolloffCallback;
        }
        if (frame.attenuationHoldsUntilUpdate)
            m_RefreshedForUpdate = true;
    }
    // The same clamping as in the setters, so that both ways leave the same state behind.
    m_Pan.store(std::clamp(frame.pan, -1.0f, 1.0f), std::memory_order_relaxed);
    SetReverbRoom(frame.reverbRoom);
    m_Frequency.store(frame.frequency, std::memory_order_relaxed);
    m_Volume.store(std::max(frame.volume, 0.0f), std::memory_order_relaxed);
    if (reverb != nullptr)
        *reverb = m_Reverb;
    return kOK;
}

// Bit for bit, so that a setter would store exactly what is held (a clamped or signed-zero value differs).
bool Channel::HoldsFrame(const Channel3DFrame& frame) const
{
    // memcpy is the defined way to look at a float's bits. A volume of -0.5 was stored as 0, so
    // that frame never matches and takes the longer way.
    const auto same = [](float given, float held) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, &given, sizeof(a));
        std::memcpy(&b, &held, sizeof(b));
        return a == b;
    };
    // The reverb flag is part of the match: an equal room number alone does not show that the send
    // was set from it.
    return same(frame.position.x, m_Position3D.x) && same(frame.position.y, m_Position3D.y) && same(frame.position.z, m_Position3D.z) &&
           same(frame.velocity.x, m_Velocity3D.x) && same(frame.velocity.y, m_Velocity3D.y) && same(frame.velocity.z, m_Velocity3D.z) &&
           same(frame.panLevel, m_PanLevel3D.load(std::memory_order_relaxed)) && same(frame.spread, m_Spread) &&
           same(frame.pan, m_Pan.load(std::memory_order_relaxed)) && same(frame.frequency, m_Frequency.load(std::memory_order_relaxed)) &&
           same(frame.volume, m_Volume.load(std::memory_order_relaxed)) && frame.reverbRoom == m_Reverb.room && m_ReverbSendFollowsRoom &&
           same(std::min(frame.attenuation, 1.0f), m_Attenuation.load(std::memory_order_relaxed));
}

// Runs the setters in turn and records one result for each step, so results needs kStepCount
// places. A refused value keeps its old setting while the others still apply, and the first
// failure in step order is returned.
int Channel::Update3DFrameSteps(const Channel3DFrame& frame, int* results)
{
    const bool given = frame.attenuation >= 0.0f && m_System->m_RolloffCallback != nullptr;
    // Stays set while the setters below run, because each may call Refresh3D and should use this
    // answer instead of asking the callback. It is withdrawn after the last step that can refresh.
    m_GivenAttenuation = given ? frame.attenuation : Channel3DFrame::kAskRolloffCallback;
    results[Channel3DFrame::kAttributes] = set3DAttributes(&frame.position, &frame.velocity);
    results[Channel3DFrame::kPanLevel] = set3DPanLevel(frame.panLevel);
    results[Channel3DFrame::kSpread] = set3DSpread(frame.spread);
    if (given && frame.attenuationHoldsUntilUpdate)
    {
        // The mix the system's update would make now, so that update can skip this voice.
        Refresh3D();
        m_RefreshedForUpdate = true;
    }
    m_GivenAttenuation = Channel3DFrame::kAskRolloffCallback;
    results[Channel3DFrame::kPan] = setPan(frame.pan);
    SetReverbRoom(frame.reverbRoom);
    results[Channel3DFrame::kReverb] = kOK;
    results[Channel3DFrame::kFrequency] = setFrequency(frame.frequency);
    results[Channel3DFrame::kVolume] = setVolume(frame.volume);
    for (int step = 0; step < Channel3DFrame::kStepCount; ++step)
    {
        if (results[step] != kOK)
            return results[step];
    }
    return kOK;
}

void Channel::SetReverbRoom(int room)
{
    // The send already follows this room: a reverb unit made later updates every channel's send.
    const bool sendCurrent = m_ReverbSendFollowsRoom && m_Reverb.room == room;
    // sendCurrent had to be worked out before this store, after which the rooms would compare
    // equal.
    m_Reverb.room = room;
    if (!sendCurrent)
    {
        m_System->UpdateReverbSend(this);
        m_ReverbSendFollowsRoom = true;
    }
}

// Makes the attenuation and the 3D pan that MixGains reads, from the voice's place relative to the
// listener. It has to run whenever something it reads changes, since the mixer does not work these
// out itself.
void Channel::Refresh3D()
{
    if (!m_Is3D.load(std::memory_order_relaxed))
    {
        // A 2D voice gets a neutral mix. With the flag cleared, update3DFrame does not take this
        // mix for one made from a given answer.
        m_Attenuation.store(1.0f, std::memory_order_relaxed);
        m_Pan3D.store(0.0f, std::memory_order_relaxed);
        m_MixFromGivenAttenuation = false;
        return;
    }
    const System::Listener& listener = m_System->m_Listener;
    const Vector relative = {m_Position3D.x - listener.position.x, m_Position3D.y - listener.position.y,
                             m_Position3D.z - listener.position.z};
    const float distance = std::sqrt(relative.x * relative.x + relative.y * relative.y + relative.z * relative.z);
    float attenuation = 1.0f;
    // Remembers where the attenuation came from, so that update3DFrame reuses a mix only if it was
    // made from a caller's answer.
    m_MixFromGivenAttenuation = m_System->m_RolloffCallback != nullptr && m_GivenAttenuation >= 0.0f;
    if (m_System->m_RolloffCallback != nullptr)
    {
        // The callback is asked only when no answer was given; a given one is 0 or more, and the
        // marker for asking lies below that.
        attenuation = m_GivenAttenuation >= 0.0f ? m_GivenAttenuation : m_System->m_RolloffCallback(this, distance);
    }
    else if (distance > m_MinDistance)
    {
        // The kit's own inverse rolloff, scaled beyond the minimum distance.
        const float scaled = m_MinDistance + m_System->m_RolloffScale * (distance - m_MinDistance);
        // With a minimum distance of 1, a voice at 5 gets 1 / 5 = 0.2 at scale 1, and 1 / 3 at
        // scale 0.5. The test keeps a zero or negative scaled distance out of the division.
        attenuation = scaled > 0.0f ? m_MinDistance / scaled : 1.0f;
    }
    // A callback's NaN or infinity never reaches the gains.
    attenuation = attenuation >= 0.0f ? std::min(attenuation, 1.0f) : 0.0f;
    float pan = 0.0f;
    constexpr float kSameSpot = 1e-6f;
    // On the listener's own spot there is no direction, and the division below would blow up, so
    // the voice stays centred.
    if (distance > kSameSpot)
    {
        // The dot product over both lengths is the cosine of the angle to the listener's right. A
        // voice at (3, 0, 4) with right (1, 0, 0) has distance 5 and pan 0.6; straight ahead gives
        // 0.
        const Vector& right = m_System->m_ListenerRight;
        const float rightLength = m_System->m_ListenerRightLength;
        if (rightLength > kSameSpot)
            pan = (relative.x * right.x + relative.y * right.y + relative.z * right.z) / (distance * rightLength);
        // Spread widens the voice toward both sides: 360 degrees is centred.
        constexpr float kFullCircle = 360.0f;
        // A spread of 180 halves a pan of 0.6 to 0.3.
        pan *= 1.0f - m_Spread / kFullCircle;
    }
    m_Attenuation.store(attenuation, std::memory_order_relaxed);
    // Rounding can carry the cosine slightly past 1, which would make a side's gain negative.
    m_Pan3D.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

// --- Mixer side ---------------------------------------------------------------------------------

void Channel::MixGains(float* gains) const
{
    // Fills three gains: left and right for stereo output, and one shared gain for other layouts.
    // Each setting is loaded once, so one block uses one value of it throughout.
    const float volume = m_Mute.load(std::memory_order_relaxed) ? 0.0f : m_Volume.load(std::memory_order_relaxed);
    const float pan = m_Pan.load(std::memory_order_relaxed);
    // For a 2D voice the blend is 0, which removes the 3D part altogether.
    const float blend = m_Is3D.load(std::memory_order_relaxed) ? m_PanLevel3D.load(std::memory_order_relaxed) : 0.0f;
    const float attenuation = m_Attenuation.load(std::memory_order_relaxed);
    const float pan3D = m_Pan3D.load(std::memory_order_relaxed);
    // Panning lowers only the far side: a pan of 0.5 gives left 0.5 and right 1. The near side is
    // not raised.
    const float left2D = pan > 0.0f ? 1.0f - pan : 1.0f;
    const float right2D = pan < 0.0f ? 1.0f + pan : 1.0f;
    const float left3D = (pan3D > 0.0f ? 1.0f - pan3D : 1.0f) * attenuation;
    const float right3D = (pan3D < 0.0f ? 1.0f + pan3D : 1.0f) * attenuation;
    // With volume 1, pan 0, blend 0.5, attenuation 0.5 and 3D pan 0.6, the 3D sides are 0.2 and
    // 0.5, so left becomes 0.5 + 0.1 = 0.6 and right 0.5 + 0.25 = 0.75.
    gains[0] = volume * ((1.0f - blend) * left2D + blend * left3D);
    gains[1] = volume * ((1.0f - blend) * right2D + blend * right3D);
    // Layouts other than stereo are not panned: the 3D part keeps its attenuation only.
    gains[2] = volume * ((1.0f - blend) + blend * attenuation);
}

// Stores the generator's frames in [first, last) through the gains. Frames outside that range are
// left alone, so the caller has to clear them.
void Channel::RenderInput(const float* in, float* out, unsigned first, unsigned last, int outChannels) const
{
    float gains[3];
    MixGains(gains);
    const size_t channels = static_cast<size_t>(outChannels);
    if (channels == 2)
    {
        // Interleaved stereo: the left and right gains alternate, four samples a step where SSE2 is.
        size_t i = static_cast<size_t>(first) * 2;
        const size_t end = static_cast<size_t>(last) * 2;
#if defined(__SSE2__)
        const __m128 gainPairs = _mm_setr_ps(gains[0], gains[1], gains[0], gains[1]);
        for (; i + 4 <= end; i += 4)
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), gainPairs));
#endif
        // Takes what the four-wide steps leave, or the whole range without SSE2. i starts even and
        // moves by 4, so i % 2 still tells left from right.
        for (; i < end; ++i)
            out[i] = in[i] * gains[i % 2];
        return;
    }
    for (unsigned j = first; j < last; ++j)
    {
        for (size_t c = 0; c < channels; ++c)
        {
            const size_t index = static_cast<size_t>(j) * channels + c;
            out[index] = in[index] * gains[2];
        }
    }
}

bool Channel::LoopsNow() const
{
    // Needs both a looping mode and loops left; a negative count is not 0 and so keeps looping.
    return (m_LoopMode.load(std::memory_order_relaxed) & (kModeLoopNormal | kModeLoopBidi)) != 0 && m_LoopsLeft != 0;
}

float Channel::Step() const
{
    // Sound frames per output frame: a 22050 Hz sound on a 44100 Hz mix moves by 0.5, and 1.0
    // means that no resampling is needed.
    return m_Frequency.load(std::memory_order_relaxed) / static_cast<float>(m_System->MixRate());
}

// Decodes up to kWindowFrames frames starting at the given one and makes them the window. Callers
// that share the channel with the mixer hold m_Lock. Pointers handed out by Fetch into the old
// window are overwritten by this.
bool Channel::FillWindow(uint64_t frame)
{
    m_Starving = false;
    // Reading straight on needs no seek. A decoder that has reported its end is sought again even
    // for the frame it stands on.
    if (frame != m_DecoderFrame || m_DecoderEnded)
    {
        if (m_Decoder->Seek(frame) != kOK)
            return false;
        m_DecoderFrame = frame;
        m_DecoderEnded = false;
    }
    unsigned got = 0;
    const int result = m_Decoder->Read(m_Window, kWindowFrames, &got);
    m_WindowStart = frame;
    m_WindowFrames = got;
    m_DecoderFrame = frame + got;
    // Missing stream data counts as starving only if nothing came; a partial window is played
    // first. The decoder is not marked as ended, so a later call can read on from here.
    if (result == kErrNotReady)
        m_Starving = got == 0;
    else if (result != kOK || got < kWindowFrames)
        m_DecoderEnded = true;
    return got > 0;
}

// The frame's samples, or false past the end of the data (or while a stream starves).
bool Channel::Fetch(uint64_t frame, const float** samples)
{
    // Sounds kept in memory are answered straight from their samples, and that pointer outlasts
    // later fetches. A pointer into the window holds only until the next refill.
    const size_t channels = static_cast<size_t>(m_Sound->Channels());
    if (const float* data = m_Sound->Samples())
    {
        if (frame >= m_Sound->LengthFrames())
            return false;
        *samples = data + frame * channels;
        return true;
    }
    if (frame < m_WindowStart || frame >= m_WindowStart + m_WindowFrames)
    {
        // The length is tested first, so the decoder is not asked for frames past the sound's end.
        if (frame >= m_Sound->LengthFrames() || !FillWindow(frame))
            return false;
    }
    *samples = m_Window + (frame - m_WindowStart) * channels;
    return true;
}

// Moves a virtual voice on by length output frames without decoding, so that it comes back at the
// place it would have reached.
void Channel::Advance(unsigned length, uint64_t /*clock*/)
{
    if (m_Sound == nullptr)
        return;
    const double step = Step();
    StartBackwards(step);
    m_Position += step * length;
    // loopEnd is inclusive, so the loop's exclusive end lies one frame further.
    const double end = static_cast<double>(m_Sound->LoopEnd()) + 1.0;
    const double start = m_Sound->LoopStart();
    if (LoopsNow() && end > start)
    {
        // fmod folds away several passes in one go: in a loop from 100 to 200, position 450
        // becomes 100 + 50 = 150.
        while (m_Position >= end)
            m_Position = start + std::fmod(m_Position - end, end - start);
        // The same fold for backwards play: position 80 becomes 200 - 20 = 180.
        while (m_Position < start)
            m_Position = end - std::fmod(start - m_Position, end - start);
    }
    else if (m_Position >= static_cast<double>(m_Sound->LengthFrames()) || m_Position < 0.0)
    {
        m_Ended.store(true, std::memory_order_release);
    }
}

void Channel::StartBackwards(double step)
{
    // A voice that begins at its first frame going backwards plays from its last one (the loop's
    // end when it loops); one that reached the first frame by playing backwards has ended instead.
    if (step < 0.0 && !m_Started && m_Position == 0.0)
        m_Position = static_cast<double>(LoopsNow() ? m_Sound->LoopEnd() : m_Sound->LengthFrames() - 1);
    // Set for forward voices too, so one that turns round later and stands on frame 0 is not sent
    // to the end.
    m_Started = true;
}

// Works out which frames [first, last) of the block may sound, from the start, end and pause
// clocks. False means that the voice is silent for the block and that its marks must not be acted
// on. first may come out past last, so callers have to test for an empty span.
bool Channel::SpanInBlock(uint64_t clock, unsigned length, BlockSpan* span) const
{
    if (m_Ended.load(std::memory_order_acquire))
        return false;
    span->first = 0;
    span->last = length;
    const uint64_t startClock = m_Delay[kDelayTypeDSPClockStart].load(std::memory_order_acquire);
    // With the block at clock 1000 and 512 frames long, a start at 1200 gives first = 200, while a
    // start at 1512 waits for the next block. A start already past leaves first at 0.
    if (startClock > clock)
    {
        if (startClock >= clock + length)
            return false;
        span->first = static_cast<unsigned>(startClock - clock);
    }
    span->endsHere = false;
    const uint64_t endClock = m_Delay[kDelayTypeDSPClockEnd].load(std::memory_order_acquire);
    // 0 means that no end is set. An end at 1300 gives last = 300; one already past gives an empty
    // span that still ends the voice.
    if (endClock != 0 && endClock < clock + length)
    {
        span->last = endClock > clock ? static_cast<unsigned>(endClock - clock) : 0;
        span->endsHere = true;
    }
    span->pausesHere = false;
    const uint64_t pauseClock = m_Delay[kDelayTypeDSPClockPause].load(std::memory_order_acquire);
    if (pauseClock != 0 && pauseClock < clock + length)
    {
        // The earlier of end and pause limits the block, while both marks can be set.
        span->last = std::min(span->last, pauseClock > clock ? static_cast<unsigned>(pauseClock - clock) : 0u);
        span->pausesHere = true;
    }
    return !m_Paused.load(std::memory_order_relaxed);
}

// Renders one block and returns how many frames, counted from its start, also went into sum. From
// that count on sum is left as it was. Below the count, frames of out may still be missing until
// WriteOwedFrames is called.
unsigned Channel::Render(float* out, unsigned length, int outChannels, uint64_t clock, const float* in, float* sum, bool sumFirst)
{
    // What an earlier block owed is no longer this block's.
    m_OwedRuns = 0;
    BlockSpan span{};
    if (!SpanInBlock(clock, length, &span))
    {
        ClearFrames(out, 0, length, outChannels);
        return 0;
    }
    unsigned summed = 0;
    // Held for the whole block, so that setPosition and setLoopCount cannot change the position,
    // count or window between two frames.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Sound == nullptr)
    {
        // A generator: its unit's block passes through the channel's gains (silent while virtual).
        ClearFrames(out, 0, length, outChannels);
        // in is read only when the generator has frames to give in this block.
        if (span.first < span.last && !m_Virtual.load(std::memory_order_relaxed))
            RenderInput(in, out, span.first, span.last, outChannels);
    }
    else if (span.first >= span.last)
    {
        ClearFrames(out, 0, length, outChannels);
    }
    else if (m_Virtual.load(std::memory_order_relaxed))
    {
        ClearFrames(out, 0, length, outChannels);
        // Time passes for a virtual voice, but only for the part of the block in which it would
        // have sounded.
        Advance(span.last - span.first, clock);
    }
    else
    {
        summed = RenderSound(out, length, outChannels, span, sum, sumFirst);
    }
    // The marks are applied after rendering, so that the frames before the end or pause clock are
    // still heard.
    if (span.endsHere)
        m_Ended.store(true, std::memory_order_release);
    if (span.pausesHere)
    {
        m_Paused.store(true, std::memory_order_relaxed);
        // The pause clock is used up. If it stayed, it would lie in the past for each later block
        // and pause the voice again as soon as it was resumed.
        m_Delay[kDelayTypeDSPClockPause].store(0, std::memory_order_relaxed);
    }
    return summed;
}

// Chooses between copying frames and interpolating them, and sees to it that the part of the block
// without sound is silent. sum is used only on the copying path from frame 0; otherwise the
// returned count is 0.
unsigned Channel::RenderSound(float* out, unsigned length, int outChannels, const BlockSpan& span, float* sum, bool sumFirst)
{
    unsigned summed = 0;
    const int channels = m_Sound->Channels();
    float gains[3];
    MixGains(gains);
    const double step = Step();
    // Has to come before the position is tested or used, since it may move it to the last frame.
    StartBackwards(step);
    const bool loops = LoopsNow();
    const uint64_t loopStart = m_Sound->LoopStart();
    const uint64_t loopEnd = m_Sound->LoopEnd();
    const unsigned first = span.first;
    const unsigned last = span.last;
    unsigned j = first;
    // At the output's own rate on a whole frame no sample is interpolated: runs of frames are
    // copied straight from the decoded data.
    const bool unresampled = step == 1.0 && m_Position == std::floor(m_Position) && outChannels == 2 && (channels == 1 || channels == 2);
    if (unresampled && first == 0)
    {
        // The usual block: the frames are stored straight into it (no zeroing pass before),
        // and only what lies past the last frame is cleared.
        if (sum == nullptr)
            j = RenderUnresampled<true>(out, first, last, gains, loops, loopStart, loopEnd);
        else if (sumFirst)
            j = RenderUnresampled<true, SumMode::kStore>(out, first, last, gains, loops, loopStart, loopEnd, sum, &summed);
        else
            j = RenderUnresampled<true, SumMode::kAdd>(out, first, last, gains, loops, loopStart, loopEnd, sum, &summed);
        // The storing path has filled [0, last), with zeros where the sound ran out.
        ClearFrames(out, last, length, outChannels);
    }
    else
    {
        // The paths below add to the block, so it has to start out as zeros.
        ClearFrames(out, 0, length, outChannels);
        if (unresampled)
            j = RenderUnresampled<false>(out, first, last, gains, loops, loopStart, loopEnd);
    }
    // Starts at first when nothing was copied. After a copy j equals last, and the loop does not
    // run.
    RenderInterpolated(out, j, last, outChannels, gains, step, loops, loopStart, loopEnd);
    return summed;
}

// Adds linearly interpolated frames into a cleared block for any step, forwards or backwards. It
// stops early when the sound ends or its stream starves, and the rest of the block then stays
// silent.
void Channel::RenderInterpolated(float* out, unsigned from, unsigned last, int outChannels, const float* gains, double step, bool loops,
                                 uint64_t loopStart, uint64_t loopEnd)
{
    const int channels = m_Sound->Channels();
    const float gain = gains[2];
    float a[kMaxSoundChannels];
    for (unsigned j = from; j < last; ++j)
    {
        // Position 10.25 gives index 10 and fraction 0.25, so the output is three quarters of
        // frame 10 and one quarter of frame 11.
        const uint64_t index = static_cast<uint64_t>(m_Position);
        const float fraction = static_cast<float>(m_Position - static_cast<double>(index));
        const float* current = nullptr;
        if (!Fetch(index, &current))
        {
            // A starving voice keeps its position and tries the same frame in the next block;
            // otherwise a missing frame is the end of the sound.
            if (!m_Starving)
                m_Ended.store(true, std::memory_order_release);
            return;
        }
        // Copied because fetching the next frame may refill the window that current points into.
        std::memcpy(a, current, sizeof(float) * static_cast<size_t>(channels));
        const float* next = nullptr;
        uint64_t nextIndex = index + 1;
        // The loop's last frame blends into its first, so that the seam does not click.
        if (loops && index == loopEnd)
            nextIndex = loopStart;
        // On a whole frame the neighbour has no weight and is not fetched. Without a neighbour the
        // current frame is held.
        if (fraction == 0.0f || !Fetch(nextIndex, &next))
            next = a;
        float* frame = out + static_cast<size_t>(j) * static_cast<size_t>(outChannels);
        for (int c = 0; c < channels; ++c)
        {
            const float value = a[c] + (next[c] - a[c]) * fraction;
            if (channels == 1)
            {
                // A mono sound goes to each output channel at full value.
                for (int o = 0; o < outChannels; ++o)
                    frame[o] += value * (outChannels == 2 ? gains[o] : gain);
            }
            else if (outChannels == 1)
            {
                // Folding down to mono averages the channels, so that their sum does not grow with
                // their number.
                frame[0] += value * gain / static_cast<float>(channels);
            }
            else
            {
                // Surplus channels wrap round: with four channels on stereo output, 0 and 2 go
                // left and 1 and 3 go right.
                const int o = c % outChannels;
                frame[o] += value * (outChannels == 2 ? gains[o] : gain);
            }
        }
        m_Position += step;
        if (loops && m_Position >= static_cast<double>(loopEnd) + 1.0)
        {
            // Subtracting the loop's length keeps the fraction: in a loop from 100 to 199,
            // position 200.5 becomes 100.5.
            m_Position -= static_cast<double>(loopEnd + 1 - loopStart);
            if (m_LoopsLeft > 0)
                --m_LoopsLeft;
        }
        else if (step < 0.0 && loops && m_Position < static_cast<double>(loopStart))
        {
            // Going backwards in the same loop, 99.5 becomes 199.5.
            m_Position += static_cast<double>(loopEnd + 1 - loopStart);
            if (m_LoopsLeft > 0)
                --m_LoopsLeft;
        }
        else if (m_Position < 0.0)
        {
            m_Ended.store(true, std::memory_order_release);
            return;
        }
    }
}

// Writes one run of mono or stereo frames with gains applied to the block, to the sum or to both.
// kStore and kSum say for each of them whether to store or add. The __restrict pointers promise
// that the buffers do not overlap. A target that the template arguments switch off is not written,
// so sumTarget may be null with kNone.
template <bool kStore, Channel::SumMode kSum, bool kOwnBlock>
void Channel::RenderRun(float* __restrict target, float* __restrict sumTarget, const float* __restrict source, unsigned run, int channels,
                        float left, float right)
{
    static_assert(kOwnBlock || kSum != SumMode::kNone, "a run that writes neither block renders nothing");
    constexpr bool kSumStores = kSum == SumMode::kStore;
    unsigned k = 0;
#if defined(__SSE2__)
    // Four frames a step: the build's optimisation level leaves these loops scalar.
    const __m128 gainPairs = _mm_setr_ps(left, right, left, right);
    if (channels == 1)
    {
        for (; k + 4 <= run; k += 4)
        {
            // Unpacking doubles the samples: m0 m1 m2 m3 become m0 m0 m1 m1 and m2 m2 m3 m3, which
            // times left, right, left, right makes four stereo frames.
            const __m128 mono = _mm_loadu_ps(source + k);
            const __m128 low = _mm_mul_ps(_mm_unpacklo_ps(mono, mono), gainPairs);
            const __m128 high = _mm_mul_ps(_mm_unpackhi_ps(mono, mono), gainPairs);
            if constexpr (kOwnBlock)
            {
                float* frame = target + 2 * static_cast<size_t>(k);
                PutFour<kStore>(frame, low);
                PutFour<kStore>(frame + 4, high);
            }
            if constexpr (kSum != SumMode::kNone)
            {
                PutFour<kSumStores>(sumTarget + 2 * static_cast<size_t>(k), low);
                PutFour<kSumStores>(sumTarget + 2 * static_cast<size_t>(k) + 4, high);
            }
        }
    }
    else
    {
        for (; k + 2 <= run; k += 2)
        {
            // Four floats are two stereo frames here, so k moves by 2.
            const __m128 pair = _mm_mul_ps(_mm_loadu_ps(source + 2 * static_cast<size_t>(k)), gainPairs);
            if constexpr (kOwnBlock)
                PutFour<kStore>(target + 2 * static_cast<size_t>(k), pair);
            if constexpr (kSum != SumMode::kNone)
                PutFour<kSumStores>(sumTarget + 2 * static_cast<size_t>(k), pair);
        }
    }
#endif
    // The leftover frames, or the whole run without SSE2: a mono run of 7 leaves 3.
    for (; k < run; ++k)
    {
        const float leftValue = (channels == 1 ? source[k] : source[2 * k]) * left;
        const float rightValue = (channels == 1 ? source[k] : source[2 * k + 1]) * right;
        if constexpr (kOwnBlock)
        {
            Put<kStore>(target[2 * k], leftValue);
            Put<kStore>(target[2 * k + 1], rightValue);
        }
        if constexpr (kSum != SumMode::kNone)
        {
            Put<kSumStores>(sumTarget[2 * k], leftValue);
            Put<kSumStores>(sumTarget[2 * k + 1], rightValue);
        }
    }
}

// Copies frames in runs, for a step of exactly 1, a whole position, stereo output and a sound of
// one or two channels; RenderSound checks all of these. The result is last in each case, including
// when the sound runs out, so that no interpolation follows.
template <bool kStore, Channel::SumMode kSum>
unsigned Channel::RenderUnresampled(float* out, unsigned first, unsigned last, const float* gains, bool loops, uint64_t loopStart,
                                    uint64_t loopEnd, float* sum, unsigned* summed)
{
    static_assert(kStore || kSum == SumMode::kNone, "frames added into a written block are not what the sum gets");
    const int channels = m_Sound->Channels();
    const uint64_t length = m_Sound->LengthFrames();
    const float left = gains[0];
    const float right = gains[1];
    // Frames that go into a sum from samples the sound keeps in memory can be left out of the block
    // and written when it is read (the samples stay where they are; a decode window would move on).
    const bool owes = kSum != SumMode::kNone && m_Sound->Samples() != nullptr;
    // Kept for WriteOwedFrames, which has to repeat this block with the gains it was mixed with,
    // even if the settings change in between.
    if (owes)
    {
        m_OwedBlock = out;
        m_OwedChannels = channels;
        m_OwedGains[0] = left;
        m_OwedGains[1] = right;
    }
    unsigned j = first;
    while (j < last)
    {
        const uint64_t index = static_cast<uint64_t>(m_Position);
        const float* samples = nullptr;
        if (!Fetch(index, &samples))
        {
            // A starving stream is not at its end, so the voice stays alive and resumes from the
            // same position.
            if (!m_Starving)
                m_Ended.store(true, std::memory_order_release);
            // A stored block was not cleared beforehand, so its rest is silenced here.
            if constexpr (kStore)
                std::memset(out + static_cast<size_t>(j) * 2, 0, static_cast<size_t>(last - j) * 2 * sizeof(float));
            return last;
        }
        // The frames available from here: to the end of the decoded window, the loop or the sound.
        uint64_t available = m_Sound->Samples() != nullptr ? length - index : m_WindowStart + m_WindowFrames - index;
        const uint64_t limit = loops ? loopEnd + 1 : length;
        // With index 950, loopEnd 999 and 512 frames wanted, the run is 50 frames and the next one
        // starts at loopStart. A position already past the loop's end gets a run of 1, so the loop
        // still moves on and then wraps.
        available = std::min<uint64_t>({available, limit > index ? limit - index : 1, static_cast<uint64_t>(last - j)});
        const unsigned run = static_cast<unsigned>(available);
        // Stereo output (the caller checks): the decoded data and the block never overlap.
        float* target = out + static_cast<size_t>(j) * 2;
        float* sumTarget = kSum != SumMode::kNone ? sum + static_cast<size_t>(j) * 2 : nullptr;
        if constexpr (kSum != SumMode::kNone)
        {
            // Once the table of owed runs is full, further runs are written to the block at once.
            // The two kinds mix freely, since each run covers its own frames.
            if (owes && m_OwedRuns < kMaxOwedRuns)
            {
                m_Owed[m_OwedRuns] = OwedRun{samples, j, run};
                ++m_OwedRuns;
                RenderRun<kStore, kSum, false>(target, sumTarget, samples, run, channels, left, right);
            }
            else
            {
                RenderRun<kStore, kSum, true>(target, sumTarget, samples, run, channels, left, right);
            }
        }
        else
        {
            RenderRun<kStore, kSum, true>(target, sumTarget, samples, run, channels, left, right);
        }
        j += run;
        // Counts frames that reached the sum, so it stops short of last when the sound ends within
        // the block.
        if constexpr (kSum != SumMode::kNone)
            *summed = j;
        m_Position += run;
        if (loops && m_Position >= static_cast<double>(loopEnd) + 1.0)
        {
            // The run stopped at the loop's end at the latest, so one subtraction leads back into
            // the loop.
            m_Position -= static_cast<double>(loopEnd + 1 - loopStart);
            if (m_LoopsLeft > 0)
                --m_LoopsLeft;
        }
        else if (!loops && m_Position >= static_cast<double>(length))
        {
            // The end is noted in the block that plays the last frame, without waiting for a
            // failed fetch in the next one.
            m_Ended.store(true, std::memory_order_release);
            if constexpr (kStore)
                std::memset(out + static_cast<size_t>(j) * 2, 0, static_cast<size_t>(last - j) * 2 * sizeof(float));
            return last;
        }
    }
    return j;
}

// Fills in the frames that Render put only into the sum. It must run before the next Render, which
// forgets what is owed, and while both the block and the sound's samples are still in place. A
// second call finds nothing to write.
void Channel::WriteOwedFrames()
{
    for (unsigned i = 0; i < m_OwedRuns; ++i)
    {
        const OwedRun& run = m_Owed[i];
        RenderRun<true, SumMode::kNone, true>(m_OwedBlock + 2 * static_cast<size_t>(run.first), nullptr, run.samples, run.count,
                                              m_OwedChannels, m_OwedGains[0], m_OwedGains[1]);
    }
    m_OwedRuns = 0;
}

int Channel::UnitRead(DSPState* state, float* in, float* out, unsigned length, int /*inChannels*/, int outChannels)
{
    // The unit carries its channel as user data; without one it produces silence and still reports
    // success.
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    Channel* channel = static_cast<Channel*>(userData);
    // Render writes every sample of the block (silence where the channel does not sound).
    if (channel != nullptr)
        channel->Render(out, length, outChannels, channel->m_System->BlockClock(), in);
    else
        std::memset(out, 0, sizeof(float) * length * static_cast<size_t>(outChannels));
    return kOK;
}
} // namespace AudioKit
