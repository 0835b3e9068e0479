/*
 * Stores one process-wide bridge pointer, without ownership or locking; null means none.
 */
#include "Runtime/Textures/TextureDeviceBridge.h"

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
