#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Physics/Kit/KitObjects.h"

class Collider;
class MessageDispatchTable;
class Rigidbody;
class Transform;
struct RootMotionData;

// An element of one of the physics manager's body lists, embedded in its body.
struct RigidbodyInterpolationRecord;
struct RigidbodyListNode : ListElement
{
    Rigidbody* owner = nullptr;
    // In the list of interpolated bodies: the record the node sits in.
    RigidbodyInterpolationRecord* record = nullptr;
};

// A mesh collider's membership of its body's list of shapes usable only while the body is kinematic.
struct NonConvexMeshColliderNode : ListElement
{
    Collider* owner = nullptr;
};

// A body's pose before the last fixed step, for the manager's interpolation pass. Linked into the
// manager's list of interpolated bodies.
struct RigidbodyInterpolationRecord
{
    RigidbodyListNode node;
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity;
    // Non-zero: the manager leaves the transform alone this frame (set by a teleport, cleared by a step).
    int32_t reset = 1;
    // Copies the body keeps current, so the per-frame pass reads no more than the record: its kit body,
    // its transform and its mode.
    PhysicsKit::RigidDynamic* actor = nullptr;
    Transform* transform = nullptr;
    uint8_t mode = 0;
};

// Makes the game object and the colliders on it and below it one moving body of the physics kit, and
// keeps the kit body and the transform in step both ways. Main thread.
class Rigidbody : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Rigidbody, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(Rigidbody)

public:
    static constexpr int kClassVersion = 2;
    // Stored version 1 kept "m_FreezeRotation" in place of the constraints.
    static constexpr int kVersionWithFreezeRotation = 1;
    static constexpr float kMinMass = 1e-7f;
    static constexpr float kMaxMass = 1e9f;

    // Constraint bits.
    enum Constraints : int32_t
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezeRotation = 112,
    };
    enum Interpolation : uint8_t
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };
    enum ForceMode : int32_t
    {
        kForce = 0,
        kImpulse = 1,
        kVelocityChange = 2,
        kAcceleration = 5,
    };
    // Bit 0 of m_PoseFlags: the transform owns this kinematic body's pose for the current step.
    static constexpr uint32_t kTransformOwnsPose = 1;
    // OnTransformChanged bits read here.
    static constexpr uint32_t kChangedPosition = 1;
    static constexpr uint32_t kChangedRotation = 2;
    static constexpr uint32_t kChangedScale = 8;
    static constexpr uint32_t kChangedByAnimatePhysics = 0x20;

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override;
    void Reset() override;
    void OnNotificationMaskChanged(unsigned mask) override;
    void Deactivate(int deactivateMode) override;

    // --- Kit body ---
    void Create(bool addToScene);
    void ReleaseActor(bool recreateColliders);
    PhysicsKit::RigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_IsInScene; }
    void UpdateMassDistribution();
    void WakeUp();
    // Joins the mesh collider's node to the list of shapes usable only while kinematic.
    void LinkNonConvexMeshCollider(NonConvexMeshColliderNode& node);

    // --- Settings ---
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    bool IsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool useGravity);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(uint8_t mode);
    bool GetImplicitTensor() const { return m_ImplicitTensor; }
    bool GetImplicitCenterOfMass() const { return m_ImplicitCenterOfMass; }
    uint32_t GetPoseFlags() const { return m_PoseFlags; }

    // --- State; every operation refuses non-finite input with an error and changes nothing ---
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    void SetDensity(float density);
    void SetCenterOfMass(const Vector3f& center);
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, int32_t mode);
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);

    // --- Messages ---
    void OnTransformChanged(uint32_t changeFlags);
    void ApplyRootMotion(RootMotionData& data);

    // --- The physics manager's records ---
    RigidbodyListNode& GetDepthListNode() { return m_DepthListNode; }
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    void UpdateInterpolationRecord();
    Transform* GetTransform() const;

    // Four finite components of length 1 within 0.01.
    static bool IsUnitQuaternion(const Quaternionf& q);

private:
    bool RefuseNonFinite(bool finite, const char* what) const;
    void ForEachShape(void (*visit)(PhysicsKit::Shape& shape, void* context), void* context) const;
    void RecreateColliderShapes();
    void UnlinkNonConvexMeshColliders();

    RigidbodyListNode m_DepthListNode;
    ListElement m_NonConvexMeshColliders;
    PhysicsKit::RigidDynamic* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_IsInScene = false;
    bool m_ImplicitTensor = true;
    bool m_ImplicitCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    uint32_t m_PoseFlags = 0;
    RigidbodyInterpolationRecord* m_InterpolationRecord = nullptr;
};
