/*
 * Implements the mixer's built-in effects as process callbacks over interleaved float blocks: a
 * ducking compressor, a send and receive pair, and a fader. A send adds its scaled input to a
 * sidechain buffer; receive units mix theirs into the signal, and duck units use theirs to control
 * the gain. Levels and gains are kept in the effect's data so that the next block continues where
 * the last one ended. The definition functions wrap the callbacks in static records, and
 * CreateMixerEffectDSP turns such a record into a kit unit.
 */
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr size_t kDuckDataAlignment = 16;
constexpr float kDetectorFloor = 1e-11f;    // keeps the detector's power above zero
constexpr float kDenormalGuard = 1e-16f;    // keeps the smoothed levels out of denormals
constexpr float kDetectorBase = 0.00999999f; // the detector reaches 99% within the attack or release time
constexpr float kFaderUnitGainTolerance = 0.001f;
// Fader coefficients: the level smooths over 0.3 s to 1%, the meter decays to 10% in 1.7 s, releases
// by 0.5 dB a second and holds for 2 s.
constexpr float kLevelSmoothingBase = 0.99f;
constexpr float kLevelSmoothingSeconds = 0.3f;
constexpr float kMeterDecayBase = 0.1f;
constexpr float kMeterDecaySeconds = 1.7f;
constexpr float kMeterReleaseDecibels = -0.5f;
constexpr float kMeterHoldSeconds = 2.0f;

struct DuckParameterRow
{
    const char* name;
    const char* unit;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    const char* description;
};
constexpr DuckParameterRow kDuckTable[kDuckParameterCount] = {
    {"Threshold", "dB", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f, "Sidechain threshold above which ducking is applied"},
    {"Ratio", "%", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f, "Ducking ratio"},
    {"Attack Time", "s", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f, "Attack time for sidechain level detector"},
    {"Release Time", "s", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f, "Release time for sidechain level detector"},
    {"Make-up Gain", "dB", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f, "Make-up gain"},
    {"Knee", "dB", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f, "Sharpness of compression curve knee"},
    {"Sidechain Mix", "%", 0.0f, 1.0f, 1.0f, 100.0f, 1.0f,
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal."},
};

// The parameter record as plug-ins lay it out: the display scale and exponent follow the default.
struct DuckParameterRecord
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t padding;
};
// DuckParameters copies one type over the other with memcpy, so the sizes must agree: 16 + 16 + 8
// + 5 * 4 + 4 = 64 with 8-byte pointers.
static_assert(sizeof(DuckParameterRecord) == sizeof(AudioEffectParameterDefinition), "parameter records are 64 bytes");

AudioEffectParameterDefinition* DuckParameters()
{
    static AudioEffectParameterDefinition parameters[kDuckParameterCount];
    // A plain flag is enough here because the caller is the initialiser of a function-local static
    // in DuckVolumeDefinition, which C++ runs once even when threads race for it.
    static bool filled = false;
    if (!filled)
    {
        for (int i = 0; i < kDuckParameterCount; ++i)
        {
            DuckParameterRecord record = {};
            std::strncpy(record.name, kDuckTable[i].name, sizeof(record.name) - 1);
            std::strncpy(record.unit, kDuckTable[i].unit, sizeof(record.unit) - 1);
            record.description = kDuckTable[i].description;
            record.min = kDuckTable[i].min;
            record.max = kDuckTable[i].max;
            record.defaultValue = kDuckTable[i].defaultValue;
            record.displayScale = kDuckTable[i].displayScale;
            record.displayExponent = kDuckTable[i].displayExponent;
            std::memcpy(&parameters[i], &record, sizeof(record));
        }
        filled = true;
    }
    return parameters;
}

// --- Duck Volume. --------------------------------------------------------------------------------
int DuckCreate(AudioEffectState* state)
{
    void* memory = TAVIX_MALLOC_ALIGNED(MemoryLabel::Audio, sizeof(DuckVolumeData), kDuckDataAlignment);
    std::memset(memory, 0, sizeof(DuckVolumeData));
    // Zeroed parameters would mean a ratio of 0, a division by zero in every block: an effect whose
    // parameters the mixer never sets runs on the table's defaults.
    DuckVolumeData* data = static_cast<DuckVolumeData*>(memory);
    for (int i = 0; i < kDuckParameterCount; ++i)
        data->parameters[i] = kDuckTable[i].defaultValue;
    state->effectData = memory;
    return 0;
}

