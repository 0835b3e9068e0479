/*
 * Mirrors actors and their shapes into Bullet collision objects and carries poses, velocities and
 * flags between the two. SyncSolverObjects rebuilds an actor's objects from its shape list, and
 * AddToWorld and RemoveFromWorld file them in the scene's solver world; changes that Bullet fixes
 * on entry are made between a removal and a re-adding. For a dynamic body one step runs in order:
 * PrepareStep writes gravity, damping or the kinematic move to the solver, the world steps,
 * ClampSweptMotion pulls back a fast body that passed through something, and ReadPoseFromSolver
 * copies the result into m_Pose. The solver object sits at the mass frame while m_Pose is the
 * actor's own frame, so code that crosses between them goes through m_MassFrame.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitPhysics.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
// The user index tells what the user pointer holds: a Shape for a trigger object, otherwise an
// Actor. The index must be tested before the cast, since the pointer itself carries no type. The
// child index matters only for an actor object; a null user pointer gives null.
Shape* ShapeOfSolverObject(const btCollisionObject* object, int childIndex)
{
    if (object->getUserIndex() == kSolverObjectTrigger)
        return static_cast<Shape*>(object->getUserPointer());
    const Actor* actor = static_cast<const Actor*>(object->getUserPointer());
    return actor != nullptr ? actor->ShapeOfSolverChild(childIndex) : nullptr;
}

Actor* ActorOfSolverObject(const btCollisionObject* object)
{
    if (object->getUserIndex() == kSolverObjectTrigger)
        return static_cast<Shape*>(object->getUserPointer())->getActor();
    return static_cast<Actor*>(object->getUserPointer());
}

namespace
{
// Within float noise of the identity: the frame a lone shape shares with its body.
bool IsIdentityPose(const Pose& pose)
{
    // The position test compares squares, so the offset must be shorter than 1e-5. The rotation
    // test uses |w| because q and -q are the same turn; as w is the cosine of half the angle, 1e-6
    // allows about 0.0028 radians.
    constexpr float kPositionTolerance = 1e-5f;
    constexpr float kRotationTolerance = 1e-6f;
    return SqrMagnitude(pose.p) < kPositionTolerance * kPositionTolerance && std::fabs(std::fabs(pose.q.w) - 1.0f) < kRotationTolerance;
}
} // namespace

// No solver object exists yet: the first SyncSolverObjects creates it, so methods called before
// then must cope with a null m_Object.
Actor::Actor(ActorType type, const Pose& pose) : m_Type(type), m_Pose(pose), m_Shapes(MemoryLabel::Physics)
{
}

// Does not take the objects out of the solver world; release does that first through the scene.
Actor::~Actor()
{
    for (Shape* shape : m_Shapes)
    {
        // Shapes are built by placement new in memory from KitAllocate, so they need an explicit
        // destructor call and KitFree instead of delete.
        shape->~Shape();
        KitFree(shape);
    }
    delete m_Object;
    delete m_Compound;
}

// Leaves the scene first, while the shapes and solver objects still exist, then destroys and frees
// the actor. The pointer is dead once this returns.
void Actor::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    this->~Actor();
    KitFree(this);
}

// The base frame is the actor pose itself; RigidDynamic overrides this to add its mass frame.
Pose Actor::GetSolverObjectPose() const
{
    return m_Pose;
}

// Makes the bare object only. SyncSolverObjects, which calls this once while m_Object is null,
// then sets the user data, collision shape and transform.
void Actor::CreateSolverObject()
{
    m_Object = new btCollisionObject();
    m_Object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
}

// An invalid pose is reported and leaves the actor, its solver object and its triggers where they
// were.
void Actor::setGlobalPose(const Pose& pose, bool /*wakeUp: statics never sleep*/)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Actor::setGlobalPose: invalid pose");
        return;
    }
    m_Pose = pose;
    if (m_Object != nullptr)
    {
        // A static actor's direct shape has no compound to hold its offset, so the offset goes
        // into the object's transform: actor at x = 10 and shape at local x = 2 puts the object at
        // x = 12. A body uses a direct shape only when that offset is about zero, so it needs no
        // such term.
        const Pose objectPose = m_DirectShape != nullptr && m_Type == ActorType::RigidStatic
                                    ? GetSolverObjectPose().Transform(m_DirectShape->getLocalPose())
                                    : GetSolverObjectPose();
        m_Object->setWorldTransform(ToSolver(objectPose));
        // Without a broadphase handle there are no bounds to refresh; a static actor with no
        // member shapes is in this state even while m_InWorld is true.
        if (m_InWorld && m_Scene != nullptr && m_Object->getBroadphaseHandle() != nullptr)
            m_Scene->GetSolverWorld()->updateSingleAabb(m_Object);
    }
    UpdateTriggerPoses();
}

