#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Audio/AudioKitOutput.h"
#include "Platform/Audio/AudioKitSystem.h"

// The outputs without a device: the manual one (mixing happens in System::mixManual) and the timed
// one, whose mixer thread pulls one block per block duration and drops it.
namespace AudioKit
{
namespace
{
class ManualOutput final : public Output
{
public:
    bool Start() override { return true; }
    void Stop() override {}
    bool IsManual() const override { return true; }
};

class TimedNullOutput final : public Output
{
public:
    TimedNullOutput(System* system, const OutputFormat& format) : m_System(system), m_Format(format) {}
    ~TimedNullOutput() override { Stop(); }

    bool Start() override
    {
        const size_t samples = static_cast<size_t>(m_Format.blockLength) * static_cast<size_t>(m_Format.channels);
        m_Block = static_cast<float*>(KitAlloc(samples * sizeof(float), kMemoryDSPBuffer));
        if (m_Block == nullptr)
            return false;
        m_Running.store(true);
        m_Thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override
    {
        if (m_Thread.joinable())
        {
            m_Running.store(false);
            m_Thread.join();
        }
        KitFree(m_Block, kMemoryDSPBuffer);
        m_Block = nullptr;
    }

    bool IsManual() const override { return false; }

private:
    // Keeps to the output rate against a steady clock; after a stall it catches up at most one block
    // at a time rather than bursting.
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto blockDuration = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_Format.blockLength) / m_Format.rate));
        auto next = Clock::now();
        while (m_Running.load())
        {
            m_System->pullFrames(m_Block, m_Format.blockLength);
            next += blockDuration;
            const auto now = Clock::now();
            if (next < now - blockDuration)
                next = now;
            std::this_thread::sleep_until(next);
        }
    }

    System* m_System;
    OutputFormat m_Format;
    float* m_Block = nullptr;
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};
} // namespace

Output* CreateManualOutput()
{
    return KitNew<ManualOutput>();
}

Output* CreateTimedNullOutput(System* system, const OutputFormat& format)
{
    return KitNew<TimedNullOutput>(system, format);
}

void DestroyOutput(Output* output)
{
    KitDelete(output);
}
} // namespace AudioKit
