// The Collision module's post-integration pass: detection into records, then the response.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Particles/CollisionPlaneCache.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// A particle's size is a diameter, so half of it, times radiusScale, is the collision radius.
constexpr float kRadiusFromSize = 0.5f;
constexpr size_t kInitialRecordReserve = 32;
constexpr float kAgePercentFull = 100.0f;
// Steps whose normal travel is shorter than this cannot be tested for a crossing.
constexpr float kMinCrossingTravel = 1.1920929e-07f;

Vector3f Load(const float v[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

void Store(float out[3], const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector3f ParticlePosition(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.positionX[i], particles.positionY[i], particles.positionZ[i]);
}

// Velocity that modules add is stored apart from the particle's own. Detection and response work
// on the sum of the two, so whoever writes a velocity back must take this part out again.
Vector3f ModuleVelocity(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.moduleVelocityX[i], particles.moduleVelocityY[i], particles.moduleVelocityZ[i]);
}

Vector3f ParticleVelocity(const ParticleStorage& particles, size_t i)
{
    return Vector3f(particles.velocityX[i], particles.velocityY[i], particles.velocityZ[i]);
}

// With per-axis sizes the largest axis decides: sizes 1, 3 and 2 collide as size 3, which is a
// radius of 1.5 at radius scale 1.
inline float CollisionSize(const ParticleStorage& particles, size_t i)
{
    const float x = particles.sizeX[i];
    return particles.size3D ? std::max({x, particles.sizeY[i], particles.sizeZ[i]}) : x;
}

constexpr int kLanes = 4;
// Cells are four times taller than wide; a cached ray reaches one cell height.
constexpr float kCacheRayCells = 4.0f;
// Below this length a basis column of the world-to-local matrix is no direction.
constexpr float kMinBasisLength = 1e-30f;
// The 3D query's trigger handling: the physics settings decide.
constexpr int32_t kTriggersAsSettingsSay = 0;

// The rotation part of `m` made orthonormal (first column, second made perpendicular to it, their
// cross product), for normals; the identity when a column vanishes.
Matrix4x4f OrthonormalRotation(const Matrix4x4f& m)
{
    Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    Vector3f c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    c1 = c1 - c0 * Dot(c0, c1);
    const float l0 = Magnitude(c0), l1 = Magnitude(c1);
    Matrix4x4f out = Matrix4x4f::identity;
    // Written as a negated comparison so that a NaN length also falls back to the identity, before
    // either division happens.
    if (!(l0 > kMinBasisLength && l1 > kMinBasisLength))
        return out;
    c0 = c0 / l0;
    c1 = c1 / l1;
    out.SetBasis(c0, c1, Cross(c0, c1));
    return out;
}

// Brings world-space query results back into the simulation space. A simulation matrix that cannot
// be inverted, such as one with a zero scale, leaves points as they are.
Matrix4x4f WorldToSimulation(const ParticleSystemRuntimeState& state)
{
    Matrix4x4f out;
    if (!InvertMatrixGaussJordan(state.simulationMatrix, out))
        out = Matrix4x4f::identity;
    return out;
}

ParticleCollisionRecord MakeRecord(int32_t index, const Vector3f& position, const Vector3f& velocity, const Vector3f& normal, const Vector3f& hit,
                                   int32_t collider, int32_t receiver)
{
    ParticleCollisionRecord record;
    record.index = index;
    Store(record.position, position);
    Store(record.velocity, velocity);
    Store(record.normal, normal);
    Store(record.hit, hit);
    record.collider = collider;
    record.receiver = receiver;
    return record;
}

// One step of every lane; the floats only when a curve reads them.
void DrawOrStep(RandomState4& random, bool needed, float out[4])
{
    if (needed)
    {
        random.GetFloat(out);
        return;
    }
    uint32_t skipped[4];
    random.Get(skipped);
}

// The age percent of a particle the kill pass removes: the float just above full.
const float kKilledAgePercent = std::nextafter(kAgePercentFull, 2.0f * kAgePercentFull);
} // namespace

