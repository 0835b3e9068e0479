/*
 * Holds one process-wide hook table, returned by reference and replaced as a whole.
 */
#include "Runtime/GfxDevice/TextureDataHooks.h"

namespace
{
TextureDataHooks g_TextureDataHooks;
}

const TextureDataHooks& GetTextureDataHooks()
{
    return g_TextureDataHooks;
}

void SetTextureDataHooks(const TextureDataHooks& hooks)
{
    g_TextureDataHooks = hooks;
}
