/*
 * Builds the view's reflected light in a target of its own and composites it into the light
 * target. The sky is laid down first as an opaque layer, the probes then blend over it by their
 * alpha, and pass 1 reads the result. The draws share state: the probe record in the property
 * writer, the quad switch in the pass context and the blend factors on the material, so a stage
 * sets what it needs before it draws. Unit orthographic matrices are the resting state, which a
 * probe drawn as a volume leaves and restores.
 */
#include "Runtime/Cameras/DeferredReflections.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraPropertyNames.h"
#include "Runtime/Cameras/CommandBufferEventLists.h"
#include "Runtime/Cameras/DeferredLightMeshes.h"
#include "Runtime/Cameras/DeferredLightingRules.h"
#include "Runtime/Cameras/DeferredLoopCommon.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kProbePass = 0;
constexpr int kCompositePass = 1;
// A probe without a blend distance still fades over this much, so its weight never divides by 0.
constexpr float kMinimumBlendDistance = 0.001f;

struct ReflectionNames
{
    FastPropertyName srcBlend = ShaderPropertyID("_SrcBlend");
    FastPropertyName dstBlend = ShaderPropertyID("_DstBlend");
    FastPropertyName lightAsQuad = ShaderPropertyID("_LightAsQuad");
    FastPropertyName reflections = ShaderPropertyID("_CameraReflectionsTexture");
};

const ReflectionNames& Names()
{
    static const ReflectionNames names;
    return names;
}

// The factors stay on the material after a draw, so the sky, the probes and the composite each
// call this first; a stage that skipped it would blend with the previous stage's factors.
void SetBlend(Material& material, int source, int destination)
{
    material.SetFloat(Names().srcBlend, float(source));
    material.SetFloat(Names().dstBlend, float(destination));
}

// One probe's values in slot 0; slot 1 only carries the blend distance in its position's w.
ReflectionProbeBlend ProbeValues(const Vector3f& center, const Vector3f& extent, int32_t textureID, const Vector4f& decode,
                                 const Vector3f& position, float boxProjection, float blendDistance)
{
    ReflectionProbeBlend blend;
    std::memset(&blend, 0, sizeof(blend));
    ReflectionProbeRecord& probe = blend.probes[0];
    for (int i = 0; i < 3; ++i)
    {
        probe.boxCenter[i] = center[i];
        probe.boxExtent[i] = extent[i];
        probe.position[i] = position[i];
    }
    probe.position[3] = boxProjection;
    probe.cubemap = TextureID(textureID);
    probe.hdrDecode[0] = decode.x;
    probe.hdrDecode[1] = decode.y;
    probe.hdrDecode[2] = decode.z;
    probe.hdrDecode[3] = decode.w;
    // A distance of 0, which the probe boxes pass, becomes 0.001; the sky's 1 stays 1.
    blend.probes[1].position[3] = std::max(blendDistance, kMinimumBlendDistance);
    blend.blendFactor = 1.0f;
    return blend;
}

void WriteProbeValues(DevicePropertyWriter& writer, const ReflectionProbeBlend& values)
{
    ReflectionProbeBlend::Write(writer, values);
    writer.FlushProperties();
}

// The sky's reflection over the whole view: the manager's default reflection, boundless.
void DrawSkyReflection(Material& material, const ReflectionProbeSceneData& probes, DevicePropertyWriter& writer,
                       ShaderPassContext& passContext)
{
    const ReflectionProbeBlendSlot& sky = probes.defaultBlend.slots[0];
    const float infinity = std::numeric_limits<float>::infinity();
    WriteProbeValues(writer, ProbeValues(Vector3f(0, 0, 0), Vector3f(infinity, infinity, infinity), sky.textureID, sky.hdrDecode,
                                         Vector3f(0, 0, 0), 0.0f, 1.0f));
    passContext.properties.SetFloat(Names().lightAsQuad, 0, 1.0f);
    SetBlend(material, kBlendOne, kBlendZero);
    // Without a sky texture the target keeps its cleared zeros, and the probes blend over black.
    if (sky.textureID != 0)
        DrawDeferredViewPass(material, kProbePass, passContext);
}

