/*
 * Checks the starting values of the render loops' scratch objects and that each lets go of what it
 * holds exactly once. A reference-counted object is handed to a scratch, and its count is read
 * after completion and after destruction.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoopScratch.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// The smallest reference-counted object, there just to have its count watched.
class Held : public ThreadSharedObject
{
public:
    Held() : ThreadSharedObject(MemoryLabel::TempJobAlloc) {}
};
} // namespace

TEST(RenderLoopScratch, HeldObjectsGoOnceAndDepthScratchForgetsItsDevice)
{
    Held* held = TAVIX_NEW(Held, MemoryLabel::TempJobAlloc);
    // The count is now 2: the scratch takes over the first reference and the test keeps this one,
    // so the object stays readable after the scratch lets go.
    held->Retain(); // the test's own reference
    auto* forward = TAVIX_NEW(ForwardShaderRenderLoopScratch, MemoryLabel::TempJobAlloc);
    EXPECT_EQ(forward->GetRefCount(), 1);
    EXPECT_EQ(forward->queueLower, -1);
    EXPECT_EQ(forward->passContext.setsStencilState, 1) << "an empty pass context with its first flag set";
    forward->held = held;
    forward->OnCommandCompleted();
    EXPECT_EQ(held->GetRefCount(), 1) << "released after the job ran";
    forward->OnCommandCompleted();
    forward->Release();
    EXPECT_EQ(held->GetRefCount(), 1) << "and never twice";

    auto* motion = TAVIX_NEW(MotionVectorRenderLoopScratch, MemoryLabel::TempJobAlloc);
    EXPECT_EQ(motion->queueLower, 0);
    EXPECT_EQ(motion->queueUpper, 2501);
    // Back to 2, one reference for the motion scratch to consume.
    held->Retain();
    motion->held = held;
    motion->Release(); // never run: destruction releases
    EXPECT_EQ(held->GetRefCount(), 1);
    // Gives up the test's own reference, the last one.
    held->Release();

    auto* deferred = TAVIX_NEW(DeferredRenderLoopScratch, MemoryLabel::TempJobAlloc);
    EXPECT_EQ(deferred->passContext.jobifiedRendering, 0);
    deferred->Release();

    auto* depth = TAVIX_NEW(DepthOrReplacementPassScratch, MemoryLabel::TempJobAlloc);
    // A non-null value that points at no real device; the test just needs to see it cleared.
    depth->device = reinterpret_cast<GfxDevice*>(0x10);
    depth->OnCommandCompleted();
    EXPECT_EQ(depth->device, nullptr);
    depth->Release();
}
