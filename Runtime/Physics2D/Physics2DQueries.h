#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics2D/Kit/b2Queries.h"

class Collider2D;
class GameObject;
class IPhysics2D;
class b2RigidBody;

// One collider found by a query; the script's record has the same fields in this order.
struct RaycastHit2D
{
    Vector2f centroid = Vector2f::zero; // ray: the hit point; cast: the cast shape's position at impact
    Vector2f point = Vector2f::zero;
    Vector2f normal = Vector2f::zero; // away from the hit collider
    float distance = 0.0f;
    float fraction = 0.0f; // along the query, 0 at its start
    Collider2D* collider = nullptr;
};

// Four particles of a particle system (lanes), as the 2D collision pass reads them.
struct ParticleCastPacket2D
{
    int32_t index[4];
    float x[4];
    float y[4];
    float z[4];
    float nextX[4];
    float nextY[4];
    float unused[4];
    float radius[4];
};
static_assert(sizeof(ParticleCastPacket2D) == 128);

struct ParticleInsidePacket2D
{
    int32_t index[4];
    float x[4];
    float y[4];
    float z[4];
    float nextX[4];
    float nextY[4];
    float nextZ[4];
    float radius[4];
    int32_t inside[4]; // set to 1 for a particle inside or passing through a given collider
};
static_assert(sizeof(ParticleInsidePacket2D) == 144);

// A particle's hit of a 2D collider.
struct ParticleCollision2D
{
    int32_t particleIndex = 0;
    Vector3f position = Vector3f::zero;
    Vector3f direction = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f hitPosition = Vector3f::zero;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0; // the collider's body component, else the collider
};

// The depth range of a query: infinities become the largest floats, and a range whose minimum is not
// below its maximum is swapped.
void NormaliseDepthRange(float& minDepth, float& maxDepth);

// The tests every query makes of a library collider's owner: a sensor while queries ignore triggers, the
// ignored collider, no game object or a layer outside the mask, and the world z outside the depth range.
struct Query2DFilter
{
    uint32_t layerMask = ~0u;
    float minDepth = -3.4028235e38f;
    float maxDepth = 3.4028235e38f;
    const Collider2D* ignoredCollider = nullptr;

    // The owner when the library collider passes, else null.
    Collider2D* Accept(const b2Collider* collider) const;
};

// Collects every collider along a segment (b2WorldRayCallback: never clips the ray), one hit each with its
// smallest fraction.
class Raycast2DQuery final : public b2WorldRayCallback
{
public:
    Raycast2DQuery(Vector2f origin, Vector2f end, const Query2DFilter& filter, dynamic_array<RaycastHit2D>& results)
        : m_Filter(filter), m_Origin(origin), m_End(end), m_Results(results)
    {
    }
    float Report(b2Collider* collider, b2Vector point, b2Vector normal, float fraction) override;
    // Start-point overlaps first (forced, or when the settings allow them), then the segment's hits sorted
    // by fraction. The hit count.
    int RaycastCollectAll(bool forceStartInColliders);

private:
    Query2DFilter m_Filter;
    Vector2f m_Origin;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>& m_Results;
};

// A shape swept from start to end: candidates from the swept bounds, impact times against them, a
// hit per collider at its earliest impact.
class Cast2DQueryBase : public b2WorldProxyCallback
{
public:
    struct Candidate
    {
        b2ColliderProxy proxy;
        b2Pose ownerPose;
        float fraction = 3.4028235e38f;
        float distance = 0.0f;
        b2Pose castPose;
    };

    Cast2DQueryBase(Vector2f start, Vector2f end, const Query2DFilter& filter, bool ignoreOwnBody,
                    dynamic_array<RaycastHit2D>& results);
    bool Report(const b2ColliderProxy& proxy) override;
    // The hit count.
    int Run(bool forceStartInColliders);

protected:
    // The cast shape at the local origin (a circle at (0, 0), its radius).
    virtual const b2ShapeGeometry& GetShape() = 0;
    // The hit of a candidate with the cast shape at its impact pose; false when they do not touch.
    virtual bool ComputeHit(const Candidate& candidate, RaycastHit2D& hit) = 0;

