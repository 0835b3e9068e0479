/*
 * Ties a 2D collider component to its library colliders and rebuilds them when something they were
 * built from changes. Trigger, offset, density and placement changes go through Recreate, which
 * wakes the touching bodies, destroys and, when allowed, creates again; friction, restitution and
 * layer changes are pushed into the existing library colliders. ComputePlacement picks the body
 * and the frame both for building and for OnTransformChanged, which compares its answer with the
 * recorded m_Placement and m_PlacementScale. Before library colliders go, the contact listener is
 * told how their pairs end.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactModifier2D.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

TAVIX_IMPLEMENT_OBJECT(Collider2D, 53, .isAbstract = true, .initialize = &Collider2D::InitializeClass)

namespace
{
// The cast here and in the handlers below relies on RegisterMessageHandlers adding them under the
// Collider2D type.
void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(static_cast<int>(data->GetInt()));
}

void OnLayersChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Collider2D*>(receiver)->OnLayersChanged();
}

void OnDidAddComponentHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<Collider2D*>(receiver)->OnDidAddComponent(data->GetPointer<Tavix::Component>());
}

void OnDidRemoveComponentHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<Collider2D*>(receiver)->OnDidRemoveComponent(data->GetPointer<Tavix::Component>());
}

void OnSetPolygon2DHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // SetPolygon takes a reference, so a message without a polygon is dropped here.
    if (const Polygon2D* polygon = data->GetPointer<const Polygon2D>())
        static_cast<Collider2D*>(receiver)->SetPolygon(*polygon);
}

Matrix4x4f RotationAboutZMatrix(float angle, Vector3f translation)
{
    Matrix4x4f matrix;
    matrix.SetRotationTranslation(translation, RotationAboutZ(angle));
    return matrix;
}

// A PhysicsBody2D that can carry colliders: active, with a library body, not the excluded one.
PhysicsBody2D* UsableBody(GameObject& gameObject, const PhysicsBody2D* excluded)
{
    PhysicsBody2D* body = gameObject.GetComponent<PhysicsBody2D>();
    if (body == nullptr || body == excluded || !gameObject.IsActiveInHierarchy() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

CollisionListener2D* GetListener()
{
    Physics2DContext* context = GetPhysics2DContext();
    return context != nullptr ? &context->listener : nullptr;
}
} // namespace

// The messages get their ids before the class callbacks run at engine start; a table without ids yet
// registers the handlers itself through RegisterMessageHandlers.
void Collider2D::InitializeClass()
{
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void Collider2D::RegisterMessageHandlers(MessageDispatchTable& table)
{
    const TypeRecord* type = TypeOf<Collider2D>();
    table.AddMessageCallback(type, EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(type, EngineMessages::OnLayersChanged, &OnLayersChangedHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidAddComponent, &OnDidAddComponentHandler,
                             EngineMessages::OnDidAddComponent.parameterType);
    table.AddMessageCallback(type, EngineMessages::OnDidRemoveComponent, &OnDidRemoveComponentHandler,
                             EngineMessages::OnDidRemoveComponent.parameterType);
    table.AddMessageCallback(type, EngineMessages::OnSetPolygon2D, &OnSetPolygon2DHandler,
                             MessageArgumentType(kMessageArgumentPolygon2D));
}

void Collider2D::SetUsedByModifier(bool used)
{
    m_UsedByModifier = used;
    // Only a missing modifier is looked up. Switching the flag off keeps the cached pointer:
    // IsUsedByModifier gates the begin and pre-solve callbacks, while the listener's OnTouchEnd
    // still needs the pointer to remove records taken earlier.
    if (m_UsedByModifier && m_Modifier == nullptr)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            m_Modifier = gameObject->GetComponent<ContactModifier2D>();
    }
    // The filter's answer may change for every pair.
    OnLayersChanged();
}

void Collider2D::SetDensity(float density)
{
    m_Density = density;
    // Density is handed over in the b2ColliderDef, so a new value means new library colliders.
    // Friction and restitution below are set in place and leave the pairs alone.
    RecreateCollider();
}

void Collider2D::SetFriction(float friction)
{
    m_Friction = friction;
    for (b2Collider* collider : m_LibraryColliders)
        collider->SetFriction(friction);
}

void Collider2D::SetRestitution(float restitution)
{
    m_Restitution = restitution;
    for (b2Collider* collider : m_LibraryColliders)
        collider->SetRestitution(restitution);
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
    // Cached before Recreate, so that contacts of the new library colliders already find the
    // modifier.
    if (GameObject* gameObject = GetGameObjectPtr())
        m_Modifier = gameObject->GetComponent<ContactModifier2D>();
    Recreate(false, 0);
}

void Collider2D::UnregisterFromUpdateManager()
{
    // Leaving the managers means disabled or inactive: the pairs end silently.
    WakeTouchingBodies();
    DestroyLibraryColliders(false);
}

void Collider2D::Recreate(bool sendExit, int createFlag)
{
    // Has to precede the destruction: the body is found through the first library collider, and
    // with an empty list nothing is woken. A body asleep against this collider would otherwise not
    // notice that its support is gone.
    WakeTouchingBodies();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        DestroyLibraryColliders(false);
        return;
    }
    const bool enabled = GetEnabled();
    // With an Exit wanted the listener marks the pairs kPairColliderGone. If the same two
    // colliders touch again before the next dispatch, OnTouchBegin carries the pair on as
    // touching; if not, the dispatch sends the Exit. A disabled collider drops its pairs silently
    // and is not built again.
    DestroyLibraryColliders(enabled && sendExit);
    if (enabled)
        CreateLibraryColliders(createFlag);
}

void Collider2D::CreateLibraryColliders(int /*createFlag*/)
{
    Physics2DContext* context = GetPhysics2DContext();
    GameObject* gameObject = GetGameObjectPtr();
    // Existing library colliders are never added to, so a rebuild must destroy first.
    if (!m_LibraryColliders.empty() || context == nullptr || context->world == nullptr || gameObject == nullptr)
        return;
    Matrix4x4f matrix;
    Matrix4x4f bodyMatrix;
    b2RigidBody* body = ComputePlacement(nullptr, matrix, bodyMatrix);
    if (body == nullptr)
        return;

    b2ShapeGeometry shape;
    // A shape that cannot be made leaves the collider without library colliders; after a Recreate,
    // m_Placement is then still the identity that DestroyLibraryColliders set.
    if (!MakeShape(shape, bodyMatrix))
        return;
    b2ColliderDef definition;
    definition.shape = &shape;
    definition.density = m_Density;
    definition.friction = m_Friction;
    definition.restitution = m_Restitution;
    definition.sensor = m_IsTrigger;
    // This link leads from a library contact back to the component, through FromLibrary.
    definition.owner = this;
    b2Collider* collider = body->AddCollider(definition);
    if (collider == nullptr)
        return;
    m_LibraryColliders.push_back(collider);
    m_World = context->world;
    // Recorded only once the library collider exists. OnTransformChanged measures later changes
    // against this placement and scale, so they must describe what was really built.
    m_Placement = bodyMatrix;
    const PhysicsBody2D* owner = static_cast<PhysicsBody2D*>(body->GetOwner());
    Transform* ownerTransform = owner != nullptr && owner->GetGameObjectPtr() != nullptr ? owner->GetGameObjectPtr()->FindTransform() : nullptr;
    // The scale of the body's own transform, not the collider's. On the ground body, which has no
    // owner component, it is one.
    m_PlacementScale = ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f::one;
    body->RecomputeMass();
}

