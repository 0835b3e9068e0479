/*
 * Draws textures through materials onto render targets and runs image filters as a chain over
 * pooled temporary textures. Add sorts a filter into the opaque or the final list; PrepareTargets
 * then takes the textures from the pool, RenderImageFilters runs one list per call, and the call
 * for the final list hands the textures back. The blits and the chain share s_Chain, through which
 * a draw made inside a filter callback can find the depth surface of the filter's source. The copy
 * materials are created on first use and cached by instance id.
 */
#include "Runtime/Cameras/ImageFilters.h"

#include <algorithm>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
// The texture kind whose coordinates already carry its GPU / data ratio.
constexpr int kTextureKindGPUSized = 6;
// The quad depth of 0.1 has to stay between these two planes, or the quad would be clipped away.
constexpr float kBlitNear = -1.0f;
constexpr float kBlitFar = 100.0f;
constexpr float kQuadDepth = 0.1f;
// Texture-coordinate sets of the immediate quad.
constexpr int kMaxTapSets = 8;
constexpr int kTempDepth24 = 2;
constexpr int kReadWriteDefault = 0;
// The negative sizes go to the pool in place of a pixel count when the camera's rectangle is not
// known.
constexpr int kScreenSize = -1;
constexpr int kHalfScreenSize = -2;
constexpr unsigned kCopyMaterialHideFlags = 61;
constexpr uint32_t kSurfaceFlagNoResolve = 4;
constexpr const char* kShaderNotReady = "Unable to use Blit. Shader is not yet initialized!";

// What a running chain tells the blits inside it; saved and restored around every run so chains nest.
struct ChainState
{
    // True only around one filter's target lookup and callback; GetDestinationSurfaces shares the
    // source's depth only while it is set.
    bool insideFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* finalDestination = nullptr;
};
ChainState s_Chain;

// Instance ids rather than pointers: a material destroyed elsewhere then resolves to null and is
// created again. 0 means none yet.
int32_t s_BlitCopyMaterial = 0;
int32_t s_BlitCopyDepthMaterial = 0;

const InitCleanupRegistrar s_CopyMaterialCleanup(nullptr, [](void*) { ForgetBlitCopyMaterials(); }, 0);

FastPropertyName MainTexName()
{
    static const FastPropertyName name = ShaderPropertyID("_MainTex");
    return name;
}

FastPropertyName BlurOffsetsName()
{
    static const FastPropertyName name = ShaderPropertyID("_BlurOffsets");
    return name;
}

// Both conditions are needed: the device has multisampling, and its multisampled surfaces must be
// flagged explicitly.
bool NoResolveCapsBoth()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMultiSample && caps.multisampleSurfacesNeedNoResolve;
}

// The colour and depth surfaces a blit or a filter draws into; false when they cannot be made.
bool GetDestinationSurfaces(RenderTexture* destination, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    // A null destination stands for the back buffer, which needs no creation.
    if (destination == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return true;
    }
    RenderTexture* source = s_Chain.source;
    // Only a draw from inside a filter into the chain's last target qualifies, and only at equal
    // size: a 1920x1080 source lends its depth to a 1920x1080 destination, but not to a 960x540
    // one, which falls through to its own depth.
    if (destination == s_Chain.finalDestination && s_Chain.insideFilter && source != nullptr &&
        source->GetWidth() == destination->GetWidth() && source->GetHeight() == destination->GetHeight())
    {
        // The camera's depth follows into the final target.
        if (!source->Create() || !destination->Create())
            return false;
        color = destination->GetColorSurface();
        depth = source->GetDepthSurface();
        return color != nullptr;
    }
    if (!destination->Create())
        return false;
    color = destination->GetColorSurface();
    depth = destination->GetDepthSurface();
    // A depth-only target is accepted here, while the shared-depth case above insists on a colour
    // surface.
    return color != nullptr || depth != nullptr;
}

Material* CachedCopyMaterial(int32_t& cache, const char* shaderName)
{
    // The id is resolved on every call, so the shader lookup runs only when there is no live
    // material behind it.
    if (Material* material = PPtr<Material>(cache))
        return material;
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), shaderName);
    if (shader == nullptr)
    {
        ErrorString(kShaderNotReady);
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kCopyMaterialHideFlags);
    // A failed creation stores 0, so the next call tries again.
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempBufferPool* pool = GetTempRenderTargetPool())
        pool->ReleaseTempBuffer(texture);
}

