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
    virtual int32_t get_width();
    virtual int32_t get_height();
    // A texture's size is fixed here (a plain exception); render textures override them.
    virtual void set_width(int32_t value);
    virtual void set_height(int32_t value);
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
    System::ArrayOf<uint8_t>* EncodeToPNG();

    // The size of a whole mip for the whole-mip transfers: the shift is taken modulo 32 and an edge
    // that comes out below 1 is 1.
    static int32_t MipEdge(int32_t size, int32_t mip);
};
} // namespace TavixEngine
