/*
 * Supplies the built-in units as constant descriptions, each tying a name and a parameter table to
 * a set of callbacks; BuiltinDSPDescription picks one by type. A create callback puts the unit's
 * state in pluginData, where the set, read and reset callbacks find it, and the release callback
 * frees it. Blocks are interleaved, so sample c of frame k sits at k * channels + c. The filters
 * and the echo carry history from one block to the next, while the gain and the mixer keep none.
 */
#include "Platform/Audio/AudioKitDSPTypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioKitMemory.h"
#include "Platform/Audio/AudioKitReverb.h"
#include "Platform/Audio/AudioKitSystem.h"

// The built-in unit types. Parameters are written on the main thread and read once per block by the
// mixer thread, so they are atomics and each block derives its coefficients from them.
namespace AudioKit
{
namespace
{
// Sets the size of the filters' per-channel history; channels beyond it pass through unfiltered.
constexpr int kMaxUnitChannels = 8;
constexpr float kPi = 3.14159265358979f;
constexpr float kMinimumFrequency = 10.0f;
constexpr float kMaximumFrequency = 22000.0f;
constexpr float kNyquistMargin = 0.49f; // a cutoff stays below this share of the rate
// Used both for the size of the delay line and for the top of the delay parameter's range, which
// keeps the two in agreement.
constexpr float kMaximumEchoSeconds = 5.0f;
constexpr float kMillisecondsPerSecond = 1000.0f;
// One twentieth: amplitude is 10 to the power of decibels / 20.
constexpr float kDecibelsToAmplitude = 0.05f;

// Builds T in kit memory with its member defaults and hands it to pluginData. When memory runs
// out, pluginData is not touched.
template <class T>
T* NewUnitState(DSPState* state)
{
    void* memory = KitAlloc(sizeof(T), kMemoryNormal);
    if (memory == nullptr)
        return nullptr;
    T* made = new (memory) T();
    state->pluginData = made;
    return made;
}

// T must be the type the state was created with, as pluginData carries no type of its own.
template <class T>
int DeleteUnitState(DSPState* state)
{
    KitDelete(static_cast<T*>(state->pluginData));
    state->pluginData = nullptr;
    return kOK;
}

void CopyBlock(const float* in, float* out, unsigned length, int channels)
{
    // memcpy must not be given overlapping blocks, so a block processed in place is skipped.
    // Otherwise the two blocks have to be fully apart.
    if (in != out)
        std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(channels));
}

int MixerRead(DSPState*, float* in, float* out, unsigned length, int inChannels, int)
{
    CopyBlock(in, out, length, inChannels);
    return kOK;
}

// --- Low-pass and high-pass: second-order sections (the bilinear transform of the analogue
// prototype with the given Q), one state pair per channel. ----------------------------------------
struct FilterState
{
    // Set at creation and not changed by a parameter, so it needs no atomic.
    bool highPass = false;
    // These starting values repeat the defaults in gFilterParameters. DSP's constructor records
    // the table's defaults without calling FilterSetParameter, so change both together.
    std::atomic<float> cutoff{5000.0f};
    std::atomic<float> resonance{1.0f};
    // Filter memory carried between blocks; starting each block from zero instead would cause a
    // jump at every block edge.
    float z1[kMaxUnitChannels] = {};
    float z2[kMaxUnitChannels] = {};
};

int FilterCreate(DSPState* state, bool highPass)
{
    FilterState* filter = NewUnitState<FilterState>(state);
    if (filter == nullptr)
        return kErrMemory;
    filter->highPass = highPass;
    return kOK;
}
int LowPassCreate(DSPState* state) { return FilterCreate(state, false); }
int HighPassCreate(DSPState* state) { return FilterCreate(state, true); }
int FilterRelease(DSPState* state) { return DeleteUnitState<FilterState>(state); }

// DSP::setParameter has already checked index and range. An index that matches neither parameter
// is ignored.
int FilterSetParameter(DSPState* state, int index, float value)
{
    FilterState* filter = static_cast<FilterState*>(state->pluginData);
    if (index == kDSPFilterCutoff)
        filter->cutoff.store(value, std::memory_order_relaxed);
    else if (index == kDSPFilterResonance)
        filter->resonance.store(value, std::memory_order_relaxed);
    return kOK;
}

int FilterRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    FilterState* filter = static_cast<FilterState*>(state->pluginData);
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    const float rate = static_cast<float>(system->MixRate());
    // At a rate of 32000 the limit is 15680, so a cutoff of 22000 is lowered to that. At half the
    // rate or above, sin(w) would fall to zero or below and the filter would no longer settle.
    const float cutoff = std::min(filter->cutoff.load(std::memory_order_relaxed), rate * kNyquistMargin);
    const float q = filter->resonance.load(std::memory_order_relaxed);
    const float w = 2.0f * kPi * cutoff / rate;
    // The table keeps resonance at 1 or more, so this does not divide by zero and a0 stays above
    // 1.
    const float alpha = std::sin(w) / (2.0f * q);
    const float cosw = std::cos(w);
    // All coefficients are divided by a0 so that the output term itself has factor 1. For a
    // low-pass at a quarter of the rate with Q 1, cosw is 0, alpha 0.5 and a0 1.5, giving b0 = b2
    // = 0.333, b1 = 0.667, a1 = 0 and a2 = 0.333. A constant input then comes out at 1.333 / 1.333
    // = 1. In the high-pass the three b terms add up to 0, which removes a constant input.
    const float a0 = 1.0f + alpha;
    const float b1 = (filter->highPass ? -(1.0f + cosw) : 1.0f - cosw) / a0;
    const float b0 = (filter->highPass ? (1.0f + cosw) * 0.5f : (1.0f - cosw) * 0.5f) / a0;
    const float b2 = b0;
    const float a1 = -2.0f * cosw / a0;
    const float a2 = (1.0f - alpha) / a0;
    const int channels = std::min(inChannels, kMaxUnitChannels);
    for (int c = 0; c < inChannels; ++c)
    {
        // There is no history for these channels, but their samples still have to be written or
        // the output block would keep old data.
        if (c >= channels)
        {
            for (unsigned k = 0; k < length; ++k)
                out[k * inChannels + c] = in[k * inChannels + c];
            continue;
        }
        // Transposed direct form II.
        float z1 = filter->z1[c];
        float z2 = filter->z2[c];
        for (unsigned k = 0; k < length; ++k)
        {
            // The input is read before the output is written, so in and out may be the same block.
            const float x = in[k * inChannels + c];
            const float y = b0 * x + z1;
            // z1 takes the previous z2, so it has to be updated before z2.
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            out[k * inChannels + c] = y;
        }
        filter->z1[c] = z1;
        filter->z2[c] = z2;
    }
    return kOK;
}

