#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Physics2D/Physics2DColliderPairSet.h"

class Collider2D;
class PhysicsBody2D;
struct Physics2DJointRecord;
struct Physics2DStepRecord;
struct TypeRecord;

// The 2D physics module's interface implementation: the registered rigid bodies (64 buckets, walked in
// order after each step), the per-step components, the joints tested for breaking, the interpolated
// bodies and the collider pairs that never collide. Made by the module's engine initialisation,
// destroyed by its cleanup. Main thread.
class Physics2DManager final : public IPhysics2D
{
public:
    static constexpr int kBucketCount = 64;
    // A step shorter than this evaluates no joint reaction, so it breaks no joint.
    static constexpr float kMinimumBreakStep = 0.0001f;

    Physics2DManager();
    ~Physics2DManager() override;
    Physics2DManager(const Physics2DManager&) = delete;
    Physics2DManager& operator=(const Physics2DManager&) = delete;

    // One fixed step: previous poses, the world step with the settings' iteration counts, the write-back
    // of every body in bucket order, the per-step components, joint breaks, then the step's contact
    // messages (no immediate destruction inside either).
    void Simulate() override;
    void InterpolatePoses() override;
    void CreateScriptCollision2D(const Collision2D& record, ScriptCollision2D& out) override;
    System::Object* CreateScriptCollision2DObject(const Collision2D& record) override;
    Vector2f GetBodyVelocity(const PhysicsBody2D* body) override;
    bool GetBodyKinematicContacts(const PhysicsBody2D* body) override;
    // The queries of Physics2DQueries.h.
    bool GetRayIntersection(const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitMessageTarget(const RaycastHit2D& hit) override;
    void CastParticles2D(const ParticleCastPacket2D* packets, int liveCount, dynamic_array<ParticleCollision2D>& results,
                         uint32_t layerMask) override;
    int GetCollidersFromInstanceIDs(const int32_t* ids, int count, dynamic_array<Collider2D*>& colliders) override;
    void MarkParticlesInsideColliders(ParticleInsidePacket2D* packets, int packetCount, Collider2D* const* colliders,
                                      int colliderCount) override;

    // Links a body with a library body into its bucket (PhysicsBody2D::GetBucket); RemoveBody unlinks it
    // from every list.
    void AddBody(PhysicsBody2D& body);
    void RemoveBody(PhysicsBody2D& body);
    void AddStepComponent(Physics2DStepRecord& record);
    void AddJoint(Physics2DJointRecord& record);
    // The next Simulate rebuilds the interpolated list from the buckets.
    void RequestInterpolationListRebuild() { m_RebuildInterpolationList = true; }

    // Pairs that never collide; the pair is unordered.
    void IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore);
    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const;

    const dynamic_array<const TypeRecord*>& GetColliderTypes() const { return m_ColliderTypes; }
    bool AreTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    bool IsInterpolated(PhysicsBody2D& body) const;

private:
    // Sets or clears the "OnTransformChanged" bit of every collider class in the dispatch table, and
    // with bodies that of the body class too.
    void SetTransformMessagesEnabled(bool enabled, bool bodies = false);
    void BreakJoints(float dt);

    Physics2DColliderPairSet m_IgnoredPairs;
    ListElement m_BodyBuckets[kBucketCount];
    ListElement m_StepComponents;
    ListElement m_Joints;
    ListElement m_Interpolated;
    dynamic_array<const TypeRecord*> m_ColliderTypes{MemoryLabel::Physics};
    // By collider class, then the body class, while silenced.
    dynamic_array<bool> m_SavedTransformBits{MemoryLabel::Physics2D};
    bool m_TransformMessagesEnabled = true;
    bool m_RebuildInterpolationList = true;
};

// False when a equals b or either is null; the manager's answer otherwise.
bool IsCollisionIgnored(const Physics2DManager& manager, const Collider2D* a, const Collider2D* b);
