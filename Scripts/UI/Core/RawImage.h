#pragma once

#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/UI/Core/MaskAwareGraphic.h"

namespace TavixEngine::UI
{
// Draws any texture as one quad over its rect, showing the part of it a UV window selects.
class RawImage : public MaskAwareGraphic
{
    VORTAN_CLASS(RawImage, MaskAwareGraphic)

public:
    RawImage();

    Texture* GetSourceTexture() { return sourceTexture; }
    void SetSourceTexture(Texture* value);
    Rect GetUvWindow() { return uvWindow; }
    void SetUvWindow(Rect value);

    Texture* GetMainTexture();
    void MatchNativeSize();
    void OnPopulateMesh(VertexHelper* helper);

    Texture* sourceTexture = nullptr;
    Rect uvWindow;
};
} // namespace TavixEngine::UI