// Tests the particle sphere against the planes in simulation space and adds at most one record per
// particle. Appends without clearing `records`; the particles themselves are not changed here.
void CollisionModule::DetectPlaneCollisions(const CollisionPlane* planes, int planeCount, const ParticleStorage& particles, int first, float radiusFactor,
                                            ParticleCollisionList& records)
{
    const int count = particles.Count();
    for (int particle = std::max(first, 0); particle < count; ++particle)
    {
        const size_t i = static_cast<size_t>(particle);
        const Vector3f p = ParticlePosition(particles, i);
        const Vector3f v = ParticleVelocity(particles, i) + ModuleVelocity(particles, i);
        const float r = CollisionSize(particles, i) * radiusFactor;
        for (int k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planes[k];
            // Moving away still collides: the response turns the particle back.
            const float d = Dot(plane.normal, p) + plane.distance;
            const float vn = Dot(plane.normal, v);
            // A sphere that just touches (d equal to r) collides. A normal speed of zero is
            // skipped because the contact point below divides by it.
            if (d > r || vn == 0.0f)
                continue;
            // The hit moves the centre along its velocity to where it is exactly r from the plane.
            // With the plane y = 0, r = 0.5, p.y = 0.2 and v.y = -3, the time is -(0.2 - 0.5) / -3
            // = -0.1, so the hit lies at y = 0.5, a tenth of a second back.
            records.push_back(MakeRecord(particle, p, v, plane.normal, p + v * (-(d - r) / vn), plane.instanceID, plane.instanceID));
            // One record per particle, so the order of the planes decides which one answers in a
            // corner.
            break;
        }
    }
}

// Picks the range to query and works out the cursor and budget to carry on with. For first 0,
// count 100, budget 32 and cursor 80 with the cache, the window is [80, 100), the next cursor 112
// and the budget left 12. On the next call 112 is past the count, so the window starts again at
// `first`.
CollisionQueryWindow ComputeCollisionQueryWindow(int64_t first, int64_t count, int64_t budget, int64_t nextQueryIndex, bool cached)
{
    budget = std::max<int64_t>(budget, 0);
    // A cursor at or past the count wraps to `first`; one that lies before `first` is raised to
    // it.
    const int64_t start = nextQueryIndex < count ? std::max(nextQueryIndex, first) : first;
    CollisionQueryWindow window;
    window.start = cached ? start : first;
    window.end = cached ? std::min(count, start + budget) : count;
    // Keeps the window from having a negative length when `first` is beyond the count.
    window.end = std::max(window.end, window.start);
    window.nextQueryIndex = start + budget;
    const int64_t processed = window.end - window.start;
    // The remainder is rounded up to whole packets of four lanes: budget 10 with 5 processed
    // leaves 8, not 5. Using up or exceeding the budget leaves 0.
    window.budgetLeft = budget > processed ? (budget - processed + kLanes - 1) / kLanes * kLanes : 0;
    return window;
}

// Decides both how many particles are queried and how hits are judged, since QueryWorldCollisions
// returns this value as the crossing test flag.
bool CollisionModule::UsesCollisionCache() const
{
    // An animated voxel size that is not positive and finite never reaches the cache: that frame queries without it.
    return type == kTypeWorld && quality > kQualityHigh && std::isfinite(voxelSize) && voxelSize > 0.0f;
}

