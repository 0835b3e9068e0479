// The physics manager's kit scene: creation and re-creation, the default material, the pair filter and
// the fixed step.
#include <atomic>
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CharacterControllers.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CompletionTask.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
// CreateScene uses this both in the scene description and through setGravity on the finished
// scene.
const Vector3f kSceneGravity(0.0f, -9.81f, 0.0f);
// 20 × 0.02 in single precision: not 0.4.
constexpr float kDefaultKitStaticFriction = 1.0f;
// CreateScene writes these three values into an existing default material or creates one with
// them; ApplyDefaultMaterial may then overwrite them.
constexpr float kDefaultKitDynamicFriction = 1.0f;
constexpr float kDefaultKitRestitution = 0.01f;
// Friction, static and dynamic alike, that ApplyDefaultMaterial uses when the manager's material
// reference resolves to null.
constexpr float kUnresolvedMaterialFriction = 0.6f;
// Notification mask bit 5: a script handles "OnDidVelocityChange".
constexpr uint32_t kNotifyDidVelocityChange = 0x20;

// Filter word bits.
constexpr uint32_t kLayerBits = 0xFF;
// Bit 4 of word2. When either shape carries it, the filter suppresses the pair.
constexpr uint32_t kWord2CollisionsDisabled = 16;
constexpr uint32_t kContinuousPairBits = 0x3FF3;
// Triggers are detected and report found and lost touches, but the solve flag is left out, so an
// overlap does not push the bodies apart.
constexpr uint32_t kTriggerPairFlags = PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairNotifyTouchFound |
                                       PhysicsKit::kPairNotifyTouchLost;
constexpr uint32_t kResolvedPairFlags = PhysicsKit::kPairDetectDiscreteContact | PhysicsKit::kPairSolveContact;
// Added on top of the trigger or the resolved flags, never used alone. It also carries the solve
// flag.
constexpr uint32_t kContinuousPairFlags = PhysicsKit::kPairDetectCCDContact | PhysicsKit::kPairSolveContact;
} // namespace

// Builds a new scene and puts it in the global slot without releasing an earlier one, so
// ReleaseScene has to run first when a scene exists. Without the kit nothing changes. The scene
// gets no event callback here; RecreateSceneIfEmpty sets it afterwards.
void PhysicsManager::CreateScene(bool adaptiveForce, bool enablePCM)
{
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
        return;
    const PhysicsKit::TolerancesScale& scale = physics->getTolerancesScale();
    PhysicsKit::SceneDesc desc = MakeEngineSceneDesc(scale);
    desc.gravity = kSceneGravity;
    desc.filterShader = &PhysicsFilterShader;
    // The generation function goes with the filter: its number changes when the filter's inputs
    // do, so a decision made under an older number can be told apart.
    desc.filterGeneration = &PhysicsFilterGeneration;
    desc.flags = PhysicsKit::kSceneEnableCCD | (adaptiveForce ? PhysicsKit::kSceneAdaptiveForce : 0u) |
                 (enablePCM ? PhysicsKit::kSceneEnablePCM : 0u);

    PhysicsKit::Scene* scene = physics->createScene(desc);
    // The slot is written before the null test, so a failed creation leaves null there and later
    // GetKitScene callers stop at their own null tests. The cloth module is likewise told to
    // forget its scene whether or not creation worked.
    SetKitScene(scene);
    if (ICloth* cloth = GetICloth())
        cloth->ForgetClothScene();
    if (scene == nullptr)
        return;
    RecreateControllerManager();
    ConnectVisualDebugger();
    scene->setGravity(kSceneGravity);
    // A default material that survived an earlier scene is updated in place, so whatever already
    // refers to it keeps a valid pointer. A new one is created only when the slot is empty.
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
    // The cloth scene goes first, while the kit scene still exists.
    if (ICloth* cloth = GetICloth())
        cloth->ReleaseClothScene();
    if (PhysicsKit::Scene* scene = GetKitScene())
    {
        scene->release();
        // The slot is cleared right after the release, so no later caller picks up the freed scene
        // and a second call does nothing.
        SetKitScene(nullptr);
    }
}