void Actor::UpdateTriggerPoses()
{
    // The count kept by SyncSolverObjects spares actors without triggers the walk over their
    // shapes.
    if (m_TriggerObjectCount == 0)
        return;
    for (Shape* shape : m_Shapes)
    {
        btCollisionObject* trigger = shape->GetTriggerObject();
        if (trigger == nullptr)
            continue;
        trigger->setWorldTransform(ToSolver(m_Pose.Transform(shape->getLocalPose())));
        if (m_InWorld && m_Scene != nullptr && trigger->getBroadphaseHandle() != nullptr)
            m_Scene->GetSolverWorld()->updateSingleAabb(trigger);
    }
}

// The flag is a bit mask: its bits are set or cleared and the others stay as they are.
void Actor::setActorFlag(uint8_t flag, bool value)
{
    m_ActorFlags = static_cast<uint8_t>(value ? (m_ActorFlags | flag) : (m_ActorFlags & ~flag));
}

// The actor owns the returned shape; detachShape or the actor's destructor frees it. Invalid
// geometry, conflicting flags or a failed allocation return null and leave the actor unchanged.
Shape* Actor::createShape(const Geometry& geometry, Material& material, uint8_t flags)
{
    if (!geometry.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Actor::createShape: invalid geometry");
        return nullptr;
    }
    if ((flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) != 0)
    {
        KIT_REPORT_INVALID_PARAMETER("Actor::createShape: a trigger shape cannot take part in the simulation");
        return nullptr;
    }
    void* memory = KitAllocate(sizeof(Shape), "Shape");
    if (memory == nullptr)
        return nullptr;
    Shape* shape = new (memory) Shape(*this, geometry, &material, flags);
    m_Shapes.push_back(shape);
    // If the actor is in the world this takes it out and puts it back, so the new shape collides
    // from here on.
    SyncSolverObjects();
    return shape;
}

// The shape is destroyed and freed here, so the caller's reference is dead afterwards. A shape
// that belongs to another actor is only reported.
void Actor::detachShape(Shape& shape, bool /*wakeOnLostTouch*/)
{
    for (size_t i = 0; i < m_Shapes.size(); ++i)
    {
        if (m_Shapes[i] != &shape)
            continue;
        // Both values are copied because RemoveFromWorld clears m_InWorld. The sync below then
        // sees an actor outside the world and does not add it, leaving one re-adding at the end.
        const bool inWorld = m_InWorld;
        Scene* scene = m_Scene;
        if (scene != nullptr)
            scene->ForgetShapePairs(shape);
        // Must come before the erase: RemoveFromWorld walks m_Shapes to find trigger objects, and
        // would leave this shape's trigger behind in the world.
        if (inWorld)
            RemoveFromWorld();
        m_Shapes.erase(i, i + 1);
        if (m_DirectShape == &shape)
            m_DirectShape = nullptr;
        shape.~Shape();
        KitFree(&shape);
        SyncSolverObjects();
        if (inWorld)
            AddToWorld(*scene);
        return;
    }
    KIT_REPORT_INVALID_PARAMETER("Actor::detachShape: the shape is not attached to this actor");
}

// Returns the number written, not the total. With 5 shapes, a buffer of 2 and a start of 4, one
// pointer is written; a start at or past the end gives 0.
uint32_t Actor::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0;
    for (size_t i = startIndex; i < m_Shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Shapes[i];
    return written;
}

// With a direct shape the index is ignored, as there are no compound children to choose from.
// Otherwise it must be a valid child index, and the child's user pointer is taken to be its Shape;
// an index out of range gives null.
Shape* Actor::ShapeOfSolverChild(int childIndex) const
{
    if (m_DirectShape != nullptr)
        return m_DirectShape;
    if (m_Compound == nullptr || childIndex < 0 || childIndex >= m_Compound->getNumChildShapes())
        return nullptr;
    return static_cast<Shape*>(m_Compound->getChildShape(childIndex)->getUserPointer());
}