void Collider2D::DestroyLibraryColliders(bool sendExit)
{
    m_Placement = Matrix4x4f::identity;
    if (m_LibraryColliders.empty())
        return;
    // The pairs are marked before the library colliders are removed. OnTouchEnd does not turn a
    // pair marked this way into a normal end, so a touch end raised during the removal cannot
    // replace the chosen outcome.
    if (CollisionListener2D* listener = GetListener())
        listener->SetCollisionPairStates(this, sendExit ? kPairColliderGone : kPairRemoveSilently);
    Physics2DContext* context = GetPhysics2DContext();
    // A world destroyed since (module stop) took its colliders along.
    if (context != nullptr && context->world != nullptr && context->world == m_World)
    {
        // All library colliders sit on one body, so the first one names it for the whole loop, and
        // the mass is recomputed once after the last removal.
        b2RigidBody* body = m_LibraryColliders[0]->GetBody();
        for (b2Collider* collider : m_LibraryColliders)
            body->RemoveCollider(collider, false);
        body->RecomputeMass();
        if (!GetGlobalPlayStateFlag())
            context->world->DiscardPendingPairs();
    }
    // Runs also when the world has been replaced: the stale pointers are then dropped without
    // being followed.
    m_LibraryColliders.clear_dealloc();
    m_World = nullptr;
}

