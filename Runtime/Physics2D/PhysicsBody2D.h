#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"
#include "Runtime/Physics2D/Physics2DListNode.h"

class MessageDispatchTable;
class PhysicsBody2D;
class b2Joint;

// A body's poses around the fixed steps, and the velocities a script set for the next write-back.
struct PhysicsBody2DSyncRecord
{
    explicit PhysicsBody2DSyncRecord(PhysicsBody2D* owner) : node(owner) {}

    Physics2DListNode<PhysicsBody2D> node; // in the manager's interpolated list
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity;
    Vector3f lastWrittenPosition = Vector3f::zero;
    Quaternionf lastWrittenRotation = Quaternionf::identity;
    Vector3f currentPosition = Vector3f::zero;
    Quaternionf currentRotation = Quaternionf::identity;
    Vector2f pendingLinearVelocity = Vector2f::zero;
    float pendingAngularVelocity = 0.0f;
    bool writing = false;
    bool hasPrevious = false;
    bool linearVelocityPending = false;
    bool angularVelocityPending = false;
};

// The engine's 2D rigid body, as far as the world needs one: while it is enabled on an active game
// object it owns one body of the 2D world, at the transform's position and angle about z, carrying
// the colliders of its game object. After each fixed step the manager writes the body's pose back to
// the transform. Not stored yet (its stored form arrives with the 2D components). Main thread.
class PhysicsBody2D : public Behaviour, public b2BodyOwner
{
    TAVIX_DECLARE_OBJECT(PhysicsBody2D, Behaviour)

public:
    // The component's own numbering of body kinds.
    enum Kind : int32_t
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraint : uint32_t
    {
        kFreezePositionX = 1u << 0,
        kFreezePositionY = 1u << 1,
        kFreezeRotation = 1u << 2
    };
    static constexpr int kBucketCount = 64;

    PhysicsBody2D(MemoryLabel label, ObjectCreationMode mode);
    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    b2RigidBody* GetBody() const { return m_Body; }
    int GetBucket() const { return m_Bucket; }
    bool IsSimulated() const { return m_Simulated; }
    int32_t GetInterpolationMode() const { return m_InterpolationMode; }
    int32_t GetKind() const { return m_Kind; }
    PhysicsBody2DSyncRecord& GetSync() { return m_Sync; }
    Physics2DListNode<PhysicsBody2D>& GetBucketNode() { return m_BucketNode; }

    // Settings; those the body carries reach it at once.
    void SetKind(Kind kind);
    void SetMass(float mass);
    void SetAutomaticMass(bool automatic);
    void SetExplicitCentreOfMass(bool explicitCentre, Vector2f centre);
    void SetExplicitInertia(bool explicitInertia, float inertia);
    void SetConstraints(uint32_t constraints);
    void SetInterpolationMode(int32_t mode);
    void SetContinuous(bool continuous);
    void SetGravityScale(float scale);
    void SetDamping(float linear, float angular);
    float GetMass() const { return m_MassSettings.mass; }
    // A kinematic body with this switch collides with static and kinematic bodies too.
    void SetKinematicContacts(bool on);
    bool GetKinematicContacts() const { return m_KinematicContacts; }
    uint32_t GetConstraints() const { return m_Constraints; }
    // The axis joints of frozen positions (to the ground body), or null.
    b2Joint* GetFreezeXJoint() const { return m_FreezeXJoint; }
    b2Joint* GetFreezeYJoint() const { return m_FreezeYJoint; }

    // Velocities reported instead of the body's own while set (a body moved by other means).
    void SetReportedVelocity(bool valid, Vector2f linear);
    void SetReportedAngularVelocity(bool valid, float angular);
    // (0, 0) without a body or for a static component; the reported velocity while set; else the body's.
    Vector2f GetVelocity() const;
    // Radians per second, the same way; what extrapolation turns the body by.
    float GetAngularVelocityForExtrapolation() const;

    // Velocities reach the body at the next write-back after a step (or at once when it has none yet).
    void SetVelocity(Vector2f velocity);
    void SetAngularVelocity(float velocity);

    // The body's part of one fixed step's write-back (bucket b): pending velocities, then the pose.
    void ApplyPendingLinearVelocity();
    void ApplyPendingAngularVelocity();
    void WritePoseAfterStep(int bucket);
    // A body whose pose became non-finite returns to the origin, at rest (its axis joints with it), and
    // its joints are made again.
    void ResetNonFiniteBody();
    // Every joint component whose library joint links this body makes it again.
    void RecreateBodyJoints();

    bool IsSleeping() const;
    // "OnTransformChanged": a transform moved or turned from outside the manager's write-back takes the
    // body along, woken.
    void OnTransformChanged(int flags);

    // b2BodyOwner
    b2BodyMassSettings& GetMassSettings() override { return m_MassSettings; }
    // Rotation lock from the constraints, then the axis joints made again: for a frozen x a wheel joint
    // to the ground body along (0, 1), for a frozen y along (1, 0), anchored at the centre of mass; none
    // with noAxisJoints or for a static component.
    void RefreshBodyConstraints(bool noAxisJoints) override;

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    void CreateBody();
    void DestroyBody();
    void RemoveAxisJoints();
    // The colliders of the game object and its children move to their nearest body (this one, another
    // or the ground body).
    void RebuildGameObjectColliders();
    int ComputeBucket() const;

    b2BodyMassSettings m_MassSettings;
    bool m_KinematicContacts = false;
    bool m_Simulated = true;
    bool m_Continuous = false;
    bool m_SleepAllowed = true;
    int32_t m_InterpolationMode = 0;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_GravityScale = 1.0f;
    int32_t m_Kind = kDynamic;
    uint32_t m_Constraints = 0;
    b2RigidBody* m_Body = nullptr;
    b2Joint* m_FreezeXJoint = nullptr;
    b2Joint* m_FreezeYJoint = nullptr;
    bool m_CachedVelocityValid = false;
    Vector2f m_CachedLinearVelocity = Vector2f::zero;
    bool m_CachedAngularValid = false;
    float m_CachedAngularVelocity = 0.0f;
    int m_Bucket = 0;
    Physics2DListNode<PhysicsBody2D> m_BucketNode;
    PhysicsBody2DSyncRecord m_Sync;
};