// The position of the target among the components of its game object; -1 for null, for an object
// that is no component and for a component without a game object.
int ComponentIndex(Object* target)
{
    const Tavix::Component* component = dynamic_cast<Tavix::Component*>(target);
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

void RemoveFrom(dynamic_array<ImageFilter>& list, const ImageFilter& filter)
{
    // Runs backwards so that an erase moves only entries already looked at. Target and callback
    // alone identify a filter; its other settings may differ and it is still removed.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i].target == filter.target && list[i].callback == filter.callback)
            list.erase(i, i + 1);
    }
}
} // namespace

// --- Copy materials ------------------------------------------------------------------------------

Material* GetBlitCopyMaterial()
{
    return CachedCopyMaterial(s_BlitCopyMaterial, "Hidden/BlitCopy");
}

Material* GetBlitCopyDepthMaterial()
{
    return CachedCopyMaterial(s_BlitCopyDepthMaterial, "Hidden/BlitCopyDepth");
}

// Only the ids are dropped here; the materials themselves are not destroyed.
void ForgetBlitCopyMaterials()
{
    s_BlitCopyMaterial = 0;
    s_BlitCopyDepthMaterial = 0;
}

void MarkTargetNoResolve(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // The colour surface decides for both: with no colour, or a single sample, the depth is left
    // unflagged too.
    if (color == nullptr || color->samples < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetRenderSurfaceFlags(color, kSurfaceFlagNoResolve, 0);
    if (depth != nullptr)
        device.SetRenderSurfaceFlags(depth, kSurfaceFlagNoResolve, 0);
}

void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material& material, int pass,
                      int flags, int cubeFace)
{
    // The texture is bound only for a material that declares _MainTex; the caller's other flags
    // are kept.
    if (material.HasProperty(MainTexName()))
        flags |= kBlitSetMainTexture;
    // The acquired data is held for the whole blit and released once afterwards, so nothing may
    // use it past the Release. It may be null, which Blit handles by applying the pass without it.
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    ImageFilters::Blit(context, source, destination, data, material.GetName(), material.GetShader(), pass, flags, cubeFace,
                       Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    if (data != nullptr)
        data->Release();
}

// --- Blits ---------------------------------------------------------------------------------------

bool ImageFilters::SetRenderTargetForBlit(RenderTexture* destination, int flags, int cubeFace)
{
    RenderSurfaceHandle color = nullptr, depth = nullptr;
    // On failure the active target stays as it was, and the callers skip their draw.
    if (!GetDestinationSurfaces(destination, color, depth))
        return false;
    if (color != nullptr && color->samples >= 2 && NoResolveCapsBoth())
        MarkTargetNoResolve(color, depth);
    // The entry is null for the back buffer, matching the surfaces chosen above.
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActiveMRT(1, &color, depth, textures, 0, cubeFace, 0, flags);
    return true;
}

void ImageFilters::Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, SharedMaterialData* materialData,
                        const char* materialName, Shader* shader, int pass, int flags, int cubeFace, const Vector2f& textureScale,
                        const Vector2f& textureOffset)
{
    if (shader == nullptr || shader->GetRuntimeForm() == nullptr || shader->GetRuntimeForm()->GetSubShaderCount() == 0 ||
        !IsGfxDevicePresent())
        return;
    ShadeForm::SubShader& subShader = shader->GetRuntimeForm()->GetSubShader(0);
    const int passCount = subShader.GetPassCount();
    // -1 asks for all passes. With 3 passes the valid range is -1 to 2, so 3 is reported and
    // nothing is drawn.
    if (pass < -1 || pass >= passCount)
    {
        const core::string message = Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                                            materialName != nullptr ? materialName : "", passCount);
        ErrorString(message.c_str());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Must come before the projection is replaced, so that it sees the caller's matrices.
    DeviceMatrixStateSaver savedMatrices(device);
    SetUnitOrthoProjection(device, kBlitNear, kBlitFar);

    const RenderTexture* active = RenderTexture::GetActive(0);
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    // When none of these holds, destination is not consulted at all and the quad goes to whatever
    // target is already active. Callers that need a particular target must pass
    // kBlitSetRenderTarget.
    if ((flags & kBlitSetRenderTarget) != 0 || activeMultisampled || device.HasRandomWriteTargets())
    {
        if (!SetRenderTargetForBlit(destination, activeMultisampled ? kActivateResolveStayingTargets : 0, cubeFace))
            return;
    }

    Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
    bool flip = false;
    if (source != nullptr)
    {
        // A data size of 100 in a GPU size of 128 gives a width of 1.28. A zero data size keeps
        // the full 0 to 1 range and avoids a division by zero.
        if (source->GetUsageMode() == kTextureKindGPUSized && source->GetDataWidth() > 0 && source->GetDataHeight() > 0)
        {
            uv.width = float(source->GetGLWidth()) / float(source->GetDataWidth());
            uv.height = float(source->GetGLHeight()) / float(source->GetDataHeight());
        }
        // A negative texel height marks a source stored upside down; a null source is never
        // flipped.
        flip = source->GetTexelSize().y < 0.0f;
    }
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    if ((flags & kBlitSetMainTexture) != 0)
        SetTextureWithScaleOffset(sheet, MainTexName(), source, textureScale, textureOffset);

    // Pass 2 gives the range 2 to 3, one pass; -1 gives 0 to passCount. The range check above
    // keeps both ends valid.
    const int first = pass < 0 ? 0 : pass;
    const int end = pass < 0 ? passCount : pass + 1;
    for (int j = first; j < end; ++j)
    {
        const int32_t* channelMask = nullptr;
        if (materialData != nullptr)
            channelMask = SharedMaterialData::ApplyPass(materialData, context, shader, subShader.GetPass(j), j, nullptr, nullptr);
        else
            channelMask = ShadeForm::Pass::ApplyPass(subShader.GetPass(j), 0, sheet, context, shader, j, nullptr, nullptr);
        device.ApplyShaderProperties(sheet);
        // A pass that cannot be applied is skipped, and the later ones still run.
        if (channelMask == nullptr)
            continue;
        ChannelAssigns channels;
        channels.channelMask = uint32_t(*channelMask);
        DrawFullscreenQuad(device, channels, flip, uv);
    }
}