int DuckRelease(AudioEffectState* state)
{
    TAVIX_FREE(MemoryLabel::Audio, state->effectData);
    state->effectData = nullptr;
    return 0;
}

int DuckSetFloatParameter(AudioEffectState* state, int index, float value)
{
    DuckVolumeData* data = static_cast<DuckVolumeData*>(state->effectData);
    // A value that is not finite would poison the detector for good: it is ignored; one outside the
    // table's range is clamped into it.
    if (data == nullptr || index < 0 || index >= kDuckParameterCount || !std::isfinite(value))
        return 0;
    data->parameters[index] = std::clamp(value, kDuckTable[index].min, kDuckTable[index].max);
    return 0;
}

// The name and count are ignored, so the buffer must have room for two floats. The detector holds
// power, hence the factor 10; the gain is an amplitude, hence 20: a gain of 0.5 reads as about -6
// dB.
int DuckGetFloatBuffer(AudioEffectState* state, const char*, float* buffer, int)
{
    const DuckVolumeData* data = static_cast<const DuckVolumeData*>(state->effectData);
    if (data == nullptr || buffer == nullptr)
        return 0;
    buffer[0] = 10.0f * std::log10(data->detectorLevel);
    buffer[1] = 20.0f * std::log10(data->currentGain);
    return 0;
}

// Step size of a one-pole smoother that leaves about 1% of a jump after timeProduct samples. 0.1 s
// at 48000 Hz in stereo is 9600 samples and gives about 0.00048; a time of 0 gives 1, so the level
// jumps at once.
float DetectorCoefficient(float timeProduct)
{
    return timeProduct > 0.0f ? 1.0f - std::pow(kDetectorBase, 1.0f / timeProduct) : 1.0f;
}

int DuckProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    DuckVolumeData* data = static_cast<DuckVolumeData*>(state->effectData);
    const size_t n = static_cast<size_t>(length) * static_cast<size_t>(inChannels);
    if (data == nullptr)
    {
        std::memcpy(out, in, n * sizeof(float));
        return 0;
    }
    const float* p = data->parameters;
    const float sr = static_cast<float>(state->sampleRate);
    const float channels = static_cast<float>(inChannels);
    // Multiplied by the channel count because the detector advances once per interleaved sample,
    // not once per frame.
    const float a = DetectorCoefficient(channels * p[kDuckAttackTime] * sr);
    const float r = DetectorCoefficient(channels * p[kDuckReleaseTime] * sr);
    const float makeUp = std::pow(10.0f, p[kDuckMakeUpGain] * 0.05f);
    // Scales the detector's power so that 1 means exactly at the threshold: -10 dB gives a factor
    // of 10, which takes a power of 0.1 to 1.
    const float thresholdFactor = std::pow(10.0f, p[kDuckThreshold] * -0.1f);
    const float kneeFactor = std::pow(10.0f, p[kDuckKnee] * -0.1f);
    // A knee of 0 makes kneeFactor 1, so the curved branch below cannot be entered; the divisor of
    // 1 merely keeps its expression free of a division by zero.
    const float kneeDivisor = p[kDuckKnee] > 0.0f ? p[kDuckKnee] : 1.0f;
    // An exponent on power, hence the half. A ratio of 2 gives -0.25: 20 dB over the threshold is
    // a power of 100, and 100 to the -0.25 is 0.316, or -10 dB. A ratio below 1 makes it positive,
    // so the gain rises instead.
    const float slope = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    const float mix = p[kDuckSidechainMix];
    const float knee = p[kDuckKnee];
    const float* sideChain = state->sideChainBuffer;
    float level = data->detectorLevel;
    float gain = data->currentGain;
    for (size_t i = 0; i < n; ++i)
    {
        // Read before out[i] is written, so in and out may be the same buffer.
        const float x = in[i];
        const float s = sideChain != nullptr ? sideChain[i] : 0.0f;
        // Without a sidechain buffer a mix of 1 detects silence, and at the default threshold and
        // knee the gain then becomes the make-up gain.
        const float mixed = x + (s - x) * mix;
        const float u = mixed * mixed + kDetectorFloor;
        level += (u - level) * (u > level ? a : r) + kDenormalGuard;
        const float power = thresholdFactor * level;
        if (power < kneeFactor)
        {
            gain = makeUp;
        }
        else if (power < 1.0f / kneeFactor)
        {
            // w runs from 0 to twice the knee, and the squared curve meets both neighbouring
            // branches without a jump. With a knee of 10 dB and a ratio of 2, a level at the
            // threshold gives w = 10 and a gain of 0.866, about -1.25 dB, before make-up.
            const float w = 10.0f * std::log10(power) + knee;
            gain = makeUp * std::pow(10.0f, w * w * slope * 0.025f / kneeDivisor);
        }
        else
        {
            gain = makeUp * std::pow(power, slope);
        }
        out[i] = x * gain;
    }
    data->detectorLevel = level;
    data->currentGain = gain;
    return 0;
}