// Copies the manager's chosen material into the kit's first material. The resolved pointer is
// cached before the kit is looked up, so the cache is current even when the kit is absent.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_DefaultMaterialCache = static_cast<PhysicMaterial*>(m_DefaultMaterial);
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr)
        return;
    PhysicsKit::Material* first = nullptr;
    // Asks for one material starting at index 0. A count of 0 means that nothing has been created
    // yet, and there is nothing to update.
    if (physics->getMaterials(&first, 1, 0) == 0 || first == nullptr)
        return;
    if (const PhysicMaterial* material = m_DefaultMaterialCache)
    {
        first->setDynamicFriction(material->GetDynamicFriction());
        first->setStaticFriction(material->GetStaticFriction());
        // Restitution is held to 0..1: a bounciness of 1.5 is written as 1.0.
        first->setRestitution(std::clamp(material->GetBounciness(), 0.0f, 1.0f));
        first->setFrictionCombineMode(material->GetFrictionCombine());
        first->setRestitutionCombineMode(material->GetBounceCombine());
    }
    else
    {
        // With no material resolved, the friction and restitution values are replaced but the
        // combine modes stay as they were.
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
    // The manager may be null. The layer matrix is then skipped and no layer counts as ignored,
    // but the ignore sets and the word2 bit still apply.
    const PhysicsManager* manager = GetPhysicsManager();
    const uint32_t layer0 = filterData0.word0 & kLayerBits;
    const uint32_t layer1 = filterData1.word0 & kLayerBits;
    // A layer out of range logs at every decision: such a decision is not kept.
    constexpr uint32_t kLayers = PhysicsManager::kLayerCount;
    // The flag is added to both return values below, so a suppressed pair is decided again just as
    // an accepted one is.
    const uint32_t decideAgain = manager != nullptr && (layer0 >= kLayers || layer1 >= kLayers) ? PhysicsKit::kFilterDecideAgain : 0u;
    const bool ignore = manager != nullptr && manager->LayersIgnoreCollision(layer0, layer1);
    const bool pairIgnored = PhysicsManager::CollidersIgnoreEachOther(filterData0, filterData1);
    if ((filterData0.word2 & kWord2CollisionsDisabled) != 0 || ignore || pairIgnored || (filterData1.word2 & kWord2CollisionsDisabled) != 0)
        return PhysicsKit::kFilterSuppress | decideAgain;

    // Bits 8 to 23 of either shape become pair flags 0 to 15. For example, word0 0x21C05 is layer
    // 5 with report bits 0x21C00, and contributes 0x21C. Because the words are combined with OR,
    // one shape that wants reports is enough.
    uint32_t flags = ((filterData0.word0 | filterData1.word0) >> 8) & 0xFFFFu;
    const bool trigger = ((attributes0 | attributes1) & PhysicsKit::kFilterObjectTrigger) != 0;
    flags |= trigger ? kTriggerPairFlags : kResolvedPairFlags;
    // Each shape's request bits are matched against the other's bits two places higher. With word2
    // values 1 and 4, 1 & (4 >> 2) gives 1, so the pair becomes continuous; with 1 and 1 the
    // result is 0 and it stays discrete. Both directions are tested, so the order of the shapes
    // does not matter.
    const uint32_t continuous = (filterData0.word2 & (filterData1.word2 >> 2)) | (filterData1.word2 & (filterData0.word2 >> 2));
    if ((continuous & kContinuousPairBits) != 0)
        flags |= kContinuousPairFlags;
    // Written only for accepted pairs; a suppressed pair leaves the caller's pairFlags untouched.
    pairFlags = flags;
    return PhysicsKit::kFilterDefault | decideAgain;
}

namespace
{
// Atomic: a manager's settings may be read in on a loading thread.
std::atomic<uint32_t> s_PairFilterGeneration{0};
// The manager seen at the last generation query. It is compared but never dereferenced, so it may
// outlive the object it pointed to.
const PhysicsManager* s_PairFilterManager = nullptr;
} // namespace

