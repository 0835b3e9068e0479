#pragma once

// Full-screen copies (Blit, BlitMultiTap), their copy materials, the image-effect temporaries, and
// the chain of a camera's image filters (the components with OnRenderImage), ping-ponging between
// temporaries. Main thread only; the chain state is process-wide and saved around every run.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Material;
class Object;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct ShaderPassContext;

// Blit flags.
enum BlitFlags : int
{
    kBlitSetRenderTarget = 1 << 0, // bind the destination first
    kBlitSetMainTexture = 1 << 1,  // "_MainTex" of the temporary sheet is the source
};

// One component implementing OnRenderImage. The callback draws from source into destination (either
// may be null: null is the back buffer).
struct ImageFilter
{
    using Callback = void (*)(Object* target, RenderTexture* source, RenderTexture* destination);

    Object* target = nullptr;
    Callback callback = nullptr;
    bool transformsToLDR = false;
    bool opaque = false;
};

// One camera's filters and the frame's two intermediate targets.
struct ImageFilters
{
    ImageFilters() : opaqueFilters(MemoryLabel::DynamicArray), finalFilters(MemoryLabel::DynamicArray) {}

    // The copy operations of the Part.
    static void Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, SharedMaterialData* materialData,
                     const char* materialName, Shader* shader, int pass, int flags, int cubeFace, const Vector2f& textureScale,
                     const Vector2f& textureOffset);
    // One texture-coordinate set per offset (pairs of floats), every pass of the material.
    static void BlitMultiTap(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material& material,
                             int offsetCount, const Vector2f* offsets, int cubeFace);
    // Binds the destination (the back buffer for null) as the only colour target with its depth;
    // false when its surfaces cannot be made.
    static bool SetRenderTargetForBlit(RenderTexture* destination, int flags, int cubeFace);
    // A pooled texture the size of the current camera (halved per flag), named "ImageEffects Temp".
    static RenderTexture* GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);

    // Runs the opaque (opaquePass) or final chain; see the Part's rules for sources and targets.
    void RenderImageFilters(ShaderPassContext& context, RenderTexture* finalDestination, bool intermediate, bool opaquePass,
                            bool framebufferGrab, bool hdr);
    // The texture the camera renders into before the opaque chain (forFinalPass false) or before the
    // final chain.
    RenderTexture* GetChainSource(bool intermediate, bool forFinalPass) const;
    // The two intermediates for the frame (none when no filter and no intermediate is needed).
    void PrepareTargets(bool intermediate, bool hdr, int antiAliasing);
    // Gives the intermediates back to the pool.
    void ReleaseTargets();
    // Entries are kept in component order; an entry of the same target and callback is replaced.
    void Add(const ImageFilter& filter);
    void Remove(const ImageFilter& filter);
    bool IsEmpty() const { return opaqueFilters.empty() && finalFilters.empty(); }

    dynamic_array<ImageFilter> opaqueFilters;
    dynamic_array<ImageFilter> finalFilters;
    RenderTexture* sceneTarget = nullptr;     // temporary A
    RenderTexture* alternateTarget = nullptr; // temporary B
    RenderTexture* lastTarget = nullptr;
};

// The hidden copy materials ("Hidden/BlitCopy", "Hidden/BlitCopyDepth"), made once through the script
// mapper; null with "Unable to use Blit. Shader is not yet initialized!" when the shader is missing.
Material* GetBlitCopyMaterial();
Material* GetBlitCopyDepthMaterial();
// Forgets both cached materials (module clean-up; tests).
void ForgetBlitCopyMaterials();
// The material's pass (every pass for -1) from source into destination; "_MainTex" set when the
// material has it.
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, Material& material, int pass,
                      int flags, int cubeFace);
// Multisampled surfaces that will not be resolved: each surface's flag word becomes 4.
void MarkTargetNoResolve(RenderSurfaceHandle color, RenderSurfaceHandle depth);
