// The physics manager's settings, construction and stored form.
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderWarning.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsTransfer.h"

// The physics module starts and stops with the type, not with an instance. A manager can therefore
// exist while the kit is down, which is why the code below tests IsPhysicsKitUp or the scene
// pointer before it uses the kit.
TAVIX_IMPLEMENT_OBJECT(PhysicsManager, 55, .initialize = &PhysicsModuleStart, .cleanup = &PhysicsModuleShutdown)

namespace
{
// Used by the constructor and Reset, and in place of a stored gravity that is not finite.
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
constexpr float kDefaultSleepThreshold = 0.005f;
constexpr float kDefaultContactOffset = 0.01f;
constexpr float kDefaultBounceThreshold = 2.0f;
constexpr int kDefaultSolverIterations = 6;
constexpr int kDefaultSolverVelocityIterations = 1;
// One bit per layer, set where the two layers collide.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// Used for loaded counts: a value out of range moves to the nearest limit instead of being
// refused.
int ClampSolverCount(int value)
{
    return std::clamp(value, PhysicsManager::kMinSolverIterations, PhysicsManager::kMaxSolverIterations);
}
} // namespace

// Works in two stages: lists, layer matrix and query buffers are set up in any case, while what
// needs the kit follows the IsPhysicsKitUp test. Without the kit the collider type list stays
// empty and m_BodiesPresent stays false.
PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Gravity(kDefaultGravity),
      m_SleepThreshold(kDefaultSleepThreshold),
      m_DefaultContactOffset(kDefaultContactOffset),
      m_BounceThreshold(kDefaultBounceThreshold),
      m_QueriesHitTriggers(true),
      m_EnableAdaptiveForce(false),
      m_TransformMessagesEnabled(true),
      m_DefaultMaterialCache(nullptr),
      m_TriggerEvents(MemoryLabel::Physics),
      m_CollisionRecords(MemoryLabel::Physics),
      m_BrokenJoints(MemoryLabel::Physics),
      m_StayPairs(LabelAllocator<std::pair<const TriggerPairKey, TriggerPairEntry>>(MemoryLabel::Physics)),
      m_PlainPairs(LabelAllocator<std::pair<const TriggerPairKey, TriggerPairEntry>>(MemoryLabel::Physics)),
      m_StayRemovals(MemoryLabel::Physics),
      m_PlainRemovals(MemoryLabel::Physics),
      m_DefaultSolverIterations(kDefaultSolverIterations),
      m_DefaultSolverVelocityIterations(kDefaultSolverVelocityIterations),
      m_ColliderClassIndices(MemoryLabel::Physics),
      m_LayerCollisionMatrix(MemoryLabel::Physics),
      m_KitHitPool(MemoryLabel::Physics),
      m_RaycastHits(MemoryLabel::Physics),
      m_BodiesPresent(false),
      m_EnablePCM(true),
      m_QueriesHitBackfaces(false)
{
    // The heads must be ready before a warning or body is linked in, and before
    // CleanupBeforeDestroy tests them for emptiness.
    m_PendingWarnings.InitAsHead();
    m_InterpolatedBodies.InitAsHead();
    for (ListElement& list : m_DepthLists)
        list.InitAsHead();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
    PairFilterInputsChanged();
    // The kit's hit pool gets its full size at once, while m_RaycastHits just reserves the same
    // room and stays empty.
    m_KitHitPool.resize_initialized(kQueryPoolSize, PhysicsKit::RaycastHit());
    m_RaycastHits.reserve(kQueryPoolSize);
    if (!IsPhysicsKitUp())
        return;
    ApplyDefaultMaterial();
    if (PhysicsKit::Scene* scene = GetKitScene())
    {
        // Takes the scene's single callback slot over from whoever held it. CleanupBeforeDestroy
        // therefore checks that the slot still holds this manager before it clears it.
        scene->setSimulationEventCallback(nullptr);
        scene->setSimulationEventCallback(this);
    }
    // Gathered once at construction, so collider types have to be registered before the manager is
    // created.
    dynamic_array<const TypeRecord*> colliderTypes(MemoryLabel::TempAlloc);
    GetTypeRegistry().CollectDerivedTypes(TypeOf<Collider>(), colliderTypes, true);
    for (const TypeRecord* type : colliderTypes)
        m_ColliderClassIndices.push_back(type->runtimeTypeIndex);
    m_BodiesPresent = true;
}

