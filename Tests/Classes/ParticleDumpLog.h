#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"

// The per-frame dump the game test's ParticleDump script logs, read back, and the update step replayed
// on known particles to check it against.
struct DumpedParticle
{
    float x = 0, y = 0, z = 0, age = 0;
};

struct ParticleFrameDump
{
    float dt = 0;
    float time = 0;   // the frame clock's time (Time.time)
    float played = 0; // what the frame moved the particles: dt, or 0 where the clock stood (the frame after a reset or a load)
    int count = -1;
    int state = -1;
    int listed = -1;
    std::vector<DumpedParticle> particles;
};

// Frame number to that frame's dump.
using ParticleSystemDump = std::map<int, ParticleFrameDump>;

// Floats are logged in round-trip form, so scanning gives back the engine's values bit for bit.
inline std::map<std::string, ParticleSystemDump> ReadParticleDump(const std::string& log)
{
    std::map<std::string, ParticleSystemDump> systems;
    char name[32];
    for (size_t at = log.find("particles "); at != std::string::npos; at = log.find("particles ", at + 1))
    {
        int frame = 0;
        ParticleFrameDump dump;
        if (std::sscanf(log.c_str() + at, "particles %31s %d: dt %f count %d state %d listed %d time %f", name, &frame, &dump.dt, &dump.count,
                        &dump.state, &dump.listed, &dump.time) >= 6)
            systems[name][frame] = dump;
    }
    for (size_t at = log.find("particle "); at != std::string::npos; at = log.find("particle ", at + 1))
    {
        int frame = 0;
        DumpedParticle p;
        if (std::sscanf(log.c_str() + at, "particle %31s %d: %f %f %f age %f", name, &frame, &p.x, &p.y, &p.z, &p.age) == 6)
            systems[name][frame].particles.push_back(p);
    }
    for (auto& [system, frames] : systems)
    {
        float previousTime = 0.0f;
        for (auto& [frame, dump] : frames)
        {
            dump.played = dump.time != previousTime ? dump.dt : 0.0f;
            previousTime = dump.time;
        }
    }
    return systems;
}

// The seconds by the end of `lastFrame` that a particle of a burst at the cycle's start has moved:
// such a particle is born at the end of the first step that plays time and moves from the next
// frame on.
inline float PlayedSinceStartBurst(const ParticleSystemDump& frames, int lastFrame)
{
    float played = 0.0f;
    bool born = false;
    for (const auto& [frame, dump] : frames)
    {
        if (frame > lastFrame)
            break;
        if (born)
            played += dump.played;
        born = born || dump.played > 0.0f;
    }
    return played;
}

// A particle as the update step should move it: position, constant velocity, age in percent.
struct ReplayedParticle
{
    float x, y, z;
    float vx, vy, vz;
    float inverseLifetime;
    float age;
};

// One frame of the update step: the delta into pending time, consumed in equal sub-steps no longer
// than the maximum particle step, each ageing, moving and killing.
inline void ReplayParticleFrame(std::vector<ReplayedParticle>& particles, float& pending, float dt)
{
    const float step =
        ParticleSystem::ComputeParticleTimeStep(false, dt, TimeManager::kDefaultFixedTimestep, TimeManager::kDefaultMaximumParticleDeltaTime);
    // A frame that plays no time takes no step.
    if (!(step > 0.0f))
        return;
    pending += dt;
    while (pending >= step)
    {
        for (ReplayedParticle& p : particles)
        {
            p.age = std::min(p.age + step * 100.0f * p.inverseLifetime, 100.00001f);
            p.x += p.vx * step;
            p.y += p.vy * step;
            p.z += p.vz * step;
        }
        particles.erase(std::remove_if(particles.begin(), particles.end(), [](const ReplayedParticle& p) { return p.age > 100.0f; }),
                        particles.end());
        pending -= step;
    }
}
