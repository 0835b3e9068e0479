#pragma once

#include <cstdint>

// A device's vertex input layout for one channel layout; made and owned by the device.
class VertexDeclaration;

// The graphics device interface every engine subsystem draws through. The back-ends and the threaded
// client derive from it; all calls come from the thread that owns the device in use (the main thread
// for the current device).
class GfxDevice
{
public:
    GfxDevice() = default;
    virtual ~GfxDevice() = default;
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Finishes the geometry job behind fence (index in the low 24 bits, version in the high 8) when
    // the fence is live: waits for the job, commits its writes and frees the handle. A fence that is
    // not live does nothing. The base device schedules no geometry jobs, so none of its fences is live.
    virtual void EndGeometryJob(uint32_t fence);
};

// The current device: the threaded client when the device runs threaded, else the back-end. Only
// valid while IsGfxDevicePresent.
GfxDevice& GetGfxDevice();
bool IsGfxDevicePresent();
// Installs the current device (null: none); device creation and shutdown call it, and tests that need
// a device of their own. The caller keeps ownership. Main thread.
void SetGfxDevice(GfxDevice* device);