    Vector2f m_Start;
    Vector2f m_End;
    Query2DFilter m_Filter;
    const b2RigidBody* m_IgnoredBody = nullptr;
    dynamic_array<RaycastHit2D>& m_Results;
    dynamic_array<Candidate> m_Candidates{MemoryLabel::DynamicArray};
};

class CircleCast2DQuery final : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(Vector2f start, Vector2f end, float radius, const Query2DFilter& filter, bool ignoreOwnBody,
                      dynamic_array<RaycastHit2D>& results);

protected:
    const b2ShapeGeometry& GetShape() override;
    bool ComputeHit(const Candidate& candidate, RaycastHit2D& hit) override;

private:
    b2ShapeGeometry m_Circle;
    float m_Radius;
};

// Colliders whose shape holds a point, once each.
class OverlapPointQuery2D final : public b2WorldQueryCallback
{
public:
    OverlapPointQuery2D(Vector2f point, const Query2DFilter& filter, dynamic_array<Collider2D*>& results)
        : m_Point(point), m_Filter(filter), m_Results(results)
    {
    }
    bool Report(b2Collider* collider) override;

private:
    Vector2f m_Point;
    Query2DFilter m_Filter;
    dynamic_array<Collider2D*>& m_Results;
};

// Queries return how many hits they wrote. Non-finite arguments find nothing. Main thread, never while
// the world steps.
namespace Physics2D
{
// Up to maxCount colliders along origin + direction * distance, by fraction; an infinite distance runs
// 100000 units and gives fractions equal to the distance travelled.
int Raycast(IPhysics2D* manager, Vector2f origin, Vector2f direction, uint32_t layerMask, const Collider2D* ignoredCollider,
            bool startInColliders, RaycastHit2D* hits, int maxCount, float distance, float minDepth, float maxDepth);
// The 2D colliders a 3D ray passes through at their depths, nearest first along the ray.
int GetRayIntersectionAll(IPhysics2D* manager, const Ray& ray, uint32_t layerMask, const Collider2D* ignoredCollider,
                          dynamic_array<RaycastHit2D>& hits, float distance);
} // namespace Physics2D

int GetRayIntersectionInto(IPhysics2D* manager, const Ray& ray, uint32_t layerMask, const Collider2D* ignoredCollider,
                           RaycastHit2D* hits, int maxCount, float distance);
int CircleCast(Vector2f origin, Vector2f direction, uint32_t layerMask, const Collider2D* ignoredCollider, bool ignoreOwnBody,
               RaycastHit2D* hits, int maxCount, float radius, float distance, float minDepth, float maxDepth);
// Sorted by the colliders' world z, ascending.
int OverlapPoint(Vector2f point, uint32_t layerMask, const Collider2D* ignoredCollider, dynamic_array<Collider2D*>& colliders,
                 float minDepth, float maxDepth);
// The game object of the hit collider's body component (no search), else the collider's; null without one.
GameObject* GetHitMessageTarget(const RaycastHit2D& hit);
// liveCount particles in (liveCount + 3) / 4 packets, each cast as a circle over its move.
void CastParticles2D(const ParticleCastPacket2D* packets, int liveCount, dynamic_array<ParticleCollision2D>& results,
                     uint32_t layerMask);
void MarkParticlesInsideColliders(ParticleInsidePacket2D* packets, int packetCount, Collider2D* const* colliders,
                                  int colliderCount);
// The first Collider2D of each loaded object's game object; nothing is loaded. The number appended.
int GetCollidersFromInstanceIDs(const int32_t* ids, int count, dynamic_array<Collider2D*>& colliders);
