/*
 * Draws a skybox into the six faces of a cube and turns them into linear float texels on the CPU.
 * RenderSkyboxEnvironment reuses one temporary render target: for each face it sets the view,
 * clears, draws, reads back, flips if the device needs it, and passes the image to
 * WriteEnvironmentFace, which fills that face's part of the target. Nothing is drawn without a
 * usable device, and the target and frame are given back whether or not the faces succeed.
 */
#include "Runtime/GI/Realtime/GIEnvironmentFaces.h"

#include <cstring>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/ShadowMapJob.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kSixPassSkyboxPasses = 6;
// The pass of a six-pass skybox material that draws face i (+X, -X, +Y, -Y, +Z, -Z).
constexpr int kSkyboxFacePass[6] = {2, 3, 4, 5, 0, 1};
// With the square aspect used below, six views of 90 degrees meet at their edges and cover all
// directions without overlap.
constexpr float kEnvironmentFieldOfView = 90.0f;
constexpr float kEnvironmentNear = 0.1f;
constexpr float kEnvironmentFar = 10.0f;
constexpr int kDepth24 = 2;
constexpr int kColorSpaceGamma = 0;

float Channel(const uint8_t* texel, int channel, bool isFloat)
{
    if (isFloat)
    {
        float value = 0.0f;
        // Copied bytewise because the texel is addressed through a byte pointer.
        std::memcpy(&value, texel + channel * 4, sizeof(value));
        return value;
    }
    return static_cast<float>(texel[channel]) / 255.0f;
}
} // namespace

bool WriteEnvironmentFace(const EnvironmentFaceTarget& target, const ImageView& image, int face, bool gammaSource)
{
    const bool isFloat = image.GetFormat() == kTexFormatARGBFloat;
    if ((!isFloat && image.GetFormat() != kTexFormatARGB32) || !image.HasData() || target.texels == nullptr)
        return false;
    const int size = target.resolution;
    // A face of another size would be read or written past one of the two buffers.
    if (face < 0 || face >= 6 || image.GetWidth() != size || image.GetHeight() != size || size <= 0)
        return false;
    const int bytesPerTexel = isFloat ? 16 : 4;
    // Faces lie one after another, so the target must hold 6 x size x size texels; at size 64,
    // face 2 starts at texel 8192.
    GIKit::Float4* out = target.texels + static_cast<size_t>(face) * static_cast<size_t>(size) * static_cast<size_t>(size);
    for (int y = 0; y < size; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < size; ++x)
        {
            const uint8_t* texel = row + x * bytesPerTexel;
            float rgb[3];
            for (int c = 0; c < 3; ++c)
            {
                const float v = Channel(texel, c + 1, isFloat); // alpha leads: a, r, g, b
                // Intensity scales the gamma-space value in both cases, so a linear source is
                // first taken to gamma. A gamma value of 0.5 at intensity 2 enters the final
                // conversion as 1.0. Scaling after the conversion would give another brightness.
                rgb[c] = gammaSource ? GammaToLinearSpace(target.intensity * v)
                                     : GammaToLinearSpace(target.intensity * LinearToGammaSpace(v));
            }
            *out++ = GIKit::Float4{rgb[0], rgb[1], rgb[2], 1.0f};
        }
    }
    return true;
}

Vector3f GetSunDirection(const RenderSettings& settings)
{
    const SharedLightData* sun = settings.GetSun();
    // The light's local -Z axis in world space, or the unrotated axis when no sun is set.
    return sun != nullptr ? sun->m_LocalToWorld.MultiplyVector3(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}

void ConvertARGBToRGBA(uint32_t* texels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &texels[i], 4);
        // Works on bytes in memory order, so the result does not depend on endianness: FF 10 20 30
        // becomes 10 20 30 FF.
        const uint8_t rgba[4] = {bytes[1], bytes[2], bytes[3], bytes[0]};
        std::memcpy(&texels[i], rgba, 4);
    }
}

