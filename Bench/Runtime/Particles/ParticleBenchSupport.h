/*
 * Fills a storage with predictable particles for the benchmarks, which then overwrite just the
 * channels they care about.
 */
#pragma once

#include "Runtime/Particles/ParticleStorage.h"

// `count` particles added to `storage`, still (no velocity), size 1, white, a tenth into their
// lives, each at positionOf(i) with rotation rotationOf(i).
template <class Position, class Rotation>
void AddStillBenchParticles(ParticleStorage& storage, int count, Position&& positionOf, Rotation&& rotationOf)
{
    // Read back after AddParticles: the loop and CloseGap use this count, not `count`.
    int requested = count, oldCount = 0;
    const int first = storage.AddParticles(count, requested, oldCount);
    // The callbacks get the storage index, which starts at 0 only if the storage was empty.
    for (int i = first; i < first + requested; ++i)
    {
        const Vector3f p = positionOf(i);
        storage.positionX[i] = p.x;
        storage.positionY[i] = p.y;
        storage.positionZ[i] = p.z;
        storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
        storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
        storage.rotationZ[i] = rotationOf(i);
        storage.sizeX[i] = 1.0f;
        storage.agePercent[i] = 10.0f;
        storage.inverseLifetime[i] = 1.0f;
        // Seeding by index makes each run repeat.
        storage.randomSeed[i] = static_cast<uint32_t>(i);
        storage.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    // Comes last, once the whole new range has been written.
    storage.CloseGap(first, oldCount, requested);
}
