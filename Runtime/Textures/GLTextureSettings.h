#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// The sampler settings every texture class stores as "m_TextureSettings".
struct GLTextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = kTexWrapRepeat;

    void Reset() { *this = GLTextureSettings(); }
    // Filter clamped to 0..2, wrap to 0..1 (values from files).
    void CheckConsistency();
    // Point filtering for half and float formats the device cannot filter linearly.
    static void ForceFilterForFormat(GLTextureSettings& settings, TextureFormat format);

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Point filtering for render-texture formats the device cannot filter.
void ForceRenderTextureFilterForFormat(int& filterMode, int renderTextureFormat);

// The anisotropy a texture is sampled with under the global limits.
int ComputeTextureAnisotropy(const GLTextureSettings& settings);

// Hands the settings of a device texture to the device (through the texture device bridge; nothing
// without one): a non-power-of-two 2D texture is clamped on devices with restricted NPOT support,
// the anisotropy limited by the global limits.
void ApplyGLTextureSettings(const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMipMap, int colorSpace,
                            int compareMode, bool isNPOT);

// Global anisotropy limits (main thread): minimum 1, maximum 16 until set. Values out of 1..16 are
// logged as errors and stored all the same.
void SetGlobalAnisoLimits(int minimum, int maximum);
void GetGlobalAnisoLimits(int& minimum, int& maximum);
