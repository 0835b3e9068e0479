#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Physics/RaycastHit.h"

class Collider;
class GameObject;
struct Ray;
enum class QueryTriggerInteraction : int32_t;

// One 16-byte row of a particle packet: four lanes side by side.
struct alignas(16) ParticleQueryRow
{
    float lanes[4];
};

// Four particles: row 0 the particle index (int32 bits), rows 1-3 segment start x, y, z, rows 4-6 the end,
// row 7 the sphere radius, row 8 (collider test only) the result (int32 bits). A lane whose index is not
// below the particle count is a spare lane.
struct ParticleQueryPacket
{
    static constexpr int kIndexRow = 0;
    static constexpr int kStartRow = 1;
    static constexpr int kEndRow = 4;
    static constexpr int kRadiusRow = 7;
    static constexpr int kResultRow = 8;
    ParticleQueryRow rows[9];

    int32_t GetInt(int row, int lane) const;
    void SetInt(int row, int lane, int32_t value);
    Vector3f GetStart(int lane) const { return Vector3f(rows[1].lanes[lane], rows[2].lanes[lane], rows[3].lanes[lane]); }
    Vector3f GetEnd(int lane) const { return Vector3f(rows[4].lanes[lane], rows[5].lanes[lane], rows[6].lanes[lane]); }
};

struct ParticleSceneHit
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f sphereCenter;
    int32_t colliderInstanceID;
    int32_t bodyOrColliderInstanceID;
};

// The IRaycast of the physics module: ray casts for camera picking and the particle queries.
class KitRaycast : public IRaycast
{
public:
    virtual void SweepParticlesAgainstScene(const dynamic_array<ParticleQueryPacket>& packets, int particleCount,
                                            dynamic_array<ParticleSceneHit>& hitsOut, uint32_t layerMask, bool includeDynamic,
                                            int maxCandidates, QueryTriggerInteraction queryTriggerInteraction, bool acceptInitialOverlap);
    virtual void TestParticlesAgainstColliders(dynamic_array<ParticleQueryPacket>& packets, Collider* const* colliders, int colliderCount);
    virtual bool Raycast(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, RaycastHit& hitOut, float maxDistance);
    virtual void RaycastAll(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, dynamic_array<RaycastHit>& hitsOut,
                            float maxDistance);
    virtual GameObject* GetHitGameObject(const RaycastHit& hit);
};
