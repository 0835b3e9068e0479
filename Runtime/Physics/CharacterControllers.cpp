/*
 * Owns the kit's controller manager for the current scene and supplies the two callbacks that
 * decide and record controller contacts. The filter answers whether two controllers may collide;
 * the hit report keeps a record of contacts whose game object has a handler for them. Both find
 * the game object through the controller's user data, which must therefore be null or point to a
 * component. The manager must be recreated when the scene is replaced, as it is built on that
 * scene.
 */
#include "Runtime/Physics/CharacterControllers.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
PhysicsKit::ControllerManager* s_ControllerManager = nullptr;

const GameObject* GameObjectOfUserData(void* userData)
{
    const auto* component = static_cast<const Tavix::Component*>(userData);
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

// Returns false when there is no actor or no shape, and then leaves the output untouched.
bool FirstShapeQueryData(const PhysicsKit::Controller& controller, PhysicsKit::FilterData& out)
{
    const PhysicsKit::Actor* actor = controller.getActor();
    PhysicsKit::Shape* shape = nullptr;
    if (actor == nullptr || actor->getShapes(&shape, 1, 0) == 0 || shape == nullptr)
        return false;
    out = shape->getQueryFilterData();
    return true;
}
} // namespace

void CreateControllerManager()
{
    if (PhysicsKit::Scene* scene = GetKitScene())
        s_ControllerManager = PhysicsKit::CreateControllerManager(*scene);
}

void ReleaseControllerManager()
{
    if (s_ControllerManager != nullptr)
        s_ControllerManager->release();
    // Cleared so that a second release does nothing and GetControllerManager returns null.
    s_ControllerManager = nullptr;
}

void RecreateControllerManager()
{
    // Does nothing unless a manager exists, so replacing a scene does not create one nobody asked
    // for.
    if (s_ControllerManager == nullptr)
        return;
    // The old manager goes first. If there is no scene by then, the pointer stays null.
    ReleaseControllerManager();
    CreateControllerManager();
}

PhysicsKit::ControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

bool ControllerFilterCallback::filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b)
{
    const PhysicsManager* manager = GetPhysicsManager();
    const GameObject* objectA = GameObjectOfUserData(a.getUserData());
    const GameObject* objectB = GameObjectOfUserData(b.getUserData());
    if (manager != nullptr && objectA != nullptr && objectB != nullptr)
    {
        const dynamic_array<uint32_t>& matrix = manager->GetLayerCollisionMatrix();
        const uint32_t layerA = objectA->GetLayer();
        const uint32_t layerB = objectB->GetLayer();
        // The range checks keep both the row index and the shift valid. For layers 3 and 5, a
        // clear bit 5 in row 3 stops the collision.
        if (layerA < matrix.size() && layerB < 32 && (matrix[layerA] & (1u << layerB)) == 0)
            return false;
    }
    PhysicsKit::FilterData dataA, dataB;
    // Without query data on both sides there is nothing left to test, so the controllers collide.
    if (!FirstShapeQueryData(a, dataA) || !FirstShapeQueryData(b, dataB))
        return true;
    // The low eight bits of word0 are the shape's layer, which is tested apart from the game
    // object's layer above.
    if (manager != nullptr && manager->LayersIgnoreCollision(dataA.word0 & 0xFF, dataB.word0 & 0xFF))
        return false;
    return !PhysicsManager::CollidersIgnoreEachOther(dataA, dataB);
}

ControllerHitReport::ControllerHitReport() : m_Hits(MemoryLabel::Physics)
{
}

void ControllerHitReport::onShapeHit(const PhysicsKit::ControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? hit.shape->userData : nullptr);
}

// The other controller's user data is stored where onShapeHit stores the shape's, so the two kinds
// of hit share one record.
void ControllerHitReport::onControllerHit(const PhysicsKit::ControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? hit.other->getUserData() : nullptr);
}

void ControllerHitReport::Record(const PhysicsKit::ControllerHit& hit, void* other)
{
    const GameObject* gameObject = hit.controller != nullptr ? GameObjectOfUserData(hit.controller->getUserData()) : nullptr;
    // Contacts nobody listens for are dropped here, before a record is built.
    if (gameObject == nullptr || !gameObject->HandlesMessage(EngineMessages::OnControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.other = other;
    // The position is narrowed to floats one component at a time.
    record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y), static_cast<float>(hit.worldPos.z));
    record.normal = hit.worldNormal;
    record.direction = hit.dir;
    record.length = hit.length;
    m_Hits.push_back(record);
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    // Built on the first call and shared by all callers; the reference stays valid until the
    // program exits.
    static ControllerFilterCallback s_Filter;
    return s_Filter;
}

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport s_Report;
    return s_Report;
}