// 1. Out of the world while the objects change. 2. The main object: a static actor with a single
//    member shape uses that shape's geometry at pose × local pose; otherwise a compound of the
//    member shapes in the object's frame. 3. One object without contact response per trigger shape.
void Actor::SyncSolverObjects()
{
    // Read before the removal clears it; the end of the method uses it to restore the actor's
    // place in the world.
    const bool inWorld = m_InWorld;
    Scene* scene = m_Scene;
    if (inWorld)
        RemoveFromWorld();

    // The main object is made once and reused by later syncs, so its velocity and other solver
    // state survive a change of shapes. The user pointer and index are what the lookup functions
    // at the top read.
    if (m_Object == nullptr)
    {
        CreateSolverObject();
        m_Object->setUserPointer(this);
        m_Object->setUserIndex(kSolverObjectActor);
    }
    // After the loop, single is the last member found, so it is meaningful only when members is 1.
    int members = 0;
    Shape* single = nullptr;
    for (Shape* shape : m_Shapes)
    {
        if (shape->TakesPartInWorld() && !shape->IsTriggerShape())
        {
            ++members;
            single = shape;
        }
    }
    // The main object may still point at the old compound here. Each branch below gives it a new
    // collision shape before it can re-enter the world.
    delete m_Compound;
    m_Compound = nullptr;
    m_DirectShape = nullptr;
    // For a static actor this equals m_Pose, which makes toObject the identity. For a body
    // toObject is the inverse mass frame: with the mass frame at x = 1, a shape at local x = 3
    // becomes a child at x = 2.
    const Pose objectPose = GetSolverObjectPose();
    // Children sit in the object's frame: inverse(object pose relative to the actor) × local pose.
    const Pose toObject = m_Pose.GetInverse().Transform(objectPose).GetInverse();
    if (m_Type == ActorType::RigidStatic && members == 1)
    {
        m_DirectShape = single;
        m_Object->setCollisionShape(single->GetSolverShape());
        m_Object->setWorldTransform(ToSolver(objectPose.Transform(single->getLocalPose())));
    }
    else if (members == 1 && IsIdentityPose(toObject.Transform(single->getLocalPose())))
    {
        // A body whose one shape sits at its mass frame collides through that shape itself.
        m_DirectShape = single;
        m_Object->setCollisionShape(single->GetSolverShape());
        m_Object->setWorldTransform(ToSolver(objectPose));
    }
    else
    {
        // Also taken with no members: the empty compound still gives the object a collision shape.
        // The count only reserves room for the children, and true asks for a bounding tree over
        // them.
        m_Compound = new btCompoundShape(true, members);
        for (Shape* shape : m_Shapes)
        {
            if (shape->TakesPartInWorld() && !shape->IsTriggerShape())
                m_Compound->addChildShape(ToSolver(toObject.Transform(shape->getLocalPose())), shape->GetSolverShape());
        }
        m_Object->setCollisionShape(m_Compound);
        m_Object->setWorldTransform(ToSolver(objectPose));
    }

    // Recounted from zero, since shapes may have been added, detached or changed kind since the
    // last sync.
    m_TriggerObjectCount = 0;
    for (Shape* shape : m_Shapes)
    {
        if (shape->IsTriggerShape())
        {
            ++m_TriggerObjectCount;
            if (shape->m_TriggerObject == nullptr)
            {
                shape->m_TriggerObject = new btCollisionObject();
                shape->m_TriggerObject->setUserPointer(shape);
                shape->m_TriggerObject->setUserIndex(kSolverObjectTrigger);
            }
            // Overlaps are still detected but nothing is pushed. Triggers of non-static actors are
            // kinematic because this code moves them to follow the actor; the solver does not.
            int collisionFlags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (m_Type == ActorType::RigidStatic)
                collisionFlags |= btCollisionObject::CF_STATIC_OBJECT;
            else
                collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            shape->m_TriggerObject->setCollisionFlags(collisionFlags);
            shape->m_TriggerObject->setCollisionShape(shape->GetSolverShape());
            // Placed from the actor pose, not objectPose: a trigger object is separate from the
            // body and has no mass frame.
            shape->m_TriggerObject->setWorldTransform(ToSolver(m_Pose.Transform(shape->getLocalPose())));
        }
        else if (shape->m_TriggerObject != nullptr)
        {
            // The shape is no longer a trigger. Its object can be deleted because the actor is
            // outside the world at this point.
            delete shape->m_TriggerObject;
            shape->m_TriggerObject = nullptr;
        }
    }

    // Runs after the collision shape is set, as the swept collision sizes of a body are measured
    // from it.
    OnSolverObjectsSynced();
    if (inWorld)
        AddToWorld(*scene);
}

