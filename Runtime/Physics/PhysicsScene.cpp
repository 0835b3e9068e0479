// The physics manager's kit scene: creation and re-creation, the default material, the pair filter and
// the fixed step.
#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerFrameState.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
const Vector3f kSceneGravity(0.0f, -9.81f, 0.0f);
// 20 × 0.02 in single precision: not 0.4.
constexpr float kWakeCounterResetValue = 0.39999998f;
constexpr float kSanityBound = 8.5070587e37f;
constexpr float kDefaultKitStaticFriction = 1.0f;
constexpr float kDefaultKitDynamicFriction = 1.0f;
constexpr float kDefaultKitRestitution = 0.01f;
constexpr float kUnresolvedMaterialFriction = 0.6f;

// Filter word bits.
constexpr uint32_t kLayerBits = 0xFF;
constexpr uint32_t kWord2CollisionsDisabled = 16;
constexpr uint32_t kContinuousPairBits = 0x3FF3;
constexpr uint32_t kTriggerPairFlags = PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairNotifyTouchFound |
                                       PhysicsKit::kPairNotifyTouchLost;
constexpr uint32_t kResolvedPairFlags = PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairSolveContact;
constexpr uint32_t kContinuousPairFlags = PhysicsKit::kPairDetectCCDContact | PhysicsKit::kPairSolveContact;
} // namespace

void PhysicsManager::CreateScene(bool adaptiveForce, bool enablePCM)
{
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
        return;
    const PhysicsKit::TolerancesScale& scale = physics->getTolerancesScale();
    PhysicsKit::SceneDesc desc(scale);
    desc.gravity = kSceneGravity;
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.flags = PhysicsKit::kSceneEnableCCD | (adaptiveForce ? PhysicsKit::kSceneAdaptiveForce : 0u) |
                 (enablePCM ? PhysicsKit::kSceneEnablePCM : 0u);
    desc.meshContactMargin = 0.01f * scale.length;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    desc.staticStructure = 1;
    desc.dynamicStructure = 1;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 32;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = kWakeCounterResetValue;
    desc.sanityBoundsMin = Vector3f(-kSanityBound, -kSanityBound, -kSanityBound);
    desc.sanityBoundsMax = Vector3f(kSanityBound, kSanityBound, kSanityBound);

    PhysicsKit::Scene* scene = physics->createScene(desc);
    SetKitScene(scene);
    if (scene == nullptr)
        return;
    // The character-controller manager has no user in this engine and arrives with the controllers.
    ConnectVisualDebugger();
    scene->setGravity(kSceneGravity);
    if (PhysicsKit::Material* material = GetDefaultKitMaterial())
    {
        material->setStaticFriction(kDefaultKitStaticFriction);
        material->setDynamicFriction(kDefaultKitDynamicFriction);
        material->setRestitution(kDefaultKitRestitution);
    }
    else
    {
        SetDefaultKitMaterial(physics->createMaterial(kDefaultKitStaticFriction, kDefaultKitDynamicFriction, kDefaultKitRestitution));
    }
}

// The kit offers no visual debugger, so there is never a connection to close here.
void PhysicsManager::ReleaseScene()
{
    if (PhysicsKit::Scene* scene = GetKitScene())
    {
        scene->release();
        SetKitScene(nullptr);
    }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    m_DefaultMaterialCache = static_cast<PhysicMaterial*>(m_DefaultMaterial);
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
        return;
    PhysicsKit::Material* first = nullptr;
    if (physics->getMaterials(&first, 1, 0) == 0 || first == nullptr)
        return;
    if (const PhysicMaterial* material = m_DefaultMaterialCache)
    {
        first->setDynamicFriction(material->GetDynamicFriction());
        first->setStaticFriction(material->GetStaticFriction());
        first->setRestitution(std::clamp(material->GetBounciness(), 0.0f, 1.0f));
        first->setFrictionCombineMode(material->GetFrictionCombine());
        first->setRestitutionCombineMode(material->GetBounceCombine());
    }
    else
    {
        first->setDynamicFriction(kUnresolvedMaterialFriction);
        first->setStaticFriction(kUnresolvedMaterialFriction);
        first->setRestitution(0.0f);
    }
}

