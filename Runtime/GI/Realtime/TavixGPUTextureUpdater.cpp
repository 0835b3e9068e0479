/*
 * Creates and frees the fixed description of an output's pixel memory through the kit's allocator;
 * the pixels themselves are left alone.
 */
#include "Runtime/GI/Realtime/TavixGPUTextureUpdater.h"

#include "Platform/GIKit/GIKitMemory.h"

TavixGPUTextureUpdater* TavixGPUTextureUpdater::Create(int kind, int rowPitch, int width, int height, uint8_t* data,
                                                       int colorSpace, int output)
{
    return GIKit::KitNew<TavixGPUTextureUpdater>("TavixGPUTextureUpdater", kind, rowPitch, width, height, data, colorSpace,
                                                 output);
}

void TavixGPUTextureUpdater::Release()
{
    GIKit::KitDelete(this);
}