void Actor::AddToWorld(Scene& scene)
{
    m_Scene = &scene;
    // m_InWorld is still false here, so the sync builds the objects without calling back into this
    // method.
    if (m_Object == nullptr)
        SyncSolverObjects();
    btDiscreteDynamicsWorld* world = scene.GetSolverWorld();
    const bool isStatic = m_Type == ActorType::RigidStatic;
    // Bullet pairs two objects only if each one's group is in the other's mask. Statics leave the
    // static group out of their mask, so two static actors never form a pair.
    const int group = isStatic ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
    const int mask = isStatic ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) : btBroadphaseProxy::AllFilter;
    const bool hasMembers = m_DirectShape != nullptr || (m_Compound != nullptr && m_Compound->getNumChildShapes() > 0);
    // A static actor with nothing but triggers keeps its main object out of the world. A body goes
    // in even without shapes, so that it is still moved by gravity and velocity.
    if (hasMembers || !isStatic)
    {
        if (btRigidBody* body = btRigidBody::upcast(m_Object))
            world->addRigidBody(body, group, mask);
        else
            world->addCollisionObject(m_Object, group, mask);
    }
    // The mask leaves out the trigger group, so triggers do not pair with each other.
    for (Shape* shape : m_Shapes)
    {
        if (shape->GetTriggerObject() != nullptr)
            world->addCollisionObject(shape->GetTriggerObject(), btBroadphaseProxy::SensorTrigger,
                                      btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger);
    }
    m_InWorld = true;
}

// Clears m_InWorld but keeps m_Scene. Calling it again does nothing, and objects that never
// received a broadphase handle are skipped.
void Actor::RemoveFromWorld()
{
    if (!m_InWorld || m_Scene == nullptr)
        return;
    btDiscreteDynamicsWorld* world = m_Scene->GetSolverWorld();
    if (m_Object != nullptr && m_Object->getBroadphaseHandle() != nullptr)
    {
        if (btRigidBody* body = btRigidBody::upcast(m_Object))
            world->removeRigidBody(body);
        else
            world->removeCollisionObject(m_Object);
    }
    for (Shape* shape : m_Shapes)
    {
        if (shape->GetTriggerObject() != nullptr && shape->GetTriggerObject()->getBroadphaseHandle() != nullptr)
            world->removeCollisionObject(shape->GetTriggerObject());
    }
    m_InWorld = false;
}

// --- Bodies ---------------------------------------------------------------------------------------

namespace
{
// Kinetic energy per unit mass E = v²/2: the solver's velocity threshold for a sleep threshold.
btScalar SleepVelocityFor(float threshold)
{
    // A threshold of 0.005 gives sqrt(0.01) = 0.1 units per second. Negative input counts as 0,
    // which keeps the root real.
    return std::sqrt(2.0f * std::max(threshold, 0.0f));
}

// Swept collision: motion beyond this share of the body's thinnest half extent in one step is swept,
// with a sphere of the other share as the probe (inside the body, so a resting contact never snags).
constexpr btScalar kSweptMotionShare = 0.5f;
constexpr btScalar kSweptRadiusShare = 0.9f;
} // namespace

RigidDynamic::RigidDynamic(const Pose& pose) : Actor(ActorType::RigidDynamic, pose)
{
}

void RigidDynamic::CreateSolverObject()
{
    // There is no motion state, so poses pass only through the body's world transform. The unit
    // inertia is a placeholder that ApplySolverMass replaces below; the shape is set by the sync
    // that called this.
    btRigidBody::btRigidBodyConstructionInfo info(m_Mass, nullptr, nullptr, btVector3(1.0f, 1.0f, 1.0f));
    // Damping is the kit's own (PrepareStep): the solver's is clamped to [0, 1].
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_linearSleepingThreshold = SleepVelocityFor(m_SleepThreshold);
    info.m_angularSleepingThreshold = SleepVelocityFor(m_SleepThreshold);
    m_Object = new btRigidBody(info);
    ApplySolverMass();
}

void RigidDynamic::OnSolverObjectsSynced()
{
    ApplySweptCollision();
}

// Null until the first SyncSolverObjects. Setters that keep their value in a member still work
// before then, because CreateSolverObject and ApplySolverMass read those members later.
btRigidBody* RigidDynamic::GetSolverBody() const
{
    return m_Object != nullptr ? btRigidBody::upcast(m_Object) : nullptr;
}

// The body's transform is the mass frame's world pose.
Pose RigidDynamic::GetSolverObjectPose() const
{
    return m_Pose.Transform(m_MassFrame);
}

// A kinematic body has no finite mass for the solver: contacts never push it.
void RigidDynamic::ApplySolverMass()
{
    btRigidBody* body = GetSolverBody();
    if (body == nullptr)
        return;
    // Mass 0 gives the solver an inverse mass of 0, which it treats as immovable. Likewise an
    // inertia component of 0 stops torque from turning the body about that axis. The real values
    // stay in the members for when the body stops being kinematic.
    if ((m_BodyFlags & kRigidBodyKinematic) != 0)
        body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    else
        body->setMassProps(m_Mass, ToSolver(m_InertiaTensor));
    body->updateInertiaTensor();
}

