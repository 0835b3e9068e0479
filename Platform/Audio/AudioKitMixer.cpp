#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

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
void ScaleInto(float* __restrict out, const float* __restrict in, float gain, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] * gain;
}

void MultiplyAdd(float* __restrict out, const float* __restrict in, float gain, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] += in[i] * gain;
}

// A float is NaN or infinite when all its exponent bits are set. An integer OR-reduction, so the
// compiler vectorises it (a float sum would have to run in order).
bool AllFinite(const float* samples, size_t count)
{
    constexpr uint32_t kExponentBits = 0x7f800000u;
    uint32_t nonFinite = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof(bits));
        nonFinite |= static_cast<uint32_t>((bits & kExponentBits) == kExponentBits);
    }
    return nonFinite == 0;
}
} // namespace

// Sums the unit's inputs into sum, each scaled by its connection's mix and unitGain.
static void SumInputs(const DSP::Connections& inputs, float* sum, float unitGain, size_t count)
{
    bool first = true;
    for (DSPConnection* connection : inputs)
    {
        const float gain = connection->MixRelaxed() * unitGain;
        if (first)
            ScaleInto(sum, connection->InputBlock(), gain, count);
        else
            MultiplyAdd(sum, connection->InputBlock(), gain, count);
        first = false;
    }
    if (first)
        std::memset(sum, 0, count * sizeof(float));
}

const float* System::ProcessUnit(DSP* unit)
{
    if (unit->m_Stamp == m_BlockStamp)
        return unit->m_Out;
    unit->m_Stamp = m_BlockStamp;
    const size_t count = static_cast<size_t>(m_BlockLength) * static_cast<size_t>(m_MixChannels);
    if (!unit->m_Active.load(std::memory_order_relaxed))
    {
        std::memset(unit->m_Out, 0, count * sizeof(float));
        return unit->m_Out;
    }
    for (DSPConnection* connection : unit->m_Inputs)
        ProcessUnit(connection->m_Input);
    const bool runs = unit->m_Description.read != nullptr && !unit->m_Bypass.load(std::memory_order_relaxed);
    float* sum = runs ? unit->m_In : unit->m_Out;
    const float unitGain = unit->m_Group != nullptr ? unit->m_Group->UnitGain() : 1.0f;
    SumInputs(unit->m_Inputs, sum, unitGain, count);
    // Inputs are checked where they meet (one scan per sum, not per input): on the rare non-finite
    // sum, every input that produced NaN or infinity is silenced for the block and counted, and the
    // sum is made again; a sum that still overflows is silenced itself.
    if (!unit->m_Inputs.empty() && !AllFinite(sum, count))
    {
        for (DSPConnection* connection : unit->m_Inputs)
        {
            DSP* input = connection->m_Input;
            if (!AllFinite(input->m_Out, count))
            {
                std::memset(input->m_Out, 0, count * sizeof(float));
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
