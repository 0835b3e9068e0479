#include "Runtime/Physics2D/Kit/b2RigidBody.h"

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Physics2D/Kit/b2Contacts.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"

namespace
{
// The automatic mass is kept in this range.
constexpr float kMinimumAutomaticMass = 0.0001f;
constexpr float kMaximumAutomaticMass = 1000000.0f;
// A capsule whose straight part is shorter, or whose radius is smaller, than this takes no box: the
// solver cannot build a box that thin.
constexpr float kThinnestCapsuleBox = 0.5f * kLinearTolerance;

b2Vec2 ToSolver(b2Vector v)
{
    return b2Vec2(v.x, v.y);
}

b2Vector FromSolver(const b2Vec2& v)
{
    return b2Vector(v.x, v.y);
}

bool RefuseNonFinite(const char* what)
{
    ErrorString(Format("2D body: %s must be finite; the value was refused.", what));
    return false;
}

b2Filter ToSolverFilter(const b2CollisionFilter& filter)
{
    b2Filter result;
    result.categoryBits = filter.categoryBits;
    result.maskBits = filter.maskBits;
    result.groupIndex = filter.groupIndex;
    return result;
}

bool IsFiniteMaterial(const b2ColliderDef& definition)
{
    // The solver mixes frictions by a square root: a negative one would give NaN.
    return std::isfinite(definition.density) && std::isfinite(definition.friction) && definition.friction >= 0.0f &&
           std::isfinite(definition.restitution);
}
} // namespace

// --- b2Collider ------------------------------------------------------------------------------------

void b2Collider::SetDensity(float density)
{
    if (!std::isfinite(density))
    {
        RefuseNonFinite("a collider's density");
        return;
    }
    m_Density = density;
}

void b2Collider::SetFriction(float friction)
{
    if (!std::isfinite(friction) || friction < 0.0f)
    {
        RefuseNonFinite("a collider's friction (at least 0)");
        return;
    }
    m_Friction = friction;
    for (int i = 0; i < m_PartCount; ++i)
        m_Parts[i]->SetFriction(friction);
}

void b2Collider::SetRestitution(float restitution)
{
    if (!std::isfinite(restitution))
    {
        RefuseNonFinite("a collider's restitution");
        return;
    }
    m_Restitution = restitution;
    for (int i = 0; i < m_PartCount; ++i)
        m_Parts[i]->SetRestitution(restitution);
}

void b2Collider::SetSensor(bool sensor)
{
    m_Sensor = sensor;
    for (int i = 0; i < m_PartCount; ++i)
        m_Parts[i]->SetSensor(sensor);
}

void b2Collider::RefreshFilter()
{
    if (m_Body == nullptr)
        return;
    // The solver flags the part's contacts for filtering and re-pairs its proxies at the next step.
    const b2Filter filter = ToSolverFilter(m_Filter);
    for (int i = 0; i < m_PartCount; ++i)
        m_Parts[i]->SetFilterData(filter);
}

void b2Collider::RefreshRestitutionThreshold()
{
    const float threshold = b2GetTuningValues().velocityThreshold;
    for (int i = 0; i < m_PartCount; ++i)
        m_Parts[i]->SetRestitutionThreshold(threshold);
}

bool b2Collider::ContainsPoint(b2Vector point) const
{
    for (int i = 0; i < m_PartCount; ++i)
    {
        if (m_Parts[i]->TestPoint(ToSolver(point)))
            return true;
    }
    return false;
}

// --- b2RigidBody: state ----------------------------------------------------------------------------

bool b2RigidBody::IsWorldLocked() const
{
    return m_Body->GetWorld()->IsLocked();
}

bool b2RigidBody::HasJointLinks() const
{
    return m_Body->GetJointList() != nullptr;
}

bool b2RigidBody::HasContactLinks() const
{
    return m_Body->GetContactList() != nullptr;
}

b2Vector b2RigidBody::GetPosition() const { return FromSolver(m_Body->GetPosition()); }
float b2RigidBody::GetAngle() const { return m_Body->GetAngle(); }
b2Vector b2RigidBody::GetWorldCenter() const { return FromSolver(m_Body->GetWorldCenter()); }
b2Vector b2RigidBody::GetLocalCenter() const { return FromSolver(m_Body->GetLocalCenter()); }
b2Vector b2RigidBody::GetLinearVelocity() const { return FromSolver(m_Body->GetLinearVelocity()); }
float b2RigidBody::GetAngularVelocity() const { return m_Body->GetAngularVelocity(); }
b2Vector b2RigidBody::GetVelocityAtPoint(b2Vector point) const
{
    return FromSolver(m_Body->GetLinearVelocityFromWorldPoint(ToSolver(point)));
}
float b2RigidBody::GetMass() const { return m_Body->GetMass(); }
float b2RigidBody::GetGravityScale() const { return m_Body->GetGravityScale(); }
bool b2RigidBody::IsAwake() const { return m_Body->IsAwake(); }
bool b2RigidBody::IsRotationLocked() const { return m_Body->IsFixedRotation(); }
bool b2RigidBody::IsContinuous() const { return m_Body->IsBullet(); }
bool b2RigidBody::IsEnabled() const { return m_Body->IsEnabled(); }

