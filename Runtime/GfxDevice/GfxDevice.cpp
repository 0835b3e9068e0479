#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
GfxDevice* g_CurrentGfxDevice = nullptr;
}

void GfxDevice::EndGeometryJob(uint32_t)
{
}

GfxDevice& GetGfxDevice()
{
    return *g_CurrentGfxDevice;
}

bool IsGfxDevicePresent()
{
    return g_CurrentGfxDevice != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    g_CurrentGfxDevice = device;
}
