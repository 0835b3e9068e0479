/*
 * Implements the reverb as one shared effect unit plus the Reverb objects that steer it.
 * ReverbCreate, ReverbRead and the other callbacks, collected in SFXReverbDescription, process
 * sound on state kept in pluginData. System::createReverb adds that unit to the root with the
 * first Reverb and connects the channels through UpdateReverbSend. UpdateReverbProperties then
 * picks the Reverb with the greatest weight at the listener and writes its clamped properties into
 * the unit's atomic parameters, which ReverbRead loads once per block.
 */
#include "Platform/Audio/AudioKitReverb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioKitDSPTypes.h"
#include "Platform/Audio/AudioKitSystem.h"

// The SFX Reverb unit: a Schroeder-style reverberator of our own. The input (the sum of the channels'
// sends, folded to mono) is shaped by Room (level) and RoomHF (a one-pole shelf at HFReference), then
// runs through a pre-delay line: a tap at ReflectionsDelay gives the early reflections (level
// Reflections), a tap ReverbDelay later feeds the late reverb (level Reverb). The late reverb is four
// parallel feedback comb filters per side whose feedback gives DecayTime as the time to fall by 60 dB,
// with a low-pass in each loop set by DecayHFRatio, followed by two series all-pass filters whose gain
// follows Diffusion; Density scales the comb lengths. The two sides use slightly different lengths
// and feed the even and odd output channels. The unit outputs only the wet signal.
namespace AudioKit
{
namespace
{
// 2000 millibels are 20 dB, a factor of ten in amplitude.
constexpr float kMillibelsPerDecade = 2000.0f;
constexpr int kSilentMillibels = -10000;
constexpr float kReferenceRate = 44100.0f;
constexpr int kCombCount = 4;
constexpr int kAllPassCount = 2;
constexpr int kSides = 2;
// Comb and all-pass lengths in samples at the reference rate; the right side adds a spread.
constexpr int kCombLengths[kCombCount] = {1116, 1188, 1277, 1356};
constexpr int kAllPassLengths[kAllPassCount] = {556, 441};
constexpr int kSideSpread = 23;
constexpr float kMaxAllPassGain = 0.7f;
constexpr float kMinDensityScale = 0.5f; // comb lengths at density 0, as a share of those at 100
constexpr float kPercent = 100.0f;
constexpr float kSixtyDecibels = -3.0f; // log10 of the 60 dB fall that defines the decay time
constexpr float kMaxPreDelaySeconds = 0.4f; // the longest reflections delay plus reverb delay
constexpr float kLateGain = 0.25f;          // keeps the four summed combs near a gain of one
constexpr float kPi = 3.14159265358979f;

struct Range
{
    float min;
    float max;
    float defaultValue;
};
// Indexed by the kSFXReverb parameter numbers. kNames in MakeReverbDescription and values in
// UpdateReverbProperties follow the same order, so the three tables must change together.
constexpr Range kRanges[kSFXReverbParameterCount] = {
    {-10000.0f, 0.0f, -10000.0f}, // Room
    {-10000.0f, 0.0f, 0.0f},      // RoomHF
    {0.1f, 20.0f, 1.49f},         // DecayTime
    {0.1f, 2.0f, 0.83f},          // DecayHFRatio
    {-10000.0f, 1000.0f, -2602.0f}, // Reflections
    {0.0f, 0.3f, 0.007f},         // ReflectionsDelay
    {-10000.0f, 2000.0f, 200.0f}, // Reverb
    {0.0f, 0.1f, 0.011f},         // ReverbDelay
    {20.0f, 20000.0f, 5000.0f},   // HFReference
    {0.0f, 100.0f, 100.0f},       // Diffusion
    {0.0f, 100.0f, 100.0f},       // Density
};

// A ring whose delay is its used length: Read returns the sample written that many steps ago and
// must come before the Write that replaces it.
struct DelayLine
{
    float* samples = nullptr;
    int length = 0;    // allocated
    int used = 0;      // in use (<= length)
    int position = 0;
    float Read() const { return samples[position]; }
    void Write(float value)
    {
        samples[position] = value;
        if (++position >= used)
            position = 0;
    }
};

// Lives from ReverbCreate to ReverbRelease. The parameters are atomics because they can be set
// while the mixer reads them; the other fields belong to the processing callbacks.
struct ReverbUnit
{
    std::atomic<float> parameters[kSFXReverbParameterCount];
    // One owned block; preDelay and the samples pointers of the delay lines point into it and are
    // not freed on their own.
    float* memory = nullptr;
    size_t memoryFloats = 0;
    float rate = 48000.0f;
    float* preDelay = nullptr;
    int preDelayLength = 0;
    int preDelayPosition = 0;
    DelayLine combs[kSides][kCombCount];
    float combFilter[kSides][kCombCount] = {};
    DelayLine allPasses[kSides][kAllPassCount];
    float inputLowPass = 0.0f;
    // -1 lies outside the 0 to 100 range, so the first block calls SetLengths.
    float density = -1.0f; // the density the comb lengths were set for
};

// Truncates to whole samples: 1116 at 48000 Hz and scale 1 gives 1214. The floor of 1 keeps the
// modulo in SetLengths from dividing by zero.
int ScaledLength(int length, float rate, float scale)
{
    return std::max(1, static_cast<int>(static_cast<float>(length) * rate / kReferenceRate * scale));
}

// Retunes the combs without clearing them, so a ringing tail carries on; the all-pass lines keep
// their length. Density 0 gives scale 0.5, 50 gives 0.75 and 100 gives 1.
void SetLengths(ReverbUnit& unit, float density)
{
    const float scale = kMinDensityScale + (1.0f - kMinDensityScale) * density / kPercent;
    for (int side = 0; side < kSides; ++side)
    {
        for (int i = 0; i < kCombCount; ++i)
        {
            DelayLine& comb = unit.combs[side][i];
            // The lines were allocated for scale 1; the minimum keeps a larger scale inside them.
            comb.used = std::min(comb.length, ScaledLength(kCombLengths[i] + side * kSideSpread, unit.rate, scale));
            // A shortened line may leave the position past its end: 1000 in a line now 607 long
            // becomes 393.
            comb.position %= comb.used;
        }
    }
    unit.density = density;
}

// Makes the state in two allocations: the unit, then one float block that a first pass over the
// lines sizes and a second shares out. Both passes must use the same lengths, or the last lines
// would run past the block. pluginData is set at the end, so a failed create leaves it untouched.
int ReverbCreate(DSPState* state)
{
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    void* memory = KitAlloc(sizeof(ReverbUnit), kMemoryNormal);
    if (memory == nullptr)
        return kErrMemory;
    ReverbUnit* unit = new (memory) ReverbUnit();
    for (int i = 0; i < kSFXReverbParameterCount; ++i)
        unit->parameters[i].store(kRanges[i].defaultValue, std::memory_order_relaxed);
    unit->rate = static_cast<float>(system->MixRate());
    // The extra sample lets the full 0.4 s serve as a delay: at 48000 Hz, 19201 slots allow a
    // delay of 19200.
    unit->preDelayLength = static_cast<int>(kMaxPreDelaySeconds * unit->rate) + 1;
    size_t floats = static_cast<size_t>(unit->preDelayLength);
    for (int side = 0; side < kSides; ++side)
    {
        for (int i = 0; i < kCombCount; ++i)
            floats += static_cast<size_t>(ScaledLength(kCombLengths[i] + side * kSideSpread, unit->rate, 1.0f));
        for (int i = 0; i < kAllPassCount; ++i)
            floats += static_cast<size_t>(ScaledLength(kAllPassLengths[i] + side * kSideSpread, unit->rate, 1.0f));
    }
    unit->memory = static_cast<float*>(KitAlloc(floats * sizeof(float), kMemoryDSPBuffer));
    if (unit->memory == nullptr)
    {
        KitDelete(unit);
        return kErrMemory;
    }
    // KitAlloc does not clear memory, and stray values here would circulate through the feedback
    // loops.
    std::memset(unit->memory, 0, floats * sizeof(float));
    unit->memoryFloats = floats;
    float* next = unit->memory;
    unit->preDelay = next;
    next += unit->preDelayLength;
    for (int side = 0; side < kSides; ++side)
    {
        for (int i = 0; i < kCombCount; ++i)
        {
            DelayLine& comb = unit->combs[side][i];
            comb.samples = next;
            comb.length = comb.used = ScaledLength(kCombLengths[i] + side * kSideSpread, unit->rate, 1.0f);
            next += comb.length;
        }
        for (int i = 0; i < kAllPassCount; ++i)
        {
            DelayLine& allPass = unit->allPasses[side][i];
            allPass.samples = next;
            allPass.length = allPass.used = ScaledLength(kAllPassLengths[i] + side * kSideSpread, unit->rate, 1.0f);
            next += allPass.length;
        }
    }
    state->pluginData = unit;
    return kOK;
}

int ReverbRelease(DSPState* state)
{
    ReverbUnit* unit = static_cast<ReverbUnit*>(state->pluginData);
    if (unit != nullptr)
        KitFree(unit->memory, kMemoryDSPBuffer);
    KitDelete(unit);
    // A second release then finds null and frees nothing.
    state->pluginData = nullptr;
    return kOK;
}

// Silences the tail but keeps the parameters and comb lengths. The positions may stay where they
// are, since a line of zeros sounds the same from any slot.
int ReverbReset(DSPState* state)
{
    ReverbUnit* unit = static_cast<ReverbUnit*>(state->pluginData);
    std::memset(unit->memory, 0, unit->memoryFloats * sizeof(float));
    std::memset(unit->combFilter, 0, sizeof(unit->combFilter));
    unit->inputLowPass = 0.0f;
    return kOK;
}

int ReverbSetParameter(DSPState* state, int index, float value)
{
    // An index out of range is ignored yet answered with kOK. The value is stored as given;
    // UpdateReverbProperties clamps before it calls.
    if (index >= 0 && index < kSFXReverbParameterCount)
        static_cast<ReverbUnit*>(state->pluginData)->parameters[index].store(value, std::memory_order_relaxed);
    return kOK;
}

// Derives gains, delays and feedback once per call, then runs the lines sample by sample. The
// output channel count is left unnamed: out is written with inChannels, so the two counts must
// match, as they do in the mixer's call.
int ReverbRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    ReverbUnit& unit = *static_cast<ReverbUnit*>(state->pluginData);
    auto parameter = [&unit](int index) { return unit.parameters[index].load(std::memory_order_relaxed); };
    const size_t channels = static_cast<size_t>(inChannels);
    // A silent Room feeds nothing new: the tails already in the lines still ring out.
    const float room = MillibelsToAmplitude(parameter(kSFXReverbRoom));
    const float density = parameter(kSFXReverbDensity);
    // Must come before the feedback table, which is computed from the used lengths.
    if (density != unit.density)
        SetLengths(unit, density);
    const float hfGain = MillibelsToAmplitude(parameter(kSFXReverbRoomHF));
    // One-pole coefficient for the corner frequency: 5000 Hz at a rate of 48000 gives 1 -
    // exp(-0.654), about 0.48.
    const float hfCoefficient = 1.0f - std::exp(-2.0f * kPi * parameter(kSFXReverbHFReference) / unit.rate);
    const float early = MillibelsToAmplitude(parameter(kSFXReverbReflections));
    const float late = MillibelsToAmplitude(parameter(kSFXReverbReverb)) * kLateGain;
    // The cap matters because a delay equal to the line length would wrap round to the sample just
    // written. The defaults at 48000 Hz give 336 samples here and 336 + 528 = 864 for the late
    // tap.
    const int earlyDelay = std::min(unit.preDelayLength - 1, static_cast<int>(parameter(kSFXReverbReflectionsDelay) * unit.rate));
    const int lateDelay = std::min(unit.preDelayLength - 1,
                                   earlyDelay + static_cast<int>(parameter(kSFXReverbReverbDelay) * unit.rate));
    const float decayTime = parameter(kSFXReverbDecayTime);
    // Share of the old filter state kept per step: ratio 0.83 gives 0.336, and a ratio of 1.25 or
    // more gives 0, no damping.
    const float damping = std::clamp(1.0f - 0.8f * parameter(kSFXReverbDecayHFRatio), 0.0f, 0.95f);
    const float allPassGain = kMaxAllPassGain * parameter(kSFXReverbDiffusion) / kPercent;
    // A comb repeats decayTime * rate / used times within the decay time, and the product of those
    // gains must be 10^-3. With 1214 samples, 1.49 s and 48000 Hz one pass keeps about 0.889;
    // shorter lines get a gain nearer 1, so the combs fade together.
    float feedback[kSides][kCombCount];
    for (int side = 0; side < kSides; ++side)
        for (int i = 0; i < kCombCount; ++i)
            feedback[side][i] = std::pow(10.0f, kSixtyDecibels * static_cast<float>(unit.combs[side][i].used) /
                                                    (decayTime * unit.rate));
    // Averages the channels, so the level does not grow with their number.
    const float fold = 1.0f / static_cast<float>(channels);
    for (unsigned k = 0; k < length; ++k)
    {
        float x = 0.0f;
        for (size_t c = 0; c < channels; ++c)
            x += in[k * channels + c];
        x *= fold * room;
        unit.inputLowPass += (x - unit.inputLowPass) * hfCoefficient;
        // Low part plus scaled high part: hfGain 1 gives the input back, 0 leaves the low-passed
        // signal.
        x = unit.inputLowPass + hfGain * (x - unit.inputLowPass);
        // Written before the taps are read, so a delay of 0 hears the current sample.
        unit.preDelay[unit.preDelayPosition] = x;
        // Adding the length keeps the index from going negative: position 100 with delay 336 in
        // 19201 slots reads slot 18965.
        const int earlyAt = (unit.preDelayPosition - earlyDelay + unit.preDelayLength) % unit.preDelayLength;
        const int lateAt = (unit.preDelayPosition - lateDelay + unit.preDelayLength) % unit.preDelayLength;
        unit.preDelayPosition = (unit.preDelayPosition + 1) % unit.preDelayLength;
        const float reflection = unit.preDelay[earlyAt] * early;
        const float lateInput = unit.preDelay[lateAt] * late;
        float sides[kSides];
        for (int side = 0; side < kSides; ++side)
        {
            float sum = 0.0f;
            for (int i = 0; i < kCombCount; ++i)
            {
                DelayLine& comb = unit.combs[side][i];
                const float delayed = comb.Read();
                float& filtered = unit.combFilter[side][i];
                // The low-pass sits inside the loop, so high frequencies lose more on each pass
                // and die sooner.
                filtered = delayed * (1.0f - damping) + filtered * damping;
                comb.Write(lateInput + filtered * feedback[side][i]);
                // The unfiltered delayed sample goes to the output; the filtered one just goes
                // round the loop.
                sum += delayed;
            }
            for (int i = 0; i < kAllPassCount; ++i)
            {
                DelayLine& allPass = unit.allPasses[side][i];
                const float delayed = allPass.Read();
                // The all-pass form spreads echoes in time while leaving the level of the
                // frequencies equal. sum is the input of one stage and then holds its output for
                // the next.
                const float v = sum + delayed * allPassGain;
                allPass.Write(v);
                sum = delayed - v * allPassGain;
            }
            sides[side] = sum + reflection;
        }
        // Even channels take side 0 and odd ones side 1, so mono output carries side 0 alone.
        for (size_t c = 0; c < channels; ++c)
            out[k * channels + c] = sides[c % kSides];
    }
    return kOK;
}

// Has static storage because the description keeps a pointer to this table.
DSPParameterDescription gReverbParameters[kSFXReverbParameterCount];

DSPDescription MakeReverbDescription()
{
    static const char* const kNames[kSFXReverbParameterCount] = {
        "Room", "RoomHF", "DecayTime", "DecayHFRatio", "Reflections", "ReflectDelay", "Reverb", "ReverbDelay",
        "HFReference", "Diffusion", "Density"};
    for (int i = 0; i < kSFXReverbParameterCount; ++i)
    {
        DSPParameterDescription& parameter = gReverbParameters[i];
        parameter = {};
        parameter.min = kRanges[i].min;
        parameter.max = kRanges[i].max;
        parameter.defaultValue = kRanges[i].defaultValue;
        std::strncpy(parameter.name, kNames[i], sizeof(parameter.name) - 1);
    }
    DSPDescription description = {};
    std::strcpy(description.name, "SFX Reverb");
    description.create = &ReverbCreate;
    description.release = &ReverbRelease;
    description.reset = &ReverbReset;
    description.read = &ReverbRead;
    description.setParameter = &ReverbSetParameter;
    description.numParameters = kSFXReverbParameterCount;
    description.parameterDescriptions = gReverbParameters;
    return description;
}

// setProperties checks for finite values but not for ranges, so the ranges are applied here.
float Clamped(int index, float value)
{
    return std::clamp(value, kRanges[index].min, kRanges[index].max);
}
} // namespace

