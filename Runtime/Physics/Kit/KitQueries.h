#pragma once

#include <cstdint>

#include "Runtime/Physics/Kit/KitTypes.h"

// Scene query records: hits, hit callbacks with their touch buffers, and the filter callback the
// queries consult per shape (preFilter) and per hit (postFilter).
namespace PhysicsKit
{
class Actor;
class Shape;

struct QueryHit
{
    Actor* actor = nullptr;
    Shape* shape = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
};

struct RaycastHit : QueryHit
{
    uint32_t flags = 0;
    Vector3f position = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

struct OverlapHit : QueryHit
{
};

struct SweepHit : QueryHit
{
    uint32_t flags = 0;
    Vector3f position = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float distance = 0.0f;
};

// Receives a query's hits: one blocking hit (the closest), and touches in batches of the buffer's size.
// processTouches answers whether the query goes on; finalizeQuery runs once at the end.
template <class Hit>
class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t touchCapacity) : touches(touchBuffer), maxNbTouches(touchCapacity) {}
    virtual ~HitCallback() = default;
    virtual bool processTouches(const Hit* buffer, uint32_t count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxNbTouches;
    uint32_t nbTouches = 0;
};

// A single blocking hit and no touches.
template <class Hit>
class HitBuffer : public HitCallback<Hit>
{
public:
    HitBuffer() : HitCallback<Hit>(nullptr, 0) {}
    bool processTouches(const Hit*, uint32_t) override { return false; }
};

using RaycastBuffer = HitBuffer<RaycastHit>;
using OverlapBuffer = HitBuffer<OverlapHit>;
using SweepBuffer = HitBuffer<SweepHit>;

// What the scene queries hand the filter besides the shape.
struct QueryFilterData
{
    FilterData data;
    uint32_t flags = kQueryStatic | kQueryDynamic;

    QueryFilterData() = default;
    QueryFilterData(const FilterData& filterData, uint32_t queryFlags) : data(filterData), flags(queryFlags) {}
};

class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType preFilter(const FilterData& filterData, const Shape* shape, const Actor* actor, uint32_t& hitFlags) = 0;
    virtual QueryHitType postFilter(const FilterData& filterData, const QueryHit& hit) = 0;
};

// Geometry against geometry, without a scene.
namespace GeometryQuery
{
// A sphere, capsule or box geometry moved from pose along unitDir for distance against geometry at
// geometryPose. Initial overlap gives distance 0 (and, with kHitMTD, the depenetration normal).
// Non-finite input answers no hit.
bool sweep(const Vector3f& unitDir, float distance, const Geometry& moved, const Pose& pose, const Geometry& geometry,
           const Pose& geometryPose, SweepHit& hit, uint32_t hitFlags);
} // namespace GeometryQuery
} // namespace PhysicsKit