float b2RigidBody::GetInverseMass() const
{
    const float mass = m_Body->GetMass();
    return mass > 0.0f ? 1.0f / mass : 0.0f;
}

float b2RigidBody::GetRotationalInertia() const
{
    // The solver reports inertia about the origin.
    const b2Vec2 center = m_Body->GetLocalCenter();
    return m_Body->GetInertia() - m_Body->GetMass() * b2Dot(center, center);
}

float b2RigidBody::GetInverseInertia() const
{
    const float inertia = GetRotationalInertia();
    return inertia > 0.0f && !m_Body->IsFixedRotation() ? 1.0f / inertia : 0.0f;
}

bool b2RigidBody::SetPose(b2Vector position, float angle)
{
    if (!b2IsWithinWorld(position) || !std::isfinite(angle))
        return RefuseNonFinite("a body's position (within the world) and angle");
    if (IsWorldLocked())
        return false;
    m_Body->SetTransform(ToSolver(position), angle);
    return true;
}

bool b2RigidBody::SetLinearVelocity(b2Vector velocity)
{
    if (!b2IsFinite(velocity))
        return RefuseNonFinite("a body's linear velocity");
    m_Body->SetLinearVelocity(ToSolver(velocity));
    return true;
}

bool b2RigidBody::SetAngularVelocity(float velocity)
{
    if (!std::isfinite(velocity))
        return RefuseNonFinite("a body's angular velocity");
    m_Body->SetAngularVelocity(velocity);
    return true;
}

bool b2RigidBody::SetLinearDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return RefuseNonFinite("a body's linear damping (at least 0)");
    m_Body->SetLinearDamping(damping);
    return true;
}

bool b2RigidBody::SetAngularDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return RefuseNonFinite("a body's angular damping (at least 0)");
    m_Body->SetAngularDamping(damping);
    return true;
}

bool b2RigidBody::SetGravityScale(float scale)
{
    if (!std::isfinite(scale))
        return RefuseNonFinite("a body's gravity scale");
    m_Body->SetGravityScale(scale);
    return true;
}

void b2RigidBody::SetSleepAllowed(bool allowed)
{
    m_Body->SetSleepingAllowed(allowed);
}

void b2RigidBody::SetContinuous(bool continuous)
{
    m_Body->SetBullet(continuous);
}

void b2RigidBody::SetEnabled(bool enabled)
{
    if (IsWorldLocked())
        return;
    m_Body->SetEnabled(enabled);
}

void b2RigidBody::WakeUp()
{
    // The solver's own wake-up restarts the sleep time of an awake body too, and ignores static ones.
    if (m_Kind == kStaticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
        return;
    }
    if (!m_Body->IsAwake())
        m_Body->SetAwake(true);
}

void b2RigidBody::WakeContactBodies()
{
    for (b2ContactEdge* edge = m_Body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (b2IsContactKeptDisabled(edge->contact))
            continue;
        for (int side = 0; side < 2; ++side)
        {
            if (b2RigidBody* body = b2GetContactBody(edge->contact, side))
                body->WakeUp();
        }
    }
}

void b2RigidBody::SetRotationLocked(bool locked)
{
    if (m_Body->IsFixedRotation() == locked || IsWorldLocked())
        return;
    // The solver zeroes the angular velocity and resets the mass its own way; ours replaces it.
    m_Body->SetFixedRotation(locked);
    RecomputeMass();
}

void b2RigidBody::ClampSpeeds(float dt)
{
    if (m_Kind == kStaticBody || !m_Body->IsAwake())
        return;
    const b2TuningValues& tuning = b2GetTuningValues();
    // translation = dt v: a body that would move further than maxTranslationSpeed in the step is
    // slowed so that it moves exactly that far; the same for the turn against maxRotationSpeed.
    const b2Vec2 velocity = m_Body->GetLinearVelocity();
    const b2Vec2 translation = dt * velocity;
    const float translationSquared = b2Dot(translation, translation);
    if (translationSquared > tuning.maxTranslationSpeedSquared)
        m_Body->SetLinearVelocity((tuning.maxTranslationSpeed / std::sqrt(translationSquared)) * velocity);
    const float angular = m_Body->GetAngularVelocity();
    const float turn = dt * angular;
    if (turn * turn > tuning.maxRotationSpeedSquared)
        m_Body->SetAngularVelocity((tuning.maxRotationSpeed / std::fabs(turn)) * angular);
}

