#pragma once

// Private to the kit's own sources: the solver's headers and the conversions between its types and
// ours. Nothing outside Runtime/Physics/Kit includes this file.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "Runtime/Physics/Kit/KitTypes.h"

namespace PhysicsKit
{
inline btVector3 ToSolver(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToSolver(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToSolver(const Pose& pose)
{
    return btTransform(ToSolver(pose.q), ToSolver(pose.p));
}
inline Vector3f FromSolver(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
inline Quaternionf FromSolver(const btQuaternion& q)
{
    return Quaternionf(q.x(), q.y(), q.z(), q.w());
}
inline Pose FromSolver(const btTransform& t)
{
    return Pose(FromSolver(t.getOrigin()), FromSolver(t.getRotation()));
}

// What a solver object stands for: the user index tells, the user pointer holds it.
enum SolverObjectRole : int
{
    kSolverObjectActor = 0,   // user pointer: the Actor
    kSolverObjectTrigger = 1, // user pointer: the trigger Shape
};

class Actor;
class Shape;
// The kit shape a solver object and child index stand for (child -1: the object's own geometry).
Shape* ShapeOfSolverObject(const btCollisionObject* object, int childIndex);
Actor* ActorOfSolverObject(const btCollisionObject* object);
// The child a contact point's index names on a solver object: -1 (the object's own geometry) unless
// it is a compound.
inline int ChildIndexOf(const btCollisionObject* object, int index)
{
    return object->getCollisionShape()->isCompound() ? index : -1;
}
// A new solver shape for a valid box, sphere or capsule geometry (null for other kinds); the caller
// deletes it.
btCollisionShape* NewSolverShape(const Geometry& geometry);
} // namespace PhysicsKit
