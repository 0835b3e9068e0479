#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Audio/AudioKitOutput.h"
#include "Platform/Audio/AudioKitSystem.h"

// The mixer: one block at a time, the graph is pulled from the root unit. Each unit sums its inputs
// (each scaled by its connection's mix and, for a group's own unit, the group's gain) into its block,
// then runs its read callback over that sum. Buffers belong to the units (made when a unit is made),
// so a block allocates nothing.
namespace AudioKit
{
namespace
{
// The block loops in SSE2 where the target has it (four samples a step, the rest one by one): the
// build's optimisation level leaves loops of unknown length scalar.
void ScaleInto(float* __restrict out, const float* __restrict in, float gain, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(in + i), g));
#endif
    for (; i < count; ++i)
        out[i] = in[i] * gain;
}

void MultiplyAdd(float* __restrict out, const float* __restrict in, float gain, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(_mm_loadu_ps(in + i), g)));
#endif
    for (; i < count; ++i)
        out[i] += in[i] * gain;
}

// A float is NaN or infinite when all its exponent bits are set: with the sign cleared, adding one
// exponent step carries such a value into the top bit, and no finite one.
bool AllFinite(const float* samples, size_t count)
{
    constexpr uint32_t kMagnitudeBits = 0x7fffffffu;
    constexpr uint32_t kExponentStep = 0x00800000u;
    constexpr uint32_t kCarryBit = 0x80000000u;
    uint32_t carried = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i magnitude = _mm_set1_epi32(static_cast<int>(kMagnitudeBits));
    const __m128i step = _mm_set1_epi32(static_cast<int>(kExponentStep));
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        const __m128i bits = _mm_castps_si128(_mm_loadu_ps(samples + i));
        any = _mm_or_si128(any, _mm_add_epi32(_mm_and_si128(bits, magnitude), step));
    }
    carried = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(any))) != 0 ? kCarryBit : 0u;
#endif
    for (; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof(bits));
        carried |= (bits & kMagnitudeBits) + kExponentStep;
    }
    return (carried & kCarryBit) == 0;
}
} // namespace

// Sums the unit's inputs into sum, each scaled by its connection's mix and unitGain.
// The first input is scaled into sum, the others added to it.
static void AddInput(const DSPConnection& connection, float* sum, float unitGain, size_t count, bool first)
{
    const float gain = connection.MixRelaxed() * unitGain;
    if (first)
        ScaleInto(sum, connection.InputBlock(), gain, count);
    else
        MultiplyAdd(sum, connection.InputBlock(), gain, count);
}

static void SumInputs(const DSP::Connections& inputs, float* sum, float unitGain, size_t count)
{
    bool first = true;
    for (DSPConnection* connection : inputs)
    {
        AddInput(*connection, sum, unitGain, count, first);
        first = false;
    }
    if (first)
        std::memset(sum, 0, count * sizeof(float));
}

// Pulls each input and adds it into sum at once, while its block is still in the cache: the same
// sums in the same order as processing every input first and summing after.
const float* System::ProcessAndSumInputs(DSP* unit, float* sum, float unitGain, size_t count)
{
    bool first = true;
    for (DSPConnection* connection : unit->m_Inputs)
    {
        if (!RenderVoiceIntoSum(*connection, sum, unitGain, count, first))
        {
            ProcessUnit(connection->m_Input);
            AddInput(*connection, sum, unitGain, count, first);
        }
        first = false;
    }
    if (first)
        std::memset(sum, 0, count * sizeof(float));
    return sum;
}