void ImageFilters::BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material& material,
                                int offsetCount, const Vector2f* offsets, int cubeFace)
{
    if (!IsGfxDevicePresent())
        return;
    // Unlike Blit, this sets the target every time; the active target only decides whether the
    // resolve flag is passed.
    const RenderTexture* active = RenderTexture::GetActive(0);
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if (!SetRenderTargetForBlit(destination, activeMultisampled ? kActivateResolveStayingTargets : 0, cubeFace))
        return;
    GfxDevice& device = GetGfxDevice();
    const bool hasMainTex = material.HasProperty(MainTexName());
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    // The source goes into the local sheet, which is applied after each SetPass, rather than into
    // the material.
    if (source != nullptr && hasMainTex)
        SetSheetTexture(sheet, MainTexName(), source);
    float stepX = 0.0f, stepY = 0.0f;
    bool flip = false;
    if (source != nullptr)
    {
        // Offsets are given in texels, so they are scaled by one texel of the source: an offset of
        // 2 on a 512 wide source moves the tap by 2/512. An unknown size gives a step of 0, and
        // all taps fall on the same spot.
        stepX = source->GetDataWidth() > 0 ? 1.0f / float(source->GetDataWidth()) : 0.0f;
        stepY = source->GetDataHeight() > 0 ? 1.0f / float(source->GetDataHeight()) : 0.0f;
        flip = source->GetTexelSize().y < 0.0f;
    }
    DeviceMatrixStateSaver savedMatrices(device);
    SetUnitOrthoProjection(device, kBlitNear, kBlitFar);
    material.BuildProperties();

    // Each corner is x, y, u, v. Flipping swaps v between bottom and top, so corner (0, 0) samples
    // v = 1 and corner (0, 1) samples v = 0; the vertical offsets change sign with it, so that a
    // tap keeps its direction within the picture.
    const float f = flip ? 1.0f : 0.0f;
    const float corners[4][4] = {{0.0f, 0.0f, 0.0f, f}, {0.0f, 1.0f, 0.0f, 1.0f - f}, {1.0f, 1.0f, 1.0f, 1.0f - f}, {1.0f, 0.0f, 1.0f, f}};
    const float ySign = flip ? -1.0f : 1.0f;
    // Offsets beyond the eighth are ignored, and a negative count acts as 0. With 0 the offsets
    // pointer is never read and the quad carries no texture coordinates.
    const int count = std::max(0, std::min(offsetCount, kMaxTapSets));
    const int passCount = material.GetPassCount();
    for (int i = 0; i < passCount; ++i)
    {
        // The shader gets just the first offset, in texels and not scaled by the step, with the
        // flip in the fourth component. It is set before SetPass so that the pass is applied with
        // it.
        const Vector2f first = count > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
        material.SetColor(BlurOffsetsName(), ColorRGBAf(first.x, first.y, 0.0f, flip ? 1.0f : 0.0f));
        const int32_t* channelMask = material.SetPass(i, context);
        device.ApplyShaderProperties(sheet);
        if (channelMask == nullptr)
            continue;
        ChannelAssigns channels;
        channels.channelMask = uint32_t(*channelMask);
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const float* corner : corners)
        {
            // One coordinate set per tap, all sent before the vertex they belong to.
            for (int k = 0; k < count; ++k)
                device.ImmediateTexCoord(k, offsets[k].x * stepX + corner[2], ySign * offsets[k].y * stepY + corner[3], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], kQuadDepth);
        }
        device.ImmediateEnd();
    }
    // The material ends with no main texture, whatever it held before the call.
    if (hasMainTex)
        material.SetTexture(MainTexName(), nullptr);
}