// Queries the particles of the window, stores their hits in the cache when it is in use, then
// looks up the particles on both sides of the window. Scene queries run in world space, while the
// records end up with normal and hit in simulation space, as the response expects.
bool CollisionModule::QueryWorldCollisions(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, const ParticleStorage& particles,
                                           int first, const float steps[4], float radiusFactor, ParticleCollisionList& records)
{
    KitRaycast* raycast = collisionMode == kMode3D ? dynamic_cast<KitRaycast*>(GetIRaycast()) : nullptr;
    IPhysics2D* physics2D = collisionMode != kMode3D ? GetIPhysics2D() : nullptr;
    // Without a physics interface for the chosen mode nothing is recorded, and the query cursor
    // and budget keep their values.
    if (raycast == nullptr && physics2D == nullptr)
        return false;
    const bool cached = UsesCollisionCache();
    const int64_t count = particles.Count();
    const CollisionQueryWindow window = ComputeCollisionQueryWindow(first, count, state.collisionBudget, state.nextCollisionQueryIndex, cached);
    state.nextCollisionQueryIndex = window.nextQueryIndex;
    state.collisionBudget = window.budgetLeft;
    const bool localSimulation = settings.moveWithTransform != kParticleSpaceWorld;
    // Cached rays are given this fixed length whatever the step was: a voxel size of 0.5 gives 2
    // units. The hit can then answer later particles in the same cell, but it may lie beyond this
    // particle's own step, which is why cached records need the crossing test.
    const float reach = std::max(voxelSize, kCacheRayCells * voxelSize);

    if (window.start < window.end)
    {
        // Records from here on are the fresh ones; only these are converted and stored below.
        const size_t firstQueried = records.size();
        const int64_t lanes = window.end - window.start;
        dynamic_array<ParticleQueryPacket> packets(static_cast<size_t>((lanes + kLanes - 1) / kLanes), MemoryLabel::TempAlloc);
        // Runs over whole packets, so the last one may have spare lanes. A window [10, 16) has 6
        // lanes in 2 packets, and the final two repeat particle 15 under index 16.
        for (int64_t n = 0; n < static_cast<int64_t>(packets.size()) * kLanes; ++n)
        {
            // Spare lanes repeat the last particle under the index `end`, which the queries skip.
            const bool spare = window.start + n >= window.end;
            const size_t i = static_cast<size_t>(spare ? window.end - 1 : window.start + n);
            const int lane = static_cast<int>(n % kLanes);
            ParticleQueryPacket& packet = packets[static_cast<size_t>(n / kLanes)];
            const Vector3f p = ParticlePosition(particles, i);
            const Vector3f v = ParticleVelocity(particles, i) + ModuleVelocity(particles, i);
            // The ray covers the step just integrated, from the position before it to the present
            // one.
            Vector3f rayStart = p - v * steps[lane];
            Vector3f rayEnd = p;
            const Vector3f movement = p - rayStart;
            const float length = Magnitude(movement);
            // A particle that did not move asks about where it is.
            if (cached && length > 0.0f)
                rayEnd = rayStart + movement * (reach / length);
            // Done after the ray is extended, so the reach is measured in simulation units.
            if (localSimulation)
            {
                rayStart = state.simulationMatrix.MultiplyPoint3(rayStart);
                rayEnd = state.simulationMatrix.MultiplyPoint3(rayEnd);
            }
            packet.SetInt(ParticleQueryPacket::kIndexRow, lane, static_cast<int32_t>(spare ? window.end : window.start + n));
            for (int axis = 0; axis < 3; ++axis)
            {
                packet.rows[ParticleQueryPacket::kStartRow + axis].lanes[lane] = rayStart[axis];
                packet.rows[ParticleQueryPacket::kEndRow + axis].lanes[lane] = rayEnd[axis];
            }
            packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane] = CollisionSize(particles, i) * radiusFactor;
            packet.SetInt(ParticleQueryPacket::kResultRow, lane, 0);
        }
        const int32_t end = static_cast<int32_t>(window.end);
        if (raycast != nullptr)
        {
            dynamic_array<ParticleSceneHit> hits(MemoryLabel::TempAlloc);
            // Dynamic colliders take part only at high quality, where no cache is used; a cached
            // surface would stay behind when its collider moves.
            raycast->SweepParticlesAgainstScene(packets, end, hits, collidesWith, collidesWithDynamic && quality <= kQualityHigh, maxCollisionShapes,
                                                static_cast<QueryTriggerInteraction>(kTriggersAsSettingsSay), interiorCollisions);
            // The range check keeps out indices outside the window, including the `end` index of
            // the spare lanes.
            for (const ParticleSceneHit& hit : hits)
                if (hit.particleIndex >= window.start && hit.particleIndex < end)
                    records.push_back(MakeRecord(hit.particleIndex, hit.start, hit.direction, hit.normal, hit.sphereCenter, hit.colliderInstanceID,
                                                 hit.bodyOrColliderInstanceID));
        }
        else
        {
            dynamic_array<ParticleCastPacket2D> casts(packets.size(), MemoryLabel::TempAlloc);
            for (size_t g = 0; g < packets.size(); ++g)
                for (int lane = 0; lane < kLanes; ++lane)
                {
                    const ParticleQueryPacket& packet = packets[g];
                    ParticleCastPacket2D& cast = casts[g];
                    cast.index[lane] = packet.GetInt(ParticleQueryPacket::kIndexRow, lane);
                    cast.x[lane] = packet.rows[ParticleQueryPacket::kStartRow].lanes[lane];
                    cast.y[lane] = packet.rows[ParticleQueryPacket::kStartRow + 1].lanes[lane];
                    cast.z[lane] = packet.rows[ParticleQueryPacket::kStartRow + 2].lanes[lane];
                    cast.nextX[lane] = packet.rows[ParticleQueryPacket::kEndRow].lanes[lane];
                    cast.nextY[lane] = packet.rows[ParticleQueryPacket::kEndRow + 1].lanes[lane];
                    cast.unused[lane] = packet.rows[ParticleQueryPacket::kEndRow + 2].lanes[lane];
                    cast.radius[lane] = packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane];
                }
            // The 2D query counts lanes from the first packet, not particle indices.
            dynamic_array<ParticleCollision2D> hits(MemoryLabel::TempAlloc);
            physics2D->CastParticles2D(casts.data(), static_cast<int>(lanes), hits, collidesWith);
            for (const ParticleCollision2D& hit : hits)
                if (hit.particleIndex >= window.start && hit.particleIndex < end)
                    records.push_back(MakeRecord(hit.particleIndex, hit.position, hit.direction, hit.normal, hit.hitPosition, hit.colliderInstanceID,
                                                 hit.bodyInstanceID));
        }
        // The conversion has to come before the cache is filled, since the cache hands back normal
        // and hit as stored.
        if (localSimulation)
        {
            const Matrix4x4f worldToSimulation = WorldToSimulation(state);
            const Matrix4x4f normalTurn = OrthonormalRotation(worldToSimulation);
            for (size_t k = firstQueried; k < records.size(); ++k)
            {
                // Normals go through the rotation instead of the full inverse. In a system scaled
                // by 2 the inverse would halve their length, and the reflection in the response
                // counts on unit normals.
                Store(records[k].normal, normalTurn.MultiplyVector3(Load(records[k].normal)));
                Store(records[k].hit, worldToSimulation.MultiplyPoint3(Load(records[k].hit)));
            }
        }
        if (cached)
            for (size_t k = firstQueried; k < records.size(); ++k)
            {
                const ParticleCollisionRecord& r = records[k];
                // Position and velocity are left as the query returned them and serve as the key,
                // while hit and normal are the stored answer. Find must therefore be called with a
                // world-space start and direction too.
                m_Cache->Store(Load(r.position), Load(r.velocity), Load(r.hit), Load(r.normal), r.collider, r.receiver, voxelSize);
            }
    }
    // Runs after the window's hits are stored, so they can already answer other particles this
    // frame. With no budget left the window is empty and the two ranges together cover all
    // particles from `first` on.
    if (cached)
    {
        if (first < window.start)
            LookupCachedCollisions(settings, state, particles, first, window.start, steps, records);
        if (window.end < count)
            LookupCachedCollisions(settings, state, particles, window.end, count, steps, records);
    }
    // True applies to the fresh hits as well as the looked-up ones, because both may come from
    // rays longer than the step.
    return cached;
}