// A sound channel's unit reached at a mix of exactly 1 (through units that only hand a single input
// on) renders its frames into the sum as it writes its own block: each sample is the one AddInput
// would take from the block, times 1. Frames read from samples in memory are left out of the block
// until something reads it (the check of a non-finite sum, a second reader of the unit).
// ProcessUnit's steps for the units passed, in the same order; false (nothing done) for any other.
bool System::RenderVoiceIntoSum(const DSPConnection& connection, float* sum, float unitGain, size_t count, bool first)
{
    constexpr size_t kMaxHandOns = 8;
    DSP* handOns[kMaxHandOns];
    size_t handOnCount = 0;
    float gain = connection.MixRelaxed() * unitGain;
    DSP* voice = connection.m_Input;
    for (;;)
    {
        if (gain != 1.0f || voice->m_Stamp == m_BlockStamp || !voice->m_Active.load(std::memory_order_relaxed))
            return false;
        const bool runs = voice->m_Description.read != nullptr && !voice->m_Bypass.load(std::memory_order_relaxed);
        if (runs)
            break;
        if (voice->m_Inputs.size() != 1 || handOnCount == kMaxHandOns)
            return false;
        handOns[handOnCount++] = voice;
        gain = voice->m_Inputs.front()->MixRelaxed() * (voice->m_Group != nullptr ? voice->m_Group->UnitGain() : 1.0f);
        voice = voice->m_Inputs.front()->m_Input;
    }
    if (!voice->m_Inputs.empty() || voice->m_Description.read != &Channel::UnitRead || m_MixChannels != 2)
        return false;
    for (size_t i = 0; i < handOnCount; ++i)
        handOns[i]->m_Stamp = m_BlockStamp;
    voice->m_Stamp = m_BlockStamp;
    voice->m_Result = voice->m_Out;
    if (!voice->m_InputZeroed)
        std::memset(voice->m_In, 0, count * sizeof(float));
    voice->m_InputZeroed = true;
    void* userData = nullptr;
    voice->getUserData(&userData);
    Channel* channel = static_cast<Channel*>(userData);
    size_t summed = 0;
    if (channel != nullptr)
    {
        summed = size_t(channel->Render(voice->m_Out, m_BlockLength, m_MixChannels, BlockClock(), voice->m_In, sum, first)) *
                 static_cast<size_t>(m_MixChannels);
        if (channel->m_OwedRuns != 0)
        {
            channel->m_NextOwing = m_OwingChannels;
            m_OwingChannels = channel;
        }
    }
    else
        std::memset(voice->m_Out, 0, count * sizeof(float));
    for (size_t i = handOnCount; i-- > 0;)
        handOns[i]->m_Result = voice->m_Out;
    // The frames past the rendered ones (silence, an end) as AddInput adds them, at the mix of 1.
    if (first)
        ScaleInto(sum + summed, voice->m_Out + summed, 1.0f, count - summed);
    else
        MultiplyAdd(sum + summed, voice->m_Out + summed, 1.0f, count - summed);
    return true;
}

void System::WriteOwedBlocks()
{
    for (Channel* channel = m_OwingChannels; channel != nullptr; channel = channel->m_NextOwing)
        channel->WriteOwedFrames();
    m_OwingChannels = nullptr;
}

