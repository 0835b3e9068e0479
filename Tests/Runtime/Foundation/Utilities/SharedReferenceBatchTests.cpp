/*
 * Checks a batch that gathers references to shared objects and adds them together. Retain takes an
 * object's first reference right away and only counts later ones, which Flush or the destructor
 * then adds. Each test starts from objects with one reference, compares counts around the batch
 * and finally drops every reference by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Utilities/SharedReferenceBatch.h"

namespace
{
struct Shared : ThreadSharedObject
{
    Shared() : ThreadSharedObject(MemoryLabel::Test) {}
};

// Objects made with TAVIX_NEW, as the last Release frees them under their label.
std::vector<Shared*> MakeShared(int count)
{
    std::vector<Shared*> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(TAVIX_NEW(Shared, MemoryLabel::Test));
    return objects;
}

// The loop stops at one so that the count is never read from a freed object; the last Release,
// outside it, frees the object.
void ReleaseAll(Shared* object)
{
    while (object->GetRefCount() > 1)
        object->Release();
    object->Release();
}
} // namespace

TEST(SharedReferenceBatch, TheFirstReferenceIsTakenAtOnceAndTheRestAtTheFlush)
{
    std::vector<Shared*> objects = MakeShared(2);
    SharedReferenceBatch batch;
    batch.Retain(objects[0]);
    EXPECT_EQ(objects[0]->GetRefCount(), 2) << "held while the batch counts";
    for (int i = 0; i < 4; ++i)
        batch.Retain(objects[0]);
    batch.Retain(objects[1]);
    batch.Retain(nullptr);
    EXPECT_EQ(objects[0]->GetRefCount(), 2);
    EXPECT_EQ(batch.GetObjectCount(), 2);
    batch.Flush();
    // One from birth, one taken at once and four counted by the batch.
    EXPECT_EQ(objects[0]->GetRefCount(), 6);
    EXPECT_EQ(objects[1]->GetRefCount(), 2);
    EXPECT_EQ(batch.GetObjectCount(), 0);

    // After a flush the batch starts again: an object's next reference is taken at once.
    batch.Retain(objects[1]);
    EXPECT_EQ(objects[1]->GetRefCount(), 3);
    batch.Flush();
    EXPECT_EQ(objects[1]->GetRefCount(), 3);
    for (Shared* object : objects)
        ReleaseAll(object);
}

TEST(SharedReferenceBatch, ObjectsBeyondItsRoomAndADestroyedBatchStillCountEveryReference)
{
    constexpr int kObjects = 20;
    constexpr int kRounds = 3;
    std::vector<Shared*> objects = MakeShared(kObjects);
    {
        SharedReferenceBatch batch;
        for (int round = 0; round < kRounds; ++round)
        {
            for (Shared* object : objects)
                batch.Retain(object);
        }
    } // no flush: the destructor adds what it counted
    // Each object is retained once per round, so it ends at 1 + 3 = 4 whether or not the batch had
    // room for it.
    for (Shared* object : objects)
        EXPECT_EQ(object->GetRefCount(), 1 + kRounds);
    for (Shared* object : objects)
        ReleaseAll(object);
}