void Collider2D::WakeTouchingBodies()
{
    Physics2DContext* context = GetPhysics2DContext();
    // Comparing the worlds first keeps the call below from following a library collider whose
    // world is gone.
    if (m_LibraryColliders.empty() || context == nullptr || context->world != m_World)
        return;
    m_LibraryColliders[0]->GetBody()->WakeContactBodies();
}

// 1. W = the collider's world matrix (with scale).
// 2. A usable body on the own game object: W without the turn about z of the transform.
// 3. Else the nearest ancestor with one: W in the ancestor's 2D frame (its z turn and position).
// 4. Else the ground body and W.
b2RigidBody* Collider2D::ComputePlacement(const PhysicsBody2D* excluded, Matrix4x4f& matrix, Matrix4x4f& bodyMatrix) const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    Physics2DContext* context = GetPhysics2DContext();
    if (transform == nullptr || context == nullptr)
        return nullptr;
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();

    if (PhysicsBody2D* own = UsableBody(*gameObject, excluded))
    {
        // A transform at (5, 1) turned 30 degrees about z with scale 2 leaves a pure scale of 2
        // once the turn and, in bodyMatrix, the position are gone. Turn and position belong to the
        // body, so including them here would apply them twice.
        matrix = RotationAboutZMatrix(-AngleAboutZ(transform->GetRotation()), Vector3f::zero) * world;
        // The body's origin is the transform's position.
        bodyMatrix = matrix;
        bodyMatrix.SetPosition(Vector3f::zero);
        return own->GetBody();
    }
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        GameObject* ancestorObject = ancestor->GetGameObjectPtr();
        PhysicsBody2D* body = ancestorObject != nullptr ? UsableBody(*ancestorObject, excluded) : nullptr;
        if (body == nullptr)
            continue;
        const float theta = AngleAboutZ(ancestor->GetRotation());
        const Quaternionf unturn = RotationAboutZ(-theta);
        const Vector3f position = ancestor->GetPosition();
        // Inverse of the ancestor's turn and position. With the ancestor at (3, 0) turned 90
        // degrees, moved is (0, -3) and the translation (0, 3). A collider at world (3, 2) turns
        // to (2, -3) and lands at (2, 0), two units along the ancestor's x axis.
        const Vector3f moved = RotateVectorByQuat(unturn, position);
        matrix = RotationAboutZMatrix(-theta, Vector3f(-moved.x, -moved.y, -moved.z)) * world;
        bodyMatrix = matrix;
        return body->GetBody();
    }
    // The ground body takes world coordinates as they are. Here and for an ancestor's body both
    // matrices are equal; they differ only for a body on the collider's own game object.
    matrix = world;
    bodyMatrix = world;
    return context->groundBody;
}

