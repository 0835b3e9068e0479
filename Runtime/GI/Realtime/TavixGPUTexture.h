#pragma once

#include "Platform/GIKit/GIKitTextures.h"
#include "Runtime/GI/Realtime/TavixGPUTextureUpdater.h"

// The texture object the kit holds for one system output; owns its updater.
class TavixGPUTexture : public GIKit::IGpuTexture
{
public:
    // None from a null updater. Through the kit's allocator.
    static TavixGPUTexture* Create(TavixGPUTextureUpdater* updater);
    explicit TavixGPUTexture(TavixGPUTextureUpdater* updater) : m_Updater(updater) {}
    // Releases the updater, then itself.
    void Release() override;
    ~TavixGPUTexture() override {}
    GIKit::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    TavixGPUTextureUpdater* m_Updater;
};
