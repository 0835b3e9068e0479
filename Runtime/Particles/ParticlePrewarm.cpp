// Prewarm: the cycle time and emission state brought to a requested time without making the
// particles of all of it, and the tail that must still be simulated in full.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Times closer than this count as reached.
constexpr float kPrewarmTimeEpsilon = 0.0001f;
// The carried fraction is nudged up by this, so the tail's first particle is not lost to rounding.
constexpr float kPrewarmFractionNudge = 0.0001f;
constexpr float kMinimumPrewarmSpeed = 0.001f;

float LongestStartLifetime(const InitialModule& initial)
{
    return GetParameterRange(initial.startLifetime).second;
}
} // namespace

float ParticleSystem::GetSubEmitterChainLifetime(float parentLifetime) const
{
    dynamic_array<const ParticleSystem*> chain(MemoryLabel::TempAlloc);
    return SubEmitterChainLifetime(parentLifetime, chain);
}

float ParticleSystem::SubEmitterChainLifetime(float parentLifetime, dynamic_array<const ParticleSystem*>& chain) const
{
    const SubModule& sub = *m_SubModule;
    if (sub.subEmitters.empty())
        return 0.0f;
    dynamic_array<ParticleSystem*> systems(sub.subEmitters.size(), MemoryLabel::TempAlloc);
    int birth = 0, collision = 0, death = 0;
    const int total = sub.GetSubEmitters(systems.data(), nullptr, &birth, &collision, &death);
    chain.push_back(this);
    float result = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        const ParticleSystem* child = systems[static_cast<size_t>(i)];
        // A system already on this chain would lead round the same cycle again.
        if (child == nullptr || std::find(chain.begin(), chain.end(), child) != chain.end())
            continue;
        const float lifetime = parentLifetime + LongestStartLifetime(*child->m_InitialModule);
        result = std::max({result, lifetime, child->SubEmitterChainLifetime(lifetime, chain)});
    }
    chain.pop_back();
    return result;
}

bool ParticleSystem::PreparePrewarm(float& outTime, float t)
{
    const ParticleSystemMainSettings& settings = *m_Settings;
    ParticleSystemRuntimeState& state = *m_State;
    const TimeManager* time = GetTimeManager();
    const float h = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    const float longest = LongestStartLifetime(*m_InitialModule);
    const float duration = settings.lengthInSec;
    if (!settings.looping && longest + duration < t)
        return false;
    const float chain = m_SubModule->enabled ? GetSubEmitterChainLifetime(longest) : 0.0f;
    const float tail = std::max(chain, longest);
    float start = t - tail - std::fmod(t, h);
    outTime = std::fmod(t, h) + tail;
    if (!settings.prewarm)
    {
        start = std::max(start, 0.0f);
        outTime = std::min(outTime, t);
    }
    outTime /= std::max(settings.simulationSpeed, kMinimumPrewarmSpeed);

    const bool backwards = start < 0.0f;
    float m = start;
    if (backwards)
        m = start + duration * std::ceil(-start / duration);
    const float end = std::fabs(start) + m;
    state.time = std::fmod(m, duration);
    ParticleEmissionState emission;
    emission.Reset(settings.randomSeed);
    // A step lost in the magnitude of the times would never reach the end.
    if (!(h + end > end) || !(h + m > m))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                          GetInstanceID());
        return false;
    }
    if (end > m + kPrewarmTimeEpsilon)
    {
        const Vector3f still(0.0f, 0.0f, 0.0f);
        for (;;)
        {
            const float a = m + h;
            if (m_EmissionModule.enabled)
            {
                const float from = std::fmod(m, duration);
                const float to = std::fmod(a, duration);
                m_EmissionModule.CountRateOverDistance(emission, still, to, h, duration);
                int rateCount = 0;
                m_EmissionModule.CountRateOverTime(emission, rateCount, from, to, duration);
            }
            m = a;
            if (a + kPrewarmTimeEpsilon >= end)
                break;
        }
    }
    state.emissionState.fraction = (backwards ? 1.0f - emission.fraction : emission.fraction) + kPrewarmFractionNudge;
    return true;
}

void ParticleSystem::PrewarmIfRequested()
{
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(kParticleUpdateUseFixedStep | kParticleSimulateRestart, 0.0f);
}
