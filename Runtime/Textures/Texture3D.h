#pragma once

#include "Runtime/Textures/Texture.h"

// A volume texture. Registered with its ClassID and base; it holds no pixels yet (its pixel store, upload and
// fields arrive with its own work), so it reports a 0 x 0 texture, uploads nothing and extracts no image.
class Texture3D : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture3D, Texture)

public:
    Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    int GetDimension() const override { return kTexDim3D; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageView& /*destination*/, int /*blitMode*/, bool /*nearestMip*/, int /*image*/) const override { return false; }
};
