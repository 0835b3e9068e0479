#pragma once

#include <cstdint>

#include "Runtime/Physics2D/Kit/b2Math.h"
#include "Runtime/Physics2D/Kit/b2Shapes.h"

// Bodies and colliders of a 2D world (b2PhysicsWorld.h). Each record wraps the solver's body or
// fixtures; only the layer's sources see the solver. Main thread; every structural change is refused
// while the world steps.

class b2Body;
class b2Fixture;
class b2JointOwner;
class b2PhysicsWorld;
class b2RigidBody;

enum b2BodyKind : int32_t
{
    kStaticBody = 0,
    kKinematicBody = 1,
    kDynamicBody = 2
};

struct b2CollisionFilter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

// The owner's mass settings that RecomputeMass reads (and, with automaticMass, writes back).
// mass and inertia are kept above 0 by the owner.
struct b2BodyMassSettings
{
    float mass = 1.0f;
    bool automaticMass = true;
    bool explicitCentre = false;
    b2Vector centreOfMass;
    bool explicitInertia = false;
    float inertia = 1.0f;
};

// The engine component behind a dynamic body: the narrow way the layer reaches up.
class b2BodyOwner
{
public:
    virtual b2BodyMassSettings& GetMassSettings() = 0;
    // Called at the end of every RecomputeMass of a dynamic body, with noAxisJoints false.
    virtual void RefreshBodyConstraints(bool noAxisJoints) = 0;

protected:
    ~b2BodyOwner() = default;
};

struct b2RigidBodyDef
{
    b2BodyKind kind = kStaticBody;
    b2Vector position;
    float angle = 0.0f;
    b2Vector linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool sleepAllowed = true;
    bool awake = true;
    bool rotationLocked = false;
    bool continuous = false;
    bool enabled = true;
    b2BodyOwner* owner = nullptr; // required for a dynamic body
    float gravityScale = 1.0f;
};

struct b2ColliderDef
{
    const b2ShapeGeometry* shape = nullptr; // copied
    float density = 0.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
    b2CollisionFilter filter;
    bool sensor = false;
    void* owner = nullptr; // the engine's Collider2D
};

// One collider: a shape with its material, filter and owner. A capsule is three solver fixtures
// (density 0, so the solver never computes mass from them); every other kind one.
class b2Collider
{
public:
    static constexpr int kMaxParts = 3;

    b2RigidBody* GetBody() const { return m_Body; }
    b2Collider* GetNext() const { return m_Next; }
    const b2ShapeGeometry& GetShape() const { return m_Shape; }
    const b2MassProperties& GetMassCache() const { return m_MassCache; }
    float GetDensity() const { return m_Density; }
    float GetFriction() const { return m_Friction; }
    float GetRestitution() const { return m_Restitution; }
    bool IsSensor() const { return m_Sensor; }
    const b2CollisionFilter& GetFilter() const { return m_Filter; }
    void* GetOwner() const { return m_Owner; }
    int GetPartCount() const { return m_PartCount; }

    // Material changes reach the solver at once; the density counts at the body's next RecomputeMass.
    void SetDensity(float density);
    void SetFriction(float friction);
    void SetRestitution(float restitution);
    void SetSensor(bool sensor);
    // Stores the filter only; RefreshFilter hands it to the solver.
    void SetFilter(const b2CollisionFilter& filter) { m_Filter = filter; }
    // Re-runs the filters of the collider's contacts at the next step and re-pairs its proxies.
    void RefreshFilter();
    // The restitution cut-off of the tuning values, into every part.
    void RefreshRestitutionThreshold();
    // Whether a world point lies inside any part at the body's current pose.
    bool ContainsPoint(b2Vector point) const;
    // The solver's fixture of one part (layer sources only).
    b2Fixture* GetSolverPart(int index) const { return index >= 0 && index < m_PartCount ? m_Parts[index] : nullptr; }

    // Made and freed by its body only.
    b2Collider() = default;

private:
    friend class b2RigidBody;
    friend class b2PhysicsWorld;

