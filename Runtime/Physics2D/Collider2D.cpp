#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

TAVIX_IMPLEMENT_OBJECT(Collider2D, 53, .isAbstract = true)

void Collider2D::SetDensity(float density)
{
    m_Density = density;
    RecreateCollider();
}

void Collider2D::SetFriction(float friction)
{
    m_Friction = friction;
    if (m_Collider != nullptr)
        m_Collider->SetFriction(friction);
}

void Collider2D::SetRestitution(float restitution)
{
    m_Restitution = restitution;
    if (m_Collider != nullptr)
        m_Collider->SetRestitution(restitution);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    RecreateCollider();
}

void Collider2D::SetOffset(Vector2f offset)
{
    m_Offset = offset;
    RecreateCollider();
}

void Collider2D::RegisterWithUpdateManager()
{
    CreateCollider();
}

void Collider2D::UnregisterFromUpdateManager()
{
    DestroyCollider();
}

void Collider2D::RecreateCollider()
{
    DestroyCollider();
    if (IsAddedToManager())
        CreateCollider();
}

void Collider2D::CreateCollider()
{
    Physics2DContext* context = GetPhysics2DContext();
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Collider != nullptr || context == nullptr || context->world == nullptr || gameObject == nullptr)
        return;

    PhysicsBody2D* owner = gameObject->GetComponent<PhysicsBody2D>();
    b2RigidBody* body = owner != nullptr && owner->GetBody() != nullptr ? owner->GetBody() : context->groundBody;
    b2Pose toBody;
    float toBodyAngle = 0.0f;
    if (body == context->groundBody)
    {
        // Without a body of its own the collider sits on the ground body (at the origin) where its
        // transform puts it.
        Transform* transform = gameObject->FindTransform();
        if (transform != nullptr)
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            toBodyAngle = AngleAboutZ(rotation);
            toBody.position = b2Vector(position.x, position.y);
            toBody.rotation = b2Rotation(toBodyAngle);
        }
    }

    b2ShapeGeometry shape;
    if (!MakeShape(shape, toBody, toBodyAngle))
        return;
    b2ColliderDef definition;
    definition.shape = &shape;
    definition.density = m_Density;
    definition.friction = m_Friction;
    definition.restitution = m_Restitution;
    definition.sensor = m_IsTrigger;
    definition.owner = this;
    m_Collider = body->AddCollider(definition);
    m_World = context->world;
    body->RecomputeMass();
}

void Collider2D::DestroyCollider()
{
    if (m_Collider == nullptr)
        return;
    b2Collider* collider = m_Collider;
    m_Collider = nullptr;
    // A world destroyed since (module stop) took its colliders along.
    Physics2DContext* context = GetPhysics2DContext();
    if (context == nullptr || context->world != m_World)
        return;
    b2RigidBody* body = collider->GetBody();
    body->RemoveCollider(collider, false);
    body->RecomputeMass();
}