// --- Receive and Send. ---------------------------------------------------------------------------
int ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const size_t n = static_cast<size_t>(length) * static_cast<size_t>(inChannels);
    const float* sideChain = state->sideChainBuffer;
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
    return 0;
}

int SendProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const size_t n = static_cast<size_t>(length) * static_cast<size_t>(inChannels);
    MixerEffectRecord* record = static_cast<MixerEffectRecord*>(state->effectData);
    std::memcpy(out, in, n * sizeof(float));
    if (record == nullptr || state->sideChainBuffer == nullptr || n == 0)
        return 0;
    float* sideChain = state->sideChainBuffer;
    const float start = record->sendLevel;
    // The level moves in a straight line over the block instead of stepping: from 0 to 1 over 4
    // samples it uses 0, 0.25, 0.5 and 0.75, and 1 is stored. The early return above keeps n from
    // being 0 here.
    const float step = (record->level.load(std::memory_order_relaxed) - start) / static_cast<float>(n);
    float c = start;
    for (size_t i = 0; i < n; ++i)
    {
        sideChain[i] += c * in[i];
        c += step;
    }
    // Stores the value reached, not the target, so the next block starts without a step and makes
    // up any rounding.
    record->sendLevel = c;
    return 0;
}

// --- The faders. ---------------------------------------------------------------------------------
int FaderProcess(AudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    FaderState* fader = static_cast<FaderState*>(state->effectData);
    const size_t channels = static_cast<size_t>(inChannels);
    const size_t n = static_cast<size_t>(length) * channels;
    if (fader == nullptr)
    {
        std::memcpy(out, in, n * sizeof(float));
        return 0;
    }
    const uint32_t flags = fader->flags.load(std::memory_order_relaxed);
    const float target = fader->targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of 1 counts as unity and skips the multiplication; the length test
    // guards the division for the ramp.
    if ((flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= kFaderUnitGainTolerance && length > 0)
    {
        const float current = fader->currentGain.load(std::memory_order_relaxed);
        if (current == target)
        {
            // Settled: one gain for the whole block (the loop the compiler vectorises).
            for (size_t i = 0; i < n; ++i)
                out[i] = in[i] * target;
        }
        else
        {
            // The ramp goes by frame, so the channels of a frame share one gain: from 0 to 1 over
            // 4 frames gives 0, 0.25, 0.5 and 0.75.
            const float step = (target - current) / static_cast<float>(length);
            for (unsigned k = 0; k < length; ++k)
            {
                const float gain = current + static_cast<float>(k) * step;
                for (size_t c = 0; c < channels; ++c)
                    out[k * channels + c] = in[k * channels + c] * gain;
            }
            fader->currentGain.store(target, std::memory_order_relaxed); // the last step lands on it, up to rounding
        }
    }
    else if (in != out)
    {
        // The level measurement below reads out, so the copy matters to it as well.
        std::memcpy(out, in, n * sizeof(float));
    }
    if ((flags & kFaderAutoSuspend) != 0)
    {
        float level = fader->level.load(std::memory_order_relaxed);
        for (unsigned k = 0; k < length; ++k)
        {
            // The loudest channel stands for the frame, so a sound in one channel alone still
            // counts in full.
            float peak = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                peak = std::max(peak, std::fabs(out[k * channels + c]));
            level += (peak * peak - level) * fader->smoothing + kDenormalGuard;
        }
        fader->level.store(level, std::memory_order_relaxed);
        // Counts down in frames and stops at 0: with 1000 left, a block of 1024 stores 0.
        const int32_t holdOff = fader->holdOff.load(std::memory_order_relaxed);
        if (holdOff > 0)
            fader->holdOff.store(std::max(0, holdOff - static_cast<int32_t>(length)), std::memory_order_relaxed);
    }
    return 0;
}

AudioEffectDefinition MakeDefinition(const char* name, uint64_t flags, AudioEffectProcessCallback process)
{
    // Zeroed first, so callbacks the caller does not set stay null and the name keeps its final
    // zero byte.
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}
} // namespace