// Must be called whenever something the filter reads has changed, such as the layer matrix or an
// ignore set; otherwise the generation stays the same and old decisions still look current.
void PhysicsManager::PairFilterInputsChanged()
{
    // Relaxed order keeps the count itself correct across threads but publishes no other data. The
    // count wraps from 4294967295 to 0, so it should be compared for equality and not for order.
    s_PairFilterGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The manager in the slot is read by the filter too: another one there is a change.
uint32_t PhysicsFilterGeneration()
{
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != s_PairFilterManager)
    {
        // The new manager is remembered before the count goes up, so one replacement raises it
        // once and the next query finds no difference.
        s_PairFilterManager = manager;
        PhysicsManager::PairFilterInputsChanged();
    }
    return s_PairFilterGeneration.load(std::memory_order_relaxed);
}

// Replaces the scene so that the adaptive force and PCM settings, which are fixed at creation,
// take effect. This happens only when no dynamic or static actor is left, because releasing a
// populated scene would pull it from under its bodies.
void PhysicsManager::RecreateSceneIfEmpty()
{
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr)
        return;
    // The trigger pairs are cleared before the emptiness test, so they go even when the scene is
    // then kept.
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr)
        manager->ClearTriggerPairs();
    // Finishes any step still under way before the actors are counted and the scene is possibly
    // released.
    scene->fetchResults(true);
    if (scene->getNbActors(PhysicsKit::kActorRigidDynamic) != 0 || scene->getNbActors(PhysicsKit::kActorRigidStatic) != 0)
        return;
    // Detaching the manager first keeps the old scene from reporting to it while being released.
    scene->setSimulationEventCallback(nullptr);
    ReleaseScene();
    // Without a manager, the new scene gets adaptive force off and PCM on.
    CreateScene(manager != nullptr && manager->m_EnableAdaptiveForce, manager == nullptr || manager->m_EnablePCM);
    if (manager != nullptr)
    {
        if (PhysicsKit::Scene* created = GetKitScene())
            created->setSimulationEventCallback(manager);
        // The new scene starts with CreateScene's fixed values, so the manager's after-load work
        // is run again on it. This comes last because it needs the new scene in the slot.
        manager->OnAfterLoad(kAfterLoadFromCopy);
    }
}

// Switches OnTransformChanged for the collider classes and records the state.
// Rigidbody::OnTransformChanged asks for that state, so awake dynamic bodies ignore the message
// too while it is off, although their own handled bit stays set.
void PhysicsManager::SetTransformMessagesEnabled(bool enabled)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const int messageId = EngineMessages::OnTransformChanged.messageId;
    for (int32_t index : m_ColliderClassIndices)
        table.SetHandledBit(index, messageId, enabled);
    m_TransformMessagesEnabled = enabled;
}

void PhysicsManager::SetBodyTransformMessagesEnabled(bool enabled)
{
    const TypeRecord* bodyType = TypeOf<Rigidbody>();
    // A negative index means that the type has no entry in the dispatch table, so there is no bit
    // to set.
    if (bodyType != nullptr && bodyType->runtimeTypeIndex >= 0)
        GetMessageDispatchTable().SetHandledBit(bodyType->runtimeTypeIndex, EngineMessages::OnTransformChanged.messageId, enabled);
}

// Puts the body at the front of the list for its transform depth, which is what lets
// WriteBackBodies visit parents before children. All depths from kDeepestBodyList on share one
// list, where no parent-before-child order holds. A negative depth goes to list 0.
void PhysicsManager::LinkBodyAtDepth(int depth, RigidbodyListNode& node)
{
    if (depth >= kDeepestBodyList)
    {
        LogMessage("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError,
                   node.owner != nullptr ? node.owner->GetInstanceID() : 0, 0, 0);
        depth = kDeepestBodyList;
    }
    ListElement& list = m_DepthLists[depth < 0 ? 0 : depth];
    // Already first: unlinking and relinking would change nothing. A node further down, or in
    // another list, is moved to the front.
    if (list.next == &node)
        return;
    node.RemoveFromList();
    node.prev = &list;
    node.next = list.next;
    // The old first element must be pointed back at the node before list.next is overwritten,
    // since list.next is the way to reach it.
    list.next->prev = &node;
    list.next = &node;
}

