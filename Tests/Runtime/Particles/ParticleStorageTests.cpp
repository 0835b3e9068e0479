/*
 * Checks the particle storage by value: adding and removing particles, optional channels, bit
 * arrays, padding, record export, collision events and shared ownership. New particles go through
 * three steps in a fixed order: AddParticles reserves a range that starts on a group of four and
 * may leave a gap behind the old particles, the caller fills the range, and CloseGap moves
 * particles from the end into the gap. Most tests mark particles with their index as position x,
 * so a value tells where a particle came from. The tests share no storage with each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Marks particle i by its position x = i, so moves show up as values.
void FillMarked(ParticleStorage& storage, int first, int last, float base)
{
    // Both ends are inclusive, so a last below first, as after a grant of 0, writes nothing.
    for (int i = first; i <= last; ++i)
    {
        storage.positionX[i] = base + static_cast<float>(i);
        storage.agePercent[i] = static_cast<float>(i);
        storage.inverseLifetime[i] = 1.0f;
    }
}

void AddMarked(ParticleStorage& storage, int count)
{
    int requested = count;
    int oldCount = 0;
    // requested goes in as the wish and comes back as the number granted; the limit of 1000 is far
    // above what the tests ask for. The new slots have to be filled before CloseGap, which moves
    // them.
    const int first = storage.AddParticles(1000, requested, oldCount);
    FillMarked(storage, first, first + requested - 1, 0.0f);
    storage.CloseGap(first, oldCount, requested);
}

std::vector<float> Positions(const ParticleStorage& storage)
{
    // begin to end covers exactly the particles counted, not the padding behind them.
    return std::vector<float>(storage.positionX.begin(), storage.positionX.end());
}
} // namespace

struct AddParticlesCase
{
    int count;
    int request;
    int limit;
    int granted;
    // The old count rounded up to a group, so 5 gives 8, even when nothing is granted.
    int firstIndex;
    std::vector<float> layout; // position x after the close; old particles are 0..count-1, new ones 100 + index
};

TEST(ParticleStorageTests, AddParticlesAndCloseGapFollowTheGroupArithmetic)
{
    // First row: the limit of 12 leaves room for 7, which go to slots 8 to 14. Slots 5 to 7 are
    // the gap, and the last three, 112 to 114, move into it, so the new particles end up out of
    // order. In the fourth row one new particle cannot fill a gap of two and simply moves from
    // slot 8 to 6.
    const AddParticlesCase cases[] = {
        {5, 10, 12, 7, 8, {0, 1, 2, 3, 4, 112, 113, 114, 108, 109, 110, 111}},
        {4, 2, 100, 2, 4, {0, 1, 2, 3, 104, 105}},
        {0, 3, 100, 3, 0, {100, 101, 102}},
        {6, 1, 100, 1, 8, {0, 1, 2, 3, 4, 5, 108}},
        {7, 5, 7, 0, 8, {0, 1, 2, 3, 4, 5, 6}},
        {3, 0, 100, 0, 4, {0, 1, 2}},
    };
    for (const AddParticlesCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " request " << c.request << " limit " << c.limit);
        ParticleStorage storage;
        if (c.count > 0)
            AddMarked(storage, c.count);
        FillMarked(storage, 0, c.count - 1, 0.0f);
        int requested = c.request;
        int oldCount = -1;
        const int first = storage.AddParticles(c.limit, requested, oldCount);
        EXPECT_EQ(requested, c.granted);
        EXPECT_EQ(first, c.firstIndex);
        EXPECT_EQ(oldCount, c.count);
        // Until CloseGap the count is a whole number of groups and includes the gap: 16 in the
        // first row, 12 afterwards.
        EXPECT_EQ(storage.Count() % kParticleGroupSize, 0);
        EXPECT_EQ(storage.Capacity() % kParticleCapacityStep, 0);
        FillMarked(storage, first, first + requested - 1, 100.0f);
        storage.CloseGap(first, oldCount, requested);
        EXPECT_EQ(Positions(storage), c.layout);
    }
}

TEST(ParticleStorageTests, LoweredLimitTrimsToItAndGrantsNothing)
{
    ParticleStorage storage;
    AddMarked(storage, 10);
    int requested = 5;
    int oldCount = 0;
    // The limit lies below the 10 already stored: the particles past the first 6 are dropped, and
    // the range still starts on a group, at 8.
    const int first = storage.AddParticles(6, requested, oldCount);
    EXPECT_EQ(requested, 0);
    EXPECT_EQ(oldCount, 6);
    EXPECT_EQ(first, 8);
    storage.CloseGap(first, oldCount, requested);
    EXPECT_EQ(Positions(storage), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

TEST(ParticleStorageTests, OptionalChannelsFollowTheCountAndCopyWithTheParticle)
{
    ParticleStorage storage;
    // The channels are switched on before the first particle, so AddMarked sizes them along with
    // the rest.
    storage.hasRotationAxis = true;
    storage.hasAngularVelocity = true;
    storage.rotation3D = true;
    storage.size3D = true;
    storage.hasLightFlags = true;
    storage.emitAccumulatorCount = 2;
    storage.EnsureCustomData(1);
    AddMarked(storage, 6);
    for (auto* channel : {&storage.rotationAxisX, &storage.rotationX, &storage.angularVelocityX, &storage.angularVelocityY,
                          &storage.sizeZ, &storage.emitAccumulator[1]})
        EXPECT_EQ(channel->size(), 6u);
    EXPECT_EQ(storage.customData2.size(), 6u);
    EXPECT_FALSE(storage.HasCustomData(0));
    // A lower bound, since the bit array may be larger than the particle count.
    EXPECT_GE(storage.lightFlags.BitCount(), 6);

    storage.rotationY[5] = 2.5f;
    storage.angularVelocityX[5] = -1.0f;
    storage.sizeZ[5] = 7.0f;
    storage.emitAccumulator[1][5] = 0.25f;
    storage.customData2[5] = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
    storage.lightFlags.Set(5, true);
    storage.lightFlags.Set(1, false);
    // Overwrites particle 1 with the last one, index 5, and leaves the count at 6; the caller
    // drops the spare slot with Resize, as further down.
    storage.KillParticle(1, storage.Count());
    EXPECT_EQ(storage.positionX[1], 5.0f);
    EXPECT_EQ(storage.rotationY[1], 2.5f);
    EXPECT_EQ(storage.angularVelocityX[1], -1.0f);
    EXPECT_EQ(storage.sizeZ[1], 7.0f);
    EXPECT_EQ(storage.emitAccumulator[1][1], 0.25f);
    EXPECT_EQ(storage.customData2[1].w, 4.0f);
    EXPECT_TRUE(storage.lightFlags.Get(1));

    // Killing the last particle of a group copies it onto itself.
    storage.KillParticle(5, storage.Count());
    EXPECT_EQ(storage.positionX[5], 5.0f);
    storage.Resize(5);
    EXPECT_EQ(storage.Count(), 5);
    EXPECT_EQ(storage.customData2.size(), 5u);
}

TEST(ParticleStorageTests, GrowingABitArrayClearsNewBitsAndTheTailOfItsWord)
{
    ParticleBitArray bits;
    // Words are 32 bits, so 40 bits take 2 and 70 take 3.
    bits.Grow(40);
    EXPECT_EQ(bits.WordCount(), 2);
    for (int i = 0; i < 40; ++i)
        bits.Set(i, true);
    // Bits 40 to 63 lie in a word that already existed and have to read as clear, like the new
    // third word.
    bits.Grow(70);
    EXPECT_EQ(bits.WordCount(), 3);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(bits.Get(i), i < 40) << i;
    EXPECT_EQ(bits.Words()[2], 0u);
    // Asking for fewer bits changes nothing.
    bits.Grow(10);
    EXPECT_EQ(bits.BitCount(), 70);
}

TEST(ParticleStorageTests, PaddingHoldsCopiesOfTheLastParticle)
{
    ParticleStorage storage;
    AddMarked(storage, 6);
    storage.sizeX[5] = 3.0f;
    // Copies particle 5 into slots 6 and 7 without raising the count, so code that works on whole
    // groups finds real values there. They lie past the size, which is why the loop goes through
    // data().
    storage.FillGroupPadding();
    EXPECT_EQ(storage.Count(), 6);
    for (int i = 6; i < 8; ++i)
    {
        EXPECT_EQ(storage.positionX.data()[i], 5.0f);
        EXPECT_EQ(storage.sizeX.data()[i], 3.0f);
        EXPECT_EQ(storage.agePercent.data()[i], 5.0f);
    }
}

TEST(ParticleStorageTests, RecordsFillAbsentChannelsWithTheirDefaults)
{
    ParticleStorage storage;
    AddMarked(storage, 3);
    storage.sizeX[2] = 1.5f;
    storage.rotationZ[2] = 0.5f;
    storage.agePercent[2] = 25.0f;
    storage.inverseLifetime[2] = 0.5f;
    ParticleRecord record{};
    ParticleSystem::GetParticlesAsRecords(storage, &record, 1, 2);
    EXPECT_EQ(record.position.x, 2.0f);
    EXPECT_EQ(record.rotationAxis.y, 1.0f);
    EXPECT_EQ(record.rotationAxis.x, 0.0f);
    EXPECT_EQ(record.rotationXY[0], 0.0f);
    EXPECT_EQ(record.rotationXY[1], 0.0f);
    EXPECT_EQ(record.rotationZ, 0.5f);
    // Without 3D sizes, y and z repeat x.
    EXPECT_EQ(record.size.y, 1.5f);
    EXPECT_EQ(record.size.z, 1.5f);
    // Inverse lifetime 0.5 gives a lifetime of 2, of which 75 percent is left at age 25: 1.5.
    EXPECT_FLOAT_EQ(record.startLifetime, 2.0f);
    EXPECT_FLOAT_EQ(record.remainingLifetime, 1.5f);
    EXPECT_EQ(record.emitAccumulator[0], 0.0f);
}

TEST(ParticleStorageTests, TriggerMessageClampsRaisedAges)
{
    ParticleStorage storage;
    AddMarked(storage, 2);
    storage.agePercent[0] = 250.0f;
    storage.agePercent[1] = 40.0f;
    ParticleSystem* system = NewObject<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    ParticleSystem::SendTriggerMessage(*system, storage);
    DestroyAndFreeObject(system);
    // The clamp lands on the next float above 100, so the particle stays past its lifetime; the
    // age of 40 is untouched.
    EXPECT_EQ(storage.agePercent[0], 100.00001f);
    EXPECT_EQ(storage.agePercent[1], 40.0f);
}

TEST(ParticleStorageTests, CollisionEventsSortByReceiverAsSignedIdsAndTheLastReleaseFrees)
{
    ParticleStorage* storage = CreateParticleStorage();
    // The collider ids run the other way, so a sort by collider shows.
    for (int id : {7, -3, 7, 2})
    {
        ParticleCollisionEvent event;
        event.receiverInstanceID = id;
        event.colliderInstanceID = -id;
        storage->collisionEvents.push_back(event);
    }
    storage->SortCollisionEvents();
    std::vector<int> ids;
    for (const ParticleCollisionEvent& event : storage->collisionEvents)
        ids.push_back(event.receiverInstanceID);
    // Compared as unsigned numbers, -3 would come last.
    EXPECT_EQ(ids, (std::vector<int>{-3, 2, 7, 7}));

    // Creation counts as the first reference. The release that drops the last one returns true,
    // and the pointer must not be used after it.
    EXPECT_EQ(storage->Retain(), 2); // a geometry job
    EXPECT_FALSE(ReleaseParticleStorage(storage));
    EXPECT_EQ(storage->ReferenceCount(), 1);
    EXPECT_TRUE(ReleaseParticleStorage(storage));
}

TEST(ParticleStorageTests, EmitAccumulatorsStartAtZeroAndFollowTheCount)
{
    ParticleStorage storage;
    storage.Resize(5);
    storage.SetEmitAccumulatorCount(1);
    ASSERT_EQ(storage.emitAccumulatorCount, 1);
    EXPECT_EQ(std::vector<float>(storage.emitAccumulator[0].begin(), storage.emitAccumulator[0].end()), std::vector<float>(5, 0.0f));
    storage.emitAccumulator[0][3] = 0.5f;
    // At most two streams; the first keeps its values, the new one starts at zero.
    storage.SetEmitAccumulatorCount(3);
    ASSERT_EQ(storage.emitAccumulatorCount, 2);
    EXPECT_EQ(storage.emitAccumulator[0][3], 0.5f);
    EXPECT_EQ(std::vector<float>(storage.emitAccumulator[1].begin(), storage.emitAccumulator[1].end()), std::vector<float>(5, 0.0f));
    storage.Resize(9);
    EXPECT_EQ(storage.emitAccumulator[1].size(), 9u);
    // Fewer streams stop following the count; taken up again they start over at zero.
    storage.SetEmitAccumulatorCount(1);
    // Stream 1 is off here, so its array stays at 9 while the count goes to 12.
    storage.Resize(12);
    EXPECT_EQ(storage.emitAccumulator[1].size(), 9u);
    storage.SetEmitAccumulatorCount(2);
    EXPECT_EQ(std::vector<float>(storage.emitAccumulator[1].begin(), storage.emitAccumulator[1].end()), std::vector<float>(12, 0.0f));
}

TEST(ParticleStorageTests, TrailBitsAreSizedToTheCountAndStartFreshAfterOff)
{
    ParticleStorage storage;
    // 33 is one bit more than a word holds, so the second word has just bit 32 in use.
    storage.Resize(33);
    storage.SetHasTrailBits(true);
    ASSERT_EQ(storage.trailBits.WordCount(), 2);
    EXPECT_EQ(storage.trailBits.BitCount(), 33);
    EXPECT_EQ(storage.trailBits.Words()[1], 0u);
    for (int i = 0; i < 33; ++i)
        storage.trailBits.Set(i, true);
    EXPECT_EQ(storage.trailBits.Words()[1], 1u) << "bits 33-63 of the second word stay clear";

    // Shrinking keeps the first bits and clears the last word's bits past the count.
    storage.Resize(20);
    storage.SetHasTrailBits(true);
    ASSERT_EQ(storage.trailBits.WordCount(), 1);
    EXPECT_EQ(storage.trailBits.Words()[0], (1u << 20) - 1u);
    // Growing again: the old tail of the last word and the new word are clear.
    storage.Resize(40);
    storage.SetHasTrailBits(true);
    ASSERT_EQ(storage.trailBits.WordCount(), 2);
    // Bits 20 to 31 were set before the shrink; they would show up again here if shrinking had
    // left them.
    EXPECT_EQ(storage.trailBits.Words()[0], (1u << 20) - 1u);
    EXPECT_EQ(storage.trailBits.Words()[1], 0u);

    storage.SetHasTrailBits(false);
    EXPECT_EQ(storage.trailBits.WordCount(), 0);
    EXPECT_EQ(storage.trailBits.BitCount(), 0);
    storage.SetHasTrailBits(true);
    EXPECT_EQ(storage.trailBits.Words()[0], 0u) << "off and on again gives an all-zero array";
    EXPECT_EQ(storage.trailBits.Words()[1], 0u);

    storage.Resize(0);
    storage.SetHasTrailBits(true);
    EXPECT_EQ(storage.trailBits.WordCount(), 0);
    // With no particles there is no word storage, so the pointer is null.
    EXPECT_EQ(storage.trailBits.Words(), nullptr);
}

TEST(ParticleStorageTests, TurningCollisionEventsOffEmptiesTheList)
{
    ParticleStorage storage;
    storage.SetCollectCollisionEvents(true);
    storage.collisionEvents.push_back(ParticleCollisionEvent{});
    storage.SetCollectCollisionEvents(true);
    EXPECT_EQ(storage.collisionEvents.size(), 1u) << "no change, nothing happens";
    // Switching off discards the collected events, so switching on later starts from an empty
    // list.
    storage.SetCollectCollisionEvents(false);
    EXPECT_FALSE(storage.collectCollisionEvents);
    EXPECT_TRUE(storage.collisionEvents.empty());
    storage.SetCollectCollisionEvents(true);
    EXPECT_TRUE(storage.collisionEvents.empty());
}

TEST(ParticleStorageTests, ReserveAlignedChannelGrowsToExactlyTheCountInAlignedOwnedStorage)
{
    auto aligned = [](const void* p) { return reinterpret_cast<uintptr_t>(p) % kParticleChannelAlignment == 0; };
    // Wrapped storage: copied into owned storage, the wrapped block itself left as it was.
    float external[3] = {1.0f, 2.0f, 3.0f};
    dynamic_array<float> wrapped(external, 3, MemoryLabel::Particles);
    // A borrowed block cannot be grown in place; changing external afterwards shows that the
    // elements were copied.
    ReserveAlignedChannel(wrapped, 10);
    EXPECT_TRUE(wrapped.owns_data());
    EXPECT_NE(wrapped.data(), external);
    EXPECT_TRUE(aligned(wrapped.data()));
    EXPECT_EQ(wrapped.capacity(), 10u);
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[2], 3.0f);
    external[2] = 9.0f;
    EXPECT_EQ(wrapped[2], 3.0f);
    EXPECT_EQ(wrapped.get_label(), MemoryLabel::Particles);

    // Owned storage: grown to exactly the count, its elements kept; large enough is left alone.
    dynamic_array<ColorRGBA32> owned(MemoryLabel::Particles);
    owned.push_back(ColorRGBA32(1, 2, 3, 4));
    ReserveAlignedChannel(owned, 37);
    // Exactly 37: the reserve neither rounds up nor adds spare room.
    EXPECT_EQ(owned.capacity(), 37u);
    EXPECT_TRUE(aligned(owned.data()));
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0], ColorRGBA32(1, 2, 3, 4));
    const ColorRGBA32* before = owned.data();
    ReserveAlignedChannel(owned, 20);
    EXPECT_EQ(owned.data(), before);
    EXPECT_EQ(owned.capacity(), 37u);
    // Growth after adoption keeps the elements.
    owned.resize_initialized(100, ColorRGBA32(5, 5, 5, 5));
    EXPECT_EQ(owned[0], ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(owned[99], ColorRGBA32(5, 5, 5, 5));
}