PhysicsBody2D* Collider2D::GetAttachedBody(bool search) const
{
    if (!m_LibraryColliders.empty())
    {
        // A null owner means the ground body. Without search that is the answer; with search the
        // hierarchy is walked as if nothing had been built.
        PhysicsBody2D* owner = static_cast<PhysicsBody2D*>(m_LibraryColliders[0]->GetBody()->GetOwner());
        if (owner != nullptr || !search)
            return owner;
    }
    else if (!search)
    {
        return nullptr;
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // This search takes a body component whether or not it is active, unlike
    // FindActiveBodyComponent, so it can name a body that does not carry the collider at the
    // moment.
    if (PhysicsBody2D* own = gameObject->GetComponent<PhysicsBody2D>())
        return own;
    Transform* transform = gameObject->FindTransform();
    for (Transform* ancestor = transform != nullptr ? transform->GetParent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->GetParent())
    {
        if (GameObject* ancestorObject = ancestor->GetGameObjectPtr())
        {
            if (PhysicsBody2D* body = ancestorObject->GetComponent<PhysicsBody2D>())
                return body;
        }
    }
    return nullptr;
}

PhysicsBody2D* FindActiveBodyComponent(GameObject* gameObject, const PhysicsBody2D* excluded)
{
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
    {
        GameObject* current = transform->GetGameObjectPtr();
        // The loop's step still moves to the parent, so a transform without a game object is
        // passed over and does not end the search.
        if (current == nullptr)
            continue;
        PhysicsBody2D* body = current->GetComponent<PhysicsBody2D>();
        if (body != nullptr && body != excluded && current->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

bool Collider2D::OverlapPoint(Vector2f point) const
{
    // One hit is enough; a collider without library colliders, such as a disabled one, contains no
    // point.
    for (const b2Collider* collider : m_LibraryColliders)
    {
        if (collider->ContainsPoint(b2Vector(point.x, point.y)))
            return true;
    }
    return false;
}

// Only for a registered collider while the manager is not writing transforms itself.
// 1. Parent changed and the nearest active body is no longer the one carrying it: rebuild.
// 2. Otherwise rebuild when the placement or the body's scale moved beyond the tolerances and the
//    change was a move, a turn or a scale. The placement compared is the one relative to the body's
//    origin: a body of the collider's own game object that the simulation moved leaves it unchanged.
void Collider2D::OnTransformChanged(int flags)
{
    const Physics2DManager* manager = static_cast<Physics2DManager*>(GetPhysics2DManager());
    if (!IsAddedToManager() || (manager != nullptr && !manager->AreTransformMessagesEnabled()))
        return;
    if ((flags & kTransformParentChanged) != 0)
    {
        const b2RigidBody* current = m_LibraryColliders.empty() ? nullptr : m_LibraryColliders[0]->GetBody();
        const PhysicsBody2D* currentOwner = current != nullptr ? static_cast<PhysicsBody2D*>(current->GetOwner()) : nullptr;
        // Null stands both for the ground body and for having no library colliders. A collider on
        // the ground with no active body above it therefore matches and goes on to the placement
        // test.
        if (currentOwner != FindActiveBodyComponent(GetGameObjectPtr(), nullptr))
        {
            Recreate(true, 0);
            return;
        }
    }
    Matrix4x4f matrix;
    Matrix4x4f bodyMatrix;
    const b2RigidBody* body = ComputePlacement(nullptr, matrix, bodyMatrix);
    const PhysicsBody2D* owner = body != nullptr ? static_cast<PhysicsBody2D*>(body->GetOwner()) : nullptr;
    Transform* ownerTransform = owner != nullptr && owner->GetGameObjectPtr() != nullptr ? owner->GetGameObjectPtr()->FindTransform() : nullptr;
    const Vector3f scale = ownerTransform != nullptr ? ownerTransform->GetLocalScale() : Vector3f::one;
    const Vector3f scaleChange = scale - m_PlacementScale;
    // Squared length against squared tolerance: a scale change of 0.00002 on one axis gives 4e-10,
    // above about 1e-10, and counts as a change. The sixteen matrix elements are compared one by
    // one, and since the tests ask for "within tolerance", a NaN element also counts as changed.
    bool same = Dot(scaleChange, scaleChange) <= kScaleToleranceSquared;
    for (int i = 0; i < 16 && same; ++i)
        same = std::fabs(bodyMatrix[i] - m_Placement[i]) <= kPlacementTolerance;
    if (same)
        return;
    if ((flags & (kTransformScaleChanged | kTransformPositionChanged | kTransformRotationChanged)) != 0)
        Recreate(true, 0);
}

void Collider2D::OnLayersChanged()
{
    if (m_LibraryColliders.empty())
        return;
    for (b2Collider* collider : m_LibraryColliders)
        collider->RefreshFilter();
    // One call is enough because all library colliders share the body. A sleeping body would
    // otherwise not act on the new filter answer.
    m_LibraryColliders[0]->GetBody()->WakeUp();
}

void Collider2D::OnDidAddComponent(Tavix::Component* component)
{
    // Keeps the cache current when a modifier is added after the collider was registered, without
    // rebuilding anything.
    if (component != nullptr && component->Is<ContactModifier2D>())
        m_Modifier = static_cast<ContactModifier2D*>(component);
}

void Collider2D::OnDidRemoveComponent(Tavix::Component* component)
{
    if (m_Modifier != nullptr && component != nullptr && component->Is<ContactModifier2D>())
        m_Modifier = nullptr;
}