void RigidDynamic::ApplySweptCollision()
{
    btRigidBody* body = GetSolverBody();
    if (body == nullptr)
        return;
    const btCollisionShape* shape = body->getCollisionShape();
    const bool empty = shape == nullptr || (m_Compound != nullptr && m_Compound->getNumChildShapes() == 0);
    if ((m_BodyFlags & kRigidBodyEnableCCD) == 0 || empty)
    {
        // ClampSweptMotion reads a radius of 0 as no sweep. An empty body has no extent to derive
        // a probe from, so it is handled like one with the flag off.
        body->setCcdMotionThreshold(0.0f);
        body->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btVector3 min, max;
    // Measured with an identity transform, so the bounds are in the body's own frame and do not
    // vary with its current rotation.
    shape->getAabb(btTransform::getIdentity(), min, max);
    const btVector3 half = (max - min) * 0.5f;
    const btScalar thinnest = std::min(half.x(), std::min(half.y(), half.z()));
    // Half extents of 1, 0.2 and 1 give a thinnest of 0.2, so a step longer than 0.1 is swept with
    // a probe of radius 0.18.
    body->setCcdMotionThreshold(thinnest * kSweptMotionShare);
    body->setCcdSweptSphereRadius(thinnest * kSweptRadiusShare);
}

void RigidDynamic::setGlobalPose(const Pose& pose, bool wakeUp)
{
    // Comes first because the code below copies the world transform that this call writes.
    Actor::setGlobalPose(pose, wakeUp);
    if (btRigidBody* body = GetSolverBody(); body != nullptr)
    {
        // The solver must not blend a kinematic body across the jump.
        body->setInterpolationWorldTransform(body->getWorldTransform());
        if (wakeUp && m_Scene != nullptr)
            body->activate(true);
    }
}

void RigidDynamic::setCMassLocalPose(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setCMassLocalPose: invalid pose");
        return;
    }
    // The actor stays where it is; the solver body moves with the frame.
    const Vector3f linear = getLinearVelocity();
    // Velocities are read before the rebuild and written back after it, so changing the mass frame
    // leaves their values as they were.
    const Vector3f angular = getAngularVelocity();
    m_MassFrame = Pose(pose.p, NormalizeSafe(pose.q));
    // A full sync is needed because child poses are relative to the mass frame, and moving it can
    // switch a lone shape between direct use and a compound.
    SyncSolverObjects();
    if (btRigidBody* body = GetSolverBody())
    {
        body->setLinearVelocity(ToSolver(linear));
        body->setAngularVelocity(ToSolver(angular));
        // The solver keeps the inverse inertia in world space, so it must be recomputed after the
        // frame's rotation changes.
        body->updateInertiaTensor();
    }
}

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    // Stored before the solver is touched, since ApplySolverMass and ApplySweptCollision read
    // m_BodyFlags.
    m_BodyFlags = static_cast<uint8_t>(value ? (m_BodyFlags | flag) : (m_BodyFlags & ~flag));
    btRigidBody* body = GetSolverBody();
    if (body == nullptr)
        return;
    if (flag == kRigidBodyKinematic)
    {
        int flags = body->getCollisionFlags();
        flags = value ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT) : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The solver files bodies by kind when they enter the world.
        const bool inWorld = m_InWorld;
        Scene* scene = m_Scene;
        if (inWorld)
            RemoveFromWorld();
        body->setCollisionFlags(flags);
        ApplySolverMass();
        // A target left over from kinematic use must not be reported by getKinematicTarget once
        // the body is dynamic.
        if (!value)
            m_HasKinematicTarget = false;
        if (value)
        {
            // Stops the motion the body had as a dynamic one; from now on only kinematic targets
            // give it velocity.
            body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
        if (inWorld)
            AddToWorld(*scene);
        // The true forces the activation, as Bullet otherwise ignores the request for static and
        // kinematic objects.
        body->activate(true);
    }
    else if (flag == kRigidBodyEnableCCD)
    {
        ApplySweptCollision();
    }
}

void RigidDynamic::setMass(float mass)
{
    // Written as a negated comparison so that NaN fails as well. Zero passes, and the solver then
    // treats the body as immovable.
    if (!(mass >= 0.0f) || !IsFinite(mass))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setMass: the mass must be finite and not negative");
        return;
    }
    m_Mass = mass;
    ApplySolverMass();
}

void RigidDynamic::setMassSpaceInertiaTensor(const Vector3f& tensor)
{
    if (!IsFinite(tensor) || tensor.x < 0.0f || tensor.y < 0.0f || tensor.z < 0.0f)
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setMassSpaceInertiaTensor: must be finite and not negative");
        return;
    }
    m_InertiaTensor = tensor;
    ApplySolverMass();
}

Vector3f RigidDynamic::getLinearVelocity() const
{
    const btRigidBody* body = GetSolverBody();
    return body != nullptr ? FromSolver(body->getLinearVelocity()) : Vector3f::zero;
}

