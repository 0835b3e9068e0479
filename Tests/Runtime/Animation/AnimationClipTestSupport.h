#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

// A clip's muscle constant that animates bindings: streamedCurves of them streamed, the rest
// constant with the given values.
void SetClipBindings(AnimationClip& clip, const std::vector<GenericBinding>& bindings, uint32_t streamedCurves,
                     const std::vector<float>& constants);

// Clips made and destroyed by the test.
class ClipTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }

    AnimationClip* NewClip()
    {
        m_Clips.push_back(NewObject<AnimationClip>());
        return m_Clips.back();
    }

    // A clip with every kind of curve, bounds, a muscle constant with filled arrays, bindings and events.
    AnimationClip* MakeFullClip();

    static std::vector<uint8_t> Write(AnimationClip& clip, TransferOptions options = 0)
    {
        return WriteWithOptions(options, [&](StreamWriter& writer) { clip.VirtualTransfer(writer); });
    }
    template <class Reader>
    static size_t Read(AnimationClip& clip, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
    {
        return ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { clip.VirtualTransfer(reader); });
    }
    static TypeTree TreeOf(AnimationClip& clip, TransferOptions options = 0)
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(clip, tree, options);
        return tree;
    }
    // The bytes in the other byte order, walked by the clip's own tree (which must fit them exactly).
    static std::vector<uint8_t> Swapped(AnimationClip& clip, const std::vector<uint8_t>& bytes)
    {
        TypeTree tree = TreeOf(clip);
        dynamic_array<uint8_t> data(MemoryLabel::Test);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        TreeByteSwapper swapper(data);
        std::vector<uint8_t> swapped;
        EXPECT_TRUE(swapper.Swap(tree.Root(), swapped));
        EXPECT_EQ(swapper.Position(), bytes.size());
        return swapped;
    }

    std::vector<AnimationClip*> m_Clips;
};

// Every stored field of a and b agrees (rotation curves exactly unless compressed).
void ExpectSameClip(AnimationClip& a, AnimationClip& b, bool compressedRotations = false);