// The result comes from the pool and has to go back through ReleaseTemporary. It is null without a
// pool or a device, so callers must expect that.
RenderTexture* ImageFilters::GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr || !IsGfxDevicePresent())
        return nullptr;
    int width = halfWidth ? kHalfScreenSize : kScreenSize;
    int height = halfHeight ? kHalfScreenSize : kScreenSize;
    // Halving a one-pixel camera would ask for an empty texture: it keeps one pixel.
    RectInt camera;
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    // The rectangle is asked for only when a side is halved; a full-size request keeps the screen
    // code for both sides.
    if ((halfWidth || halfHeight) && hooks.getCurrentCameraPixelRect != nullptr && hooks.getCurrentCameraPixelRect(camera, false))
    {
        // Integer halving rounds down: 1281 becomes 640, and 1 would become 0 without the lower
        // limit.
        if (halfWidth)
            width = std::max(1, camera.width / 2);
        if (halfHeight)
            height = std::max(1, camera.height / 2);
        // Once the rectangle is known, both sides are given in pixels: halving just the width of a
        // 1280x720 camera asks for 640x720.
        if (!halfWidth)
            width = camera.width;
        if (!halfHeight)
            height = camera.height;
    }
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    RenderTexture* texture =
        pool->GetTempBuffer(width, height, withDepth ? kTempDepth24 : 0, format, 0, kReadWriteDefault, 0, antiAliasing);
    if (texture != nullptr)
    {
        texture->SetTexelHeightSign(true);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

// --- The filter lists ----------------------------------------------------------------------------

void ImageFilters::Add(const ImageFilter& filter)
{
    // Both lists are cleared of the filter first, so adding it again moves it, even from one list
    // to the other, and never duplicates it.
    RemoveFrom(opaqueFilters, filter);
    RemoveFrom(finalFilters, filter);
    dynamic_array<ImageFilter>& list = filter.opaque ? opaqueFilters : finalFilters;
    const int index = ComponentIndex(filter.target);
    size_t position = 0;
    // Looks from the back for the last entry whose component index is not above the new one and
    // inserts after it, so equal indices keep the order of adding. With indices 1, 3, 3, 5 a new 3
    // goes to position 3. When no entry qualifies, position stays 0 and the filter goes to the
    // front.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (ComponentIndex(list[i].target) <= index)
        {
            position = i + 1;
            break;
        }
    }
    list.insert(position, filter);
}

void ImageFilters::Remove(const ImageFilter& filter)
{
    RemoveFrom(opaqueFilters, filter);
    RemoveFrom(finalFilters, filter);
}

// --- The chain -----------------------------------------------------------------------------------

void ImageFilters::PrepareTargets(bool intermediate, bool hdr, int antiAliasing)
{
    // Targets left from an earlier call go back first, so they can be reused and are not lost when
    // the fields are overwritten.
    ReleaseTargets();
    if (IsEmpty() && !intermediate)
        return;
    sceneTarget = GetImageEffectTemporary(true, hdr, antiAliasing, false, false);
    // One opaque filter that converts to LDR is enough: the result of that list is then LDR, and
    // that result is what the alternate target receives.
    bool alternateHDR = hdr;
    for (const ImageFilter& filter : opaqueFilters)
    {
        if (filter.transformsToLDR)
            alternateHDR = false;
    }
    // The alternate target is needed only when the opaque result has a later reader, which is a
    // final filter or the intermediate copy. Otherwise the opaque list draws straight to its
    // destination.
    if (!opaqueFilters.empty() && (!finalFilters.empty() || intermediate))
        alternateTarget = GetImageEffectTemporary(true, alternateHDR, antiAliasing, false, false);
}

