/*
 * Tests particles against the module's colliders and applies the inside, outside, enter and exit
 * actions, by killing particles or by listing their indices for callbacks. ResolveColliders turns
 * the shape references into a list of active 3D and 2D colliders; ProcessTriggers takes such a
 * list from the runtime state, so it has to be resolved beforehand. Particles are packed into
 * groups of four for the physics queries, and the results are merged into one flag per particle.
 * Enter and exit come from comparing that flag with the bit kept from the previous pass, which
 * makes the order of steps in ProcessTriggers matter.
 */
#include "Runtime/Particles/Modules/TriggerModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

// The records of the texture-sheet, trigger and sub-emitter modules: defaults, stored forms (the
// sub-emitters' older six fields), value checks.
constexpr const char* kShapeNames[TriggerModule::kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                 "collisionShape3", "collisionShape4", "collisionShape5"};

void TriggerModule::ResetToDefaults()
{
    enabled = false;
    inside = kActionKill;
    outside = enter = exit = kActionIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::ValidateProperties()
{
    // Negated so that NaN is replaced by the minimum as well as values below it.
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
}

template <class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    // The slots are stored as six separately named fields, not as an array, so the position in
    // kShapeNames ties a name to its slot.
    for (int i = 0; i < kShapeCount; ++i)
        transfer.Transfer(collisionShapes[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TriggerModule)

const ModulePropertyName TriggerModulePropertyBindings::kNames[kPropertyCount] = {
    {"TriggerModule.radiusScale", kTypeFloat},
};

ModulePropertyField TriggerModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    TriggerModule& m = system.GetTriggerModule();
    return FieldAt(index, {m.radiusScale});
}

namespace
{
// The test's view of one particle: where it was at the previous step, where it is, its sphere.
struct TriggerLane
{
    // Both positions are in world space by the time the queries read them.
    Vector3f previous;
    Vector3f current;
    float radius;
};

bool IsActiveCollider(const Tavix::Component* collider)
{
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// One packet per group of four lanes from `first`, each lane written by fill(packet, lane, particle
// index, test lane); a spare lane past the count holds the count as its index and repeats the last
// particle.
template <class Packet, class Fill>
void BuildPackets(dynamic_array<Packet>& packets, const dynamic_array<TriggerLane>& lanes, int first, int count, Fill&& fill)
{
    // Needs at least one particle to test, since spare lanes copy lane tested - 1. With first 10
    // and count 15, five particles round up to two packets; the last three lanes carry index 15
    // and repeat particle 14.
    const int tested = count - first;
    packets.resize_initialized(static_cast<size_t>((tested + kParticleGroupSize - 1) / kParticleGroupSize), Packet{});
    for (size_t g = 0; g < packets.size(); ++g)
        for (int lane = 0; lane < kParticleGroupSize; ++lane)
        {
            const int n = static_cast<int>(g) * kParticleGroupSize + lane;
            fill(packets[g], lane, n < tested ? first + n : count, lanes[static_cast<size_t>(std::min(n, tested - 1))]);
        }
}

// Bit 0 of each particle's result from `first`: inside one of the colliders.
void TestInside(const dynamic_array<TriggerLane>& lanes, int first, int count, const TriggerColliderList& colliders,
                dynamic_array<uint8_t>& inside)
{
    // Flags are set here but not cleared, so the caller has to pass them zeroed. That is also what
    // lets the 3D and 2D results add up to "inside at least one".
    const int tested = count - first;
    // The cast gives null when there is no raycast interface or it is of another type; the 3D
    // colliders are then skipped and the 2D test still runs.
    auto* raycast = dynamic_cast<KitRaycast*>(GetIRaycast());
    if (colliders.count3D > 0 && raycast != nullptr)
    {
        dynamic_array<ParticleQueryPacket> packets(MemoryLabel::TempAlloc);
        BuildPackets(packets, lanes, first, count, [](ParticleQueryPacket& packet, int lane, int index, const TriggerLane& p) {
            packet.SetInt(ParticleQueryPacket::kIndexRow, lane, index);
            for (int axis = 0; axis < 3; ++axis)
            {
                packet.rows[ParticleQueryPacket::kStartRow + axis].lanes[lane] = p.previous[axis];
                packet.rows[ParticleQueryPacket::kEndRow + axis].lanes[lane] = p.current[axis];
            }
            packet.rows[ParticleQueryPacket::kRadiusRow].lanes[lane] = p.radius;
            packet.SetInt(ParticleQueryPacket::kResultRow, lane, 0);
        });
        raycast->TestParticlesAgainstColliders(packets, colliders.colliders3D, colliders.count3D);
        // Result n sits in packet n / 4, lane n % 4, so particle 6 is lane 2 of packet 1. Stopping
        // at the tested count leaves out the spare lanes.
        for (int n = 0; n < tested; ++n)
            if (packets[static_cast<size_t>(n / kParticleGroupSize)].GetInt(ParticleQueryPacket::kResultRow, n % kParticleGroupSize) & 1)
                inside[static_cast<size_t>(n)] = 1;
    }
    IPhysics2D* physics2D = GetIPhysics2D();
    if (colliders.count2D > 0 && physics2D != nullptr)
    {
        dynamic_array<ParticleInsidePacket2D> packets(MemoryLabel::TempAlloc);
        BuildPackets(packets, lanes, first, count, [](ParticleInsidePacket2D& packet, int lane, int index, const TriggerLane& p) {
            packet.index[lane] = index;
            packet.x[lane] = p.previous.x;
            packet.y[lane] = p.previous.y;
            packet.z[lane] = p.previous.z;
            packet.nextX[lane] = p.current.x;
            packet.nextY[lane] = p.current.y;
            packet.nextZ[lane] = p.current.z;
            packet.radius[lane] = p.radius;
            packet.inside[lane] = 0;
        });
        physics2D->MarkParticlesInsideColliders(packets.data(), static_cast<int>(packets.size()), colliders.colliders2D, colliders.count2D);
        // Unpacked in the same way; a particle already flagged by a 3D collider stays flagged.
        for (int n = 0; n < tested; ++n)
            if (packets[static_cast<size_t>(n / kParticleGroupSize)].inside[n % kParticleGroupSize] & 1)
                inside[static_cast<size_t>(n)] = 1;
    }
}

// Marks the particle through its age and leaves its slot and the count alone, so the loops below
// and the indices already listed stay valid.
void Kill(ParticleStorage& particles, int index)
{
    particles.agePercent[static_cast<size_t>(index)] = kParticleMaxAgePercent;
}
} // namespace

void TriggerModule::ResolveColliders(TriggerColliderList& list) const
{
    list.Clear();
    for (const PPtr<Tavix::Component>& shape : collisionShapes)
    {
        // The reference may name any component: the collider is looked up on that component's game
        // object. A missing object or an inactive collider adds nothing.
        const auto* component = DynamicObjectCast<Tavix::Component>(FindRegisteredObject(shape.GetInstanceID()));
        const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        Collider* collider = gameObject != nullptr ? gameObject->GetComponent<Collider>() : nullptr;
        // One slot adds at most one collider, so this count cannot exceed kShapeCount.
        if (IsActiveCollider(collider))
            list.colliders3D[list.count3D++] = collider;
    }
    // Without 2D physics the 3D colliders gathered above are still kept.
    IPhysics2D* physics2D = GetIPhysics2D();
    if (physics2D == nullptr)
        return;
    int32_t ids[kShapeCount];
    for (int i = 0; i < kShapeCount; ++i)
        ids[i] = collisionShapes[i].GetInstanceID();
    dynamic_array<Collider2D*> found(MemoryLabel::TempAlloc);
    physics2D->GetCollidersFromInstanceIDs(ids, kShapeCount, found);
    // The number found is not limited by the number of slots here, so the capacity is checked and
    // any further colliders are dropped.
    for (Collider2D* collider : found)
        if (IsActiveCollider(collider) && list.count2D < TriggerColliderList::kCapacity)
            list.colliders2D[list.count2D++] = collider;
}

// Memory of the last pass is needed to tell an arrival or a departure from a steady state. Killing
// on enter does not need it, because ProcessTriggers then kills whatever is inside, new or not.
bool TriggerModule::KeepsInsideBits() const
{
    return enter == kActionCallback || exit == kActionKill || exit == kActionCallback;
}

void TriggerModule::ProcessTriggers(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                    ParticleStorage& particles, int first, const float steps[4]) const
{
    // Emptied ahead of the early returns, so a pass with nothing to do leaves no indices from an
    // earlier one. The enter and exit lists are appended to and not emptied here.
    particles.triggerInside.resize_uninitialized(0);
    particles.triggerOutside.resize_uninitialized(0);
    const int count = particles.Count();
    if (first >= count || (inside == kActionIgnore && outside == kActionIgnore && enter == kActionIgnore && exit == kActionIgnore))
        return;
    const bool keepsBits = KeepsInsideBits();
    particles.SetUsesTriggerInsideBits(keepsBits);
    ParticleBitArray& bits = particles.triggerInsideBits;

    const TriggerColliderList& colliders = state.triggerColliders;
    // Without colliders only the exit action can take effect; the inside, outside and enter
    // actions do nothing.
    if (colliders.Empty())
    {
        // Every particle that was inside has left.
        if (keepsBits)
        {
            for (int i = 0; i < count; ++i)
            {
                if (!bits.Get(i))
                    continue;
                if (exit == kActionCallback)
                    particles.triggerExit.push_back(i);
                else if (exit == kActionKill)
                    Kill(particles, i);
                // Clearing the bit makes a departure count once, not again on the next pass.
                bits.Set(i, false);
            }
        }
        return;
    }

    const int tested = count - first;
    dynamic_array<TriggerLane> lanes(static_cast<size_t>(tested), MemoryLabel::TempAlloc);
    const bool local = settings.moveWithTransform != kParticleSpaceWorld;
    for (int n = 0; n < tested; ++n)
    {
        const size_t i = static_cast<size_t>(first + n);
        // The step belongs to the lane counted from the first tested particle, not to the storage
        // index: the sixth one tested has n = 5 and uses steps[1].
        const float step = steps[n % kParticleGroupSize];
        const Vector3f current(particles.positionX[i], particles.positionY[i], particles.positionZ[i]);
        const Vector3f velocity(particles.velocityX[i] + particles.moduleVelocityX[i], particles.velocityY[i] + particles.moduleVelocityY[i],
                                particles.velocityZ[i] + particles.moduleVelocityZ[i]);
        const float size = particles.size3D ? std::max({particles.sizeX[i], particles.sizeY[i], particles.sizeZ[i]}) : particles.sizeX[i];
        TriggerLane& lane = lanes[static_cast<size_t>(n)];
        // Steps back along the particle's own velocity plus the modules' share: at position 10,
        // velocity 4 and step 0.5 it was at 8. This comes before the matrix because the velocity
        // is added in the same space as the stored position.
        lane.previous = current - velocity * step;
        lane.current = current;
        // Size is a diameter, hence the half: size 2 at a scale of 1 gives a radius of 1.
        lane.radius = radiusScale * 0.5f * size;
        if (local)
        {
            // Both ends go through the same current matrix, so the segment shows the particle's
            // motion within the system and not the movement of the emitter.
            lane.previous = state.emitterMatrix.MultiplyPoint3(lane.previous);
            lane.current = state.emitterMatrix.MultiplyPoint3(lane.current);
        }
    }
    dynamic_array<uint8_t> isInside(static_cast<size_t>(tested), MemoryLabel::TempAlloc);
    std::fill(isInside.begin(), isInside.end(), uint8_t{0});
    TestInside(lanes, first, count, colliders, isInside);

    // Takes a storage index and shifts it by first, since the flags start at the first tested
    // particle while the bits are indexed from 0.
    auto in = [&](int i) { return isInside[static_cast<size_t>(i - first)] != 0; };
    auto listWhere = [&](dynamic_array<int32_t>& list, auto&& test) {
        for (int i = first; i < count; ++i)
            if (test(i))
                list.push_back(i);
    };
    if (inside == kActionCallback)
        listWhere(particles.triggerInside, in);
    if (outside == kActionCallback)
        listWhere(particles.triggerOutside, [&](int i) { return !in(i); });
    // The enter and exit tests compare the new flag with the old bit, so they have to run before
    // the bits are rewritten below.
    if (enter == kActionCallback)
        listWhere(particles.triggerEnter, [&](int i) { return in(i) && !bits.Get(i); });
    if (exit == kActionCallback)
        listWhere(particles.triggerExit, [&](int i) { return !in(i) && bits.Get(i); });
    if (exit == kActionKill)
        for (int i = first; i < count; ++i)
            if (!in(i) && bits.Get(i))
                Kill(particles, i);
    // Rewriting the bits any earlier would make old and new state equal, and no particle would
    // count as entering or leaving.
    if (keepsBits)
        for (int i = first; i < count; ++i)
            bits.Set(i, in(i));
    // Kills come after the callback lists are filled, so a particle can be listed as entering and
    // still die in the same pass.
    if (inside == kActionKill || enter == kActionKill)
        for (int i = first; i < count; ++i)
            if (in(i))
                Kill(particles, i);
    // With both the inside and outside actions set to kill, each tested particle is marked by one
    // of the two loops.
    if (outside == kActionKill)
        for (int i = first; i < count; ++i)
            if (!in(i))
                Kill(particles, i);
}
