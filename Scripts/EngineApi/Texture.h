#pragma once

#include <cstdint>

#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/Object.h"

// Textures from scripts: the common base with size and sampling settings, and Texture2D with its
// pixel transfers. The script layer owns the constructor defaults and the whole-mip block sizes.
namespace TavixEngine
{
class Texture : public Object
{
    VORTAN_CLASS(Texture, Object)

public:
    // Managed virtuals: script code reaches them through VortanCallVirtual, so a render texture's
    // overrides answer (the wrappers the engine makes have no C++ vtable).
    int32_t get_width();
    int32_t get_height();
    // A texture's size is fixed here (a plain exception); render textures override them.
    void set_width(int32_t value);
    void set_height(int32_t value);
    void set_filterMode(int32_t mode);
    void set_anisoLevel(int32_t level);
    int32_t get_wrapMode();
    void set_wrapMode(int32_t mode);
    Vector2 get_texelSize();
};

class Texture2D : public Texture
{
    VORTAN_CLASS(Texture2D, Texture)

public:
    static constexpr int32_t kDefaultFormat = 4; // four 8-bit channels

    Texture2D(int32_t width, int32_t height) : Texture2D(width, height, kDefaultFormat, true, false) {}
    Texture2D(int32_t width, int32_t height, int32_t format, bool mipmap) : Texture2D(width, height, format, mipmap, false) {}
    Texture2D(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear);

    static Texture2D* get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixel(int32_t x, int32_t y);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, System::ArrayOf<Color>* colors, int32_t mip);
    void SetPixels(System::ArrayOf<Color>* colors, int32_t mip);
    void SetPixels(System::ArrayOf<Color>* colors) { SetPixels(colors, 0); }
    System::ArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip);
    System::ArrayOf<Color>* GetPixels(int32_t mip);
    System::ArrayOf<Color>* GetPixels() { return GetPixels(0); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
    // A rectangle of the active render target into the texture at (destX, destY); applied separately.
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    System::ArrayOf<uint8_t>* EncodeToPNG();

    // The size of a whole mip for the whole-mip transfers: the shift is taken modulo 32 and an edge
    // that comes out below 1 is 1.
    static int32_t MipEdge(int32_t size, int32_t mip);
};

class Texture3D : public Texture
{
    VORTAN_CLASS(Texture3D, Texture)

public:
    Texture3D(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap);

    void SetPixels(System::ArrayOf<Color>* colors, int32_t mip);
    void SetPixels(System::ArrayOf<Color>* colors) { SetPixels(colors, 0); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(true, false); }
};

// A render texture's colour or depth surface as the engine hands it out: the owning render texture's
// instance id (0 for none) and the native surface (null for none). Only carried by scripts.
struct RenderBuffer
{
    VORTAN_STRUCT(RenderBuffer)

    int32_t renderTextureInstanceId = 0;
    intptr_t bufferPtr = 0;
};
static_assert(sizeof(RenderBuffer) == 16, "RenderBuffer is stored as 16 bytes");

// A GPU render target, and the pool of temporary ones.
class RenderTexture : public Texture
{
    VORTAN_CLASS(RenderTexture, Texture)

public:
    static constexpr int32_t kDefaultFormat = 7;
    static constexpr int32_t kDefaultReadWrite = 0;
    static constexpr int32_t kDefaultAntiAliasing = 1;

    RenderTexture(int32_t width, int32_t height, int32_t depth, int32_t format);
    RenderTexture(int32_t width, int32_t height, int32_t depth) : RenderTexture(width, height, depth, kDefaultFormat) {}

    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format, int32_t readWrite,
                                       int32_t antiAliasing);
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format)
    {
        return GetTemporary(width, height, depthBuffer, format, kDefaultReadWrite, kDefaultAntiAliasing);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
    {
        return GetTemporary(width, height, depthBuffer, kDefaultFormat);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height) { return GetTemporary(width, height, 0); }
    static void ReleaseTemporary(RenderTexture* texture);
    static void set_active(RenderTexture* texture);

    int32_t get_width();
    int32_t get_height();
    void set_width(int32_t value);
    void set_height(int32_t value);
    void set_depth(int32_t bits);
    int32_t get_format();
    void set_format(int32_t format);
    void DiscardContents();
    void MarkRestoreExpected();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
};
} // namespace TavixEngine