bool RenderSkyboxEnvironment(Material& skybox, const RenderSettings& settings, const EnvironmentFaceTarget& target)
{
    if (!IsGfxDevicePresent())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return false;
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr)
        return false;
    bool began = false;
    // The last early return. Beyond this point failures go through ok, so that the texture is
    // released and a frame begun here is ended.
    if (!BeginFrameIfNeeded(device, began))
        return false;
    const int size = target.resolution;
    // Half floats keep sky values above 1, which the 8-bit fallback cannot hold. The read-back
    // image is full float or ARGB32, the two formats WriteEnvironmentFace accepts.
    const bool half = GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGBHalf];
    RenderTexture* texture = pool->GetTempBuffer(size, size, kDepth24, half ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 0, 0, 1);
    bool ok = texture != nullptr && texture->Create();
    if (ok)
    {
        OwnedImage image(size, size, half ? kTexFormatARGBFloat : kTexFormatARGB32);
        ImageReference readback(image);
        const bool gammaSource = texture->GetSRGB() || GetActiveColorSpace() == kColorSpaceGamma;
        DeviceMatrixStateSaver savedMatrices(device);
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        Matrix4x4f projection;
        projection.SetPerspective(kEnvironmentFieldOfView, 1.0f, kEnvironmentNear, kEnvironmentFar);
        device.SetProjectionMatrix(projection);
        int index = -1;
        // The w of 0 marks a direction rather than a position.
        if (FindBuiltinVector("_WorldSpaceLightPos0", &index))
            device.SetBuiltinVector(index, Vector4f(GetSunDirection(settings), 0.0f));
        // Black light colour cancels whatever the skybox shader multiplies by it, while the sun
        // direction stays available.
        if (FindBuiltinVector("_LightColor0", &index))
            device.SetBuiltinVector(index, Vector4f(0, 0, 0, 0));
        const Shader* shader = skybox.GetShader();
        const bool sixPass = shader != nullptr && skybox.GetPassCount() == kSixPassSkyboxPasses;
        const bool flip = !GetGraphicsCaps().hasUprightRenderTargets;
        // Stops at the first failure; faces already written stay in the target, so after false it
        // may be partly filled.
        for (int face = 0; face < 6 && ok; ++face)
        {
            const CubeFaceBasis& basis = kShadowCubeFaces[face];
            // The basis vectors become the rows of the rotation, and the identity's zero
            // translation keeps the eye at the origin.
            Matrix4x4f view = Matrix4x4f::identity;
            const Vector3f rows[3] = {basis.a, basis.b, basis.c};
            for (int r = 0; r < 3; ++r)
            {
                view.Get(r, 0) = rows[r].x;
                view.Get(r, 1) = rows[r].y;
                view.Get(r, 2) = rows[r].z;
            }
            device.SetViewMatrix(view);
            // The faces share one texture, so the previous face's colour and depth must go first.
            // Without a shared pass context the face stays at this clear colour.
            device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            // The faces are drawn outside any camera's render, with the shared pass state.
            if (g_SharedPassContext != nullptr)
            {
                if (sixPass)
                    DrawSkyboxFace(skybox, kSkyboxFacePass[face], *g_SharedPassContext);
                else
                    DrawSkyboxSphere(skybox, *g_SharedPassContext);
            }
            ok = device.ReadbackImage(readback, 0, 0, size, size, 0, 0);
            // Flipped before the write, because WriteEnvironmentFace copies rows in the order it
            // finds them.
            if (ok && flip)
                image.FlipVertically();
            ok = ok && WriteEnvironmentFace(target, image, face, gammaSource);
        }
        // Unbound before the pool gets the texture back.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    // Tests the pointer rather than ok, since a texture whose Create failed still came from the
    // pool.
    if (texture != nullptr)
        pool->ReleaseTempBuffer(texture);
    if (began)
        device.EndFrame();
    return ok;
}
