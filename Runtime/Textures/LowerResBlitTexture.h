#pragma once

#include "Runtime/Textures/Texture.h"

// The texture the final copy of an off-screen frame samples: it has no pixels of its own; the display
// layer points its device texture id at the frame being copied and sets its size. Its id is never
// freed by the texture (the display layer's record under it is only dropped). Made once by the screen
// manager (ScreenManager::GetLowerResBlitTexture) and kept as a hidden object.
class LowerResBlitTexture : public Texture
{
    TAVIX_DECLARE_OBJECT(LowerResBlitTexture, Texture)

public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // Removes the id's native record from the device; the id stays allocated.
    void CleanupBeforeDestroy() override;
    // The sampler state is the copied surface's.
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageView& /*destination*/, ImageBlitMode /*blitMode*/, bool /*nearestMip*/, int /*image*/) const override { return false; }

    // The copied surface's size in pixels; the texel size follows it (1/width, 1/height).
    void SetSize(int width, int height);

private:
    int m_Width = 0;
    int m_Height = 0;
};

// A new blit texture: runtime instance id, reset, after-load as made at run time.
LowerResBlitTexture* CreateLowerResBlitTexture();
