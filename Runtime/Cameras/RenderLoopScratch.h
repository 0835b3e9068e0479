#pragma once

// The per-job scratch objects of the render loops' asynchronous device commands: each carries a
// private copy of the pass state and the job's share of the work. Created in "TempJobAlloc", one per
// job; the device calls OnCommandCompleted after running the job function for it, and the scheduler
// releases it after GfxDevice::ExecuteAsyncCommands returns.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Materials/ShaderPassContext.h"

class GfxDeviceAsyncCommandArgScratch : public GfxDeviceAsyncCommandArg
{
public:
    explicit GfxDeviceAsyncCommandArgScratch(MemoryLabel label = MemoryLabel::TempJobAlloc) : GfxDeviceAsyncCommandArg(label) {}

    // The scheduling loop's pass state, copied in with ShaderPassContext::CopyFrom.
    ShaderPassContext passContext;
};

// Releases the object the scheduler referenced for the job, once.
class HeldObjectScratch : public GfxDeviceAsyncCommandArgScratch
{
public:
    ~HeldObjectScratch() override { ReleaseHeld(); }
    void OnCommandCompleted() override { ReleaseHeld(); }

    ThreadSharedObject* held = nullptr;

private:
    void ReleaseHeld()
    {
        if (held != nullptr)
        {
            held->Release();
            held = nullptr;
        }
    }
};

class DeferredRenderLoopScratch : public HeldObjectScratch
{
public:
    DeferredRenderLoopScratch() { passContext.jobifiedRendering = 0; }

    void* pointerWord = nullptr;
    uint8_t flag = 0;
    int32_t start = 0;
    int32_t end = 0;
};

class ForwardShaderRenderLoopScratch : public HeldObjectScratch
{
public:
    int32_t start = 0;
    int32_t end = 0;
    int32_t nodeCount = 0;
    // The pass's render-queue bounds: the lower bound twice, then the upper.
    int32_t queueLower = -1;
    int32_t queueLowerAgain = 0;
    int32_t queueUpper = 0;
    // The callback nodes the job may draw: from the first not yet drawn to the node array's end.
    int32_t firstCallbackNode = 0;
    int32_t callbackNodeEnd = 0;
    bool lastJob = false;
};

constexpr int32_t kMotionVectorQueueLower = 0;
constexpr int32_t kMotionVectorQueueUpper = 2501;

class MotionVectorRenderLoopScratch : public HeldObjectScratch
{
public:
    int32_t start = 0;
    int32_t end = 0;
    int32_t queueLower = kMotionVectorQueueLower;
    int32_t queueUpper = kMotionVectorQueueUpper;
};

class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommandArgScratch
{
public:
    void OnCommandCompleted() override { device = nullptr; }

    int32_t startIndex = 0;
    int32_t itemCount = 0;
};
