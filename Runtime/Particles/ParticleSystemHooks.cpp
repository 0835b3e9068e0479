// Where a particle system meets the rest of the engine on the main thread: its script messages, the
// "OnTransformChanged" handler with the particle hierarchy's playOnAwake, the shape mesh's messages,
// and the share of the collision budget.
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/ComponentSearch.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

namespace
{
// A parent change reached through an ancestor's re-parenting does not touch playOnAwake.
constexpr unsigned kParentChangeMask = kTransformParentChanged | kTransformChangedThroughParent;

// A missing transform or game object gives null, the same answer as an object without a particle
// system, so the hierarchy walks in this file need one test for all three cases.
ParticleSystem* SystemOf(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponent<ParticleSystem>() : nullptr;
}

void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // Without message data the flags are 0, which cannot match a parent change, so playOnAwake is
    // left alone and only the bounds are moved.
    const int flags = data != nullptr ? data->GetInt() : 0;
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(flags);
}

// The shape module's mesh changes or goes while an update job may be sampling it: the jobs end first.
void SyncParticleJobs()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
}

void OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, MessageData*)
{
    SyncParticleJobs();
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().OnMeshDeleted();
}

void OnDidModifyMeshHandler(Tavix::Component* receiver, int, MessageData*)
{
    SyncParticleJobs();
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().BuildTriangleTable();
}
} // namespace

void ParticleSystem::RegisterMessageHandlers(MessageDispatchTable& table)
{
    // The int argument type matches the GetInt in the handler. The handlers cast their receiver
    // without a check, which holds because they are registered for ParticleSystem alone.
    table.AddMessageCallback(TypeOf<ParticleSystem>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    // The shape module's mesh goes away under it, or changes and its triangle table is built again.
    if (EngineMessages::OnDidModifyMeshDelete.IsValid())
        table.AddMessageCallback(TypeOf<ParticleSystem>(), EngineMessages::OnDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler, nullptr);
    if (EngineMessages::OnDidModifyMesh.IsValid())
        table.AddMessageCallback(TypeOf<ParticleSystem>(), EngineMessages::OnDidModifyMesh, &OnDidModifyMeshHandler, nullptr);
}

void ParticleSystem::SendScriptMessages()
{
    // Script handlers run with immediate destruction disallowed, since the code after each send
    // still uses this system, its modules and its storage.
    ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
    if (m_CollisionModule->enabled && m_CollisionModule->collisionMessages && !m_Storage->collisionEvents.empty())
    {
        // A handler may clear, emit into or simulate this system while the walk is under way.
        dynamic_array<ParticleCollisionEvent> events(MemoryLabel::TempAlloc);
        events.assign(m_Storage->collisionEvents.begin(), m_Storage->collisionEvents.end());
        SendCollisionMessages(events, *this);
    }
    if (m_TriggerModule->enabled)
        SendTriggerMessage(*this, *m_Storage);
    // Emptied after the trigger message, so the lists are still filled while it is handled. This
    // happens with the module off as well, so no old entries are left for when it is switched on.
    m_Storage->ClearTriggerLists();
}

// Records the velocity and the last two positions of a physics body above a system that simulates
// in world space. A 2D body is looked for only when there is no 3D one, so a kinematic Rigidbody
// ends the search instead of passing it on to 2D.
void ParticleSystem::UpdateRigidbodyVelocity()
{
    ParticleSystemRuntimeState& state = *m_State;
    // Cleared first so that each early return below leaves the body marked as unused. It is set
    // again only once both a velocity and a transform have been found.
    state.rigidbodyInUse = false;
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Settings->moveWithTransform != kParticleSpaceWorld || gameObject == nullptr)
        return;
    Tavix::Component* body = FindComponentInParents(*gameObject, TypeOf<Rigidbody>()->classID);
    if (body != nullptr)
    {
        const auto* rigidbody = static_cast<const Rigidbody*>(body);
        if (rigidbody->IsKinematic())
            return;
        state.rigidbodyVelocity = rigidbody->GetVelocity();
    }
    else
    {
        body = FindComponentInParents(*gameObject, TypeOf<PhysicsBody2D>()->classID);
        IPhysics2D* physics2D = GetIPhysics2D();
        if (body == nullptr || physics2D == nullptr)
            return;
        const auto* body2D = static_cast<const PhysicsBody2D*>(body);
        if (physics2D->GetBodyKinematicContacts(body2D))
            return;
        const Vector2f velocity = physics2D->GetBodyVelocity(body2D);
        state.rigidbodyVelocity = Vector3f(velocity.x, velocity.y, 0.0f);
    }
    const GameObject* bodyObject = body->GetGameObjectPtr();
    Transform* bodyTransform = bodyObject != nullptr ? bodyObject->FindTransform() : nullptr;
    if (bodyTransform == nullptr)
        return;
    state.rigidbodyInUse = true;
    const Vector3f position = bodyTransform->GetLocalToWorldMatrix().GetPosition();
    // The old position must be read before the next line overwrites it. A body that goes from x =
    // 3 to x = 5 leaves 3 as previous and 5 as current; on the first update both are 5, so no jump
    // from an unset position appears.
    state.previousRigidbodyPosition = state.firstUpdate ? position : state.rigidbodyPosition;
    state.rigidbodyPosition = position;
    // The inherited-velocity channel is added with the other optional channels (EnsureParticleChannels).
}