void InitializeFader(FaderState& fader, float sampleRate)
{
    if (sampleRate > 0.0f)
    {
        fader.smoothing = mixer::FastOneMinusRoot(kLevelSmoothingBase, kLevelSmoothingSeconds * sampleRate);
        fader.meterDecay = mixer::FastRoot(kMeterDecayBase, kMeterDecaySeconds * sampleRate);
    }
    else
    {
        fader.smoothing = 1.0f;
        fader.meterDecay = 0.0f;
    }
    fader.meterRelease = mixer::FastPow10(kMeterReleaseDecibels / sampleRate);
    // Counted in frames: 2 s at 48000 Hz gives 96000.
    fader.holdLength = static_cast<int32_t>(kMeterHoldSeconds * sampleRate);
}

const AudioEffectDefinition& DuckVolumeDefinition()
{
    static const AudioEffectDefinition definition = [] {
        AudioEffectDefinition made = MakeDefinition("Duck Volume", kAudioEffectIsSideChainTarget, &DuckProcess);
        made.numParameters = kDuckParameterCount;
        made.create = &DuckCreate;
        made.release = &DuckRelease;
        made.setFloatParameter = &DuckSetFloatParameter;
        made.getFloatBuffer = &DuckGetFloatBuffer;
        made.parameterDefinitions = DuckParameters();
        return made;
    }();
    return definition;
}

const AudioEffectDefinition& ReceiveDefinition()
{
    static const AudioEffectDefinition definition = MakeDefinition("Receive", kAudioEffectIsSideChainTarget, &ReceiveProcess);
    return definition;
}

const AudioEffectDefinition& SendDefinition()
{
    // No create callback is set, so the MixerEffectRecord that SendProcess reads has to come in
    // through the effectData of CreateMixerEffectDSP; both faders need their FaderState the same
    // way.
    static const AudioEffectDefinition definition = MakeDefinition("Send", 0, &SendProcess);
    return definition;
}

const AudioEffectDefinition& EmbeddedFaderDefinition()
{
    static const AudioEffectDefinition definition = MakeDefinition("EmbeddedFader", 0, &FaderProcess);
    return definition;
}

const AudioEffectDefinition& VUFaderDefinition()
{
    // Shares its callback with the embedded fader; the flags in the FaderState choose between gain
    // and level tracking.
    static const AudioEffectDefinition definition = MakeDefinition("VUFader", 0, &FaderProcess);
    return definition;
}

AudioKit::DSP* CreateMixerEffectDSP(AudioKit::System* system, const AudioEffectDefinition& definition, void* effectData,
                                    float* sideChainBuffer)
{
    // Takes the definition by address, so it has to outlive the unit; the static records above do.
    AudioPluginEntry entry(&definition);
    AudioKit::DSP* dsp = entry.CreateDSP(system, effectData, sideChainBuffer, nullptr);
    entry.Release(); // the unit's state keeps the holder
    return dsp;
}