// Asks the cache about [begin, end) without touching the physics scene. A particle without a
// cached surface gets no record and passes on unhindered this frame.
void CollisionModule::LookupCachedCollisions(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                             const ParticleStorage& particles, int64_t begin, int64_t end, const float steps[4],
                                             ParticleCollisionList& records) const
{
    const bool localSimulation = settings.moveWithTransform != kParticleSpaceWorld;
    for (int64_t index = begin; index < end; ++index)
    {
        const size_t i = static_cast<size_t>(index);
        Vector3f p = ParticlePosition(particles, i);
        Vector3f rayStart = p - (ParticleVelocity(particles, i) + ModuleVelocity(particles, i)) * steps[(index - begin) % kLanes];
        // Start and end are turned into world space to match the keys; the movement is taken after
        // that so that it is a world direction as well.
        if (localSimulation)
        {
            rayStart = state.simulationMatrix.MultiplyPoint3(rayStart);
            p = state.simulationMatrix.MultiplyPoint3(p);
        }
        const Vector3f movement = p - rayStart;
        Vector3f hit, normal;
        int collider = 0, receiver = 0;
        // Hit and normal come back already in simulation space and must not be converted again.
        if (m_Cache->Find(rayStart, movement, hit, normal, collider, receiver, voxelSize))
            records.push_back(MakeRecord(static_cast<int32_t>(index), rayStart, movement, normal, hit, collider, receiver));
    }
}