Vector3f RigidDynamic::getAngularVelocity() const
{
    const btRigidBody* body = GetSolverBody();
    return body != nullptr ? FromSolver(body->getAngularVelocity()) : Vector3f::zero;
}

// The velocity is written even to a sleeping body, but only a nonzero one with wakeUp set, in a
// scene, wakes it.
void RigidDynamic::setLinearVelocity(const Vector3f& velocity, bool wakeUp)
{
    if (!IsFinite(velocity))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setLinearVelocity: not finite");
        return;
    }
    if (btRigidBody* body = GetSolverBody())
    {
        body->setLinearVelocity(ToSolver(velocity));
        if (wakeUp && m_Scene != nullptr && SqrMagnitude(velocity) > 0.0f)
            body->activate(true);
    }
}

void RigidDynamic::setAngularVelocity(const Vector3f& velocity, bool wakeUp)
{
    if (!IsFinite(velocity))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setAngularVelocity: not finite");
        return;
    }
    if (btRigidBody* body = GetSolverBody())
    {
        body->setAngularVelocity(ToSolver(velocity));
        if (wakeUp && m_Scene != nullptr && SqrMagnitude(velocity) > 0.0f)
            body->activate(true);
    }
}

// A force acts over the next step (the solver clears it after integrating); an impulse changes the
// velocity at once.
void RigidDynamic::addForce(const Vector3f& force, ForceMode mode, bool wakeUp)
{
    if (!IsFinite(force))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::addForce: not finite");
        return;
    }
    btRigidBody* body = GetSolverBody();
    // Outside a scene or on a kinematic body the call is dropped without a report.
    if (body == nullptr || m_Scene == nullptr || (m_BodyFlags & kRigidBodyKinematic) != 0)
        return;
    // Both act at the centre of mass and cause no turning. With mass 2, an impulse of 10 adds 5 to
    // the velocity now, while a force of 10 over a step of 0.02 adds 0.1.
    if (mode == ForceMode::Impulse)
        body->applyCentralImpulse(ToSolver(force));
    else
        body->applyCentralForce(ToSolver(force));
    if (wakeUp)
        body->activate(true);
}

// Only stored: PrepareStep applies it to the velocity at the next step in which the body is awake.
void RigidDynamic::setLinearDamping(float damping)
{
    if (!(damping >= 0.0f) || !IsFinite(damping))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setLinearDamping: must be finite and not negative");
        return;
    }
    m_LinearDamping = damping;
}

void RigidDynamic::setAngularDamping(float damping)
{
    if (!(damping >= 0.0f) || !IsFinite(damping))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setAngularDamping: must be finite and not negative");
        return;
    }
    m_AngularDamping = damping;
}

// Infinity is accepted and means no cap. The limit is enforced in ReadPoseFromSolver, so a faster
// velocity set here and now lasts until then.
void RigidDynamic::setMaxAngularVelocity(float velocity)
{
    if (!(velocity >= 0.0f) || std::isnan(velocity))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setMaxAngularVelocity: must not be negative");
        return;
    }
    m_MaxAngularVelocity = velocity;
}

void RigidDynamic::setMaxDepenetrationVelocity(float velocity)
{
    if (!(velocity > 0.0f) || std::isnan(velocity))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setMaxDepenetrationVelocity: must be above 0");
        return;
    }
    m_MaxDepenetrationVelocity = velocity;
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    if (!(threshold >= 0.0f) || !IsFinite(threshold))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setSleepThreshold: must be finite and not negative");
        return;
    }
    // Kept in the member as well, because CreateSolverObject reads it if the solver body is made
    // later. The one speed serves for both linear and angular motion.
    m_SleepThreshold = threshold;
    if (btRigidBody* body = GetSolverBody())
        body->setSleepingThresholds(SleepVelocityFor(threshold), SleepVelocityFor(threshold));
}

void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    // Clamped before narrowing to a byte: without it 300 would wrap to 44. Zero becomes 1.
    m_PositionIterations = static_cast<uint8_t>(std::clamp<uint32_t>(positionIterations, 1, 255));
    m_VelocityIterations = static_cast<uint8_t>(std::clamp<uint32_t>(velocityIterations, 1, 255));
}

void RigidDynamic::getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const
{
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}

// Only records the target; PrepareStep makes the move. A second call before the step replaces the
// first, and ReadPoseFromSolver drops the target afterwards.
void RigidDynamic::setKinematicTarget(const Pose& target)
{
    if ((m_BodyFlags & kRigidBodyKinematic) == 0 || m_Scene == nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "RigidDynamic::setKinematicTarget: the body must be kinematic and in a scene");
        return;
    }
    if (!target.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("RigidDynamic::setKinematicTarget: invalid pose");
        return;
    }
    m_KinematicTarget = target;
    m_HasKinematicTarget = true;
    if (btRigidBody* body = GetSolverBody())
        body->activate(true);
}

