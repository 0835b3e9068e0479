/*
 * Blends two cube render textures, or builds a blurred mip chain in one, by drawing a quad over
 * one cube face at a time. BlendCubemaps and ConvolveCubemap take their materials from cached ids,
 * open a CubeHelperScope for the projection, then fill a property sheet before each DrawCubeFace
 * call, which applies the values and empties the sheet. Given two textures, the convolution
 * alternates between target and scratch, so a mip is read from one while the next is written to
 * the other, and finally gathers the result in target. The depth passed along falls with every
 * face drawn.
 */
#include "Runtime/Cameras/CubemapGPUHelpers.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kFaceCount = 6;
constexpr unsigned kMaterialHideFlags = 61;
constexpr float kOrthoNear = -1.0f;
constexpr float kOrthoFar = 100.0f;
// The first face's depth, and how much closer each following face lies.
constexpr float kFirstFaceDepth = 0.99998474f;
// The first face lies one step below 1. The 60 faces of a ten-mip cube end at 1 - 60/65536, about
// 0.99908, well inside the depth range.
constexpr float kFaceDepthStep = 1.0f / 65536.0f;
constexpr int kFilterPoint = 0;
constexpr int kFilterTrilinear = 2;
constexpr int kLastFaceBit = 1 << 5;
constexpr int kOptionScratchHoldsFirstMip = 1;
constexpr float kBlurScale = 1.0f;
constexpr float kBlurRadius = 3.0f;
// The roughness ramp: mip u shows roughness u / 6; mips below two texels read this level.
constexpr float kRoughnessSteps = 6.0f;
constexpr float kRoughnessExponent = 1.9f;
constexpr float kSmallestMipLevel = 7.0f;
constexpr int kHighestRampLevel = 8;

// The cube directions at the four corners of each face's quad, as 3-component texture coordinates.
constexpr float kFaceCorners[kFaceCount][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct CubeHelperNames
{
    FastPropertyName texA = ShaderPropertyID("_TexA");
    FastPropertyName texB = ShaderPropertyID("_TexB");
    FastPropertyName value = ShaderPropertyID("_value");
    FastPropertyName mainTex = ShaderPropertyID("_MainTex");
    FastPropertyName level = ShaderPropertyID("_Level");
    FastPropertyName texel = ShaderPropertyID("_Texel");
    FastPropertyName scale = ShaderPropertyID("_Scale");
    FastPropertyName radius = ShaderPropertyID("_Radius");
};

// The function-local static looks the ids up on the first call, not during static initialisation.
const CubeHelperNames& Names()
{
    static const CubeHelperNames names;
    return names;
}

// Instance ids, not pointers, so CachedMaterial can find out that a material is gone and make
// another. 0 means none yet.
int32_t s_BlendMaterial = 0;
int32_t s_CopyMaterial = 0;
int32_t s_BlurMaterial = 0;

const InitCleanupRegistrar s_MaterialCleanup(nullptr, [](void*) { ForgetCubemapHelperMaterials(); }, 0);

// Resolves the cached id first and creates a material when that gives nothing. A missing shader
// stores 0 and returns null, so a later call tries the lookup again.
Material* CachedMaterial(int32_t& cache, const char* shaderName)
{
    if (Material* material = PPtr<Material>(cache))
        return material;
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), shaderName);
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kMaterialHideFlags) : nullptr;
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

bool MustClearBeforeDrawing()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasUsesLoadStoreActions && caps.clearRenderTargetsOnLoad;
}

// Halves the width once per mip and stops at 1: width 256 at mip 3 gives 32, width 4 at mip 3
// gives 1 instead of 0.
int MipSize(const RenderTexture& texture, int mip)
{
    return std::max(texture.GetWidth() >> mip, 1);
}

// The orthographic unit square, the target's vertical flip, the matrices and the back buffer back at
// the end.
class CubeHelperScope
{
public:
    // m_Matrices is initialised before the body runs, so it captures the caller's matrices before
    // the projection is replaced.
    CubeHelperScope(GfxDevice& device, const RenderTexture* target) : m_Matrices(device)
    {
        SetUnitOrthoProjection(device, kOrthoNear, kOrthoFar);
        device.SetProjectionFlipY(target != nullptr && !GetGraphicsCaps().hasUprightRenderTargets);
    }
    // The body runs before m_Matrices is destroyed, so the back buffer is bound first and the
    // matrices come back after it, on every way out of the calling function.
    ~CubeHelperScope() { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }
    CubeHelperScope(const CubeHelperScope&) = delete;
    CubeHelperScope& operator=(const CubeHelperScope&) = delete;

private:
    DeviceMatrixStateSaver m_Matrices;
};

// Copies one level of source into one mip of destination for the faces in faceMask. sourceLevel
// may be fractional, and z is a reference so that the depth keeps falling over successive calls;
// faces left out use up no depth step.
void CopyMip(GfxDevice& device, CubeFacePass& copy, RenderTexture* source, RenderTexture* destination, int destinationMip,
             float sourceLevel, int faceMask, float& z)
{
    const CubeHelperNames& names = Names();
    for (int face = 0; face < kFaceCount; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        SetSheetTexture(*copy.sheet, names.mainTex, source);
        copy.sheet->SetFloat(names.level, 0, sourceLevel);
        DrawCubeFace(device, copy, destination, destinationMip, face, z);
        z -= kFaceDepthStep;
    }
}