float MillibelsToAmplitude(float millibels)
{
    // The negated comparison also sends NaN to 0. Above the limit, -1000 gives 10^-0.5, about
    // 0.316.
    if (!(millibels > static_cast<float>(kSilentMillibels)))
        return 0.0f;
    return std::pow(10.0f, millibels / kMillibelsPerDecade);
}

const DSPDescription& SFXReverbDescription()
{
    // Built on the first call, which also fills gReverbParameters.
    static const DSPDescription description = MakeReverbDescription();
    return description;
}

const ReverbProperties& SilentReverbProperties()
{
    static const ReverbProperties silent = {0,      -1,     1.0f,   -10000, -10000, 0,      1.0f,   1.0f,  1.0f, -2602,
                                            0.007f, 200,    0.011f, 0.25f,  0.0f,   5000.0f, 250.0f, 0.0f, 0.0f, 0x33F};
    return silent;
}

Reverb::Reverb(System* system) : m_System(system), m_Properties(SilentReverbProperties()) {}

// Destroys this object on success; the caller must not use the pointer afterwards.
int Reverb::release()
{
    return m_System->ReleaseReverb(this);
}

int Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    // The checks run before anything is stored, so a refused call changes nothing. Equal distances
    // are allowed: WeightAt then switches from 1 to 0 without reaching its division.
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
        return kErrInvalidFloat;
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    if (position != nullptr)
    {
        if (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z))
            return kErrInvalidFloat;
        m_Position = *position;
    }
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

int Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance) const
{
    if (position != nullptr)
        *position = m_Position;
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kOK;
}

int Reverb::setProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    // The seven floats handed to the unit, and envDiffusion; a NaN would pass through std::clamp
    // and reach the feedback loops.
    const float floats[] = {properties->decayTime,  properties->decayHFRatio, properties->reflectionsDelay,
                            properties->reverbDelay, properties->hfReference, properties->diffusion,
                            properties->density,    properties->envDiffusion};
    for (float value : floats)
    {
        if (!std::isfinite(value))
            return kErrInvalidFloat;
    }
    m_Properties = *properties;
    return kOK;
}

int Reverb::getProperties(ReverbProperties* properties) const
{
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = m_Properties;
    return kOK;
}

int Reverb::setActive(bool active)
{
    m_Active = active;
    return kOK;
}

int Reverb::getActive(bool* active) const
{
    if (active == nullptr)
        return kErrInvalidParam;
    *active = m_Active;
    return kOK;
}

float Reverb::WeightAt(const Vector& listener) const
{
    if (!m_Active)
        return 0.0f;
    const float dx = listener.x - m_Position.x;
    const float dy = listener.y - m_Position.y;
    const float dz = listener.z - m_Position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= m_MinDistance)
        return 1.0f;
    if (distance >= m_MaxDistance)
        return 0.0f;
    // Linear fall between the distances: min 10, max 30 and distance 15 give 15 / 20 = 0.75. The
    // returns above leave the divisor positive.
    return (m_MaxDistance - distance) / (m_MaxDistance - m_MinDistance);
}