// Applies the records to the particles. It reads index, normal, hit and the two IDs from a record
// and takes position and velocity fresh from storage, so a second record for the same particle
// works on the result of the first. Particle indices must not have shifted since detection.
void CollisionModule::RespondToCollisions(ParticleSystem* system, const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                          ParticleStorage& particles, const ParticleCollisionList& records, const float steps[4], bool crossingTest)
{
    const int countAtStart = particles.Count();
    const size_t recordCount = records.size();
    // Rounded up to groups of four to match the generator's lanes: 5 records take 8 slots, of
    // which the last 3 are filled but not read.
    const size_t slots = (recordCount + 3) / 4 * 4;
    // Per record: A = 1 - bounce, L = lifetime loss, D = 1 - dampen.
    dynamic_array<float> factors(slots * 3, MemoryLabel::TempAlloc);
    float* const keep = factors.data();
    float* const loss = keep + slots;
    float* const damping = loss + slots;
    // At time 0 only the random modes differ per record; the generator steps all the same.
    const bool bounceVaries = m_Bounce.UsesRandomValue();
    const bool lossVaries = m_EnergyLossOnCollision.UsesRandomValue();
    const bool dampenVaries = m_Dampen.UsesRandomValue();
    const float fixedBounce = m_Bounce.Evaluate(0.0f, 0.0f);
    const float fixedLoss = m_EnergyLossOnCollision.Evaluate(0.0f, 0.0f);
    const float fixedDampen = m_Dampen.Evaluate(0.0f, 0.0f);
    for (size_t group = 0; group < slots; group += 4)
    {
        float bounceDraw[4], lossDraw[4], dampenDraw[4];
        // The three draws keep this order and happen for every group, so giving one curve a random
        // mode does not shift the values the others get. Records that are dropped later have used
        // their draws too.
        DrawOrStep(random, bounceVaries, bounceDraw);
        DrawOrStep(random, lossVaries, lossDraw);
        DrawOrStep(random, dampenVaries, dampenDraw);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            // Stored as 1 - bounce, the share of the normal part that is taken away: bounce 0.25
            // gives 0.75.
            keep[group + lane] = 1.0f - (bounceVaries ? m_Bounce.Evaluate(0.0f, bounceDraw[lane]) : fixedBounce);
            loss[group + lane] = lossVaries ? m_EnergyLossOnCollision.Evaluate(0.0f, lossDraw[lane]) : fixedLoss;
            damping[group + lane] = 1.0f - (dampenVaries ? m_Dampen.Evaluate(0.0f, dampenDraw[lane]) : fixedDampen);
        }
    }

    // Kill speeds are compared squared, which spares a root per record.
    const float minKillSpeedSquared = minKillSpeed * minKillSpeed;
    const float maxKillSpeedSquared = maxKillSpeed * maxKillSpeed;
    const bool localSimulation = settings.moveWithTransform != kParticleSpaceWorld;
    const float dt = steps[0];
    for (size_t k = recordCount; k-- > 0;)
    {
        const ParticleCollisionRecord& record = records[k];
        // Indices outside the storage are skipped before anything is read or written.
        if (record.index < 0 || record.index >= countAtStart)
            continue;
        const size_t i = static_cast<size_t>(record.index);
        const Vector3f p = ParticlePosition(particles, i);
        const Vector3f a = ModuleVelocity(particles, i);
        const Vector3f v = ParticleVelocity(particles, i) + a;
        const Vector3f n = Load(record.normal);
        Vector3f h = Load(record.hit);
        if (crossingTest)
        {
            // A cached surface answers only a step that crosses it, entering from the front.
            const float s = Dot(n, v * dt);
            if (s >= 0.0f || std::fabs(s) < kMinCrossingTravel)
                continue;
            const Vector3f previous = p - v * dt;
            // The fraction of the step at which the particle meets the plane through the cached
            // hit. With an upward normal, hit height 0.5, previous height 0.8 and s = -0.4, f is
            // 0.3 / 0.4 = 0.75. From a height of 1.0 it would be 1.25: the surface is not reached
            // yet.
            const float f = -(Dot(n, previous) - Dot(n, h)) / s;
            // The negated form also drops a NaN fraction.
            if (!(f >= 0.0f && f <= 1.0f))
                continue;
            // The cached hit belongs to another ray, so the contact point is recomputed on this
            // particle's own path.
            h = previous + v * dt * f;
        }

        // The loss is a fraction of the full lifetime, not of what remains: 0.25 adds 25 percent
        // points of age.
        const float age = particles.agePercent[i] + loss[k] * kAgePercentFull;
        const float speedSquared = SqrMagnitude(v);
        // The speed judged is the total one before the bounce. A particle marked here is still
        // moved, and still queues its sub-emissions and event; removing it is left to the kill
        // pass.
        particles.agePercent[i] = (age > kAgePercentFull || speedSquared < minKillSpeedSquared || speedSquared > maxKillSpeedSquared) ? kKilledAgePercent : age;

        const Vector3f d = p - h;
        // The part of the movement past the contact point is mirrored at the surface and damped as
        // a whole.
        const Vector3f d1 = damping[k] * (d - 2.0f * Dot(d, n) * n);
        // Takes back the lost share of the normal part. With bounce 0 the particle ends up on the
        // contact plane and only its sideways movement remains.
        const Vector3f position = h + d1 - keep[k] * n * Dot(n, d1);
        const Vector3f w = damping[k] * (v - 2.0f * Dot(v, n) * n);
        // Same steps as for the position. With an upward normal, v = (3, -4, 0), dampen 0.5 and
        // bounce 0.25: mirrored (3, 4, 0), damped (1.5, 2, 0), less 0.75 * 2 upwards gives (1.5,
        // 0.5, 0). The module velocity is then subtracted, because storage keeps it separately and
        // it is added again on reading.
        const Vector3f velocity = w - keep[k] * n * Dot(n, w) - a;
        particles.positionX[i] = position.x;
        particles.positionY[i] = position.y;
        particles.positionZ[i] = position.z;
        particles.velocityX[i] = velocity.x;
        particles.velocityY[i] = velocity.y;
        particles.velocityZ[i] = velocity.z;

        if (system != nullptr)
            system->QueueCollisionSubEmissions(record.index);

        // A record with collider ID 0 gets its response but no event.
        if (particles.collectCollisionEvents && record.collider != 0)
        {
            ParticleCollisionEvent event;
            // Events are given in world space, so local simulation is converted here, using the
            // recomputed contact point where the crossing test ran.
            event.intersection = localSimulation ? state.simulationMatrix.MultiplyPoint3(h) : h;
            event.normal = localSimulation ? state.simulationMatrix.MultiplyVector3(n) : n;
            // The velocity reported is the one at impact, before reflection and damping.
            event.velocity = localSimulation ? state.simulationMatrix.MultiplyVector3(v) : v;
            event.colliderInstanceID = record.collider;
            event.receiverInstanceID = record.receiver;
            particles.collisionEvents.push_back(event);
        }
    }
    // The response leaves the particle count as it found it, even if it changed during the loop.
    if (particles.Count() != countAtStart)
        particles.Resize(countAtStart);
}

