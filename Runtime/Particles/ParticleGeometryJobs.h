#pragma once

#include <cstdint>

// The geometry jobs of a camera pass: each renderer's job record filled from its camera and system,
// the quad and mesh job sets laid out on the device's dynamic-chunk job records, and the job itself.

class Camera;
class ParticleSystem;
class ParticleSystemRenderer;
class Matrix4x4f;
class ParticleStorage;
struct MeshParticleBatchInfo;
struct ParticleSortEntry;
struct ParticleRenderJobData;

// Matrices, depth plane, size limits, camera velocity, system scale and the sheet's tiles.
void FillParticleRenderJobData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera& camera, const Matrix4x4f& worldToCamera,
                               ParticleRenderJobData& job, float viewWidthAtFarPlane);
// The job function of the quad set (a record without storage writes the shared quad indices) and
// the release of a set's block once the device is done with it.
void ParticleGeometryJob(void* job);
void FreeParticleGeometryJobSet(void* header);

// Mesh particles: the usable cached meshes (each referenced, with a strip mesh's triangle list
// copied for the job) and the pieces of fewer than 65535 vertices, at most eight; past the eighth
// the particles get no geometry and a warning is logged. A mesh whose indices name vertices it
// lacks ends the usable meshes. With several meshes the particles are walked in the order the job
// `sortedBy` (when given) sorts them into, so the job's pieces end where these do.
void PrepareMeshParticleBatches(const ParticleSystemRenderer& renderer, MeshParticleBatchInfo& batches, const ParticleStorage& storage,
                                const ParticleRenderJobData* sortedBy = nullptr);
// The pieces over the batch info's meshes, the particles in `order` (storage order when null); false
// when the eighth piece closed before the last particle.
bool ComputeMeshParticleBatches(MeshParticleBatchInfo& batches, const ParticleStorage& storage, const ParticleSortEntry* order = nullptr);
// The mesh a particle draws among `meshCount` (the lower mesh at a shared border; -1 for none).
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
// Drops the mesh references (and copied indices) a preparation took; the job does it after writing.
void ReleaseMeshParticleBatchMeshes(MeshParticleBatchInfo& batches);