// The chain's level that shows roughness u / 6 at mip u of a cube of this size.
float RoughnessSourceLevel(int u, int size, int mipSize)
{
    // Below two texels the ramp is bypassed and a fixed level is returned.
    if (mipSize < 2)
        return kSmallestMipLevel;
    const float r = float(u) / kRoughnessSteps;
    // For size 128 and u = 3, r is 0.5 and c is about 68.6. The loop stops at f = 6, as 64 <=
    // 68.6, and the level becomes 5 + 4.6/64, about 5.07.
    const float c = std::pow(r, kRoughnessExponent) * float(size) * 2.0f;
    int f = kHighestRampLevel;
    while (f > 0 && std::ldexp(1.0f, f) > c)
        --f;
    const float low = std::ldexp(1.0f, f);
    // Linear between powers of two, this approximates log2(c) - 1. When c is below 2 the result is
    // negative, hence the clamp to level 0.
    const float level = float(f - 1) + (c - low) / (2.0f * low - low);
    return std::max(level, 0.0f);
}
} // namespace

// Just zeroes the ids and destroys no material; the next CachedMaterial call starts from the
// shader lookup.
void ForgetCubemapHelperMaterials()
{
    s_BlendMaterial = s_CopyMaterial = s_BlurMaterial = 0;
}

// The order matters: the face is bound before the optional clear, and the sheet is applied after
// SetPass and before the quad. The caller steps z itself.
void DrawCubeFace(GfxDevice& device, CubeFacePass& pass, RenderTexture* target, int mip, int face, float z)
{
    // face indexes kFaceCorners below. An invalid one returns before the target is bound and
    // leaves the sheet's values in place.
    if (face < 0 || face >= kFaceCount)
        return;
    RenderTexture::SetActive(target, mip, face, 0, 0);
    if (MustClearBeforeDrawing())
        device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 0), 1.0f, 0);
    const int32_t* channelMask = pass.material->SetPass(0, *pass.passContext);
    device.ApplyShaderProperties(*pass.sheet);
    // Emptied before the null check, so a pass that could not be set leaves no values behind for
    // the next face.
    pass.sheet->Clear(true);
    if (channelMask == nullptr)
        return;
    ChannelAssigns channels;
    channels.channelMask = uint32_t(*channelMask);
    // Vertices (0,0) (0,1) (1,1) (1,0) take corners 0, 3, 2, 1.
    static constexpr float kVertices[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The corner table runs around the quad the other way from the vertices. On face 0, vertex 1
    // at (0,1) takes corner 3, the direction (1,-1,1).
    static constexpr int kCornerOfVertex[4] = {0, 3, 2, 1};
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    for (int v = 0; v < 4; ++v)
    {
        const float* corner = kFaceCorners[face][kCornerOfVertex[v]];
        device.ImmediateTexCoordAll(corner[0], corner[1], corner[2]);
        device.ImmediateVertex(kVertices[v][0], kVertices[v][1], z);
    }
    device.ImmediateEnd();
}