// --- The system's side. --------------------------------------------------------------------------
int System::createDSPByType(int type, DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    const DSPDescription* description = BuiltinDSPDescription(type);
    if (description == nullptr)
        return Fail(kErrUnsupported, "createDSPByType");
    return createDSP(description, dsp);
}

int System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "createReverb");
    // The unit is made with the first Reverb and ReleaseReverb leaves it in place, so later
    // Reverbs reuse it.
    if (m_SFXReverb == nullptr)
    {
        DSP* unit = nullptr;
        const int result = createDSPByType(kDSPTypeSFXReverb, &unit);
        if (result != kOK)
            return result;
        // Holds off MixBlock while the graph changes; the mutex is recursive, which
        // UpdateReverbSend needs since it locks again.
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        unit->setActive(true);
        m_Root->addInput(unit, nullptr);
        // Set before the loop, because UpdateReverbSend returns at once while it is null.
        m_SFXReverb = unit;
        for (Channel* channel : m_Channels)
            UpdateReverbSend(channel);
    }
    Reverb* made = KitNew<Reverb>(this);
    if (made == nullptr)
        return Fail(kErrMemory, "createReverb");
    m_Reverbs.push_back(made);
    *reverb = made;
    return kOK;
}

int System::ReleaseReverb(Reverb* reverb)
{
    // Searching by address rejects an unknown pointer without reading through it.
    auto found = std::find(m_Reverbs.begin(), m_Reverbs.end(), reverb);
    if (found == m_Reverbs.end())
        return kErrInvalidHandle;
    m_Reverbs.erase(found);
    KitDelete(reverb);
    return kOK;
}