// When there is no pending target this returns false and leaves the output untouched.
bool RigidDynamic::getKinematicTarget(Pose& target) const
{
    if (!m_HasKinematicTarget)
        return false;
    target = m_KinematicTarget;
    return true;
}

// A body outside a scene never counts as sleeping, whatever activation state the solver holds for
// it.
bool RigidDynamic::isSleeping() const
{
    const btRigidBody* body = GetSolverBody();
    return body != nullptr && m_Scene != nullptr && !body->isActive();
}

void RigidDynamic::wakeUp()
{
    if (btRigidBody* body = GetSolverBody())
        body->activate(true);
}

void RigidDynamic::putToSleep()
{
    if (btRigidBody* body = GetSolverBody())
    {
        // Zeroed first so that a later wake does not resume the old motion.
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->forceActivationState(ISLAND_SLEEPING);
    }
}

// Damping v ← v / (1 + dt·c) stays stable for any drag. A kinematic target moves the body to the target
// now and leaves the covered distance over dt as the velocity the contacts see.
void RigidDynamic::PrepareStep(float dt, const Vector3f& gravity)
{
    // The step length must be above 0, as the kinematic branch divides by it.
    btRigidBody* body = GetSolverBody();
    if (body == nullptr)
        return;
    if ((m_BodyFlags & kRigidBodyKinematic) != 0)
    {
        if (!m_HasKinematicTarget)
            return;
        // A copy, because setGlobalPose below overwrites m_Pose while the old pose is still needed
        // for the velocity and the previous transform.
        const Pose from = m_Pose;
        const Pose& to = m_KinematicTarget;
        // The world-space turn that takes the old rotation to the new one. Its negative is the
        // same rotation, so flipping it to w >= 0 picks the short way round.
        Quaternionf turn = to.q * Inverse(from.q);
        if (turn.w < 0.0f)
            turn = -turn;
        const float sinHalf = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
        Vector3f angular = Vector3f::zero;
        // The vector part's length is the sine of half the angle, so dividing by it gives the unit
        // axis; the test avoids dividing by almost zero. A quarter turn in 0.02 seconds has an
        // angle of 1.5708 and gives 78.54 radians per second.
        if (sinHalf > 1e-6f)
        {
            const float angle = 2.0f * std::atan2(sinHalf, turn.w);
            angular = Vector3f(turn.x, turn.y, turn.z) * (angle / (sinHalf * dt));
        }
        Actor::setGlobalPose(to, true);
        body->setLinearVelocity(ToSolver((to.p - from.p) / dt));
        body->setAngularVelocity(ToSolver(angular));
        // The solver derives a kinematic body's velocity from its previous transform.
        body->setInterpolationWorldTransform(ToSolver(from.Transform(m_MassFrame)));
        body->activate(true);
        return;
    }
    // Sleeping bodies get no gravity or damping, so nothing here disturbs their rest.
    if (!body->isActive())
        return;
    // The mass frame's world pose before integration: ClampSweptMotion starts its sweep from here.
    m_PreStepPose = FromSolver(body->getWorldTransform());
    const bool gravityOn = (m_ActorFlags & kActorDisableGravity) == 0;
    // Set anew each step, so a change of scene gravity or of the actor's flag takes effect at the
    // next one. The solver takes it as an acceleration, not a force.
    body->setGravity(gravityOn ? ToSolver(gravity) : btVector3(0.0f, 0.0f, 0.0f));
    // With damping 100 and a step of 0.02 the factor is 1/3; the plain form 1 - dt·c would give -1
    // and reverse the motion.
    if (m_LinearDamping > 0.0f)
        body->setLinearVelocity(body->getLinearVelocity() * (1.0f / (1.0f + dt * m_LinearDamping)));
    if (m_AngularDamping > 0.0f)
        body->setAngularVelocity(body->getAngularVelocity() * (1.0f / (1.0f + dt * m_AngularDamping)));
}

namespace
{
// The swept probe meets what the body would collide with: not itself, no trigger, no suppressed pair.
struct SweptMotionCallback : btCollisionWorld::ClosestConvexResultCallback
{
    SweptMotionCallback(const btCollisionObject* me, btOverlappingPairCache* pairs, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), m_Me(me), m_Pairs(pairs)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Group and mask are tested by the base class; objects without contact response, such as
        // triggers, must not stop the body.
        if (other == m_Me || !ClosestConvexResultCallback::needsCollision(proxy) || !other->hasContactResponse())
            return false;
        // Asks the same filter the broadphase uses, so the sweep passes through partners that
        // normal collision ignores. Having no filter means there is no further restriction.
        return m_Pairs->getOverlapFilterCallback() == nullptr ||
               m_Pairs->getOverlapFilterCallback()->needBroadphaseCollision(proxy, const_cast<btBroadphaseProxy*>(m_Me->getBroadphaseHandle()));
    }
    const btCollisionObject* m_Me;
    btOverlappingPairCache* m_Pairs;
};
} // namespace

