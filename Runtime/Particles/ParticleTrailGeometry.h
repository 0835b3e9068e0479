#pragma once

// The ribbons of trail particles: each particle with recorded points drags a camera-facing strip
// from its position through its history, written by one job per renderer into the trail chunk.

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

class ParticleStorage;

// The input of one trail job, filled on the main thread from the renderer's quad or mesh record.
struct alignas(16) ParticleTrailJobData
{
    ParticleStorage* storage = nullptr;
    ParticleRenderModules modules;
    // Into view space from the space the points are in.
    Matrix4x4f toView;
    Matrix4x4f cameraToWorld;
    Matrix4x4f localToWorld;
    Vector3f systemScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool sizeAffectsWidth = false;
    bool inheritColor = false;
    bool meshParticles = false;
    // The points are in world space while the particles are not.
    bool worldPoints = false;
};

class ParticleSystem;
struct ParticleRenderJobData;

// From the renderer's filled quad or mesh record and its system (the storage without a reference:
// the preparation takes it once the trail job is scheduled).
void FillParticleTrailJobData(ParticleTrailJobData& trail, const ParticleRenderJobData& record, ParticleSystem& system, bool meshParticles);

// The vertices of the storage's trail job: what its rings need, at most one line chunk.
uint32_t CountTrailVertices(const ParticleStorage& storage);

// Writes the ribbons of every particle with history at `out`, exactly `vertexCount` vertices: a
// particle whose ribbon would pass that gets none, nor do the particles after it, and the room
// left repeats the last vertex written (degenerate triangles of the strip). Returns the ribbon
// vertices written.
uint32_t GenerateParticleTrails(uint8_t* out, uint32_t vertexCount, const ParticleTrailJobData& job);
// The job function of the trail set (the record's storage reference is dropped here).
void ParticleTrailGeometryJob(void* job);
