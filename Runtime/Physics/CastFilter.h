#pragma once

#include <cstdint>

#include "Runtime/Physics/Kit/KitQueries.h"

class Collider;

// What a query does with trigger shapes (the script API's values).
// (The script API passes it as an int32.)
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

// The shape filter of every physics query, in this order: the ignored actor, the trigger rule, bodies
// without collision detection, ignore sets, the layer mask. Hits at distance 0 or less are dropped.
class CastFilter : public PhysicsKit::QueryFilterCallback
{
public:
    // Trigger interactions other than the three named ones follow the manager's setting.
    CastFilter(PhysicsKit::QueryHitType hitKind, uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction,
               const PhysicsKit::Actor* ignoredActor = nullptr);

    PhysicsKit::QueryHitType preFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::Shape* shape,
                                       const PhysicsKit::Actor* actor, uint32_t& hitFlags) override;
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::QueryHit& hit) override;

    bool GetHitTriggers() const { return m_HitTriggers; }

protected:
    PhysicsKit::QueryHitType m_HitKind;
    const PhysicsKit::Actor* m_IgnoredActor;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Receives every shape a box overlap finds.
struct OverlapCallback
{
    virtual ~OverlapCallback() = default;
    virtual void OnOverlap(Collider* collider, const PhysicsKit::OverlapHit& hit) = 0;
};

// Hands each overlap to the caller's callback from the post-filter and records nothing itself.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(uint32_t layerMask, QueryTriggerInteraction queryTriggerInteraction, OverlapCallback& callback)
        : CastFilter(PhysicsKit::QueryHitType::Touch, layerMask, queryTriggerInteraction), m_Callback(&callback)
    {
    }
    PhysicsKit::QueryHitType postFilter(const PhysicsKit::FilterData& filterData, const PhysicsKit::QueryHit& hit) override;

private:
    OverlapCallback* m_Callback;
};