// Clears the history but keeps cutoff and resonance.
int FilterReset(DSPState* state)
{
    FilterState* filter = static_cast<FilterState*>(state->pluginData);
    std::fill(std::begin(filter->z1), std::end(filter->z1), 0.0f);
    std::fill(std::begin(filter->z2), std::end(filter->z2), 0.0f);
    return kOK;
}

// --- Echo: one delay line per unit, long enough for the longest delay at the mix rate. -----------
struct EchoState
{
    // As with the filters, the four starting values must match the defaults in gEchoParameters.
    std::atomic<float> delayMs{500.0f};
    std::atomic<float> decay{0.5f};
    std::atomic<float> dryMix{1.0f};
    std::atomic<float> wetMix{1.0f};
    float* line = nullptr;
    size_t lineFrames = 0;
    int lineChannels = 0;
    // The frame of the line that is written next.
    size_t position = 0;
};

int EchoCreate(DSPState* state)
{
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    EchoState* echo = NewUnitState<EchoState>(state);
    if (echo == nullptr)
        return kErrMemory;
    echo->lineChannels = system->MixChannels();
    // The extra frame lets the longest delay fit: at 48000 the line has 240001 frames, and a delay
    // of 240000 still reads a different frame from the one being written.
    echo->lineFrames = static_cast<size_t>(kMaximumEchoSeconds * static_cast<float>(system->MixRate())) + 1;
    const size_t bytes = sizeof(float) * echo->lineFrames * static_cast<size_t>(echo->lineChannels);
    echo->line = static_cast<float*>(KitAlloc(bytes, kMemoryDSPBuffer));
    if (echo->line == nullptr)
    {
        // The state is freed here so that a failed create leaves nothing allocated.
        DeleteUnitState<EchoState>(state);
        return kErrMemory;
    }
    // The line is read before it has been filled once, so it must start as silence.
    std::memset(echo->line, 0, bytes);
    return kOK;
}

