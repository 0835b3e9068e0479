/*
 * Keeps one library joint matched to the component's state: registering creates it, unregistering
 * destroys it, and a new definition or connected body destroys it and makes it again. Creation
 * looks up both bodies at that moment, writes them into the stored definition and puts the record
 * in the manager's list. Destruction undoes the same steps, and OnLibraryJointGone clears the same
 * state when the joint goes from the library's side.
 */
#include "Runtime/Physics2D/PhysicsJoint2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

TAVIX_IMPLEMENT_OBJECT(PhysicsJoint2D, 1101)

PhysicsJoint2D::PhysicsJoint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Record(this)
{
}

bool PhysicsJoint2D::SetDefinition(const b2JointDefBase& definition)
{
    // Copied into a local first, so a refused definition leaves m_Definition and the present joint
    // untouched.
    b2AnyJointDefinition copy;
    if (definition.kind == kGearJoint || !b2CopyJointDefinition(definition, copy))
        return false;
    m_Definition = copy;
    RecreateLibraryJoint();
    return true;
}

void PhysicsJoint2D::SetConnectedBody(PhysicsBody2D* body)
{
    m_ConnectedBodyID = body != nullptr ? body->GetInstanceID() : 0;
    RecreateLibraryJoint();
}

void PhysicsJoint2D::RecreateLibraryJoint()
{
    DestroyLibraryJoint();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
        CreateLibraryJoint();
}

void PhysicsJoint2D::CreateLibraryJoint()
{
    Physics2DContext* context = GetPhysics2DContext();
    GameObject* gameObject = GetGameObjectPtr();
    // An existing joint ends the call here, so one component never holds two.
    if (m_Joint != nullptr || context == nullptr || context->world == nullptr || gameObject == nullptr)
        return;
    const PhysicsBody2D* own = gameObject->GetComponent<PhysicsBody2D>();
    b2RigidBody* bodyA = own != nullptr ? own->GetBody() : nullptr;
    b2RigidBody* bodyB = context->groundBody;
    if (m_ConnectedBodyID != 0)
    {
        // The id is looked up at each creation. A connected component that is gone or has no body
        // gives null, and then no joint is made; the ground body is no fallback here.
        const auto* connected = DynamicObjectCast<PhysicsBody2D>(InstanceIDToObject(m_ConnectedBodyID));
        bodyB = connected != nullptr ? connected->GetBody() : nullptr;
    }
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    // A reference into m_Definition: the pointers written here stay there, but each later creation
    // overwrites them before use.
    b2JointDefBase& base = b2GetDefinitionBase(m_Definition);
    base.bodyA = bodyA;
    base.bodyB = bodyB;
    base.userData = this;
    m_Joint = context->world->CreateJoint(base);
    if (m_Joint == nullptr)
        return;
    m_Record.joint = this;
    if (auto* manager = static_cast<Physics2DManager*>(GetPhysics2DManager()))
        manager->AddJoint(m_Record);
}

void PhysicsJoint2D::DestroyLibraryJoint()
{
    m_Record.node.RemoveFromList();
    m_Record.joint = nullptr;
    b2Joint* joint = m_Joint;
    // Cleared before RemoveJoint, so an OnLibraryJointGone call for this joint during removal
    // fails its comparison and returns.
    m_Joint = nullptr;
    Physics2DContext* context = GetPhysics2DContext();
    if (joint != nullptr && context != nullptr && context->world != nullptr)
        context->world->RemoveJoint(joint);
}

void PhysicsJoint2D::OnLibraryJointGone(b2Joint* joint)
{
    if (joint != m_Joint)
        return;
    m_Joint = nullptr;
    m_Record.joint = nullptr;
    m_Record.node.RemoveFromList();
}

b2Vector PhysicsJoint2D::ReactionForce(float inverseDt) const
{
    return b2GetJointReactionForce(m_Joint, inverseDt);
}

float PhysicsJoint2D::ReactionTorque(float inverseDt) const
{
    return b2GetJointReactionTorque(m_Joint, inverseDt);
}

void PhysicsJoint2D::RegisterWithUpdateManager()
{
    CreateLibraryJoint();
}

void PhysicsJoint2D::UnregisterFromUpdateManager()
{
    DestroyLibraryJoint();
}

void RecreateJointComponent(PhysicsJoint2D& joint, bool /*notPlaying*/)
{
    joint.RecreateLibraryJoint();
}
