#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// A texture of six square, power-of-two faces: the Texture2D pixel store with image count 6 (image i
// is face i with its mip chain, in the device's face order). Always clamped. Keeps the list of the
// textures it was made from, which it only stores, remaps and transfers.
class Cubemap : public Texture2D
{
    TAVIX_DECLARE_OBJECT(Cubemap, Texture2D)
    TAVIX_DECLARE_TRANSFER(Cubemap)

public:
    static constexpr int kFaceCount = 6;

    // Six null source textures.
    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return kTexDimCube; }
    int GetImageCount() const override { return kFaceCount; }
    // Refuses faces that are not a power of two or not square (logged), then makes six faces of
    // width x width.
    bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = kFaceCount, int mipCount = -1,
                     intptr_t nativeTexture = 0) override;
    // Uploads the six faces clamped; data without six square faces is refused (logged) and nothing
    // is uploaded. Drops the CPU pixels of a texture that is not readable.
    void UploadTexture() override;
    // Rebuilds the mip chain of every face from its top level.
    void RebuildMipMap() override;
    // Six faces as one image, clamped, never converted nor uploaded twice.
    void FillAsyncUploadRequest(AsyncUploadRequest& request) override;

    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
