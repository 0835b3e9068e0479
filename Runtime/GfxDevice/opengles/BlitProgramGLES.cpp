/*
 * Copies a texture to the current render target by drawing one oversized triangle, optionally
 * encoding linear colour as sRGB. GetGLESBlitter fetches the device's blitter and has Create build
 * the program, buffers and state objects on first use. DrawRect turns a source rectangle into a UV
 * offset and scale, narrows the viewport to the destination and calls Draw, which binds everything
 * and issues three indices. Create must have succeeded before Draw has any effect, and Release
 * returns the object to its unbuilt state.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"

namespace
{
// ES 2.0 shaders go without a version line, which GLSL reads as version 1.00. Any level that is
// neither ES 2.0 nor ES 3 gets the desktop line. The sources put this text first because #version
// has to precede everything else.
const char* VersionLine(int level)
{
    if (level == kGLESContextES20)
        return "";
    return IsGLES3Level(level) ? "#version 300 es" : "#version 150";
}

// Lets one shader body compile in both dialects. DECLARE_FRAG_COLOR is defined only for the newer
// one, where the output must be declared; ES 2.0 writes the built-in gl_FragColor.
const char* Defines(int level)
{
    if (level == kGLESContextES20)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 "
           "fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
}

// Each vertex holds a clip position in xy and a UV in zw, with UV = (position + 1) / 2. The
// corners (-1,3), (-1,-1) and (3,-1) enclose the whole -1 to 1 square, so UVs run from 0 to 1 over
// the visible part and there is no diagonal seam as with two triangles.
const float kTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const uint16_t kIndices[3] = {0, 1, 2};
constexpr int kArrayBufferKind = 1, kElementBufferKind = 0;
} // namespace

core::string BlitProgramGLES::VertexSource(int level)
{
    return Format("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  VersionLine(level), Defines(level));
}

// The step picks a curve per channel: 0.002 lies below the threshold and becomes 0.002 * 12.92 =
// 0.02584, while 1.0 takes the power branch and gives 1.055 - 0.055 = 1.0. Alpha is never encoded;
// kOpaque replaces it with 1.
core::string BlitProgramGLES::FragmentSource(int level, int output, bool convertToSRGB)
{
    const char* function = convertToSRGB ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
                                           "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                         : "";
    const char* result = convertToSRGB ? (output == kOpaque ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                                       : (output == kOpaque ? "vec4(c.rgb, 1.0)" : "c");
    return Format("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), Defines(level), function, result);
}

// Writes offset, then scale, in the order the vertex shader reads them. A 64x32 rectangle at
// (256,128) in a 512x256 texture gives 0.5, 0.5, 0.125, 0.125. Width and height must not be 0, as
// they are divisors.
void BlitProgramGLES::RectToUV(int width, int height, int x, int y, int w, int h, float out[4])
{
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    out[0] = static_cast<float>(x) / fw;
    out[1] = static_cast<float>(y) / fh;
    out[2] = static_cast<float>(w) / fw;
    out[3] = static_cast<float>(h) / fh;
}

// The first call settles the outcome. Later calls only report whether a program exists and do not
// look at output or convertToSRGB, and a failed build is not retried until Release has reset the
// object.
bool BlitProgramGLES::Create(GfxDeviceGLES& device, int output, bool convertToSRGB)
{
    ScopedGfxBackEndAccess backEndAccess;
    if (m_Attempted)
        return m_Program != 0;
    m_Attempted = true;
    GLESApiLayer& api = device.GetApi();
    const int level = device.GetContextLevel();
    const core::string vertexText = VertexSource(level);
    const core::string fragmentText = FragmentSource(level, output, convertToSRGB);
    uint32_t vertex = api.CreateShader(0, vertexText.c_str());
    uint32_t fragment = api.CreateShader(4, fragmentText.c_str());
    // A failed compile or link is reported and leaves no program: the device then cannot blit.
    const bool vertexOk = api.CheckShader(vertex);
    // Both results are taken before they are combined, so errors in both stages get logged.
    const bool fragmentOk = api.CheckShader(fragment);
    if (vertexOk && fragmentOk)
    {
        m_Program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        if (m_Program != 0)
        {
            // A location binding counts only from the next link, and Draw feeds its vertices to
            // attribute 0.
            TAVIX_GL_CHECK(api.glBindAttribLocation(m_Program, 0, "vertex"));
            api.LinkProgram(m_Program);
            // CheckProgram leaves its deleted marker in m_Program on failure; the rest of the
            // class tests for 0, so it is replaced.
            if (!api.CheckProgram(m_Program))
                m_Program = 0;
        }
    }
    // Runs on success and failure alike. A shader that CheckShader already deleted carries the
    // marker and is skipped.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    if (m_Program == 0)
        return false;

    m_TexLocation = TAVIX_GL_CHECK(api.glGetUniformLocation(m_Program, "tex"));
    m_UVOffsetAndScaleLocation = TAVIX_GL_CHECK(api.glGetUniformLocation(m_Program, "uvOffsetAndScale"));
    m_VertexBuffer = api.CreateBuffer(kArrayBufferKind, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kElementBufferKind, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    m_DepthState = device.CreateDepthState(depth);
    GfxStencilState stencil; // disabled, masks 0xFF, always, keep
    m_StencilState = device.CreateStencilState(stencil);
    GfxBlendState blend; // every target writes all channels, one/zero, add
    m_BlendState = device.CreateBlendState(blend);
    GfxRasterState raster;
    // With culling off, the triangle is drawn whichever way its winding is read.
    raster.cullMode = kCullOff;
    m_RasterState = device.CreateRasterState(raster);
    return true;
}

// Assigns a fresh object over this one at the end, which clears m_Attempted as well, so a later
// Create builds again.
void BlitProgramGLES::Release(GfxDeviceGLES& device)
{
    ScopedGfxBackEndAccess backEndAccess;
    GLESApiLayer& api = device.GetApi();
    if (m_Program != 0)
        api.DeleteProgram(m_Program);
    if (m_VertexBuffer != 0)
        api.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        api.DeleteBuffer(m_IndexBuffer);
    *this = BlitProgramGLES{};
}

void BlitProgramGLES::Draw(GfxDeviceGLES& device, TextureID texture)
{
    ScopedGfxBackEndAccess backEndAccess;
    const float identity[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, identity);
}

// Leaves its own program, texture, blend, depth, stencil and raster states in place, so a caller
// that relied on the earlier ones must set them again.
void BlitProgramGLES::Draw(GfxDeviceGLES& device, TextureID texture, const float uv[4])
{
    if (m_Program == 0)
        return;
    GLESApiLayer& api = device.GetApi();
    // The draw goes straight through the api, so a framebuffer switch still pending has to be
    // applied now or the triangle would land in the old target.
    if (FramebufferStateGLES* framebuffers = device.GetContextRecord())
        framebuffers->ApplyPendingBind();
    // Has to come before the uniform calls below, which act on the current program.
    SetProgramState(device.GetState(), m_Program, false, 0);
    api.VertexAttribPointer(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    // Arrays left enabled by earlier draws would still be fetched. With bits 0, 1 and 3 set,
    // attributes 1 and 3 are turned off and 0 stays for the triangle.
    for (int i = 1; i < kGLMaxVertexAttribs; ++i)
    {
        if ((api.enabledVertexAttribs & (1u << i)) != 0)
            api.DisableVertexAttrib(i);
    }
    api.BindElementArrayBuffer(m_IndexBuffer);
    TextureIdMap* map = GetTextureIdMap();
    // An id with no record binds name 0, so the draw still goes ahead, just without a texture.
    const GLESTexture* record = map != nullptr ? map->LookupAs<GLESTexture>(texture) : nullptr;
    BindTextureUnitGLES(api, &device.GetState(), record != nullptr ? record->name : 0, 2, 0, -1);
    TAVIX_GL_CHECK(api.glUniform1i(m_TexLocation, 0));
    TAVIX_GL_CHECK(api.glUniform4fv(m_UVOffsetAndScaleLocation, 1, uv));
    device.SetBlendState(m_BlendState);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

// The triangle always fills clip space, so the viewport alone places the destination and the UV
// transform alone selects the source.
void BlitProgramGLES::DrawRect(GfxDeviceGLES& device, int textureWidth, int textureHeight, TextureID texture, int sourceX,
                               int sourceY, int sourceWidth, int sourceHeight, int destX, int destY, int destWidth,
                               int destHeight)
{
    ScopedGfxBackEndAccess backEndAccess;
    float uv[4];
    RectToUV(textureWidth, textureHeight, sourceX, sourceY, sourceWidth, sourceHeight, uv);
    const RectInt viewport = device.GetViewport();
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    device.SetViewport(RectInt{destX, destY, destWidth, destHeight});
    // A scissor left on could cut into the destination rectangle. It is put back afterwards only
    // if it was enabled.
    device.DisableScissor();
    Draw(device, texture, uv);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}

// Returns null when there is no device, when the device is not a GLES one, or when the program
// could not be built. The blitter stays part of the device, so the caller must not free it.
BlitProgramGLES* GetGLESBlitter(bool convertToSRGB)
{
    GfxDeviceGLES* device = IsGfxDevicePresent() ? dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) : nullptr;
    if (device == nullptr)
        return nullptr;
    BlitProgramGLES& blitter = device->GetBlitProgram();
    return blitter.Create(*device, BlitProgramGLES::kOpaque, convertToSRGB) ? &blitter : nullptr;
}
