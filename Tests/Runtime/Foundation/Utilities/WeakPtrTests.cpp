/*
 * Checks weak pointers that reach their target through a shared, counted block. The target creates
 * the block with one reference, and each weak pointer that is set holds one more. When the target
 * dies it clears the block's pointer, so the weak pointers left over read null instead of a stale
 * address.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/WeakPtr.h"

namespace
{
// A target as the audio code writes one: it owns the shared block from birth and lets go at death.
struct Channel
{
    using Weak = WeakPtr<Channel>;

    Channel() : shared(Weak::SharedData::Create(this, MemoryLabel::Audio)) {}
    ~Channel()
    {
        // Clearing comes first because the Release may free the block, and weak pointers that keep
        // it alive must find null in it.
        shared->ClearTarget();
        shared->Release();
    }
    Weak MakeWeak() const { return Weak(shared); }

    Weak::SharedData* shared;
};
}

TEST(WeakPtr, ReadsNullOnceTheTargetIsGone)
{
    WeakPtr<Channel> weak;
    EXPECT_EQ(weak.Get(), nullptr);
    {
        Channel channel;
        EXPECT_EQ(channel.shared->GetRefCount(), 1);
        EXPECT_EQ(channel.shared->GetLabel(), MemoryLabel::Audio);
        weak = channel.MakeWeak();
        WeakPtr<Channel> copy = weak;
        // One reference each for the channel, weak and copy.
        EXPECT_EQ(channel.shared->GetRefCount(), 3);
        EXPECT_EQ(weak.Get(), &channel);
        EXPECT_EQ(copy.Get(), &channel);
    }
    // The block outlives the target while a weak pointer holds it.
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST(WeakPtr, CopiesAndMovesKeepTheCountBalanced)
{
    Channel channel;
    {
        WeakPtr<Channel> a = channel.MakeWeak();
        WeakPtr<Channel> b = std::move(a);
        EXPECT_EQ(a.Get(), nullptr);
        // The move hands over a's reference instead of adding one: the channel and b remain.
        EXPECT_EQ(channel.shared->GetRefCount(), 2);
        a = b;
        WeakPtr<Channel>& alias = b;
        b = alias; // self-assignment keeps its reference
        EXPECT_EQ(b.Get(), &channel);
        EXPECT_EQ(channel.shared->GetRefCount(), 3);
        a = std::move(b);
        // The target of the move drops its old reference and takes over b's, so 3 becomes 2.
        EXPECT_EQ(channel.shared->GetRefCount(), 2);
        a.Reset();
        EXPECT_EQ(channel.shared->GetRefCount(), 1);
    }
    EXPECT_EQ(channel.shared->GetRefCount(), 1);
}

TEST(WeakPtr, ReferenceCountIsSafeAcrossThreads)
{
    Channel channel;
    const WeakPtr<Channel> root = channel.MakeWeak();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&root] {
            for (int i = 0; i < 2000; ++i)
            {
                WeakPtr<Channel> copy = root;
                ASSERT_NE(copy.Get(), nullptr);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every copy added and dropped one reference, 8000 times in all; a lost update would leave
    // something other than the channel's and root's two.
    EXPECT_EQ(channel.shared->GetRefCount(), 2);
}
