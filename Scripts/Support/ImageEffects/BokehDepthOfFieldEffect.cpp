/*
 * Blurs what lies out of focus for the camera on the same object. OnRenderImage limits the
 * settings, works out the focal depth and passes the curve to the material; WriteCircleOfConfusion
 * then writes the blur amounts into the source itself for the passes that follow. The frame goes
 * on to DiscBlur, a kernel blur, or to ComputeBokeh, which also collects points in a GPU buffer
 * and draws them over the blurred picture. The helpers share blurWidth and the inputs of
 * dofMaterial, so offsets must be set just before the blit that needs them.
 */
#include "Scripts/Support/ImageEffects/BokehDepthOfFieldEffect.h"

#include <algorithm>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::ComputeBuffer;
using TavixEngine::Graphics;
using TavixEngine::RenderTexture;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

// Methods absent from this table, such as SetOffsets, DiscBlur and ComputeBokeh, are plain C++
// helpers that are not registered.
VORTAN_CLASS_BEGIN(Support::BokehDepthOfFieldEffect, Support::kImage, Support::kNamespace, "BokehDepthOfFieldEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)");
    VORTAN_FIELD(showFocus, kVortanFieldAttrPublic);
    VORTAN_FIELD(focalDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(focusBandSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(aperture, kVortanFieldAttrPublic);
    VORTAN_FIELD(focusTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurSizeLimit, kVortanFieldAttrPublic);
    VORTAN_FIELD(fullResolution, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurKind, kVortanFieldAttrPublic);
    VORTAN_FIELD(sampleQuality, kVortanFieldAttrPublic);
    VORTAN_FIELD(blurNearSide, kVortanFieldAttrPublic);
    VORTAN_FIELD(nearOverlap, kVortanFieldAttrPublic);
    VORTAN_FIELD(depthBlurShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(dofMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehDrawShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(bokehThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(spawnHeuristic, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehSprite, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehSizeFactor, kVortanFieldAttrPublic);
    VORTAN_FIELD(bokehStrength, kVortanFieldAttrPublic);
    VORTAN_FIELD(focalDepth01, kVortanFieldAttrPrivate);
    VORTAN_FIELD(drawArgsBuffer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(pointsBuffer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blurWidth, kVortanFieldAttrPrivate);
    VORTAN_FIELD(cachedCamera, kVortanFieldAttrPrivate);
    VORTAN_FIELD(noOverlap, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReleaseBuffers, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CreateBuffers, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FocalDepth01, kVortanMethodAttrPrivate);
    VORTAN_METHOD(WriteCircleOfConfusion, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Halves by shifting, so 1080 becomes 540 and 135 becomes 67. The format is kept, so the copy
// holds the same range of values.
RenderTexture* TakeHalf(EffectTemporaries& temporaries, RenderTexture* of)
{
    return temporaries.Take(of->get_width() >> 1, of->get_height() >> 1, 0, of->get_format());
}
} // namespace

// The bokeh material and the buffers are made only with compute support and a blurKind of 1.
// OnRenderImage tests for them again and takes DiscBlur when they are absent.
bool BokehDepthOfFieldEffect::EnsureResources()
{
    VerifyDeviceSupport(true);
    dofMaterial = ValidateShaderMaterial(depthBlurShader, dofMaterial);
    if (computeSupported && blurKind == 1)
    {
        bokehMaterial = ValidateShaderMaterial(bokehDrawShader, bokehMaterial);
        CreateBuffers();
    }
    if (!supported)
        WarnDisabled();
    return supported;
}

void BokehDepthOfFieldEffect::OnEnable()
{
    ScreenEffectBase::OnEnable();
    cachedCamera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    // The circle of confusion depends on depth, so the camera has to supply a depth texture.
    AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth));
}

// Each pointer is nulled after its object is gone, so that EnsureResources and NoOverlap build new
// ones when the effect is enabled again.
void BokehDepthOfFieldEffect::OnDisable()
{
    ReleaseBuffers();
    DestroyMaterialIfAlive(dofMaterial);
    dofMaterial = nullptr;
    DestroyMaterialIfAlive(bokehMaterial);
    bokehMaterial = nullptr;
    if (EngineObject::IsAlive(noOverlap))
        EngineObject::DestroyImmediateNoAssets(noOverlap);
    noOverlap = nullptr;
}

void BokehDepthOfFieldEffect::ReleaseBuffers()
{
    if (drawArgsBuffer != nullptr)
        drawArgsBuffer->Release();
    drawArgsBuffer = nullptr;
    if (pointsBuffer != nullptr)
        pointsBuffer->Release();
    pointsBuffer = nullptr;
}

void BokehDepthOfFieldEffect::CreateBuffers()
{
    // Creation depends on null, so repeated calls keep the buffers in use until ReleaseBuffers
    // clears the pointers.
    if (drawArgsBuffer == nullptr)
    {
        drawArgsBuffer = VortanNew<ComputeBuffer>(1, kArgumentsStride, kArgumentsKind);
        // No vertices yet, one instance: the append count replaces the first before each draw.
        auto* arguments = System::ArrayOf<int32_t>::New(4);
        (*arguments)[0] = 0;
        (*arguments)[1] = 1;
        (*arguments)[2] = 0;
        (*arguments)[3] = 0;
        drawArgsBuffer->SetData(arguments);
    }
    if (pointsBuffer == nullptr)
        pointsBuffer = VortanNew<ComputeBuffer>(kPointCapacity, kPointStride, kAppendKind);
}

float BokehDepthOfFieldEffect::FocalDepth01(float worldDistance)
{
    return DistanceDepth01(VortanNotNull(cachedCamera), worldDistance);
}

void BokehDepthOfFieldEffect::SetOffsets(float x, float y, float z, float w)
{
    SetRoleVector(dofMaterial, EffectProperties::kBlurOffsets, Vector4(x, y, z, w));
}

// With blurNearSide and dilateForeground set, a half-size copy of the near amounts is blurred in
// both directions and fed to the dilating pass, which lets near objects blur past their outlines.
// If the pool refuses a texture on the way, the plain pass at the end is used instead.
void BokehDepthOfFieldEffect::WriteCircleOfConfusion(RenderTexture* target, bool dilateForeground)
{
    // Drops the texture of an earlier call, which may be back in the pool by now, before a pass
    // can read it.
    SetRoleTexture(dofMaterial, EffectProperties::kForegroundOverlap, nullptr);
    if (blurNearSide && dilateForeground)
    {
        EffectTemporaries temporaries;
        RenderTexture* first = TakeHalf(temporaries, target);
        RenderTexture* second = first != nullptr ? TakeHalf(temporaries, target) : nullptr;
        if (second != nullptr)
        {
            Graphics::BlitPass(target, first, dofMaterial, kNearCocPass);
            const float f = blurWidth * nearOverlap;
            // The direction lies in which of x and y holds the step, vertical here and horizontal
            // below; w is the same in both.
            SetOffsets(0.0f, f, 0.0f, f);
            Graphics::BlitPass(first, second, dofMaterial, kNearBlurPass);
            // Its last reader is done, so the pool can lend it again as result: the dilation needs
            // two half-size textures at a time, not three.
            temporaries.Release(first);
            SetOffsets(f, 0.0f, 0.0f, f);
            RenderTexture* result = TakeHalf(temporaries, target);
            if (result != nullptr)
            {
                Graphics::BlitPass(second, result, dofMaterial, kNearBlurPass);
                temporaries.Release(second);
                SetRoleTexture(dofMaterial, EffectProperties::kForegroundOverlap, result);
                // The target is drawn onto itself, so its old contents must survive being bound
                // for writing.
                EffectTemporaries::ExpectRestore(target);
                Graphics::BlitPass(target, target, dofMaterial, kDilatedCocPass);
                temporaries.Release(result);
                return;
            }
        }
        // No room for the dilation: the plain circle of confusion below.
    }
    EffectTemporaries::ExpectRestore(target);
    Graphics::BlitPass(target, target, dofMaterial, kCocPass);
}

void BokehDepthOfFieldEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!RunsThisFrame(source, destination, dofMaterial))
        return;
    VortanNotNull(source);
    if (cachedCamera == nullptr)
        cachedCamera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    // The limited values go back into the public fields, so an out-of-range setting stays changed
    // after this frame.
    aperture = std::max(aperture, 0.0f);
    blurSizeLimit = std::max(blurSizeLimit, kLeastBlurLimit);
    focusBandSize = std::clamp(focusBandSize, 0.0f, kMaxBandSize);
    // Set anew each frame because DiscBlur may double it; otherwise the doubling would pile up
    // from frame to frame.
    blurWidth = std::max(blurSizeLimit, 0.0f);

    // Depth as a fraction of the far plane: a target 30 units ahead with the far plane at 300
    // gives 0.1.
    if (focusTarget != nullptr)
        focalDepth01 = VortanNotNull(cachedCamera)->WorldToViewportPoint(focusTarget->get_position()).z / cachedCamera->get_farClipPlane();
    else
        focalDepth01 = FocalDepth01(focalDistance);
    // The third value rises faster than the aperture: 0 gives 0, 0.5 gives 1 and 0.75 gives 3. An
    // aperture of -1 would give -0.5, hence the lower limit above.
    SetRoleVector(dofMaterial, EffectProperties::kCurveParameters, Vector4(1.0f, focusBandSize, 1.0f / (1.0f - aperture) - 1.0f, focalDepth01));

    if (showFocus)
    {
        WriteCircleOfConfusion(source, true);
        Graphics::BlitPass(source, destination, dofMaterial, kFocusViewPass);
        return;
    }
    if (blurKind == 1 && EngineObject::IsAlive(bokehMaterial) && pointsBuffer != nullptr && drawArgsBuffer != nullptr)
        ComputeBokeh(source, destination);
    else
        DiscBlur(source, destination);
}

// DiscBlur passes no foreground, since its near side was dilated beforehand; ComputeBokeh passes
// the spread near mask.
void BokehDepthOfFieldEffect::Composite(RenderTexture* source, RenderTexture* lowResolution, TavixEngine::Texture* foreground,
                                        RenderTexture* destination, int32_t pass)
{
    SetRoleTexture(dofMaterial, EffectProperties::kLowResolution, lowResolution);
    SetRoleTexture(dofMaterial, EffectProperties::kForegroundOverlap, foreground);
    // Converts a width in low-resolution texels to full-size ones: 1920 over 960 with a blurWidth
    // of 2 gives 4.
    const float scale = static_cast<float>(source->get_width()) / static_cast<float>(lowResolution->get_width()) * blurWidth;
    SetOffsets(scale, scale, scale, scale);
    Graphics::BlitPass(source, destination, dofMaterial, pass);
}

void BokehDepthOfFieldEffect::DiscBlur(RenderTexture* source, RenderTexture* destination)
{
    source->set_filterMode(kBilinearFilter);
    // The full-size picture has twice as many texels across as the half-size one, so the same
    // spread needs twice the step. This comes before WriteCircleOfConfusion, which derives its own
    // blur from blurWidth.
    if (fullResolution)
        blurWidth *= 2.0f;
    WriteCircleOfConfusion(source, true);
    EffectTemporaries temporaries;
    RenderTexture* low = TakeHalf(temporaries, source);
    RenderTexture* low2 = low != nullptr ? TakeHalf(temporaries, source) : nullptr;
    if (low2 == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    const int32_t kernel = KernelPass();
    if (fullResolution)
    {
        // The directional blurs leave z at 0; the kernel pass gets a weight there, with a constant
        // for each resolution.
        SetOffsets(0.0f, blurWidth, kFullKernelWeight, blurWidth);
        Graphics::BlitPass(source, destination, dofMaterial, kernel);
    }
    else
    {
        SetOffsets(0.0f, blurWidth, kHalfKernelWeight, blurWidth);
        Graphics::BlitPass(source, low, dofMaterial, kDownsamplePass);
        Graphics::BlitPass(low, low2, dofMaterial, kernel);
        Composite(source, low2, nullptr, destination, UpsamplePass());
    }
    temporaries.Release(low);
    temporaries.Release(low2);
}

// Runs once blurWidth is final and before AppendPoints, because the material receives the number
// as it is now. The threshold is limited only in what is passed on; the field keeps its value.
void BokehDepthOfFieldEffect::PrepareBokeh(RenderTexture* blurredColour, RenderTexture* mask)
{
    SetRoleTexture(bokehMaterial, EffectProperties::kBlurredColour, blurredColour);
    SetRoleFloat(bokehMaterial, EffectProperties::kSpawnHeuristic, spawnHeuristic);
    SetRoleVector(bokehMaterial, EffectProperties::kBokehParameters, Vector4(bokehSizeFactor, bokehStrength, std::clamp(bokehThreshold, kLeastBokehThreshold, kMostBokehThreshold), blurWidth));
    SetRoleTexture(bokehMaterial, EffectProperties::kForegroundMask, mask);
}

// The result ends in small, and scratch is left with the half-done first direction. Callers may
// overwrite scratch at once but must keep small until the points are appended.
void BokehDepthOfFieldEffect::BlurColourSmall(RenderTexture* from, RenderTexture* small, RenderTexture* scratch)
{
    Graphics::BlitPass(from, small, dofMaterial, kBokehPrefilterPass);
    SetOffsets(0.0f, kPrefilterStep, 0.0f, kPrefilterStep);
    Graphics::BlitPass(small, scratch, dofMaterial, kBoxBlurPass);
    SetOffsets(kPrefilterStep, 0.0f, 0.0f, kPrefilterStep);
    Graphics::BlitPass(scratch, small, dofMaterial, kBoxBlurPass);
}

// One blit does two jobs: it fills the texture into and lets the shader append to pointsBuffer.
// The write binding is cleared right after, because DrawBokeh binds the same buffer for reading.
void BokehDepthOfFieldEffect::AppendPoints(RenderTexture* from, RenderTexture* into)
{
    Graphics::SetRandomWriteTarget(kPointsTarget, pointsBuffer);
    Graphics::BlitPass(from, into, bokehMaterial, kAppendPass);
    Graphics::ClearRandomWriteTargets();
}

// The mask goes down into scratch and across back into near, so near holds the spread version
// afterwards and the half-size path can give it to Composite. Whatever scratch held is lost.
void BokehDepthOfFieldEffect::SpreadForeground(RenderTexture* near, RenderTexture* scratch, RenderTexture* into, float f)
{
    SetOffsets(0.0f, f, 0.0f, f);
    Graphics::BlitPass(near, scratch, dofMaterial, kNearBlurPass);
    SetOffsets(f, 0.0f, 0.0f, f);
    Graphics::BlitPass(scratch, near, dofMaterial, kNearBlurPass);
    Graphics::BlitPass(near, into, dofMaterial, kNearCompositePass);
}

// The number of points is known only on the GPU, so the draw takes it from drawArgsBuffer: after
// 250 appended points the four arguments are 250, 1, 0, 0.
void BokehDepthOfFieldEffect::DrawBokeh(RenderTexture* target, int32_t pass, RenderTexture* sizeOf)
{
    Graphics::SetRenderTarget(target);
    // The count must reach the arguments before the draw reads them.
    ComputeBuffer::CopyCount(pointsBuffer, drawArgsBuffer, 0);
    bokehMaterial->SetBufferById(PropertyId(EffectProperties::kPointBuffer), pointsBuffer);
    SetRoleTexture(bokehMaterial, EffectProperties::kMainTexture, bokehSprite);
    SetRoleVector(bokehMaterial, EffectProperties::kScreen, Vector4(1.0f / static_cast<float>(sizeOf->get_width()),
                                                                             1.0f / static_cast<float>(sizeOf->get_height()), blurWidth, 0.0f));
    // Comes after the inputs, since the draw below names no material and uses what this call has
    // bound.
    bokehMaterial->SetPass(pass);
    Graphics::DrawProceduralIndirect(static_cast<TavixEngine::MeshTopology>(kPointTopology), drawArgsBuffer, 0);
}

// A single clear texel stands for an empty foreground. It is built on first need and kept until
// OnDisable.
TavixEngine::Texture* BokehDepthOfFieldEffect::NoOverlap()
{
    if (!EngineObject::IsAlive(noOverlap))
    {
        noOverlap = VortanNew<TavixEngine::Texture2D>(1, 1, kClearTexelFormat, false, true);
        noOverlap->SetPixel(0, 0, TavixEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
        noOverlap->Apply();
        noOverlap->set_hideFlags(TavixEngine::HideFlags::DontSave);
    }
    return noOverlap;
}

// Both sizes follow one order: circle of confusion, small blurred colour, points, near side, two
// blur directions, then the points drawn on top. Drawing them last keeps their shapes out of the
// blur.
void BokehDepthOfFieldEffect::ComputeBokeh(RenderTexture* source, RenderTexture* destination)
{
    EffectTemporaries temporaries;
    if (fullResolution)
    {
        // Raised before f and the material inputs are derived from it.
        blurWidth = std::max(blurWidth, kLeastBlurLimit);
        const float f = blurWidth * nearOverlap;
        RenderTexture* layer = temporaries.Take(source->get_width(), source->get_height(), 0, source->get_format());
        RenderTexture* result = layer != nullptr ? temporaries.Take(source->get_width(), source->get_height(), 0, source->get_format()) : nullptr;
        WriteCircleOfConfusion(source, false);
        RenderTexture* small1 = result != nullptr ? TakeHalf(temporaries, source) : nullptr;
        RenderTexture* small2 = small1 != nullptr ? TakeHalf(temporaries, source) : nullptr;
        // Each take depends on the one before, so small2 is null if any of the four failed.
        if (small2 == nullptr)
        {
            Graphics::Blit(source, destination);
            return;
        }
        BlurColourSmall(source, small1, small2);
        if (blurNearSide)
            Graphics::BlitPass(source, small2, dofMaterial, kNearCocPass);
        PrepareBokeh(small1, blurNearSide ? small2 : nullptr);
        AppendPoints(source, layer);
        // The points have been appended, so small1 is no longer needed as blurred colour and
        // serves as scratch; this cannot move above AppendPoints.
        if (blurNearSide)
            SpreadForeground(small2, small1, layer, f);
        Graphics::BlitPass(layer, result, dofMaterial, kCopyPass);
        SetOffsets(blurWidth, 0.0f, 0.0f, blurWidth);
        // The source is the scratch texture between the two directions. Its picture is gone after
        // this, and DrawBokeh uses it only for its size.
        Graphics::BlitPass(layer, source, dofMaterial, kCocBlurPass);
        SetOffsets(0.0f, blurWidth, 0.0f, blurWidth);
        Graphics::BlitPass(source, result, dofMaterial, kCocBlurFinalPass);
        DrawBokeh(result, kDrawFullPass, source);
        Graphics::Blit(result, destination);
        temporaries.Release(result);
        temporaries.Release(small1);
        temporaries.Release(small2);
        temporaries.Release(layer);
        return;
    }

    // For a 1920 wide source, low, low2 and near are 960 wide, small1 and small2 480.
    RenderTexture* low = TakeHalf(temporaries, source);
    RenderTexture* low2 = low != nullptr ? TakeHalf(temporaries, source) : nullptr;
    const float f = blurWidth * nearOverlap;
    WriteCircleOfConfusion(source, false);
    source->set_filterMode(kBilinearFilter);
    RenderTexture* small1 = low2 != nullptr ? TakeHalf(temporaries, low) : nullptr;
    RenderTexture* small2 = small1 != nullptr ? TakeHalf(temporaries, low) : nullptr;
    RenderTexture* near = small2 != nullptr && blurNearSide ? TakeHalf(temporaries, source) : nullptr;
    // A null near is a failure only when blurNearSide is set; otherwise it was never asked for.
    if (small2 == nullptr || (blurNearSide && near == nullptr))
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::BlitPass(source, low, dofMaterial, kDownsamplePass);
    BlurColourSmall(low, small1, small2);
    if (blurNearSide)
        Graphics::BlitPass(source, near, dofMaterial, kNearCocPass);
    PrepareBokeh(small1, near);
    AppendPoints(low, low2);
    // The append pass was the last to read these two.
    temporaries.Release(small1);
    temporaries.Release(small2);
    // Its colour has been used by now, so low is scratch from here on, first for the near mask and
    // then for the blur from low2 and back.
    if (blurNearSide)
        SpreadForeground(near, low, low2, f);
    SetOffsets(blurWidth, 0.0f, 0.0f, blurWidth);
    Graphics::BlitPass(low2, low, dofMaterial, kCocBlurPass);
    SetOffsets(0.0f, blurWidth, 0.0f, blurWidth);
    Graphics::BlitPass(low, low2, dofMaterial, kCocBlurPass);
    DrawBokeh(low2, kDrawHalfPass, low2);
    // Without a near side the clear texel is bound, so the composite pass reads zeros as its
    // foreground.
    Composite(source, low2, near != nullptr ? near : NoOverlap(), destination, kBokehCompositePass);
    if (near != nullptr)
        temporaries.Release(near);
    temporaries.Release(low);
    temporaries.Release(low2);
}