PhysicsManager::~PhysicsManager()
{
    PairFilterInputsChanged();
    // The array holds plain pointers to records that the manager owns, so they are deleted one by
    // one, under the label Physics.
    for (CollisionRecord* record : m_CollisionRecords)
        TAVIX_DELETE(record, MemoryLabel::Physics);
}

// The list nodes belong to bodies and colliders that may outlive the manager. They are unlinked,
// not deleted, because a node left in a list would keep pointing at a head that no longer exists.
void PhysicsManager::CleanupBeforeDestroy()
{
    while (!m_InterpolatedBodies.IsEmptyHead())
        m_InterpolatedBodies.next->RemoveFromList();
    for (ListElement& list : m_DepthLists)
    {
        while (!list.IsEmptyHead())
            list.next->RemoveFromList();
    }
    while (!m_PendingWarnings.IsEmptyHead())
        m_PendingWarnings.next->RemoveFromList();
    // Another manager may have taken the slot since; clearing it then would cut off that manager's
    // events.
    if (PhysicsKit::Scene* scene = GetKitScene(); scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

void PhysicsManager::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Loading puts values into the members without touching the scene, so gravity and bounce
    // threshold are passed on here.
    if (PhysicsKit::Scene* scene = GetKitScene())
    {
        scene->setGravity(m_Gravity);
        scene->setBounceThresholdVelocity(m_BounceThreshold);
        // The default material is applied just for the manager in the slot, so one loaded beside
        // it does not replace the material in use.
        if (GetManagerBySlot(kPhysicsManagerSlot) == this)
            ApplyDefaultMaterial();
    }
}

void PhysicsManager::Reset()
{
    Super::Reset();
    // With the kit down, nothing beyond the base class's part is reset. Otherwise gravity and
    // bounce threshold change in the members here, and OnAfterLoad is what hands them to the
    // scene.
    if (!IsPhysicsKitUp())
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = kDefaultBounceThreshold;
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
    PairFilterInputsChanged();
    m_DefaultSolverIterations = kDefaultSolverIterations;
    m_DefaultSolverVelocityIterations = kDefaultSolverVelocityIterations;
    ClearTriggerPairs();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        LogMessage("Gravity must be finite; the value was ignored.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    // Stored even when there is no scene, so that OnAfterLoad can pass it on. Cloth is a separate
    // module that may be absent, and it is told on its own.
    m_Gravity = gravity;
    if (PhysicsKit::Scene* scene = GetKitScene())
        scene->setGravity(gravity);
    if (ICloth* cloth = GetICloth())
        cloth->SetGravity(gravity);
}

// NaN is refused like 0: the offset must stay above 0 for every shape made with it.
void PhysicsManager::SetDefaultContactOffset(float value)
{
    // With the kit down the call is dropped without a message. Loading goes through this setter
    // too, so a stored offset is also dropped then.
    if (!IsPhysicsKitUp())
        return;
    if (!(value > 0.0f))
    {
        LogMessage("The default contact offset must be greater than zero", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    m_BounceThreshold = value;
    if (PhysicsKit::Scene* scene = GetKitScene())
        scene->setBounceThresholdVelocity(value);
}

void PhysicsManager::SetDefaultMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultMaterial = material;
    ApplyDefaultMaterial();
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        LogMessage(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        return;
    }
    // A loaded matrix can be short: with 8 stored entries, the pair 3 and 20 would write past the
    // end. The added entries have their bits set, so those layers go on colliding with everything.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, kAllLayers);
    // Called for both directions because LayersIgnoreCollision reads just the entry of its first
    // layer. Ignoring 3 and 5 clears bit 5 in entry 3 and bit 3 in entry 5.
    const auto set = [&](int a, int b) {
        if (ignore)
            m_LayerCollisionMatrix[a] &= ~(1u << b);
        else
            m_LayerCollisionMatrix[a] |= 1u << b;
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Must follow the writes, so that whoever reacts to it sees the new matrix.
    PairFilterInputsChanged();
}

// A stored matrix may be shorter than 32 entries: a layer without an entry collides with every layer.
bool PhysicsManager::LayersIgnoreCollision(uint32_t layerA, uint32_t layerB) const
{
    // A negative layer converted to unsigned becomes a huge number and fails this test too. The
    // answer is then false, meaning not ignored.
    if (layerA >= static_cast<uint32_t>(kLayerCount) || layerB >= static_cast<uint32_t>(kLayerCount))
    {
        LogMessage(Format("layer numbers must be between 0 and %d", kLayerCount - 1).c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        return false;
    }
    if (layerA >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the layers collide. With entry 0xFFFFFFDF and layer 5, the mask 0x20 gives
    // 0, so the pair is ignored.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

// Either set decides: which of the two shapes a pair names first is the solver's choice, not the
// caller's.
bool PhysicsManager::CollidersIgnoreEachOther(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b)
{
    // Filter data that leads to no collider gives null, and such a pair is not ignored by this
    // rule.
    const Collider* first = Collider::FromFilterData(a);
    const Collider* second = Collider::FromFilterData(b);
    return first != nullptr && second != nullptr && (first->IsIgnoring(*second) || second->IsIgnoring(*first));
}

void PhysicsManager::AddPendingWarning(ColliderWarning& warning)
{
    // A record has one node and can be in the list once. Unlinking first means that filing it
    // again moves it to the end instead of corrupting the links.
    warning.node.RemoveFromList();
    m_PendingWarnings.PushBack(warning.node);
}

// A record holds one message, so filing again before the flush replaces the earlier text, collider
// and level. Without a manager the fields are set but nothing is queued.
void ColliderWarning::File(const char* text, Collider* collider, bool warning)
{
    message = text;
    context = collider;
    isWarning = warning ? 1 : 0;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AddPendingWarning(*this);
}

// Each record is logged once per (text, level, collider): its message, a blank and the collider's
// scene hierarchy text, as a warning (512) or an error (256).
void PhysicsManager::FlushPendingWarnings()
{
    constexpr int kWarningMode = 512;
    constexpr int kErrorMode = 256;
    while (!m_PendingWarnings.IsEmptyHead())
    {
        ListElement* node = m_PendingWarnings.next;
        // Steps back from the embedded node to the record around it: with the node 16 bytes in, a
        // node at 0x1010 belongs to the record at 0x1000.
        ColliderWarning* warning = reinterpret_cast<ColliderWarning*>(reinterpret_cast<char*>(node) - offsetof(ColliderWarning, node));
        // Unlinked before logging, so the loop advances and the record can be filed again
        // meanwhile.
        node->RemoveFromList();
        // The collider is reached through a plain pointer, so it must unlink its record before it
        // is destroyed.
        const core::string description = warning->context != nullptr ? warning->context->GetDescription() : core::string();
        const int instanceID = warning->context != nullptr ? warning->context->GetInstanceID() : 0;
        LogMessageOnce(core::string(warning->message) + " " + description, warning->isWarning != 0 ? kWarningMode : kErrorMode,
                       instanceID);
    }
}

// --- Stored form ------------------------------------------------------------------------------------

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    constexpr bool kReading = kIsReadTransfer<TransferFunction>;

    // Read into a copy so that a non-finite stored vector does not reach m_Gravity before it is
    // checked below.
    Vector3f gravity = m_Gravity;
    TransferPhysicsVector3(transfer, gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

    // Fields whose reading follows rules: read into copies, applied below.
    float sleepThreshold = m_SleepThreshold;
    // The copies start from the current values: a write stores those, and a read that finds no
    // field leaves them unchanged.
    float contactOffset = m_DefaultContactOffset;
    int32_t solverIterations = m_DefaultSolverIterations;
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    bool hitBackfaces = m_QueriesHitBackfaces;
    bool present[5];
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    // Speaks of the latest field alone, so it must directly follow its Transfer call. The order of
    // the five flags is the one ApplyLoadedSettings expects.
    present[0] = LastFieldWasStored(transfer);
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    present[1] = LastFieldWasStored(transfer);
    transfer.Transfer(solverIterations, "m_DefaultSolverIterations");
    present[2] = LastFieldWasStored(transfer);
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    present[3] = LastFieldWasStored(transfer);
    transfer.Transfer(hitBackfaces, "m_QueriesHitBackfaces");
    present[4] = LastFieldWasStored(transfer);

    // Data of one earlier version holds this flag under another name. The two readers named here
    // can ask for the stored version; other transfers, writing included, use the current name. The
    // choice is made at compile time, so their types need no version query.
    bool oldName = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        oldName = transfer.StoredVersionEquals(kVersionWithRaycastsHitTriggers);
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        oldName = transfer.QueryVersion() == kVersionWithRaycastsHitTriggers;
    transfer.Transfer(m_QueriesHitTriggers, oldName ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    // The flags before this are single bytes, so the position is aligned again before the array.
    // Reading and writing must both do it here to stay in step.
    TransferAlign(transfer);
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");

    if constexpr (kReading)
    {
        // The matrix was just replaced directly, without IgnoreLayerCollision, so the change has
        // to be announced here.
        PairFilterInputsChanged();
        // Unlike SetGravity, which keeps the previous value, loading falls back to the default.
        if (IsFinite(gravity))
        {
            m_Gravity = gravity;
        }
        else
        {
            LogMessage("The stored gravity is not finite; the default gravity is used.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError,
                       GetInstanceID(), 0, 0);
            m_Gravity = kDefaultGravity;
        }
        ApplyLoadedSettings(transfer, sleepThreshold, contactOffset, solverIterations, velocityIterations, hitBackfaces, present);
    }
}

// Identical in every reader: the sleep threshold and the solver counts only while the kit is up (the
// counts clamped to [1, 255]), the contact offset through its setter, and with the converting reader
// and JSON only what the data held.
template <class TransferFunction>
void PhysicsManager::ApplyLoadedSettings(TransferFunction&, float sleepThreshold, float contactOffset, int solverIterations,
                                         int velocityIterations, bool hitBackfaces, const bool present[5])
{
    const bool kitUp = IsPhysicsKitUp();
    if (present[0] && kitUp)
        m_SleepThreshold = sleepThreshold;
    // The setter refuses 0, negative values and NaN with an error: a stored 0 leaves a new manager
    // at 0.01.
    if (present[1])
        SetDefaultContactOffset(contactOffset);
    if (present[2] && kitUp)
        m_DefaultSolverIterations = ClampSolverCount(solverIterations);
    if (present[3] && kitUp)
        m_DefaultSolverVelocityIterations = ClampSolverCount(velocityIterations);
    // A plain flag that needs no check, so it is taken over even while the kit is down.
    if (present[4])
        m_QueriesHitBackfaces = hitBackfaces;
}

TAVIX_IMPLEMENT_TRANSFER(PhysicsManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(PhysicsManager)

PhysicsManager* GetPhysicsManager()
{
    // Looked up anew on each call, so a change of the slot takes effect at once. The result can be
    // null, as File allows for.
    return DynamicObjectCast<PhysicsManager>(GetManagerBySlot(kPhysicsManagerSlot));
}
