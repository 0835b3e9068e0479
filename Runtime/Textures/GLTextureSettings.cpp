/*
 * Turns stored sampler settings into the values handed to the device. The two force functions
 * lower a filter mode to nearest according to the bridge's sampler caps, while
 * ApplyGLTextureSettings derives wrap and anisotropy and passes them on with the rest. Without a
 * bridge these functions change nothing. The anisotropy limits are state shared by the whole file,
 * read each time ComputeTextureAnisotropy runs.
 */
#include "Runtime/Textures/GLTextureSettings.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
} // namespace

// Anisotropy and mip bias are left as they are. A filter of 7 becomes 2 and a wrap of -1 becomes
// 0.
void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, int32_t(kTexFilterNearest), int32_t(kTexFilterTrilinear));
    m_WrapMode = std::clamp(m_WrapMode, int32_t(kTexWrapRepeat), int32_t(kTexWrapClamp));
}

void GLTextureSettings::ForceFilterForFormat(GLTextureSettings& settings, TextureFormat format)
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge == nullptr)
        return;
    const TextureSamplerCaps& caps = bridge->GetSamplerCaps();
    if ((IsHalfTextureFormat(format) && !caps.hasHalfLinearFiltering) || (IsFloatTextureFormat(format) && !caps.hasFloatLinearFiltering))
        settings.m_FilterMode = kTexFilterNearest;
}

void ForceRenderTextureFilterForFormat(int& filterMode, int renderTextureFormat)
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge == nullptr)
        return;
    const TextureSamplerCaps& caps = bridge->GetSamplerCaps();
    switch (renderTextureFormat)
    {
        case 1: case 2: case 3: case 13: case 15:
            if (!caps.hasHalfLinearFiltering)
                filterMode = kTexFilterNearest;
            break;
        case 11: case 12: case 14:
            if (!caps.hasFloatLinearFiltering)
                filterMode = kTexFilterNearest;
            break;
        default:
            break;
    }
    // Format 1 has to pass two tests: even with half filtering present, missing depth filtering
    // still makes it nearest.
    if (renderTextureFormat == 1 && !caps.hasDepthFiltering)
        filterMode = kTexFilterNearest;
}

// A nearest filter or a setting of 0 opts out, so even a raised global minimum can't force
// anisotropy on. With limits 4 and 8, a setting of 1 gives 4, 6 stays 6 and 16 gives 8.
int ComputeTextureAnisotropy(const GLTextureSettings& settings)
{
    if (settings.m_FilterMode == kTexFilterNearest || settings.m_Aniso == 0)
        return 1;
    if (settings.m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(settings.m_Aniso, gUserMaxAniso);
}

void ApplyGLTextureSettings(const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMipMap, int colorSpace,
                            int compareMode, bool isNPOT)
{
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge == nullptr)
        return;
    // The clamp goes into a local copy, so the stored wrap mode survives.
    int wrap = settings.m_WrapMode;
    if (isNPOT && bridge->GetSamplerCaps().npotSupport < 2 && dimension == kTexDim2D)
        wrap = kTexWrapClamp;
    bridge->SetTextureParams(textureID, dimension, settings.m_FilterMode, wrap, ComputeTextureAnisotropy(settings), hasMipMap, colorSpace,
                             settings.m_MipBias, compareMode);
}

void SetGlobalAnisoLimits(int minimum, int maximum)
{
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    // Only the limits change here; textures already set up keep their anisotropy until their
    // settings are applied again.
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
}

void GetGlobalAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}