// Each active probe's box over the sky, the less important and the larger first, each blended in
// by its weight.
void DrawProbeVolumes(Material& material, const RenderLoopContext& context, const ReflectionProbeSceneData& probes,
                      DevicePropertyWriter& writer, ShaderPassContext& passContext)
{
    // Bounds and data are read by the same index, so the shorter array sets the limit.
    const size_t count = std::min(probes.bounds.size(), probes.data.size());
    if (count == 0)
        return;
    Mesh* cube = GetDeferredProbeVolumeMesh();
    dynamic_array<ReflectionProbeSortItem> order(MemoryLabel::TempJobAlloc);
    // The items point into probes.data, and the draw loop subtracts pointers to find a probe's
    // index again, so that array must not be resized until the loop ends.
    for (size_t i = 0; i < count; ++i)
        order.push_back(ReflectionProbeSortItem{&probes.data[i], probes.data[i].importance, probes.bounds[i].GetSize()});
    SortReflectionProbes(order.begin(), order.end());
    // A weight of 0.25 gives a quarter of this probe and three quarters of what lies beneath.
    // Later draws cover earlier ones, which is why the sort comes first.
    SetBlend(material, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);

    GfxDevice& device = GetGfxDevice();
    const Camera& camera = *context.camera;
    // The probe records carry no blend distance: every box ends sharply.
    const float blendDistance = 0.0f;
    for (const ReflectionProbeSortItem& item : order)
    {
        const size_t index = static_cast<size_t>(static_cast<const ReflectionProbeData*>(item.probe) - probes.data.data());
        const ReflectionProbeData& data = probes.data[index];
        const AABB& box = probes.bounds[index];
        const Vector3f grown = box.m_Extent + Vector3f(blendDistance, blendDistance, blendDistance);
        WriteProbeValues(writer, ProbeValues(box.m_Center, box.m_Extent, data.textureID, data.hdrDecode, data.position,
                                             data.boxProjection, blendDistance));
        // View space looks down negative z, so the sign is turned: a centre 10 units ahead has z =
        // -10 and depth 10.
        const float viewDepth = -context.worldToCamera.MultiplyPoint3(box.m_Center).z;
        // The box is tested as the sphere around its corners: half extents (2, 3, 6) give radius
        // 7, and at depth 5 that sphere spans -2 to 12. It can therefore reach a plane that the
        // box itself does not touch.
        const DeferredProbeVolumePlan plan = PlanDeferredProbeVolume(
            VolumeCrossesPlanes(viewDepth, Magnitude(grown), camera.GetNear(), camera.GetFar()));
        // The view quad also serves when there is no cube mesh. It draws under the resting
        // matrices, so this path has nothing to put back.
        if (plan.asQuad || cube == nullptr)
        {
            passContext.properties.SetFloat(Names().lightAsQuad, 0, 1.0f);
            DrawDeferredViewPass(material, kProbePass, passContext);
            continue;
        }
        passContext.properties.SetFloat(Names().lightAsQuad, 0, 0.0f);
        Matrix4x4f world;
        // Extents are half sizes, hence the doubling: a half extent of 3 becomes a scale of 6.
        world.SetTRS(box.m_Center, Quaternionf::identity, grown * 2.0f);
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetViewMatrix(context.worldToCamera);
        // Runs before SetPass because it draws with a material of its own, which would replace the
        // probe pass.
        if (plan.stencilPrePass)
            DrawVolumeStencilPrePass(device, *cube, world, kDeferredStencilNonBackground, false, passContext);
        const int32_t* channels = material.SetPass(kProbePass, passContext);
        if (channels != nullptr)
        {
            // Zeroing on every outcome wipes the write mask's bits wherever the box is rasterised,
            // so this volume's marks do not leak into the next one's test.
            const int outcome = plan.pass.zeroOnAllOutcomes ? kStencilOpZero : kStencilOpKeep;
            device.SetStencilState(
                MakeStencilState(device, plan.pass.readMask, plan.pass.writeMask, kFuncEqual, outcome, outcome), plan.pass.reference);
            // Back faces behind the surface where the box holds the near plane, else its front faces before it.
            device.SetDepthState(MakeDepthState(device, plan.backFacesDepthGreater ? kFuncGreater : kFuncLEqual));
            device.SetRasterState(MakeRasterState(device, plan.backFacesDepthGreater ? kCullFront : kCullBack));
            ChannelAssigns assigns;
            assigns.channelMask = static_cast<uint32_t>(*channels);
            DrawMeshNow(assigns, *cube, world, -1);
        }
        // Reached even when SetPass gave no channels, since the camera's matrices are already set
        // and the next probe may be a quad.
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
}
} // namespace

