#pragma once

#include <cstdint>

#include "Runtime/Physics2D/Kit/b2Math.h"

// Contacts of a 2D world as the engine sees them. The solver owns the contacts, their manifolds (its
// collide routines, feature keys and edge neighbour handling), the contact manager and the pair search;
// this layer names a contact by the solver's own pointer, reads it through the functions below and
// adds what the engine needs beyond the solver: the keep-disabled mark, world contact points with both
// radii, and the callbacks in our terms. Main thread.
class b2Contact;         // the solver's contact between two collider parts
struct b2Manifold;       // the solver's manifold record
class b2Collider;
class b2RigidBody;

enum b2ManifoldKind : int32_t
{
    kPointToPoint = 0,
    kFaceOfA = 1,
    kFaceOfB = 2
};

// Matches a point between steps (compared as one 32-bit value); type 0 vertex, 1 face.
struct b2FeatureKey
{
    uint8_t indexOnA = 0;
    uint8_t indexOnB = 0;
    uint8_t typeOnA = 0;
    uint8_t typeOnB = 0;
};

struct b2ManifoldEntry
{
    b2Vector anchor;
    float impulseNormal = 0.0f;
    float impulseTangent = 0.0f;
    b2FeatureKey key;
};

// kPointToPoint: refPoint is the centre on A, points[0].anchor the centre on B. kFaceOfA: refNormal and
// refPoint give A's face in A's frame, anchors are B's points in B's frame; kFaceOfB the same exchanged.
// radiusA and radiusB are the rounding radii of the two shapes.
struct b2ContactManifold
{
    b2ManifoldEntry points[2];
    b2Vector refNormal;
    b2Vector refPoint;
    b2ManifoldKind kind = kPointToPoint;
    int32_t numPoints = 0;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

// normal from A to B; points midway between the surfaces; separations negative when overlapping.
struct b2WorldContactPoints
{
    b2Vector normal;
    b2Vector points[2];
    float separations[2] = {0.0f, 0.0f};
};

struct b2ContactImpulses
{
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
    int32_t count = 0;
};

// The world points of a manifold at two poses, through the solver's own conversion; nothing is
// written when the manifold has no points. A point-to-point manifold whose centres coincide takes the
// normal (1, 0).
void ComputeWorldContactPoints(b2WorldContactPoints& out, const b2ContactManifold& manifold, const b2Pose& poseA,
                                 float radiusA, const b2Pose& poseB, float radiusB);

// A contact's state as one word: the solver's touching and enabled states and our keep-disabled mark.
enum b2ContactFlags : uint32_t
{
    kTouching = 0x02,
    kEnabled = 0x04,
    kKeepDisabled = 0x40
};
uint32_t b2GetContactFlags(const b2Contact* contact);

// Side 0 is the contact's first collider (A), side 1 its second (B).
b2Collider* b2GetContactCollider(const b2Contact* contact, int side);
b2RigidBody* b2GetContactBody(const b2Contact* contact, int side);
int32_t b2GetContactChild(const b2Contact* contact, int side);
bool b2IsContactTouching(const b2Contact* contact);
bool b2IsContactEnabled(const b2Contact* contact);
// Holds for this step's solve only: the solver enables every contact again when it refreshes it.
void b2SetContactEnabled(b2Contact* contact, bool enabled);
// A contact marked so stays disabled until it ends: the engine's listener disables it before each
// solve and clears the mark when the touch ends.
bool b2IsContactKeptDisabled(const b2Contact* contact);
void b2SetContactKeptDisabled(b2Contact* contact, bool keep);
// The contact's manifold with the two shapes' radii; a solver manifold given by a callback likewise.
b2ContactManifold b2GetContactManifold(const b2Contact* contact);
b2ContactManifold b2ReadManifold(const b2Contact* contact, const b2Manifold* manifold);
// The contact's manifold in world terms at the bodies' current poses; the point count (out untouched
// without points).
int b2GetContactWorldPoints(const b2Contact* contact, b2WorldContactPoints& out);
// The next contact of the world's list, null at the end (b2PhysicsWorld::GetFirstContact starts it).
b2Contact* b2GetNextContact(b2Contact* contact);

// Whether two colliders may collide, asked when their parts' boxes start to overlap and again after
// RefreshFilter. The default compares the collision filters: equal non-zero groups decide by their
// sign; otherwise each mask must hold the other's category.
class b2WorldContactFilter
{
public:
    virtual ~b2WorldContactFilter() = default;
    virtual bool AcceptPair(b2Collider* colliderA, b2Collider* colliderB);
};

// Touch events of the world's contacts, called inside the step (and inside RemoveCollider and RemoveBody
// for contacts that end there). No structural change of the world may happen in them. Each collider
// part has contacts of its own, so one collider pair may have several.
class b2WorldContactListener
{
public:
    virtual ~b2WorldContactListener() = default;
    virtual void OnTouchBegin(b2Contact* /*contact*/) {}
    virtual void OnTouchEnd(b2Contact* /*contact*/) {}
    // After the contact's refresh, before the solve, for touching contacts without a sensor.
    virtual void BeforeSolve(b2Contact* /*contact*/, const b2Manifold* /*previous*/) {}
    virtual void AfterSolve(b2Contact* /*contact*/, const b2ContactImpulses& /*impulses*/) {}
};
