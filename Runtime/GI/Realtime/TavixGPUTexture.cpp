/*
 * Wraps an updater in the kit's texture object, which owns it from then on and must release it
 * before freeing itself.
 */
#include "Runtime/GI/Realtime/TavixGPUTexture.h"

#include "Platform/GIKit/GIKitMemory.h"

TavixGPUTexture* TavixGPUTexture::Create(TavixGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    return GIKit::KitNew<TavixGPUTexture>("TavixGPUTexture", updater);
}

void TavixGPUTexture::Release()
{
    if (m_Updater != nullptr)
    {
        m_Updater->Release();
        m_Updater = nullptr;
    }
    GIKit::KitDelete(this);
}