// 1. Layers (word0 low byte) through the matrix entry of the first shape's layer; 2. ignore sets;
// 3. either shape without collisions (word2 bit 4), or ignored: suppress; 4. otherwise the report bits
// of word0 above the layer, triggers found/lost and never resolved, continuous detection when one
// shape asks for it against the other's kind.
uint32_t PhysicsFilterShader(uint32_t attributes0, const PhysicsKit::FilterData& filterData0, uint32_t attributes1,
                             const PhysicsKit::FilterData& filterData1, uint32_t& pairFlags, const void* /*constantBlock*/,
                             uint32_t /*constantBlockSize*/)
{
    const PhysicsManager* manager = GetPhysicsManager();
    const bool ignore = manager != nullptr && manager->LayersIgnoreCollision(filterData0.word0 & kLayerBits, filterData1.word0 & kLayerBits);
    const bool pairIgnored = PhysicsManager::CollidersIgnoreEachOther(filterData0, filterData1);
    if ((filterData0.word2 & kWord2CollisionsDisabled) != 0 || ignore || pairIgnored || (filterData1.word2 & kWord2CollisionsDisabled) != 0)
        return PhysicsKit::kFilterSuppress;

    uint32_t flags = ((filterData0.word0 | filterData1.word0) >> 8) & 0xFFFFu;
    const bool trigger = ((attributes0 | attributes1) & PhysicsKit::kFilterObjectTrigger) != 0;
    flags |= trigger ? kTriggerPairFlags : kResolvedPairFlags;
    const uint32_t continuous = (filterData0.word2 & (filterData1.word2 >> 2)) | (filterData1.word2 & (filterData0.word2 >> 2));
    if ((continuous & kContinuousPairBits) != 0)
        flags |= kContinuousPairFlags;
    pairFlags = flags;
    return PhysicsKit::kFilterDefault;
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr)
        return;
    // The trigger-pair tables arrive with the contact reports.
    scene->fetchResults(true);
    if (scene->getNbActors(PhysicsKit::kActorRigidDynamic) != 0 || scene->getNbActors(PhysicsKit::kActorRigidStatic) != 0)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    scene->setSimulationEventCallback(nullptr);
    ReleaseScene();
    CreateScene(manager != nullptr && manager->m_EnableAdaptiveForce, manager == nullptr || manager->m_EnablePCM);
    if (manager != nullptr)
    {
        if (PhysicsKit::Scene* created = GetKitScene())
            created->setSimulationEventCallback(manager);
        manager->OnAfterLoad(0);
    }
}

void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const int messageId = EngineMessages::OnTransformChanged.messageId;
    for (int32_t index : m_ColliderClassIndices)
        table.SetHandledBit(index, messageId, enabled);
    m_TransformMessagesEnabled = enabled;
}

// 1. Pending warnings. 2. Without the kit, stop. 3. (Interpolated bodies arrive with the bodies.)
// 4. A scene without dynamic bodies is not stepped: no write-back, no reports. 5. The step.
void PhysicsManager::Simulate()
{
    FlushPendingWarnings();
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr)
        return;
    PhysicsKit::SimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    if (statistics.nbDynamicBodies == 0)
        return;
    const TimeManager* time = GetTimeManager();
    scene->simulate(time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep);
    scene->fetchResults(true);
    // The write-back by depth, constraints and report dispatch arrive with the bodies.
}

// Interpolation and extrapolation arrive with the bodies; without a visual debugger nothing else runs.
void PhysicsManager::PostFixedUpdate()
{
}

void PhysicsSimulateHook()
{
    if (!GetPlayStateAtFrameStart())
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->Simulate();
}

void PhysicsPostFixedHook()
{
    if (!GetPlayStateAtFrameStart())
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->PostFixedUpdate();
}
