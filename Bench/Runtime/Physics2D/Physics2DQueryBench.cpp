/*
 * All the query benchmarks share one grid and one list of query segments, built on the first call
 * to Scene and kept for the rest of the process. The solver variants query the world that lies
 * beneath the engine's own context, so both sides search the same fixtures. Scene therefore has to
 * be called before SolverWorld, since it sets up the engine and fills the grid. Nothing here steps
 * the simulation, so the boxes stay where they were placed. Each pass restarts its hit count,
 * making the "hits" counter the result of one pass over the segments.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "Bench/Runtime/Physics2D/Physics2DBenchScene.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

// 1,000 unit boxes on a grid (static colliders on the ground body). 10,000 ray casts that keep every hit
// through the engine (Physics2D::Raycast, with and without start-point overlaps), against the solver world's own ray cast with a callback that
// collects every hit; 1,000 circle casts (CircleCast), against a direct loop of the solver's impact-time
// routine over the candidates of each cast's swept box. Building the scene is not timed.
namespace
{
using namespace Physics2DBench;

// Unit boxes at a pitch of 2 leave gaps of one unit. Centres run from 0 to 78 in x and from 0 to
// 48 in y.
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kSpacing = 2.0f;
constexpr int kRayCount = 10000;
constexpr int kCastCount = 1000;
constexpr float kQueryLength = 30.0f;
constexpr float kCastRadius = 0.3f;
// Result limit for the engine queries, but only an initial capacity for the solver-side vectors,
// which can grow. A ray of length 30 along a row meets at most 16 boxes, far below it.
constexpr int kMaxHits = 256;

struct QueryScene
{
    QueryScene()
    {
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            GameObject* gameObject = MakeObject(Vector3f(static_cast<float>(i % kColumns) * kSpacing,
                                                         static_cast<float>(i / kColumns) * kSpacing, 0.0f));
            gameObject->AttachComponent(MakeCollider());
            gameObject->SetActive(true);
            gameObjects.push_back(gameObject);
        }
        // Deterministic segments across the grid.
        uint32_t seed = 12345u;
        // Linear congruential generator relying on unsigned wrap-around. The shift drops the low 8
        // bits, which are the weakest in such a generator, and leaves 24 bits, which a float holds
        // exactly, so the result lies in [0, 1).
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kRayCount; ++i)
        {
            // Origins cover roughly 0 to 80 by 0 to 50, so some start inside a box and some
            // segments run out of the grid. Directions have unit length, which lets kQueryLength
            // serve as a distance.
            const Vector2f origin(next() * kColumns * kSpacing, next() * kRows * kSpacing);
            const float angle = next() * 6.2831855f;
            origins.push_back(origin);
            directions.emplace_back(std::cos(angle), std::sin(angle));
        }
    }
    ~QueryScene()
    {
        for (GameObject* gameObject : gameObjects)
            gameObject->SetActive(false);
        FreeBenchGameObjects(gameObjects);
    }
    std::vector<GameObject*> gameObjects;
    std::vector<Vector2f> origins;
    std::vector<Vector2f> directions;
};

QueryScene& Scene()
{
    EnsureEngine(0.02f);
    // The benchmarks dereference the settings to switch m_QueriesStartInColliders, so the manager
    // has to exist before any of them continues.
    if (GetPhysics2DSettings() == nullptr)
        SetManagerBySlot(kPhysics2DSettingsSlot, NewObject<Physics2DSettings>());
    static QueryScene* scene = new QueryScene();
    return *scene;
}

b2World& SolverWorld()
{
    return *GetPhysics2DContext()->world->GetSolverWorld();
}

// Argument 1: queries also report the colliders holding each ray's start (the settings' default); 0: the
// ray's hits alone, the work the solver's ray cast does.
void BM_Physics2DRaycastThroughTheEngine(benchmark::State& state)
{
    QueryScene& scene = Scene();
    // The setting is global and outlives the benchmark, so each engine benchmark sets the value it
    // needs instead of relying on what ran before.
    GetPhysics2DSettings()->m_QueriesStartInColliders = state.range(0) != 0;
    IPhysics2D* manager = GetPhysics2DManager();
    std::vector<RaycastHit2D> hits(kMaxHits);
    long found = 0;
    for (auto _ : state)
    {
        found = 0;
        // The mask has every bit set and the last two arguments span the whole float range.
        for (int i = 0; i < kRayCount; ++i)
            found += Physics2D::Raycast(manager, scene.origins[i], scene.directions[i], ~0u, nullptr, false, hits.data(),
                                        kMaxHits, kQueryLength, -3.4028235e38f, 3.4028235e38f);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kRayCount);
}

struct CollectingRayCallback final : b2RayCastCallback
{
    struct Hit
    {
        b2Fixture* fixture;
        b2Vec2 point;
        b2Vec2 normal;
        float fraction;
    };
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        // Storing the full hit, not just counting it, puts the cost of writing results into the
        // timed loop.
        hits.push_back({fixture, point, normal, fraction});
        // Returning 1 tells Box2D to go on with the ray unclipped, so every hit is reported, in no
        // particular order. Returning fraction would shorten the ray and lose hits farther away; 0
        // would stop at the first.
        return 1.0f;
    }
    std::vector<Hit> hits;
};

void BM_Physics2DRaycastSolverAlone(benchmark::State& state)
{
    QueryScene& scene = Scene();
    b2World& world = SolverWorld();
    CollectingRayCallback callback;
    callback.hits.reserve(kMaxHits);
    long found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (int i = 0; i < kRayCount; ++i)
        {
            // Clearing keeps the vector's capacity, so the reserve above is not paid for again on
            // each ray.
            callback.hits.clear();
            const b2Vec2 from(scene.origins[i].x, scene.origins[i].y);
            // The solver takes an end point where the engine takes a direction and a length: from
            // (10, 10) along (1, 0) the ray ends at (40, 10).
            const b2Vec2 to = from + kQueryLength * b2Vec2(scene.directions[i].x, scene.directions[i].y);
            world.RayCast(&callback, from, to);
            found += static_cast<long>(callback.hits.size());
        }
        benchmark::DoNotOptimize(callback.hits.data());
    }
    state.counters["hits"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kRayCount);
}

void BM_Physics2DCircleCastThroughTheEngine(benchmark::State& state)
{
    QueryScene& scene = Scene();
    GetPhysics2DSettings()->m_QueriesStartInColliders = true;
    std::vector<RaycastHit2D> hits(kMaxHits);
    long found = 0;
    for (auto _ : state)
    {
        found = 0;
        // Uses the first 1,000 of the 10,000 segments, the same ones as the impact loop below.
        for (int i = 0; i < kCastCount; ++i)
            found += CircleCast(scene.origins[i], scene.directions[i], ~0u, nullptr, false, hits.data(), kMaxHits, kCastRadius,
                                kQueryLength, -3.4028235e38f, 3.4028235e38f);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kCastCount);
}

// The candidates of one swept box, straight from the solver's pair search.
struct CandidateCollector
{
    const b2BroadPhase* broadPhase;
    std::vector<const b2FixtureProxy*> candidates;
    bool QueryCallback(int32 proxyId)
    {
        // The broad phase stores a b2FixtureProxy as each proxy's user data. Only bounding boxes
        // have been compared at this point, so a candidate may still be missed by the circle.
        // Returning true continues the search.
        candidates.push_back(static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
        return true;
    }
};

void BM_Physics2DCircleCastImpactLoop(benchmark::State& state)
{
    QueryScene& scene = Scene();
    b2World& world = SolverWorld();
    CandidateCollector collector{&world.GetContactManager().m_broadPhase, {}};
    collector.candidates.reserve(kMaxHits);
    b2CircleShape circle;
    circle.m_radius = kCastRadius;
    long found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (int i = 0; i < kCastCount; ++i)
        {
            const b2Vec2 from(scene.origins[i].x, scene.origins[i].y);
            const b2Vec2 to = from + kQueryLength * b2Vec2(scene.directions[i].x, scene.directions[i].y);
            b2AABB swept;
            // Component-wise minimum and maximum are needed because a cast can point any way. From
            // (10, 10) to (-20, 10) the box runs from (-20.3, 9.7) to (10.3, 10.3). A diagonal
            // cast gives a box of about 21.8 by 21.8, with many more candidates than the circle
            // can touch.
            swept.lowerBound = b2Min(from, to) - b2Vec2(kCastRadius, kCastRadius);
            swept.upperBound = b2Max(from, to) + b2Vec2(kCastRadius, kCastRadius);
            collector.candidates.clear();
            collector.broadPhase->Query(&collector, swept);
            b2TOIInput input;
            // The circle is the moving shape B, going from its start at time 0 to its end at time
            // 1 without turning. This part is set once per cast; only shape A changes per
            // candidate.
            input.proxyB.Set(&circle, 0);
            input.sweepB.localCenter.SetZero();
            input.sweepB.c0 = from;
            input.sweepB.c = to;
            input.sweepB.a0 = input.sweepB.a = 0.0f;
            input.sweepB.alpha0 = 0.0f;
            input.tMax = 1.0f;
            for (const b2FixtureProxy* candidate : collector.candidates)
            {
                const b2Body* body = candidate->fixture->GetBody();
                input.proxyA.Set(candidate->fixture->GetShape(), candidate->childIndex);
                // A sweep normally tracks the centre of mass. With a zero local centre, c is the
                // body's origin instead, so GetPosition is the matching value. Equal start and end
                // poses keep the box still.
                input.sweepA.localCenter.SetZero();
                input.sweepA.c0 = input.sweepA.c = body->GetPosition();
                input.sweepA.a0 = input.sweepA.a = body->GetAngle();
                input.sweepA.alpha0 = 0.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                // Only e_touching counts. A circle already overlapping a box at its start yields
                // e_overlapped and is left out, so this counter can differ from the engine's,
                // which runs with m_QueriesStartInColliders on.
                found += output.state == b2TOIOutput::e_touching ? 1 : 0;
            }
        }
    }
    state.counters["hits"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kCastCount);
}
} // namespace

BENCHMARK(BM_Physics2DRaycastThroughTheEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics2DRaycastSolverAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics2DCircleCastThroughTheEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics2DCircleCastImpactLoop)->Unit(benchmark::kMillisecond);
