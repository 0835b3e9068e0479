/*
 * Checks how a temporary render target is recognised for reuse and what becomes of pooled targets.
 * The first test varies a descriptor one field at a time against an entry, then destroys the
 * entry's texture. The second creates the global pool, hands it two textures and follows them
 * through its destruction, so it needs to start with no pool in place.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/TempRenderTargetPool.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
TempRenderTargetDescriptor MakeDescriptor()
{
    TempRenderTargetDescriptor descriptor;
    // Values run from 100 upward, so the -1 written by a mismatch case never equals the original.
    for (int i = 0; i < TempRenderTargetDescriptor::kValueCount; ++i)
        descriptor.values[i] = 100 + i;
    descriptor.flags[0] = 1;
    descriptor.flags[1] = 0;
    return descriptor;
}

TEST(TempRenderTargetPool, EntriesMatchOnlyTheSameDescriptorOfALiveTexture)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    TempRenderTargetEntry entry;
    entry.texture = texture;
    entry.descriptor = MakeDescriptor();

    EXPECT_TRUE(TempRenderTargetMatches(entry, MakeDescriptor()));
    // Any one value or flag differing is a mismatch.
    for (int i = 0; i < TempRenderTargetDescriptor::kValueCount; ++i)
    {
        TempRenderTargetDescriptor other = MakeDescriptor();
        other.values[i] = -1;
        EXPECT_FALSE(TempRenderTargetMatches(entry, other)) << "value " << i;
    }
    for (int i = 0; i < TempRenderTargetDescriptor::kFlagCount; ++i)
    {
        TempRenderTargetDescriptor other = MakeDescriptor();
        // XOR with 1 turns the set flag off and the clear flag on, which covers a difference in
        // both directions.
        other.flags[i] ^= 1;
        EXPECT_FALSE(TempRenderTargetMatches(entry, other)) << "flag " << i;
    }

    DestroyAndFreeObject(texture);
    // The descriptor is still identical, so only the texture's death can cause this mismatch.
    EXPECT_FALSE(TempRenderTargetMatches(entry, MakeDescriptor()));
    TempRenderTargetEntry empty;
    EXPECT_FALSE(TempRenderTargetMatches(empty, TempRenderTargetDescriptor()));
}

TEST(TempRenderTargetPool, DestroyingThePoolReleasesItsTargets)
{
    ASSERT_EQ(GetTempRenderTargetPool(), nullptr);
    CreateTempRenderTargetPool();
    TempRenderTargetPool* pool = GetTempRenderTargetPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetEntryCount(), 0u);

    RenderTexture* kept = NewObject<RenderTexture>();
    RenderTexture* destroyedElsewhere = NewObject<RenderTexture>();
    // Taken while the object is alive: after the pool is gone the pointer may not be used, but the
    // ID can still be looked up.
    const int32_t keptID = kept->GetInstanceID();
    pool->AddEntry({PPtr<RenderTexture>(kept), MakeDescriptor()});
    pool->AddEntry({PPtr<RenderTexture>(destroyedElsewhere), MakeDescriptor()});
    EXPECT_EQ(pool->GetEntryCount(), 2u);
    // The pool still has an entry for this texture, so its destruction has to cope with a target
    // that died first.
    DestroyAndFreeObject(destroyedElsewhere);

    DestroyTempRenderTargetPool();
    EXPECT_EQ(GetTempRenderTargetPool(), nullptr);
    EXPECT_EQ(InstanceIDToObject(keptID), nullptr);
}
}