// Runs one pass over the particles from `first`: detection fills a temporary record list, then the
// response changes the particles. For planes, PreparePlanes and PlanesToSimulationSpace must have
// filled the state before this.
void CollisionModule::Update(ParticleSystem* system, const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleStorage& particles,
                             int first, const float steps[4])
{
    const int count = particles.Count();
    if (first >= count)
        return;
    // Must come before the response, which reads this flag to decide whether to collect events.
    particles.SetCollectCollisionEvents(collisionMessages);
    ParticleCollisionList records(MemoryLabel::TempAlloc);
    records.reserve(std::min(static_cast<size_t>(count), kInitialRecordReserve));
    const float radiusFactor = radiusScale * kRadiusFromSize;
    bool crossingTest = false;
    if (type == kTypePlanes)
        DetectPlaneCollisions(state.collisionPlanes, state.collisionPlaneCount, particles, first, radiusFactor, records);
    else
        crossingTest = QueryWorldCollisions(settings, state, particles, first, steps, radiusFactor, records);
    // Without records the response is skipped, so the random generator does not advance either.
    if (records.size() == 0)
        return;
    RespondToCollisions(system, settings, state, particles, records, steps, crossingTest);
    // Sorted once at the end, since the response adds events in reverse record order.
    if (particles.collectCollisionEvents)
        particles.SortCollisionEvents();
}