// --- b2RigidBody: mass -----------------------------------------------------------------------------

// 1. Static and kinematic bodies: no mass, centre at the origin (the solver's reset does exactly that).
// 2. Sum mass, mass-weighted centre and origin inertia over the colliders with a density that are not
//    sensors; with no mass the mass is 1 and the centre the unchanged sum.
// 3. Automatic mass: the mass clamped into [0.0001, 1000000], written back into the owner.
// 4. Rotation locked: the owner's mass, no inertia. Otherwise the centred inertia scaled to the
//    owner's mass (or the owner's explicit inertia; 1 without any inertia), the owner's mass. The
//    centred inertia comes from the colliders' mass before the clamp (the clamped mass gave a
//    negative inertia).
// 5. An explicit centre replaces the computed one.
// 6. The solver's mass-data call moves the centre and shifts the velocity so the motion is kept:
//    v.x -= w (new c.y - old c.y), v.y += w (new c.x - old c.x).
// 7. The owner refreshes its constraints.
void b2RigidBody::RecomputeMass()
{
    if (IsWorldLocked())
        return;
    if (m_Kind != kDynamicBody || m_Owner == nullptr)
    {
        m_Body->ResetMassData();
        return;
    }

    float mass = 0.0f;
    b2Vector centerSum;
    float originInertia = 0.0f;
    for (b2Collider* collider = m_Colliders; collider != nullptr; collider = collider->m_Next)
    {
        if (collider->m_Density == 0.0f || collider->m_Sensor)
            continue;
        const b2MassProperties properties = b2ComputeMassProperties(collider->m_Shape, collider->m_Density);
        collider->m_MassCache = properties;
        mass += properties.mass;
        centerSum += properties.mass * properties.center;
        originInertia += properties.rotationalInertia;
    }
    b2Vector center = centerSum;
    if (mass > 0.0f)
        center = (1.0f / mass) * centerSum;
    else
        mass = 1.0f;
    const float summedMass = mass;

    b2BodyMassSettings& settings = m_Owner->GetMassSettings();
    if (settings.automaticMass)
    {
        mass = mass < kMinimumAutomaticMass ? kMinimumAutomaticMass : (mass > kMaximumAutomaticMass ? kMaximumAutomaticMass : mass);
        settings.mass = mass;
    }

    float inertia = 0.0f;
    if (!m_Body->IsFixedRotation())
    {
        if (originInertia > 0.0f)
        {
            // The shift to the centre uses the colliders' own mass: with the automatic mass clamped
            // upwards, the clamped mass would make the centred inertia negative. The result is then
            // scaled to the owner's mass.
            const float centred = originInertia - summedMass * b2Dot(center, center);
            inertia = settings.explicitInertia ? settings.inertia : centred * (settings.mass / summedMass);
        }
        else
        {
            inertia = settings.explicitInertia ? settings.inertia : 1.0f;
        }
    }
    mass = settings.mass;
    if (settings.explicitCentre)
        center = settings.centreOfMass;

    if (!std::isfinite(mass) || !(mass > 0.0f) || !b2IsFinite(center) || !std::isfinite(inertia) || inertia < 0.0f)
    {
        ErrorString(Format("2D body: the mass settings give mass %g and inertia %g; the body keeps its mass.",
                           static_cast<double>(mass), static_cast<double>(inertia)));
        return;
    }

    b2MassData data;
    data.mass = mass;
    data.center = ToSolver(center);
    // The solver takes inertia about the origin and subtracts the centre's part again; an inertia lost
    // in that rounding (far from the origin) would fail its check, so the body then cannot turn.
    data.I = inertia > 0.0f ? inertia + mass * b2Dot(data.center, data.center) : 0.0f;
    if (data.I > 0.0f && !(data.I - mass * b2Dot(data.center, data.center) > 0.0f))
    {
        ErrorString("2D body: its inertia is too small for a centre of mass this far from its origin; it cannot turn.");
        data.I = 0.0f;
    }
    m_Body->SetMassData(&data);

    m_Owner->RefreshBodyConstraints(false);
}

// --- b2RigidBody: colliders ------------------------------------------------------------------------

