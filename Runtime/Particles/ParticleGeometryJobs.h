#pragma once

// The geometry jobs of a camera pass: each quad renderer's job record filled from its camera and
// system, the job set laid out on the device's dynamic-chunk job records, and the job itself.

class Camera;
class ParticleSystem;
class ParticleSystemRenderer;
class Matrix4x4f;
struct ParticleRenderJobData;

// Matrices, depth plane, size limits, camera velocity, system scale and the sheet's tiles.
void FillParticleRenderJobData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera& camera, const Matrix4x4f& worldToCamera,
                               ParticleRenderJobData& job, float viewWidthAtFarPlane);
// The job function of the quad set (a record without storage writes the shared quad indices) and
// the release of a set's block once the device is done with it.
void ParticleGeometryJob(void* job);
void FreeParticleGeometryJobSet(void* header);
