#include <cmath>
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

// x * 0 is 0 for every finite x and NaN for NaN and the infinities.
bool AllFinite(const float* samples, size_t count)
{
    float probe = 0.0f;
    for (size_t i = 0; i < count; ++i)
        probe += samples[i] * 0.0f;
    return probe == 0.0f;
}
} // namespace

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
    const bool runs = unit->m_Description.read != nullptr && !unit->m_Bypass.load(std::memory_order_relaxed);
    float* sum = runs ? unit->m_In : unit->m_Out;
    const float unitGain = unit->m_Group != nullptr ? unit->m_Group->UnitGain() : 1.0f;
    bool first = true;
    for (DSPConnection* connection : unit->m_Inputs)
    {
        const float* in = ProcessUnit(connection->m_Input);
        const float gain = connection->m_Mix.load(std::memory_order_relaxed) * unitGain;
        if (first)
            ScaleInto(sum, in, gain, count);
        else
            MultiplyAdd(sum, in, gain, count);
        first = false;
    }
    if (first)
        std::memset(sum, 0, count * sizeof(float));
    if (runs)
    {
        const int result = unit->m_Description.read(&unit->m_State, sum, unit->m_Out, m_BlockLength, m_MixChannels,
                                                    m_MixChannels);
        // A unit that fails or produces non-finite samples is silent for this block.
        if (result != kOK || !AllFinite(unit->m_Out, count))
        {
            std::memset(unit->m_Out, 0, count * sizeof(float));
            m_SilencedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return unit->m_Out;
}

void System::MixBlock(float* out)
{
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