// The node belongs to the interpolation record, not to the body's depth node, so a body can stand
// in both lists at once.
void PhysicsManager::LinkInterpolatedBody(RigidbodyListNode& node)
{
    node.RemoveFromList();
    node.prev = &m_InterpolatedBodies;
    node.next = m_InterpolatedBodies.next;
    m_InterpolatedBodies.next->prev = &node;
    m_InterpolatedBodies.next = &node;
}

// Frozen position axes take the transform's value at the mass centre; their velocity components and
// the inertia of frozen rotation axes become 0 (the kit reads a zero inertia as infinite). The rotation
// is never taken from the transform.
void PhysicsManager::EnforceBodyConstraints(Rigidbody& body)
{
    PhysicsKit::RigidDynamic* actor = body.GetActor();
    Transform* transform = body.GetTransform();
    if (actor == nullptr || transform == nullptr)
        return;
    const int32_t constraints = body.GetConstraints();
    // The kit's pose is that of the actor's origin, while constraints hold the mass centre, so
    // positions are converted through this frame on the way in and back at the end.
    const PhysicsKit::Pose frame = actor->getCMassLocalPose();
    const PhysicsKit::Pose global = actor->getGlobalPose();
    Vector3f t;
    Quaternionf r;
    transform->GetPositionAndRotation(t, r);
    r = NormalizeSafe(r);
    const Vector3f fromTransform = t + RotateVectorByQuat(r, frame.p);
    Vector3f centre = global.p + RotateVectorByQuat(global.q, frame.p);
    Vector3f velocity = actor->getLinearVelocity();
    const int32_t positionBits[3] = {Rigidbody::kFreezePositionX, Rigidbody::kFreezePositionY, Rigidbody::kFreezePositionZ};
    for (int axis = 0; axis < 3; ++axis)
    {
        if ((constraints & positionBits[axis]) != 0)
        {
            centre[axis] = fromTransform[axis];
            velocity[axis] = 0.0f;
        }
    }
    const Quaternionf massRotation = global.q * frame.q;
    const bool kinematic = (actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
    // Runs even if no axis is frozen, writing back the velocity that was read. A kinematic body
    // has no velocity of its own to set.
    if (!kinematic && IsFinite(velocity))
        actor->setLinearVelocity(velocity, false);
    if ((constraints & Rigidbody::kFreezeRotation) != 0)
    {
        // Inertia is stored along the mass frame's axes, so the angular velocity is turned into
        // that frame before single components are cleared, and turned back before it is written.
        Vector3f omega = RotateVectorByQuat(Inverse(massRotation), actor->getAngularVelocity());
        Vector3f tensor = actor->getMassSpaceInertiaTensor();
        const int32_t rotationBits[3] = {Rigidbody::kFreezeRotationX, Rigidbody::kFreezeRotationY, Rigidbody::kFreezeRotationZ};
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis whose inertia is already 0 is skipped, so repeated calls during write-back
            // do not rewrite the tensor. After a fresh mass computation the value is positive
            // again and the axis is cleared anew.
            if ((constraints & rotationBits[axis]) != 0 && tensor[axis] > 0.0f)
            {
                tensor[axis] = 0.0f;
                omega[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(tensor);
            if (!kinematic)
                actor->setAngularVelocity(RotateVectorByQuat(massRotation, omega), false);
        }
    }
    // Multiplying by the inverse of frame.q gives back the actor's own rotation. The origin then
    // follows from the centre: centre y 3, offset (0, 1, 0) and no rotation give origin y 2.
    const Quaternionf rotation = NormalizeSafe(massRotation * Inverse(frame.q));
    const PhysicsKit::Pose pose(centre - RotateVectorByQuat(rotation, frame.p), rotation);
    if (pose.IsValid())
        actor->setGlobalPose(pose, false);
}

namespace
{
// One task shared by all steps, so one step has to finish before Simulate can start another.
CompletionTask s_CompletionTask;

// The successor is read before the visit, so a visit may unlink its own element, but not the
// following one. Each node needs a non-null owner, which the Rigidbody constructor sets.
template <class Visit>
void ForEachBodyInList(ListElement& head, Visit&& visit)
{
    ListElement* element = head.next;
    while (element != &head)
    {
        ListElement* next = element->next;
        visit(*static_cast<RigidbodyListNode*>(element)->owner);
        element = next;
    }
}
// The interpolation records of a list; the next is taken first.
template <class Visit>
void ForEachRecord(ListElement& head, Visit&& visit)
{
    ListElement* element = head.next;
    while (element != &head)
    {
        ListElement* next = element->next;
        visit(*static_cast<RigidbodyListNode*>(element)->record);
        element = next;
    }
}
} // namespace

// Depth 0 first, so a parent's transform is written before its children's.
void PhysicsManager::WriteBackBodies()
{
    for (ListElement& list : m_DepthLists)
    {
        ForEachBodyInList(list, [](Rigidbody& body) {
            PhysicsKit::RigidDynamic* actor = body.GetActor();
            // A sleeping body has not moved, so its transform is left alone and no message goes
            // out.
            if (actor == nullptr || actor->isSleeping())
                return;
            PhysicsManager* manager = GetPhysicsManager();
            // Constraints are enforced before the pose is read below, so the transform receives
            // the corrected position. This happens even when the transform owns the pose.
            if (body.GetConstraints() != 0 && manager != nullptr)
                manager->EnforceBodyConstraints(body);
            // Set while a kinematic body is driven by its transform. Copying the kit's pose back
            // would overwrite the value that drives it.
            if ((body.GetPoseFlags() & Rigidbody::kTransformOwnsPose) != 0)
                return;
            Transform* transform = body.GetTransform();
            if (transform == nullptr)
                return;
            const PhysicsKit::Pose pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(pose.p, pose.q);
            GameObject* gameObject = body.GetGameObjectPtr();
            if (gameObject != nullptr && (gameObject->GetNotificationMask() & kNotifyDidVelocityChange) != 0)
            {
                Vector3f velocity = actor->getLinearVelocity();
                MessageData data;
                // The message points at a local variable, so handlers may use the velocity during
                // the dispatch but must not keep the pointer.
                data.SetPointer(&velocity, EngineMessages::OnDidVelocityChange.parameterType);
                gameObject->DispatchMessage(EngineMessages::OnDidVelocityChange, &data);
            }
        });
    }
}

// 1. Pending warnings. 2. Without the kit, stop. 3. Interpolation snapshot. 4. A scene without dynamic
// bodies is not stepped: no write-back, no reports. 5. The step through the completion task; the kit
// records its reports inside fetchResults. 6-8. Write-back by depth with the colliders' transform
// messages off. 9. Dispatch, then erase the removed trigger pairs.
void PhysicsManager::Simulate()
{
    FlushPendingWarnings();
    PhysicsKit::Scene* scene = GetKitScene();
    if (scene == nullptr)
        return;
    ForEachRecord(m_InterpolatedBodies, [](RigidbodyInterpolationRecord& record) {
        // The snapshot below is taken after any teleport, so blending may start again for bodies
        // that SetPosition, SetRotation or a transform change had marked.
        record.reset = 0;
        if (record.mode == Rigidbody::kInterpolate && record.actor != nullptr)
        {
            const PhysicsKit::Pose pose = record.actor->getGlobalPose();
            record.previousPosition = pose.p;
            record.previousRotation = pose.q;
        }
    });
    PhysicsKit::SimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    if (statistics.nbDynamicBodies == 0)
        return;
    const TimeManager* time = GetTimeManager();
    const float step = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    // The order matters: the task is bound to the scene, handed to simulate, loses its reference
    // and is waited for. Only after fetchResults do the actors hold the poses that WriteBackBodies
    // copies.
    s_CompletionTask.Init(*scene);
    scene->simulate(step, &s_CompletionTask);
    s_CompletionTask.removeReference();
    s_CompletionTask.Wait();
    scene->fetchResults(true);

    SetTransformMessagesEnabled(false);
    WriteBackBodies();
    // Switched on again before the reports go out, so a script that moves a transform in a
    // collision handler still reaches the colliders.
    SetTransformMessagesEnabled(true);
    DispatchReports();
    EraseRemovedTriggerPairs();
}

void PhysicsManager::InterpolateBodies()
{
    const TimeManager* time = GetTimeManager();
    const float fixedStep = time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep;
    const float elapsed = time != nullptr ? static_cast<float>(time->GetFrameTime() - time->GetFixedStepTime()) : 0.0f;
    // The blend factor within the current fixed step. With a step of 0.02 and 0.01 elapsed, f is
    // 0.5, halfway between the two poses. A step of 0 gives 1, the newest pose, instead of a
    // division by zero.
    const float f = std::clamp(fixedStep > 0.0f ? elapsed / fixedStep : 1.0f, 0.0f, 1.0f);
    ForEachRecord(m_InterpolatedBodies, [&](RigidbodyInterpolationRecord& record) {
        PhysicsKit::RigidDynamic* actor = record.actor;
        // A body marked by a teleport is skipped until the next Simulate; its previous pose is
        // from before the jump, and blending would show it gliding across the gap.
        if (record.reset != 0 || actor == nullptr || record.transform == nullptr || actor->isSleeping())
            return;
        const PhysicsKit::Pose pose = actor->getGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        if (record.mode == Rigidbody::kExtrapolate)
        {
            // Extrapolation runs ahead of the newest pose using the unclamped elapsed time: 2
            // units per second over 0.01 seconds adds 0.02.
            position = pose.p + actor->getLinearVelocity() * elapsed;
            const Vector3f omega = actor->getAngularVelocity();
            const float speed = Magnitude(omega);
            rotation = pose.q;
            // Below this speed the axis would come from dividing by nearly zero, so the rotation
            // stays at the kit's value.
            if (speed > kVectorNormalizeEpsilon)
            {
                const float half = speed * elapsed * 0.5f;
                const Vector3f axis = omega / speed;
                const float s = std::sin(half);
                // A quaternion holds half the turned angle, hence the factor 0.5 above. The turn
                // is multiplied from the left because the angular velocity is in world axes.
                rotation = NormalizeSafe(Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half))) * pose.q;
            }
        }
        else
        {
            position = pose.p * f + record.previousPosition * (1.0f - f);
            rotation = Slerp(record.previousRotation, pose.q, f);
        }
        record.transform->SetPositionAndRotation(position, rotation);
    });
}

// Runs when bodies were present at construction; the kit has no visual debugger to follow the camera.
void PhysicsManager::PostFixedUpdate()
{
    if (!m_BodiesPresent)
        return;
    // Interpolated poses are for display. With the messages on, Rigidbody::OnTransformChanged
    // would write them into the kit as teleports and mark the records for reset. Both switches are
    // needed because the first leaves the body class's handled bit set.
    SetTransformMessagesEnabled(false);
    SetBodyTransformMessagesEnabled(false);
    InterpolateBodies();
    SetTransformMessagesEnabled(true);
    SetBodyTransformMessagesEnabled(true);
}

float PhysicsManager::GetFrameInverseDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    // Returning 0 makes ApplyRootMotion compute an animation velocity of 0 when there is no time
    // manager.
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

void PhysicsSimulateHook()
{
    // Uses the play state from the start of the frame, as the post-fixed hook does, so a change
    // during the frame does not separate stepping from interpolation.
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