// Each target mip reads both sources at its own mip number. Besides a missing shader or texture,
// an absent device or shared pass context also returns false, before anything is drawn.
bool BlendCubemaps(RenderTexture* a, RenderTexture* b, RenderTexture* target, float blend)
{
    Material* material = CachedMaterial(s_BlendMaterial, "Hidden/CubeBlend");
    if (material == nullptr || a == nullptr || b == nullptr || target == nullptr || !IsGfxDevicePresent() ||
        g_SharedPassContext == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    CubeHelperScope scope(device, target);
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    CubeFacePass pass{material, &sheet, g_SharedPassContext};
    const CubeHelperNames& names = Names();
    const float value = std::clamp(blend, 0.0f, 1.0f);
    float z = kFirstFaceDepth;
    int mip = 0;
    for (int size = target->GetWidth();; size /= 2, ++mip)
    {
        for (int face = 0; face < kFaceCount; ++face)
        {
            SetSheetTexture(sheet, names.texA, a);
            SetSheetTexture(sheet, names.texB, b);
            sheet.SetFloat(names.value, 0, value);
            sheet.SetFloat(names.level, 0, float(mip));
            DrawCubeFace(device, pass, target, mip, face, z);
            z -= kFaceDepthStep;
        }
        // Tested after drawing, so mip 0 is drawn in any case. A mipmapped target of width 4 gets
        // sizes 4, 2 and 1, then stops.
        if (!target->GetMipMap() || size < 2)
            break;
    }
    return true;
}

int ConvolveCubemap(RenderTexture* target, RenderTexture* scratch, int option, int faceMask, int firstMip, int lastMip,
                    bool remapRoughness)
{
    // 1. What the chain needs.
    Material* copyMaterial = CachedMaterial(s_CopyMaterial, "Hidden/CubeCopy");
    Material* blurMaterial = CachedMaterial(s_BlurMaterial, "Hidden/CubeBlur");
    if (target == nullptr || scratch == nullptr || copyMaterial == nullptr || blurMaterial == nullptr || !IsGfxDevicePresent() ||
        g_SharedPassContext == nullptr)
        return -1;
    // Point filtering keeps the blur's reads on single mips. The target keeps this mode on return
    // unless the chain is completed at the end.
    target->SetFilterMode(kFilterPoint);
    scratch->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    CubeHelperScope scope(device, target);
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    CubeFacePass copy{copyMaterial, &sheet, g_SharedPassContext};
    CubeFacePass blur{blurMaterial, &sheet, g_SharedPassContext};
    const CubeHelperNames& names = Names();
    const bool sameTexture = target == scratch;
    const int size = target->GetWidth();
    float z = kFirstFaceDepth;

    // 2. The blur chain: odd mips from the target into the scratch, even mips back.
    bool reachedOnePixel = false;
    if (size >= 2)
    {
        // A face spans -1 to 1 in cube coordinates, so 2 / size is one texel of mip 0, the first
        // source. Doubling keeps it in step with the source mip: 0.015625, then 0.03125 for size
        // 128.
        float texel = 2.0f / float(size);
        for (int i = 1, d = size / 2; d >= 1; ++i, d /= 2, texel *= 2.0f)
        {
            const bool odd = (i & 1) != 0;
            if (i < firstMip)
            {
                // When the chain resumes at an even mip, its source is an odd mip that must be in
                // the scratch. With firstMip 4, mip 3 is copied there first; with firstMip 3, the
                // source is mip 2, read straight from the target.
                if (i == firstMip - 1 && odd && !sameTexture && (option & kOptionScratchHoldsFirstMip) == 0)
                    CopyMip(device, copy, target, scratch, i, float(i), faceMask, z);
                continue;
            }
            // Stopping before the one-texel mip leaves reachedOnePixel false, which also rules out
            // the roughness remap.
            if (i > lastMip)
                break;
            RenderTexture* source = odd ? target : scratch;
            RenderTexture* destination = odd ? scratch : target;
            for (int face = 0; face < kFaceCount; ++face)
            {
                if ((faceMask & (1 << face)) == 0)
                    continue;
                SetSheetTexture(sheet, names.mainTex, source);
                sheet.SetFloat(names.texel, 0, texel);
                sheet.SetFloat(names.scale, 0, kBlurScale);
                sheet.SetFloat(names.radius, 0, kBlurRadius);
                // Each mip is blurred from the one just above it, so the mips have to be drawn in
                // rising order.
                sheet.SetFloat(names.level, 0, float(i - 1));
                DrawCubeFace(device, blur, destination, i, face, z);
                z -= kFaceDepthStep;
            }
            if (d == 1)
                reachedOnePixel = true;
        }
    }

    int result = 0;
    const int mipCount = target->CountMipmaps();
    // A texture cannot be remapped from itself: that reads the mips it writes.
    if (remapRoughness && reachedOnePixel && !sameTexture)
    {
        // 3. The whole chain into the scratch, then each mip from it at its roughness's level.
        for (int j = 0; j < mipCount; ++j)
        {
            // Odd mips from firstMip on were blurred into the scratch already, and copying them
            // from the target would overwrite that result. With firstMip 1, mips 0, 2, 4 and 6 of
            // an eight-mip chain are copied.
            if (j < firstMip || (j & 1) == 0)
                CopyMip(device, copy, target, scratch, j, float(j), faceMask, z);
        }
        // The ramp gives fractional levels: 5.07 has to mix levels 5 and 6, which point filtering
        // would not do.
        scratch->SetFilterMode(kFilterTrilinear);
        for (int u = 1; u < mipCount; ++u)
            CopyMip(device, copy, scratch, target, u, RoughnessSourceLevel(u, size, MipSize(*target, u)), faceMask, z);
        result = (faceMask & kLastFaceBit) != 0 ? 1 : 0;
    }
    else if (!sameTexture && size >= 2)
    {
        // 4. The odd mips come back from the scratch.
        int lastCopied = -1;
        // Starts at 1 at the lowest, because the blur leaves mip 0 alone; even mips were drawn
        // into the target directly.
        for (int i = std::max(firstMip, 1); i <= lastMip && i < mipCount; ++i)
        {
            if ((i & 1) == 0)
                continue;
            CopyMip(device, copy, scratch, target, i, float(i), faceMask, z);
            lastCopied = i;
        }
        // Completion here needs the last odd mip copied to be one texel wide, such as mip 7 of a
        // 128 cube, and face 5 in the mask. The other faces are not checked.
        result = lastCopied >= 0 && MipSize(*target, lastCopied) == 1 && (faceMask & kLastFaceBit) != 0 ? 1 : 0;
    }

    // 5. A complete chain is sampled between its mips.
    if (result == 1)
        target->SetFilterMode(kFilterTrilinear);
    return result;
}
