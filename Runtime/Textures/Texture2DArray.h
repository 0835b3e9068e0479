#pragma once

#include "Runtime/Textures/Texture.h"

// An array of two-dimensional textures. Registered with its ClassID and base; it holds no pixels yet (its pixel store, upload and
// fields arrive with its own work), so it reports a 0 x 0 texture, uploads nothing and extracts no image.
class Texture2DArray : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture2DArray, Texture)

public:
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    int GetDimension() const override { return kTexDim2DArray; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageView& /*destination*/, int /*blitMode*/, bool /*nearestMip*/, int /*image*/) const override { return false; }
};