bool ParticleSystem::UsesWorldCollisionThisFrame() const
{
    // DistributeCollisionBudget asks this before it moves the countdown, so 0 means that this
    // frame is due. With a frame interval of 0 the countdown stays there and every frame is due.
    const CollisionModule& collision = *m_CollisionModule;
    return collision.enabled && collision.type == CollisionModule::kTypeWorld && m_CollisionCountdown == 0 && IsActiveInWorld();
}

void ParticleSystem::OnTransformChanged(int changeFlags)
{
    // Jobs end first because the steps below write settings and read bounds and matrices that a
    // running update may be using.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
    // Testing for equality with one flag, rather than for a set bit, is what rules out a change
    // that carries both flags.
    if ((static_cast<unsigned>(changeFlags) & kParentChangeMask) == kTransformParentChanged)
    {
        // The root is never null: a system with no particle system directly above it is its own
        // root. One placed under another takes the value of the topmost system, while one taken
        // out hands its own value to its children.
        ParticleSystem* root = FindRootParticleSystem();
        root->SetPlayOnAwakeRecursive(root->m_Settings->playOnAwake);
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    auto* renderer = gameObject->GetComponent<ParticleSystemRenderer>();
    Transform* transform = gameObject->FindTransform();
    if (renderer == nullptr || transform == nullptr)
        return;
    // The last simulated bounds follow the emitter until the next update; the state keeps its matrices.
    Matrix4x4f emitterMatrix;
    Matrix3x3f emitterRotation;
    Vector3f emitterScale, particleScale;
    // Put back after ComputeEmitterTransform, so a move between updates leaves the simulation
    // matrix of the last update in force.
    const Matrix4x4f simulationMatrix = m_State->simulationMatrix;
    ComputeEmitterTransform(*transform, emitterMatrix, emitterRotation, emitterScale, particleScale);
    m_State->simulationMatrix = simulationMatrix;
    // The old inverse takes the bounds into emitter space and the new matrix brings them out
    // again. For a plain move of the emitter from x = 2 to x = 5, bounds centred on x = 3 become 1
    // in emitter space and then 6 in the world.
    renderer->SetParticleWorldBounds(TransformAABBAffine(GetWorldBounds(), emitterMatrix * m_State->worldToEmitter));
}

// Climbs only while each parent has a particle system of its own. In A > B > C > D, where B has
// none, the root of D is C and not A.
ParticleSystem* ParticleSystem::FindRootParticleSystem()
{
    ParticleSystem* root = this;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        ParticleSystem* system = SystemOf(parent);
        if (system == nullptr)
            break;
        root = system;
    }
    return root;
}

// Stops at a child without a particle system and does not look below it, which matches where
// FindRootParticleSystem ends a hierarchy.
void ParticleSystem::SetPlayOnAwakeRecursive(bool playOnAwake)
{
    m_Settings->playOnAwake = playOnAwake;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (ParticleSystem* child = SystemOf(transform->GetChild(i)))
            child->SetPlayOnAwakeRecursive(playOnAwake);
    }
}