const float* System::ProcessUnit(DSP* unit)
{
    if (unit->m_Stamp == m_BlockStamp)
    {
        // A unit read a second time: its block (or its input's) may be one a sum got first.
        if (m_OwingChannels != nullptr)
            WriteOwedBlocks();
        return unit->m_Result;
    }
    unit->m_Stamp = m_BlockStamp;
    unit->m_Result = unit->m_Out;
    const size_t count = static_cast<size_t>(m_BlockLength) * static_cast<size_t>(m_MixChannels);
    if (!unit->m_Active.load(std::memory_order_relaxed))
    {
        std::memset(unit->m_Out, 0, count * sizeof(float));
        return unit->m_Out;
    }
    const bool runs = unit->m_Description.read != nullptr && !unit->m_Bypass.load(std::memory_order_relaxed);
    const float unitGain = unit->m_Group != nullptr ? unit->m_Group->UnitGain() : 1.0f;
    // A unit that would only copy its single input hands that block on (a source's groups, an idle
    // group): the sum is checked where several inputs meet, and the root checks what reaches the bus.
    if (!runs && unit->m_Inputs.size() == 1 && unit->m_Inputs.front()->MixRelaxed() * unitGain == 1.0f)
    {
        DSP* input = unit->m_Inputs.front()->m_Input;
        ProcessUnit(input);
        unit->m_Result = input->m_Result;
        return unit->m_Result;
    }
    float* sum = runs ? unit->m_In : unit->m_Out;
    // A sound channel's unit has no inputs and never writes its input block: zeroed once is enough.
    if (runs && unit->m_Inputs.empty() && unit->m_Description.read == &Channel::UnitRead)
    {
        if (!unit->m_InputZeroed)
            std::memset(sum, 0, count * sizeof(float));
        unit->m_InputZeroed = true;
    }
    else
    {
        unit->m_InputZeroed = false;
        ProcessAndSumInputs(unit, sum, unitGain, count);
    }
    // Inputs are checked where they meet (one scan per sum, not per input): on the rare non-finite
    // sum, every input that produced NaN or infinity is silenced for the block and counted, and the
    // sum is made again; a sum that still overflows is silenced itself.
    if (!unit->m_Inputs.empty() && !AllFinite(sum, count))
    {
        WriteOwedBlocks();
        for (DSPConnection* connection : unit->m_Inputs)
        {
            DSP* input = connection->m_Input;
            if (!AllFinite(input->m_Result, count))
            {
                std::memset(input->m_Result, 0, count * sizeof(float));
                m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
            }
        }
        SumInputs(unit->m_Inputs, sum, unitGain, count);
        if (!AllFinite(sum, count))
        {
            std::memset(sum, 0, count * sizeof(float));
            m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (runs)
    {
        const int result = unit->m_Description.read(&unit->m_State, sum, unit->m_Out, m_BlockLength, m_MixChannels,
                                                    m_MixChannels);
        // A unit that fails is silent for this block (its non-finite samples are caught downstream).
        if (result != kOK)
        {
            std::memset(unit->m_Out, 0, count * sizeof(float));
            m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return unit->m_Out;
}

void System::MixBlock(float* out)
{
    const auto started = std::chrono::steady_clock::now();
    const size_t count = static_cast<size_t>(m_BlockLength) * static_cast<size_t>(m_MixChannels);
    {
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        ++m_BlockStamp;
        const float* mixed = ProcessUnit(m_Root);
        // Blocks still owed are read by nothing more this block; the next render starts them again.
        m_OwingChannels = nullptr;
        if (AllFinite(mixed, count))
        {
            std::memcpy(out, mixed, count * sizeof(float));
        }
        else
        {
            // Sums of finite samples can still overflow: the bus never sees the result.
            std::memset(out, 0, count * sizeof(float));
            m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
    m_DSPClock.fetch_add(m_BlockLength, std::memory_order_acq_rel);
    const auto spent = std::chrono::steady_clock::now() - started;
    m_MixNanoseconds.fetch_add(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()),
                               std::memory_order_relaxed);
}

void System::pullFrames(float* out, unsigned frames)
{
    std::lock_guard<std::mutex> lock(m_PullLock);
    const size_t channels = static_cast<size_t>(m_MixChannels);
    while (frames > 0)
    {
        if (m_PendingOffset == m_BlockLength)
        {
            MixBlock(m_Pending);
            m_PendingOffset = 0;
        }
        const unsigned take = std::min(frames, m_BlockLength - m_PendingOffset);
        std::memcpy(out, m_Pending + m_PendingOffset * channels, take * channels * sizeof(float));
        out += take * channels;
        frames -= take;
        m_PendingOffset += take;
    }
}

int System::mixManual(float* out, unsigned frames)
{
    if (!m_Initialized || m_OutputObject == nullptr)
        return Fail(kErrUninitialized, "mixManual");
    if (!m_OutputObject->IsManual())
        return Fail(kErrUnsupported, "mixManual");
    if (out == nullptr && frames > 0)
        return Fail(kErrInvalidParam, "mixManual");
    pullFrames(out, frames);
    return kOK;
}
} // namespace AudioKit