int EchoRelease(DSPState* state)
{
    EchoState* echo = static_cast<EchoState*>(state->pluginData);
    // The line's address lives in the state, so the line is freed first, and only if there is a
    // state to read it from.
    if (echo != nullptr)
        KitFree(echo->line, kMemoryDSPBuffer);
    return DeleteUnitState<EchoState>(state);
}

int EchoSetParameter(DSPState* state, int index, float value)
{
    EchoState* echo = static_cast<EchoState*>(state->pluginData);
    // The order is the parameter index and must follow gEchoParameters: delay, decay, dry, wet.
    std::atomic<float>* const fields[] = {&echo->delayMs, &echo->decay, &echo->dryMix, &echo->wetMix};
    if (index >= 0 && index < static_cast<int>(std::size(fields)))
        fields[index]->store(value, std::memory_order_relaxed);
    return kOK;
}

int EchoRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    EchoState* echo = static_cast<EchoState*>(state->pluginData);
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    // The line was laid out for the mix's channel count at creation. Another count would mix up
    // its frames, so the block passes unchanged and the line stands still.
    if (inChannels != echo->lineChannels)
    {
        CopyBlock(in, out, length, inChannels);
        return kOK;
    }
    const float seconds = echo->delayMs.load(std::memory_order_relaxed) / kMillisecondsPerSecond;
    // 500 ms at 48000 gives 24000 frames. The lower bound of 1 keeps the read frame apart from the
    // write frame.
    const size_t delay = std::clamp<size_t>(static_cast<size_t>(seconds * static_cast<float>(system->MixRate())), 1,
                                            echo->lineFrames - 1);
    const float decay = echo->decay.load(std::memory_order_relaxed);
    const float dry = echo->dryMix.load(std::memory_order_relaxed);
    const float wet = echo->wetMix.load(std::memory_order_relaxed);
    const size_t channels = static_cast<size_t>(inChannels);
    size_t write = echo->position;
    for (unsigned k = 0; k < length; ++k)
    {
        // Adding lineFrames first keeps the unsigned subtraction from going below zero: with
        // 240001 frames, write 100 and delay 24000, the read frame is 216101.
        const size_t read = (write + echo->lineFrames - delay) % echo->lineFrames;
        for (size_t c = 0; c < channels; ++c)
        {
            const float x = in[k * channels + c];
            const float delayed = echo->line[read * channels + c];
            // The delayed sample is fed back, so with decay 0.5 and wet 1 a single sample of 1
            // returns as 1, then 0.5, then 0.25, one delay apart.
            echo->line[write * channels + c] = x + delayed * decay;
            out[k * channels + c] = x * dry + delayed * wet;
        }
        write = (write + 1) % echo->lineFrames;
    }
    echo->position = write;
    return kOK;
}

// Silences pending echoes; the four parameters keep their values.
int EchoReset(DSPState* state)
{
    EchoState* echo = static_cast<EchoState*>(state->pluginData);
    std::memset(echo->line, 0, sizeof(float) * echo->lineFrames * static_cast<size_t>(echo->lineChannels));
    echo->position = 0;
    return kOK;
}

// --- Gain. ---------------------------------------------------------------------------------------
struct GainState
{
    std::atomic<float> decibels{0.0f};
};

int GainCreate(DSPState* state) { return NewUnitState<GainState>(state) != nullptr ? kOK : kErrMemory; }
int GainRelease(DSPState* state) { return DeleteUnitState<GainState>(state); }
int GainSetParameter(DSPState* state, int index, float value)
{
    if (index == kDSPGainParameter)
        static_cast<GainState*>(state->pluginData)->decibels.store(value, std::memory_order_relaxed);
    return kOK;
}
int GainRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const float decibels = static_cast<GainState*>(state->pluginData)->decibels.load(std::memory_order_relaxed);
    // Worked out once per block: 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
    const float gain = std::pow(10.0f, decibels * kDecibelsToAmplitude);
    const size_t count = static_cast<size_t>(length) * static_cast<size_t>(inChannels);
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] * gain;
    return kOK;
}