void System::UpdateReverbSend(Channel* channel)
{
    if (m_SFXReverb == nullptr || channel->m_Unit == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
    const float send = MillibelsToAmplitude(static_cast<float>(channel->m_Reverb.room));
    // A silent channel gets no connection until its send first becomes audible; once made, the
    // connection stays and later changes, also to 0, go through setMix.
    if (channel->m_ReverbSend == nullptr)
    {
        // The exact comparison works because MillibelsToAmplitude returns a true 0 for silence.
        if (send == 0.0f || m_SFXReverb->addInput(channel->m_Unit, &channel->m_ReverbSend) != kOK)
            return;
    }
    channel->m_ReverbSend->setMix(send);
}

// The strongest Reverb wins alone; properties of overlapping ones are not blended.
void System::UpdateReverbProperties()
{
    if (m_SFXReverb == nullptr)
        return;
    const Reverb* strongest = nullptr;
    float weight = 0.0f;
    for (const Reverb* reverb : m_Reverbs)
    {
        const float w = reverb->WeightAt(m_Listener.position);
        // Strict, so a tie keeps the one earlier in the list and a weight of 0 selects none.
        if (w > weight)
        {
            weight = w;
            strongest = reverb;
        }
    }
    // Weight 0.5 adds 2000 * log10(0.5), about -602, so Room -1000 becomes -1602; weight 1 adds
    // nothing. With no Reverb in reach Room is silent whatever p holds.
    const ReverbProperties& p = strongest != nullptr ? strongest->m_Properties : SilentReverbProperties();
    // The weight lowers the Room level: its amplitude scales with the weight.
    const float room = weight > 0.0f ? static_cast<float>(p.room) + kMillibelsPerDecade * std::log10(weight)
                                     : static_cast<float>(kSilentMillibels);
    const float values[kSFXReverbParameterCount] = {room,
                                                    static_cast<float>(p.roomHF),
                                                    p.decayTime,
                                                    p.decayHFRatio,
                                                    static_cast<float>(p.reflections),
                                                    p.reflectionsDelay,
                                                    static_cast<float>(p.reverb),
                                                    p.reverbDelay,
                                                    p.hfReference,
                                                    p.diffusion,
                                                    p.density};
    // Clamping brings a Room pushed under -10000 back to it, which ReverbRead turns into gain 0.
    for (int i = 0; i < kSFXReverbParameterCount; ++i)
        m_SFXReverb->setParameter(i, Clamped(i, values[i]));
}
} // namespace AudioKit