    b2MassProperties m_MassCache;
    float m_Density = 0.0f;
    b2Collider* m_Next = nullptr;
    b2RigidBody* m_Body = nullptr;
    b2ShapeGeometry m_Shape;
    float m_Friction = 0.0f;
    float m_Restitution = 0.0f;
    b2CollisionFilter m_Filter;
    bool m_Sensor = false;
    void* m_Owner = nullptr;
    b2Fixture* m_Parts[kMaxParts] = {};
    int m_PartCount = 0;
};

class b2RigidBody
{
public:
    b2BodyKind GetKind() const { return m_Kind; }
    b2PhysicsWorld* GetWorld() const { return m_World; }
    b2BodyOwner* GetOwner() const { return m_Owner; }
    b2Collider* GetColliders() const { return m_Colliders; }
    int GetColliderCount() const { return m_ColliderCount; }
    bool HasJointLinks() const;
    // The solver's body (layer sources only).
    b2Body* GetSolverBody() const { return m_Body; }
    // The engine owners of the body's joints (null for joints without one, such as the axis joints).
    void GetJointOwners(dynamic_array<b2JointOwner*>& owners) const;
    // The number a definition dump prints for this body; 0 until someone numbers the bodies.
    int32_t GetDumpIndex() const { return m_DumpIndex; }
    void SetDumpIndex(int32_t index) { m_DumpIndex = index; }
    bool HasContactLinks() const;

    b2Vector GetPosition() const;
    float GetAngle() const;
    b2Vector GetWorldCenter() const;
    b2Vector GetLocalCenter() const;
    b2Vector GetLinearVelocity() const;
    float GetAngularVelocity() const;
    // linear + angular x (point - centre of mass), for a world point.
    b2Vector GetVelocityAtPoint(b2Vector point) const;
    float GetMass() const;
    float GetInverseMass() const;
    // About the centre of mass.
    float GetRotationalInertia() const;
    float GetInverseInertia() const;
    float GetGravityScale() const;
    bool IsAwake() const;
    bool IsRotationLocked() const;
    bool IsContinuous() const;
    bool IsEnabled() const;

    // Teleport; refused while the world steps. Non-finite values are refused with an error.
    bool SetPose(b2Vector position, float angle);
    bool SetLinearVelocity(b2Vector velocity);
    bool SetAngularVelocity(float velocity);
    bool SetLinearDamping(float damping);
    bool SetAngularDamping(float damping);
    bool SetGravityScale(float scale);
    void SetSleepAllowed(bool allowed);
    void SetContinuous(bool continuous);
    void SetEnabled(bool enabled);
    // A non-static body that sleeps wakes with its sleep time reset; an awake one keeps it. A static
    // body stays asleep with zero velocities.
    void WakeUp();
    // Nothing when unchanged; otherwise the flag, angular velocity 0 and RecomputeMass.
    void SetRotationLocked(bool locked);
    // Wakes both bodies of every contact of this body that is not kept disabled (WakeUp: a static body
    // stays asleep).
    void WakeContactBodies();

    // Mass data from the colliders and the owner's settings (dynamic bodies), through the solver's
    // mass-data call. Refused while the world steps.
    void RecomputeMass();

    // Copies the shape; null (and an error in the log) for a bad definition or while the world steps.
    // RecomputeMass runs when the density is above 0.
    b2Collider* AddCollider(const b2ColliderDef& definition);
    // Refused while the world steps. With recompute false the mass stays as it was until RecomputeMass.
    bool RemoveCollider(b2Collider* collider, bool recompute);

    // The speed limits of the tuning values over one step of dt seconds: a body that would move further
    // than maxTranslationSpeed (turn further than maxRotationSpeed) is slowed to exactly that.
    void ClampSpeeds(float dt);

    // Made and freed by its world only.
    b2RigidBody() = default;

private:
    friend class b2PhysicsWorld;
    void DestroyColliderRecord(b2Collider* collider);
    bool CreateParts(b2Collider& collider);
    bool IsWorldLocked() const;

    b2Body* m_Body = nullptr;
    b2PhysicsWorld* m_World = nullptr;
    b2BodyOwner* m_Owner = nullptr;
    b2Collider* m_Colliders = nullptr;
    int m_ColliderCount = 0;
    b2BodyKind m_Kind = kStaticBody;
    int32_t m_DumpIndex = 0;
};