void ImageFilters::ReleaseTargets()
{
    // The LDR switch in a chain can replace either field, so both are compared here, and a texture
    // they share is released once.
    ReleaseTemporary(sceneTarget);
    if (alternateTarget != sceneTarget)
        ReleaseTemporary(alternateTarget);
    if (lastTarget != nullptr && lastTarget == alternateTarget)
        lastTarget = nullptr;
    sceneTarget = nullptr;
    alternateTarget = nullptr;
}

// Without opaque filters the scene target is the only candidate. With them, the final pass reads
// the alternate target, and so does the earlier stage when final filters exist and no intermediate
// is used; the remaining cases read the scene target.
RenderTexture* ImageFilters::GetChainSource(bool intermediate, bool forFinalPass) const
{
    if (opaqueFilters.empty() || (!forFinalPass && (finalFilters.empty() || intermediate)))
        return sceneTarget;
    return alternateTarget;
}

// Runs one of the two lists. Each filter reads the previous one's output, and the last one writes
// the chain's destination. The opaque call must come before the final one, which reads what it
// left in the alternate target and then releases both targets.
void ImageFilters::RenderImageFilters(ShaderPassContext& context, RenderTexture* finalDestination, bool intermediate, bool opaquePass,
                                      bool framebufferGrab, bool hdr)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Stands as the answer when nothing is drawn; a filter or the copy below replaces it with the
    // chain's destination.
    lastTarget = RenderTexture::GetActive(0);

    RenderTexture* source = sceneTarget;
    RenderTexture* destinationOfChain = finalDestination;
    if (opaquePass)
    {
        // The opaque result goes to the alternate target when something still has to read it. With
        // a framebuffer grab and no intermediate it goes to the final destination instead, and the
        // final pass then starts from the scene target.
        if (intermediate || (!framebufferGrab && !finalFilters.empty()))
            destinationOfChain = alternateTarget;
    }
    else if (!opaqueFilters.empty() && (!finalFilters.empty() || intermediate))
        source = intermediate || !framebufferGrab ? alternateTarget : sceneTarget;

    // A callback may start another chain, which overwrites s_Chain. A return added between here
    // and the restore at the end would leave the outer chain with the wrong state.
    const ChainState saved = s_Chain;
    s_Chain.insideFilter = false;
    s_Chain.source = source;
    s_Chain.finalDestination = destinationOfChain;

    // A copy: a filter may enable or disable components.
    const dynamic_array<ImageFilter> filters(opaquePass ? opaqueFilters : finalFilters);
    // Keeps the format the chain began with, while chainHDR drops to false at the first conversion
    // that is not the last filter.
    const bool startedHDR = hdr;
    bool chainHDR = hdr;
    // The texture the next inner filter may write. With filters A, B and C, A reads the scene
    // target and writes a new temporary T, B reads T and writes the scene target, and C reads the
    // scene target and writes the destination.
    RenderTexture* spare = nullptr;
    const size_t count = filters.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* destination = destinationOfChain;
        if (i + 1 < count)
        {
            // From this filter on the chain is LDR, so an HDR spare is swapped for an LDR texture.
            // A field that named the old spare takes the new one, so it does not keep pointing at
            // a released texture. The last filter never gets here, as it writes the chain's
            // destination.
            if (filter.transformsToLDR && chainHDR)
            {
                RenderTexture* ldr = GetImageEffectTemporary(false, false, 1, false, false);
                if (spare != nullptr)
                {
                    ReleaseTemporary(spare);
                    if (spare == sceneTarget)
                        sceneTarget = ldr;
                    if (spare == alternateTarget)
                        alternateTarget = ldr;
                }
                spare = ldr;
                chainHDR = false;
            }
            if (spare == nullptr)
                spare = GetImageEffectTemporary(false, chainHDR, 1, false, false);
            destination = spare;
        }

        // Set before the surfaces are looked up, because GetDestinationSurfaces reads both values.
        s_Chain.insideFilter = true;
        s_Chain.source = source;
        RenderSurfaceHandle color = nullptr, depth = nullptr;
        if (GetDestinationSurfaces(destination, color, depth))
        {
            if (destination == destinationOfChain && intermediate && GetGraphicsCaps().hasMultiSample)
                MarkTargetNoResolve(color, depth);
            // An inner target is about to be overwritten, so its old contents need not be kept.
            // The chain's destination and the back buffer are left alone.
            if (color != nullptr && color->backBuffer == 0 && destination != destinationOfChain)
                device.DiscardContents(color);
            if (depth != nullptr)
            {
                // A depth surface shared with the source, or the back buffer's, may still hold the
                // scene's depth, so it is not discarded.
                if (source != nullptr && (depth == source->GetDepthSurface() || depth->backBuffer != 0))
                    device.ResetSurfaceUsageState(depth);
                else
                    device.DiscardContents(depth);
            }
            filter.callback(filter.target, source, destination);
        }
        s_Chain.insideFilter = false;
        // After a conversion the input is released instead of becoming the spare, or the next
        // filter would write LDR output into an HDR texture. Setting source to null makes the
        // following round allocate a fresh LDR spare.
        if (startedHDR && filter.transformsToLDR && source != nullptr && !chainHDR)
        {
            ReleaseTemporary(source);
            if (source == sceneTarget)
                sceneTarget = nullptr;
            if (source == alternateTarget)
                alternateTarget = nullptr;
            source = nullptr;
        }
        if (source != nullptr)
            source->SetTexelHeightSign(true);
        // Source and destination trade places: the output becomes the next input, and the old
        // input is free to be written.
        RenderTexture* previousSource = source;
        source = destination;
        spare = previousSource;
    }

    bool copied = false;
    // With no final filter to carry the picture over, the intermediate is copied into the
    // destination. A depth-format source needs its own copy shader.
    if (intermediate && !opaquePass && count == 0 && source != nullptr)
    {
        RenderSurfaceHandle color = nullptr, depth = nullptr;
        if (GetDestinationSurfaces(destinationOfChain, color, depth) && GetGraphicsCaps().hasMultiSample)
            MarkTargetNoResolve(color, depth);
        Material* copy = source->IsDepthFormat() ? GetBlitCopyDepthMaterial() : GetBlitCopyMaterial();
        if (copy != nullptr)
        {
            BlitWithMaterial(context, source, destinationOfChain, *copy, -1, kBlitSetRenderTarget, -1);
            copied = true;
        }
    }

    // The source's depth follows into the destination when it fits.
    if (source != nullptr && destinationOfChain != nullptr && source != destinationOfChain)
    {
        // After at least one filter, source equals the chain's destination, so this block is
        // reached only when none ran. The depth is attached only if its size and sample count
        // match the colour surface and the destination is still the active target.
        RenderSurfaceHandle sourceDepth = source->GetDepthSurface();
        RenderSurfaceHandle activeColor = destinationOfChain->GetColorSurface();
        if (sourceDepth != nullptr && activeColor != nullptr && sourceDepth != destinationOfChain->GetDepthSurface() &&
            sourceDepth->width == activeColor->width && sourceDepth->height == activeColor->height &&
            sourceDepth->samples == activeColor->samples && RenderTexture::GetActive(0) == destinationOfChain)
        {
            if (activeColor->samples >= 2 && NoResolveCapsBoth())
                MarkTargetNoResolve(activeColor, sourceDepth);
            RenderTexture* textures[1] = {destinationOfChain};
            RenderTexture::SetActiveMRT(1, &activeColor, sourceDepth, textures, 0, -1, 0, 0);
        }
    }
    if (count > 0 || copied)
        lastTarget = destinationOfChain;

    // The fields' textures are left to ReleaseTargets and the destinations to the caller. With two
    // filters, the spare at this point is the temporary between them, which is returned here.
    if (spare != nullptr && spare != sceneTarget && spare != alternateTarget && spare != destinationOfChain &&
        spare != finalDestination)
        ReleaseTemporary(spare);
    if (source != nullptr && source != sceneTarget && source != alternateTarget && source != destinationOfChain &&
        source != finalDestination)
        ReleaseTemporary(source);
    // The opaque call keeps the targets, as the final call still reads them.
    if (!opaquePass)
        ReleaseTargets();
    s_Chain = saved;
}
