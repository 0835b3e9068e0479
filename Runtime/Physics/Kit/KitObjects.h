#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics/Kit/KitTypes.h"

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;

// Kit objects: materials, actors and their shapes. A static actor is one static collision object of the
// solver: its shape's own geometry when it carries one shape, else a compound. A body is a rigid body
// whose shape is a compound with one child per simulation or query shape, placed in the body's mass
// frame (the kit keeps that frame itself: actor pose = body transform × inverse mass frame). Trigger
// shapes are separate objects without contact response that follow their actor. Main thread, except
// reads of filter data and flags by the pair filter during a step.
namespace PhysicsKit
{
class Scene;
class Actor;

// Bumped whenever a shape's filter inputs change anywhere (filter data, flags) or a shape is made or
// released, so that a decision kept for a pair of addresses never outlives either shape.
uint32_t ShapeFilterEpoch();

enum class CombineMode : int32_t
{
    Average = 0,
    Min = 1,
    Multiply = 2,
    Max = 3,
};

class Material
{
public:
    void setDynamicFriction(float value) { m_DynamicFriction = value; }
    void setStaticFriction(float value) { m_StaticFriction = value; }
    // Clamped to [0, 1], as the solver's restitution must be.
    void setRestitution(float value);
    void setFrictionCombineMode(CombineMode mode) { m_FrictionCombine = mode; }
    void setRestitutionCombineMode(CombineMode mode) { m_RestitutionCombine = mode; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getStaticFriction() const { return m_StaticFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    void release();

    void* userData = nullptr;

private:
    friend class Physics;
    Material() = default;

    float m_DynamicFriction = 0.0f;
    float m_StaticFriction = 0.0f;
    float m_Restitution = 0.0f;
    CombineMode m_FrictionCombine = CombineMode::Average;
    CombineMode m_RestitutionCombine = CombineMode::Average;
};

class Shape
{
public:
    GeometryType getGeometryType() const { return m_Geometry.type; }
    const Geometry& getGeometry() const { return m_Geometry; }
    // False (record untouched) when the shape's geometry is of another kind.
    bool getBoxGeometry(Geometry& out) const { return GetGeometryOf(GeometryType::Box, out); }
    bool getSphereGeometry(Geometry& out) const { return GetGeometryOf(GeometryType::Sphere, out); }
    bool getCapsuleGeometry(Geometry& out) const { return GetGeometryOf(GeometryType::Capsule, out); }
    bool getConvexMeshGeometry(Geometry& out) const { return GetGeometryOf(GeometryType::ConvexMesh, out); }
    bool getTriangleMeshGeometry(Geometry& out) const { return GetGeometryOf(GeometryType::TriangleMesh, out); }
    // Refused (invalid parameter) for another kind or invalid sizes.
    void setGeometry(const Geometry& geometry);

    const Pose& getLocalPose() const { return m_LocalPose; }
    // Refused (invalid parameter) when not finite.
    void setLocalPose(const Pose& pose);
    const FilterData& getSimulationFilterData() const { return m_SimulationFilter; }
    // Writing the simulation filter data makes the pair filter see this shape's pairs again.
    void setSimulationFilterData(const FilterData& data);
    const FilterData& getQueryFilterData() const { return m_QueryFilter; }
    void setQueryFilterData(const FilterData& data) { m_QueryFilter = data; }
    uint8_t getFlags() const { return m_Flags; }
    // A shape with both simulation and trigger set is refused (invalid parameter).
    void setFlags(uint8_t flags);
    void setRestOffset(float offset);
    // Refused unless above the rest offset and finite. The solver keeps its own margins; the value is
    // the shape's record (contacts start at the solver's contact threshold).
    void setContactOffset(float offset);
    float getRestOffset() const { return m_RestOffset; }
    float getContactOffset() const { return m_ContactOffset; }
    void setMaterials(Material* const* materials, uint16_t count);
    Material* getMaterial() const { return m_Material; }
    Actor* getActor() const { return m_Actor; }

    // The collider that owns the shape.
    void* userData = nullptr;

    // Solver side, for the kit's own files.
    btCollisionShape* GetSolverShape() const { return m_SolverShape; }
    btCollisionObject* GetTriggerObject() const { return m_TriggerObject; }
    bool IsTriggerShape() const { return (m_Flags & kShapeTrigger) != 0; }
    bool TakesPartInWorld() const { return (m_Flags & (kShapeSimulation | kShapeSceneQuery | kShapeTrigger)) != 0; }
    // Bumped whenever the simulation filter data is written.
    uint32_t GetFilterStamp() const { return m_FilterStamp; }
    // Filter decisions for a pair with other, for either order of the two shapes (side 0: this shape
    // first), and the scene generation they hold for.
    struct KeptFilterDecision
    {
        const Shape* other = nullptr;
        uint32_t generation = 0;
        uint32_t pairFlags[2] = {0, 0};
        bool known[2] = {false, false};
        bool passes[2] = {false, false};
    };

private:
    friend class Actor;
    friend class Scene;
    Shape(Actor& actor, const Geometry& geometry, Material* material, uint8_t flags);
    ~Shape();
    bool GetGeometryOf(GeometryType type, Geometry& out) const;
    void RebuildSolverShape();

    Actor* m_Actor;
    Geometry m_Geometry;
    Pose m_LocalPose;
    FilterData m_SimulationFilter;
    FilterData m_QueryFilter;
    Material* m_Material;
    float m_RestOffset = 0.0f;
    float m_ContactOffset = 0.02f;
    uint32_t m_FilterStamp = 0;
    uint8_t m_Flags;
    btCollisionShape* m_SolverShape = nullptr;
    btCollisionObject* m_TriggerObject = nullptr;
    // The filter decisions kept for the last pair with this shape (the scene's).
    mutable KeptFilterDecision m_KeptFilterDecision;
};

// Actor flags.
enum ActorFlag : uint8_t
{
    kActorVisualization = 1,
    kActorDisableGravity = 2,
    kActorSendSleepNotifies = 4,
    kActorDisableSimulation = 8,
};

enum class ActorType : int32_t
{
    RigidStatic = 0,
    RigidDynamic = 1,
};

class Actor
{
public:
    ActorType getType() const { return m_Type; }
    bool isRigidDynamic() const { return m_Type == ActorType::RigidDynamic; }
    Scene* getScene() const { return m_Scene; }
    Pose getGlobalPose() const { return m_Pose; }
    // Refused (invalid parameter) when not a valid pose.
    virtual void setGlobalPose(const Pose& pose, bool wakeUp = true);
    uint8_t getActorFlags() const { return m_ActorFlags; }
    void setActorFlag(uint8_t flag, bool value);

    // An exclusive shape on this actor; null (invalid parameter) for an invalid geometry or a missing
    // material.
    Shape* createShape(const Geometry& geometry, Material& material, uint8_t flags);
    // Releases the shape.
    void detachShape(Shape& shape, bool wakeOnLostTouch = true);
    uint32_t getNbShapes() const { return static_cast<uint32_t>(m_Shapes.size()); }
    uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // Leaves the scene and releases the shapes and the actor.
    void release();

    // The engine object that owns the actor (a body), or null.
    void* userData = nullptr;

    // Solver side, for the kit's own files.
    btCollisionObject* GetSolverObject() const { return m_Object; }
    // The shape of a solver object and child index (-1 for the object's own geometry).
    Shape* ShapeOfSolverChild(int childIndex) const;
    // Puts the solver objects in step with the shapes (after shape, flag or pose changes).
    void SyncSolverObjects();
    void AddToWorld(Scene& scene);
    void RemoveFromWorld();

protected:
    Actor(ActorType type, const Pose& pose);
    virtual ~Actor();
    // The world transform of the main solver object for the current pose.
    virtual Pose GetSolverObjectPose() const;
    virtual void CreateSolverObject();
    virtual void OnSolverObjectsSynced() {}
    void UpdateTriggerPoses();

    ActorType m_Type;
    Pose m_Pose;
    Scene* m_Scene = nullptr;
    dynamic_array<Shape*> m_Shapes;
    btCollisionObject* m_Object = nullptr;
    btCompoundShape* m_Compound = nullptr;
    // The shape whose geometry the main object uses directly (a static actor with one shape).
    Shape* m_DirectShape = nullptr;
    bool m_InWorld = false;
    uint8_t m_ActorFlags = kActorVisualization;
    uint32_t m_SceneIndex = 0;
    // Shapes with an object of their own (triggers), counted when the objects are synced: an actor
    // without any has no trigger poses to follow it after each step.
    uint32_t m_TriggerObjectCount = 0;

    friend class Shape;
    friend class Scene;
};

class RigidStatic : public Actor
{
public:
    explicit RigidStatic(const Pose& pose) : Actor(ActorType::RigidStatic, pose) {}
};

// Force modes of RigidDynamic::addForce: the kit receives forces and impulses only.
enum class ForceMode : int32_t
{
    Force = 0,
    Impulse = 1,
};

// A body. The kit keeps what the solver has no per-body place for (damping above 1, the kinematic
// target, the angular velocity limit, solver counts) and applies it around each step: damping and the
// target before, the limit after. Sleeping: the threshold is mass-normalised kinetic energy, mapped onto
// the solver's velocity thresholds; the scene's wake counter is the solver's deactivation time.
class RigidDynamic : public Actor
{
public:
    static constexpr float kDefaultMaxAngularVelocity = 7.0f;
    static constexpr float kDefaultMaxDepenetrationVelocity = 1e32f;
    static constexpr float kDefaultSleepThreshold = 0.005f;

    explicit RigidDynamic(const Pose& pose);

    void setGlobalPose(const Pose& pose, bool wakeUp = true) override;
    const Pose& getCMassLocalPose() const { return m_MassFrame; }
    void setCMassLocalPose(const Pose& pose);
    uint8_t getRigidBodyFlags() const { return m_BodyFlags; }
    void setRigidBodyFlag(RigidBodyFlag flag, bool value);
    // Refused unless finite and not negative.
    void setMass(float mass);
    float getMass() const { return m_Mass; }
    // A zero component is an infinite inertia about that axis; negative or non-finite is refused.
    void setMassSpaceInertiaTensor(const Vector3f& tensor);
    Vector3f getMassSpaceInertiaTensor() const { return m_InertiaTensor; }
    Vector3f getLinearVelocity() const;
    Vector3f getAngularVelocity() const;
    void setLinearVelocity(const Vector3f& velocity, bool wakeUp = true);
    void setAngularVelocity(const Vector3f& velocity, bool wakeUp = true);
    // Refused for a non-finite vector; nothing for a kinematic body or outside a scene.
    void addForce(const Vector3f& force, ForceMode mode = ForceMode::Force, bool wakeUp = true);
    void setLinearDamping(float damping);
    void setAngularDamping(float damping);
    float getLinearDamping() const { return m_LinearDamping; }
    float getAngularDamping() const { return m_AngularDamping; }
    void setMaxAngularVelocity(float velocity);
    float getMaxAngularVelocity() const { return m_MaxAngularVelocity; }
    void setMaxDepenetrationVelocity(float velocity);
    float getMaxDepenetrationVelocity() const { return m_MaxDepenetrationVelocity; }
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const { return m_SleepThreshold; }
    // Counts are clamped to [1, 255].
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const;
    // Kinematic bodies only (invalid operation otherwise); the body reaches the target in the next step.
    void setKinematicTarget(const Pose& target);
    bool getKinematicTarget(Pose& target) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();

    // Before a step of dt seconds: gravity, damping and the kinematic target become velocities.
    void PrepareStep(float dt, const Vector3f& gravity);
    // After a step of a body with swept collision: a motion beyond its threshold is swept, and the body
    // stops where the sweep first meets a shape it collides with (the contact resolves in the next step).
    void ClampSweptMotion();
    // After a step: the pose the solver reached, the angular limit, the target cleared.
    void ReadPoseFromSolver();
    btRigidBody* GetSolverBody() const;

protected:
    Pose GetSolverObjectPose() const override;
    void CreateSolverObject() override;
    void OnSolverObjectsSynced() override;

private:
    void ApplySolverMass();
    void ApplySweptCollision();

    Pose m_MassFrame;
    Pose m_KinematicTarget;
    // The mass frame's world pose before the step (bodies with swept collision).
    Pose m_PreStepPose;
    // The solver transform (its raw bytes) and mass frame the pose was last read from, and the pose
    // read: a body the step left where it was (asleep, say) reads the same pose again without the sums.
    float m_ReadSolverTransform[16] = {};
    Pose m_ReadMassFrame;
    Pose m_ReadPose;
    bool m_HasReadPose = false;
    Vector3f m_InertiaTensor = Vector3f(1.0f, 1.0f, 1.0f);
    float m_Mass = 1.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.05f;
    float m_MaxAngularVelocity = kDefaultMaxAngularVelocity;
    float m_MaxDepenetrationVelocity = kDefaultMaxDepenetrationVelocity;
    float m_SleepThreshold = kDefaultSleepThreshold;
    uint8_t m_PositionIterations = 4;
    uint8_t m_VelocityIterations = 1;
    uint8_t m_BodyFlags = 0;
    bool m_HasKinematicTarget = false;
};

// Mass properties from the shapes' volumes (box, sphere, capsule and convex mesh; trigger shapes and, unless asked,
// shapes outside the simulation are left out): the mass frame on the principal axes and the diagonal
// tensor. False, with nothing changed, when no shape counts.
namespace RigidBodyExt
{
// Mass spread over the shapes by volume; massCenter (when given) replaces the computed centre.
bool setMassAndUpdateInertia(RigidDynamic& body, float mass, const Vector3f* massCenter = nullptr, bool includeNonSimShapes = false);
// Mass = density × volume.
bool updateMassAndInertia(RigidDynamic& body, float density, const Vector3f* massCenter = nullptr, bool includeNonSimShapes = false);
} // namespace RigidBodyExt


// A joint as far as the engine reads it: the object it stands for and the forces of its constraint.
class Joint
{
public:
    void getForce(Vector3f& linear, Vector3f& angular) const
    {
        linear = m_LinearForce;
        angular = m_AngularForce;
    }
    void SetForce(const Vector3f& linear, const Vector3f& angular)
    {
        m_LinearForce = linear;
        m_AngularForce = angular;
    }

    void* userData = nullptr;

private:
    Vector3f m_LinearForce = Vector3f::zero;
    Vector3f m_AngularForce = Vector3f::zero;
};
} // namespace PhysicsKit
