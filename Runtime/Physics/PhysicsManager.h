#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/CollisionRecords.h"
#include "Runtime/Physics/Kit/KitQueries.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/RaycastHit.h"

class Collider;
class PhysicMaterial;
class Rigidbody;
struct RigidbodyListNode;
struct ColliderWarning;
struct EngineMessage;
struct OverlapCallback;
enum class QueryTriggerInteraction : int32_t;

// The project's 3D physics settings and the owner of the kit scene (PhysicsManager.cpp: settings and
// stored form; PhysicsScene.cpp: scene creation, pair filter, the fixed step; PhysicsQueries.cpp: ray and
// overlap queries). Manager slot 9. Main thread.
class PhysicsManager : public GlobalGameManager, public PhysicsKit::SimulationEventCallback
{
    TAVIX_DECLARE_OBJECT(PhysicsManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(PhysicsManager)

public:
    static constexpr int kClassVersion = 3;
    // Stored version 1 named m_QueriesHitTriggers "m_RaycastsHitTriggers".
    static constexpr int kVersionWithRaycastsHitTriggers = 1;
    static constexpr int kLayerCount = 32;
    static constexpr int kMinSolverIterations = 1;
    static constexpr int kMaxSolverIterations = 255;
    static constexpr int kDeepestBodyList = 63;
    static constexpr int kDepthListCount = 64;
    static constexpr size_t kQueryPoolSize = 128;

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;

    // --- Settings ---
    const Vector3f& GetGravity() const { return m_Gravity; }
    // A non-finite gravity is refused with an error.
    void SetGravity(const Vector3f& gravity);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Only while the kit is up; 0 or less (or NaN) logs an error and keeps the old value.
    void SetDefaultContactOffset(float value);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float value);
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool value) { m_QueriesHitBackfaces = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    bool GetEnablePCM() const { return m_EnablePCM; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material);
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Sets bit b of entry a and bit a of entry b (the table stays symmetric).
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);

    // Layers outside 0..31 log "layer numbers must be between 0 and 31" and collide. An entry the stored
    // matrix did not hold collides with every layer.
    bool LayersIgnoreCollision(uint32_t layerA, uint32_t layerB) const;
    // Either of the colliders named by two filter data (words 1 and 3) has the other in its ignore set.
    static bool CollidersIgnoreEachOther(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b);
    // Called by every writer of what the pair filter reads besides the shapes (the layer matrix, the
    // colliders' ignore sets, a manager made or gone), so that kept pair decisions are made again.
    static void PairFilterInputsChanged();

    // --- Scene ---
    // The kit scene of the module, with the default kit material; nothing while the kit is not up.
    static void CreateScene(bool adaptiveForce, bool enablePCM);
    static void ReleaseScene();
    void ApplyDefaultMaterial();
    // Replaces the kit scene when an unload left it without actors.
    static void RecreateSceneIfEmpty();
    void Simulate();
    void PostFixedUpdate();
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    // The time manager's current inverse frame delta (0 without one), for root motion.
    static float GetFrameInverseDeltaTime();

    // --- Bodies ---
    // Moves the node to the front of the list for its depth (63 and deeper share the last list).
    void LinkBodyAtDepth(int depth, RigidbodyListNode& node);
    void LinkInterpolatedBody(RigidbodyListNode& node);
    // Frozen position axes from the transform, frozen velocity components and rotation inertia zeroed.
    void EnforceBodyConstraints(Rigidbody& body);
    ListElement& GetDepthList(int depth) { return m_DepthLists[depth]; }

    // --- Reports ---
    void onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count) override;
    void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count) override;
    void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override;
    void DispatchReports();
    void EraseRemovedTriggerPairs();
    void SendTriggerMessage(Collider& trigger, Collider& other, const EngineMessage& message);
    void ForgetColliderPairs(const Collider& collider);
    void ForgetBodyPairs(const Rigidbody& body);
    void PromoteColliderPairsToStay(const Collider& collider);
    void PromoteBodyPairsToStay(const Rigidbody& body);
    void ClearTriggerPairs();
    using TriggerPairMap =
        std::map<TriggerPairKey, TriggerPairEntry, std::less<TriggerPairKey>, LabelAllocator<std::pair<const TriggerPairKey, TriggerPairEntry>>>;
    const TriggerPairMap& GetStayPairs() const { return m_StayPairs; }
    const TriggerPairMap& GetPlainPairs() const { return m_PlainPairs; }
    const dynamic_array<CollisionRecord*>& GetCollisionRecords() const { return m_CollisionRecords; }

    // Pending collider warnings, logged at the next step.
    void AddPendingWarning(ColliderWarning& warning);
    // Logs and empties the pending warnings.
    void FlushPendingWarnings();

    // --- Queries ---
    bool Raycast(const Ray& ray, RaycastHit& hitOut, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance);
    bool RaycastTest(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance);
    // Valid until the next all-hits query.
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, float maxDistance);
    void OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, uint32_t layerMask,
                    QueryTriggerInteraction queryTriggerInteraction, OverlapCallback& callback);

private:
    void ReadLayerCollisionMatrix(const dynamic_array<uint32_t>& stored);
    void WriteBackBodies();
    void InterpolateBodies();
    void MarkRemoved(TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals, TriggerPairMap::iterator it);
    template <class Matches>
    void ForgetPairsWhere(Matches&& matches);
    template <class Matches>
    void PromotePairsWhere(Matches&& matches);
    void SetBodyTransformMessagesEnabled(bool enabled);
    template <class TransferFunction>
    void ApplyLoadedSettings(TransferFunction& transfer, float sleepThreshold, float contactOffset, int solverIterations,
                             int velocityIterations, bool hitBackfaces, const bool present[5]);

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    bool m_TransformMessagesEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialCache;
    dynamic_array<TriggerEvent> m_TriggerEvents;
    dynamic_array<CollisionRecord*> m_CollisionRecords;
    struct BrokenJoint
    {
        int32_t instanceID;
        const PhysicsKit::Joint* joint;
    };
    dynamic_array<BrokenJoint> m_BrokenJoints;
    TriggerPairMap m_StayPairs;
    TriggerPairMap m_PlainPairs;
    dynamic_array<TriggerPairKey> m_StayRemovals;
    dynamic_array<TriggerPairKey> m_PlainRemovals;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    dynamic_array<int32_t> m_ColliderClassIndices;
    ListElement m_InterpolatedBodies;
    ListElement m_DepthLists[kDepthListCount];
    ListElement m_PendingWarnings;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    dynamic_array<PhysicsKit::RaycastHit> m_KitHitPool;
    dynamic_array<RaycastHit> m_RaycastHits;
    bool m_BodiesPresent;
    bool m_EnablePCM;
    bool m_QueriesHitBackfaces;
};

PhysicsManager* GetPhysicsManager();

// The collider of a kit shape (its user data); null for none.
Collider* ColliderOfShape(const PhysicsKit::Shape* shape);

// Player-loop slots 38 and 42.
void PhysicsSimulateHook();
void PhysicsPostFixedHook();

// The pair filter of every kit scene.
uint32_t PhysicsFilterShader(uint32_t attributes0, const PhysicsKit::FilterData& filterData0, uint32_t attributes1,
                             const PhysicsKit::FilterData& filterData1, uint32_t& pairFlags, const void* constantBlock,
                             uint32_t constantBlockSize);
// Changes whenever PhysicsFilterShader could answer differently for the same shapes.
uint32_t PhysicsFilterGeneration();