bool b2RigidBody::CreateParts(b2Collider& collider)
{
    b2FixtureDef base;
    base.density = 0.0f; // mass is ours: the solver never resets it from the fixtures
    base.friction = collider.m_Friction;
    base.restitution = collider.m_Restitution;
    base.restitutionThreshold = b2GetTuningValues().velocityThreshold;
    base.isSensor = collider.m_Sensor;
    base.filter = ToSolverFilter(collider.m_Filter);
    base.userData.pointer = reinterpret_cast<uintptr_t>(&collider);

    const b2ShapeGeometry& shape = collider.m_Shape;
    auto addPart = [&](const b2Shape& part) {
        b2FixtureDef definition = base;
        definition.shape = &part;
        collider.m_Parts[collider.m_PartCount++] = m_Body->CreateFixture(&definition);
    };

    switch (shape.type)
    {
    case kCircleShape:
    {
        b2CircleShape circle;
        circle.m_p = ToSolver(shape.center1);
        circle.m_radius = shape.radius;
        addPart(circle);
        return true;
    }
    case kEdgeShape:
    {
        b2EdgeShape edge;
        edge.SetTwoSided(ToSolver(shape.vertices[0]), ToSolver(shape.vertices[1]));
        addPart(edge);
        return true;
    }
    case kPolygonShape:
    {
        if (shape.count < 3)
            return false;
        b2Vec2 points[kMaxPolygonVertices];
        for (int i = 0; i < shape.count; ++i)
            points[i] = ToSolver(shape.vertices[i]);
        b2PolygonShape polygon;
        polygon.Set(points, shape.count);
        addPart(polygon);
        return true;
    }
    case kChainShape:
    {
        const size_t count = shape.chainVertices.size();
        if (count < 2)
            return false;
        const b2Vector first = shape.chainVertices[0];
        const b2Vector last = shape.chainVertices[count - 1];
        // Ghost vertices continue the end links straight on.
        const b2Vector before = first - (shape.chainVertices[1] - first);
        const b2Vector after = last + (last - shape.chainVertices[count - 2]);
        b2ChainShape chain;
        chain.CreateChain(reinterpret_cast<const b2Vec2*>(shape.chainVertices.data()), static_cast<int32>(count),
                          ToSolver(before), ToSolver(after));
        addPart(chain);
        return true;
    }
    case kCapsuleShape:
    {
        // The capsule's contacts come from the solver's polygon and circle routines on these three
        // parts, each part a contact of its own; the engine's listener counts them as touches of one
        // collider. That stands in for the capsule's own manifold sequences.
        const b2Vector axis = shape.center2 - shape.center1;
        const float length = b2Length(axis);
        if (length > kThinnestCapsuleBox && shape.radius > kThinnestCapsuleBox)
        {
            b2PolygonShape box;
            box.SetAsBox(0.5f * length, shape.radius, ToSolver(0.5f * (shape.center1 + shape.center2)),
                         std::atan2(axis.y, axis.x));
            addPart(box);
        }
        b2CircleShape cap;
        cap.m_radius = shape.radius;
        cap.m_p = ToSolver(shape.center1);
        addPart(cap);
        cap.m_p = ToSolver(shape.center2);
        addPart(cap);
        return true;
    }
    default:
        return false;
    }
}

b2Collider* b2RigidBody::AddCollider(const b2ColliderDef& definition)
{
    if (IsWorldLocked())
        return nullptr;
    if (definition.shape == nullptr || !IsFiniteMaterial(definition))
    {
        ErrorString("2D collider refused: it needs a shape, finite density and restitution and a friction of at least 0.");
        return nullptr;
    }
    b2Collider* collider = TAVIX_NEW(b2Collider, MemoryLabel::Physics2D);
    collider->m_Shape = *definition.shape;
    collider->m_Density = definition.density;
    collider->m_Friction = definition.friction;
    collider->m_Restitution = definition.restitution;
    collider->m_Filter = definition.filter;
    collider->m_Sensor = definition.sensor;
    collider->m_Owner = definition.owner;
    collider->m_Body = this;
    if (!CreateParts(*collider))
    {
        ErrorString("2D collider refused: its shape was not built.");
        DestroyColliderRecord(collider);
        return nullptr;
    }
    collider->m_Next = m_Colliders;
    m_Colliders = collider;
    ++m_ColliderCount;
    if (collider->m_Density > 0.0f)
        RecomputeMass();
    return collider;
}

void b2RigidBody::DestroyColliderRecord(b2Collider* collider)
{
    for (int i = 0; i < collider->m_PartCount; ++i)
        m_Body->DestroyFixture(collider->m_Parts[i]);
    collider->m_PartCount = 0;
    TAVIX_DELETE(collider, MemoryLabel::Physics2D);
}

bool b2RigidBody::RemoveCollider(b2Collider* collider, bool recompute)
{
    if (collider == nullptr || collider->m_Body != this || IsWorldLocked())
        return false;
    b2Collider** link = &m_Colliders;
    while (*link != nullptr && *link != collider)
        link = &(*link)->m_Next;
    if (*link == nullptr)
        return false;
    *link = collider->m_Next;
    --m_ColliderCount;

    // Removing a fixture makes the solver reset the mass: keep what the body had.
    b2MassData kept;
    m_Body->GetMassData(&kept);
    const bool keepMass = m_Kind == kDynamicBody;
    DestroyColliderRecord(collider);
    if (keepMass)
        m_Body->SetMassData(&kept);
    if (recompute)
        RecomputeMass();
    return true;
}
