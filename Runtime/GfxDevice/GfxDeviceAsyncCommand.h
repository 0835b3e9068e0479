#pragma once

#include "Runtime/Foundation/Utilities/WeakPtr.h"

class GfxDevice;

// The argument of one asynchronous device command (GfxDevice::ExecuteAsyncCommands). Reference
// counted because recorded commands may hold the last reference; the device that runs the command
// is stored in it first, and OnCommandCompleted runs after the command function.
class GfxDeviceAsyncCommandArg : public ThreadSharedObject
{
public:
    explicit GfxDeviceAsyncCommandArg(MemoryLabel label = MemoryLabel::TempJobAlloc) : ThreadSharedObject(label) {}

    virtual void OnCommandCompleted() {}

    GfxDevice* device = nullptr;
};

struct GfxDeviceAsyncCommand
{
    using Arg = GfxDeviceAsyncCommandArg;
};

using GfxDeviceAsyncCommandFunc = void (*)(GfxDeviceAsyncCommandArg* arg, void* userData);