// Must run after the solver has moved the body and before ReadPoseFromSolver, which would
// otherwise copy the unclamped position. The mask comparison requires swept collision on and
// kinematic off.
void RigidDynamic::ClampSweptMotion()
{
    btRigidBody* body = GetSolverBody();
    if (body == nullptr || m_Scene == nullptr || (m_BodyFlags & (kRigidBodyEnableCCD | kRigidBodyKinematic)) != kRigidBodyEnableCCD ||
        body->getCcdSweptSphereRadius() <= 0.0f || body->getBroadphaseHandle() == nullptr)
        return;
    const btTransform from = ToSolver(m_PreStepPose);
    btTransform to = body->getWorldTransform();
    // Compared as squares, which saves a root. Shorter motions are left to ordinary contact
    // detection.
    const btScalar motion2 = (to.getOrigin() - from.getOrigin()).length2();
    if (motion2 <= body->getCcdSquareMotionThreshold())
        return;
    btDiscreteDynamicsWorld* world = m_Scene->GetSolverWorld();
    SweptMotionCallback callback(body, world->getPairCache(), from.getOrigin(), to.getOrigin());
    // The callback starts with default filter values, so the body's own group and mask are copied
    // for the sweep to match its collisions.
    callback.m_collisionFilterGroup = body->getBroadphaseHandle()->m_collisionFilterGroup;
    callback.m_collisionFilterMask = body->getBroadphaseHandle()->m_collisionFilterMask;
    btSphereShape probe(body->getCcdSweptSphereRadius());
    // The start rotation is kept for the whole sweep, because turning a sphere changes nothing.
    btTransform sweepTo(from.getBasis(), to.getOrigin());
    world->convexSweepTest(&probe, from, sweepTo, callback, 0.0f);
    if (!callback.hasHit() || !(callback.m_closestHitFraction < 1.0f))
        return;
    // Only the position is pulled back; the rotation and velocity from the step stay. Moving from
    // x = 0 to x = 10 with a hit at fraction 0.3 leaves the body at x = 3.
    to.setOrigin(from.getOrigin().lerp(to.getOrigin(), callback.m_closestHitFraction));
    body->setWorldTransform(to);
    body->setInterpolationWorldTransform(to);
    // The broadphase still holds bounds for the unclamped position, so they are refreshed.
    world->updateSingleAabb(body);
}

void RigidDynamic::ReadPoseFromSolver()
{
    btRigidBody* body = GetSolverBody();
    if (body != nullptr)
    {
        static_assert(sizeof(btTransform) == sizeof(m_ReadSolverTransform), "the solver transform is kept as its bytes");
        const btTransform& solverTransform = body->getWorldTransform();
        // Recomputes only if the transform or the mass frame changed in its bytes. A body at rest
        // thus gets exactly the same pose every step, free of rounding from the conversion; a
        // false difference costs just one recomputation.
        if (!m_HasReadPose || std::memcmp(&solverTransform, m_ReadSolverTransform, sizeof(m_ReadSolverTransform)) != 0 ||
            std::memcmp(&m_MassFrame, &m_ReadMassFrame, sizeof(Pose)) != 0)
        {
            // Undoes GetSolverObjectPose: without rotation, a solver body at x = 6 with its mass
            // frame at x = 1 gives an actor at x = 5.
            m_ReadPose = FromSolver(solverTransform).Transform(m_MassFrame.GetInverse());
            m_ReadPose.q = NormalizeSafe(m_ReadPose.q);
            std::memcpy(m_ReadSolverTransform, &solverTransform, sizeof(m_ReadSolverTransform));
            m_ReadMassFrame = m_MassFrame;
            m_HasReadPose = true;
        }
        m_Pose = m_ReadPose;
        const btScalar angularSpeed = body->getAngularVelocity().length();
        // Scaling the whole vector keeps the axis: a speed of 14 under a limit of 7 is halved. The
        // step just done is not altered; the capped velocity enters the next one.
        if (angularSpeed > m_MaxAngularVelocity)
            body->setAngularVelocity(body->getAngularVelocity() * (m_MaxAngularVelocity / angularSpeed));
    }
    // A target serves one step; to keep moving, the body needs a new one before the next.
    m_HasKinematicTarget = false;
    // m_Pose was assigned directly instead of through setGlobalPose, so the trigger objects must
    // be moved along here.
    UpdateTriggerPoses();
}
} // namespace PhysicsKit
