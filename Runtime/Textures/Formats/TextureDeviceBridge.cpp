/*
 * Keeps one process-wide device bridge pointer that it neither owns nor deletes, and by default
 * drops a handed-over shared texture reference immediately.
 */
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

#include "Runtime/Textures/Formats/SharedTextureData.h"

namespace
{
TextureDeviceBridge* s_Bridge = nullptr;
}

TextureDeviceBridge* GetTextureDeviceBridge()
{
    return s_Bridge;
}

void SetTextureDeviceBridge(TextureDeviceBridge* bridge)
{
    s_Bridge = bridge;
}

void TextureDeviceBridge::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
        data->Release();
}