void DrawDeferredReflections(RenderLoopContext& context, Material& material, RenderTexture& cameraTarget,
                             RenderTexture& lightTarget, bool hdr, ShaderPassContext& passContext)
{
    const int format = DeferredReflectionsFormat(hdr, GetGraphicsCaps());
    RenderTexture* target =
        MakeDeferredTarget(cameraTarget.GetWidth(), cameraTarget.GetHeight(), format, true, "Deferred Reflections");
    if (target == nullptr)
    {
        ErrorString(Format("Failed to create RenderTexture with format %d", format));
        return;
    }
    context.owner->SetBuiltinTarget(kDeferredReflectionsBuiltinTarget, target);
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    RenderSurfaceHandle color = target->GetColorSurface();
    // The camera's depth surface brings the G-buffer's depth and stencil marks along for the probe
    // boxes to test against. For that reason the clear that follows touches colour only.
    RenderTexture::SetActiveMRT(1, &color, cameraTarget.GetDepthSurface(), &target, 0, -1, 0, 0);
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetUserFrontFaceInverted(false);
    camera.RunCommandBuffers(kCameraEventBeforeReflections, passContext);
    {
        // Saved until the end of this block, so the event after the reflections runs with the
        // matrices that were set on entry.
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, -1.0f, 100.0f);
        device.SetWorldMatrix(Matrix4x4f::identity);
        const ReflectionProbeSceneData& probes = context.scene->reflectionProbes;
        DevicePropertyWriter writer(device);
        DrawSkyReflection(material, probes, writer, passContext);
        DrawProbeVolumes(material, context, probes, writer, passContext);
        // The last probe volume leaves its stencil test on, which would also cut the draws that
        // follow.
        device.SetStencilState(MakeStencilState(device, 0xFF, 0xFF, kFuncDisabled, kStencilOpKeep, kStencilOpKeep), 0);
    }
    camera.RunCommandBuffers(kCameraEventAfterReflections, passContext);

    // Without a second pass the reflections stay in their own target and nothing is composited.
    if (material.GetPassCount() <= kCompositePass)
        return;
    // HDR adds the reflections to the light; otherwise source times target is stored, so 0.5 over
    // 0.5 gives 0.25. The shading loop blends its lights with the same factors.
    SetBlend(material, hdr ? kBlendOne : kBlendDstColor, hdr ? kBlendOne : kBlendZero);
    SetSheetTexture(passContext.properties, Names().reflections, target);
    // The last probe may have left this at 0 for its cube.
    passContext.properties.SetFloat(Names().lightAsQuad, 0, 1.0f);
    RenderSurfaceHandle lightColor = lightTarget.GetColorSurface();
    RenderTexture* lightTextures[1] = {&lightTarget};
    RenderTexture::SetActiveMRT(1, &lightColor, cameraTarget.GetDepthSurface(), lightTextures, 0, -1, 0, 0);
    DrawDeferredViewPass(material, kCompositePass, passContext);
}