DSPParameterDescription Parameter(const char* name, const char* label, float min, float max, float defaultValue,
                                  const char* description)
{
    // Starting from zeros and copying one character less than the field holds leaves name and
    // label terminated, even when cut.
    DSPParameterDescription parameter = {};
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
    std::strncpy(parameter.label, label, sizeof(parameter.label) - 1);
    parameter.description = description;
    return parameter;
}

// An entry's position is its parameter index. Both filter types can share the table because each
// DSP copies it.
DSPParameterDescription gFilterParameters[] = {
    Parameter("Cutoff freq", "Hz", kMinimumFrequency, kMaximumFrequency, 5000.0f, "Cutoff frequency"),
    Parameter("Resonance", "Q", 1.0f, 10.0f, 1.0f, "Resonance (Q) of the filter"),
};
DSPParameterDescription gEchoParameters[] = {
    Parameter("Delay", "ms", 10.0f, kMaximumEchoSeconds * kMillisecondsPerSecond, 500.0f, "Echo delay"),
    Parameter("Decay", "", 0.0f, 1.0f, 0.5f, "Echo decay per delay"),
    Parameter("Dry mix", "", 0.0f, 1.0f, 1.0f, "Volume of the original signal"),
    Parameter("Wet mix", "", 0.0f, 1.0f, 1.0f, "Volume of the echo"),
};
DSPParameterDescription gGainParameters[] = {
    Parameter("Gain", "dB", -80.0f, 20.0f, 0.0f, "Gain"),
};

// Fields not set here stay zero. With no getParameter callback, DSP::getParameter answers the
// cached value as plain text. parameterCount must equal the table's length, since DSP's
// constructor copies that many entries.
DSPDescription Description(const char* name, DSPCreateCallback create, DSPReleaseCallback release, DSPResetCallback reset,
                           DSPReadCallback read, DSPSetParameterCallback setParameter, DSPParameterDescription* parameters,
                           int parameterCount)
{
    DSPDescription description = {};
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    description.create = create;
    description.release = release;
    description.reset = reset;
    description.read = read;
    description.setParameter = setParameter;
    description.parameterDescriptions = parameters;
    description.numParameters = parameterCount;
    return description;
}

// Has no state, hence no create or release callback; its read callback just copies the input sum.
const DSPDescription gMixer = Description("Mixer", nullptr, nullptr, nullptr, &MixerRead, nullptr, nullptr, 0);
const DSPDescription gLowPass = Description("Lowpass", &LowPassCreate, &FilterRelease, &FilterReset, &FilterRead,
                                            &FilterSetParameter, gFilterParameters, 2);
const DSPDescription gHighPass = Description("Highpass", &HighPassCreate, &FilterRelease, &FilterReset, &FilterRead,
                                             &FilterSetParameter, gFilterParameters, 2);
const DSPDescription gEcho = Description("Echo", &EchoCreate, &EchoRelease, &EchoReset, &EchoRead, &EchoSetParameter,
                                         gEchoParameters, 4);
// Needs no reset callback, as no sample outlives its block; DSP::reset then answers kOK.
const DSPDescription gGain = Description("Gain", &GainCreate, &GainRelease, nullptr, &GainRead, &GainSetParameter,
                                         gGainParameters, 1);
} // namespace

// The descriptions returned from this file are static, so callers must not free them. An unknown
// type gives null.
const DSPDescription* BuiltinDSPDescription(int type)
{
    switch (type)
    {
    case kDSPTypeMixer:
        return &gMixer;
    case kDSPTypeLowPass:
        return &gLowPass;
    case kDSPTypeHighPass:
        return &gHighPass;
    case kDSPTypeEcho:
        return &gEcho;
    case kDSPTypeGain:
        return &gGain;
    case kDSPTypeSFXReverb:
        return &SFXReverbDescription();
    default:
        return nullptr;
    }
}
} // namespace AudioKit
