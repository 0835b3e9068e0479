#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;

// The one program the back-end builds from its own text: draws a texture over the current target with
// a single triangle, optionally converting linear colour to sRGB. Used to copy render targets to the
// back buffer.
class BlitProgramGLES
{
public:
    enum Output : int
    {
        kOpaque = 0,
        kKeepAlpha = 1,
    };

    // Builds on the first call only; true when a linked program exists. A program that does not compile
    // or link is reported (console and log) and gives false; no buffers are made then.
    bool Create(GfxDeviceGLES& device, int output, bool convertToSRGB);
    void Release(GfxDeviceGLES& device);
    // Draws the texture with (u offset, v offset, u scale, v scale).
    void Draw(GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
    void Draw(GfxDeviceGLES& device, TextureID texture);
    // Draws the source rectangle (texels of a width x height texture) into the destination viewport;
    // viewport and scissor are restored afterwards.
    void DrawRect(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, int destX, int destY, int destWidth, int destHeight);

    // The source texts at a context level.
    static core::string VertexSource(int contextLevel);
    static core::string FragmentSource(int contextLevel, int output, bool convertToSRGB);
    // The uv offset and scale DrawRect uses.
    static void RectToUV(int textureWidth, int textureHeight, int x, int y, int width, int height, float out[4]);

    uint32_t GetProgram() const { return m_Program; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVOffsetAndScaleLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    bool m_Attempted = false;
};

// The blitter of the final copy to a display: the device's blit program, built on the first call with
// opaque output, converting to sRGB when convertToSRGB is set at that call (later calls keep the first
// choice until the device goes). Null without a current GLES device or when the program cannot be built.
BlitProgramGLES* GetGLESBlitter(bool convertToSRGB);
