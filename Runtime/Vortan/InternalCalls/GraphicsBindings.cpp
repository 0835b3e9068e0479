/*
 * Script calls for mesh draws, blits, random-write targets and GL primitives become work on the
 * current graphics device here. An _Impl function resolves its script objects to native ones,
 * makes its checks, and forwards to the device or a shared drawing helper;
 * RegisterGraphicsBindings pairs it with its declared script call. DrawMeshNow2 and GL.Begin read
 * the pass record left by the last SetPass, so that call has to come first. Blits and the sky
 * clear depend on the shared pass context instead and quietly do nothing without it. The only
 * state kept here is the set of GL matrix stacks: push copies the device's matrices in, pop writes
 * the stack tops back to the device.
 */
#include "Runtime/Vortan/InternalCalls/GraphicsBindings.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ComputeBuffer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/MatrixStack.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"

using namespace BindingReceivers;

namespace
{
// The engine's limit for one instanced mesh draw.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;
// Depth range that GL.LoadOrtho hands to the projection. It spans both sides of zero, so vertices
// drawn at z = 0 fall inside it.
constexpr float kGLOrthoNear = -1.0f;
constexpr float kGLOrthoFar = 100.0f;
// Used wherever a blit or render target takes a cube face but none is meant. It is negative so
// that it cannot be mistaken for a face index, which counts from 0.
constexpr int kNoCubeFace = -1;
constexpr float kUnscaledBorders = 1.0f;

// GL.Begin's modes and the device primitive each selects.
enum GLBeginMode : int32_t
{
    // The numbers come from the script side and equal OpenGL's own GL_LINES, GL_TRIANGLES,
    // GL_TRIANGLE_STRIP and GL_QUADS. They have gaps and must not be renumbered.
    kGLLines = 1,
    kGLTriangles = 4,
    kGLTriangleStrip = 5,
    kGLQuads = 7,
};

// Main thread only, as every script call.
GLMatrixStacks s_GLMatrices;

// Returned as a pointer because the global may be unset; callers test it before they dereference
// it.
ShaderPassContext* PassContext()
{
    return g_SharedPassContext;
}

// The shader the last SetPass applied, or null when there was none or it is gone.
Shader* ImmediateShader()
{
    // The pass record holds the shader by instance ID, not by pointer, so a shader destroyed since
    // SetPass looks up as null instead of leaving a stale address. ID 0 stands for no shader.
    const ScriptImmediatePass& pass = GetScriptImmediatePass();
    return pass.shaderInstanceID != 0 ? DynamicObjectCast<Shader>(InstanceIDToObject(pass.shaderInstanceID)) : nullptr;
}

// Rebuilds the channel assignment from the mask that the last SetPass stored. Just the mask is
// filled in; the rest stays as the default constructor left it.
ChannelAssigns ImmediateChannels()
{
    ChannelAssigns channels;
    channels.channelMask = GetScriptImmediatePass().channelMask;
    return channels;
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2_Impl(ScriptingObject* mesh, Matrix4x4f& matrix, int32_t submeshIndex)
{
    // Tested before the mesh is resolved, so a call with neither a pass nor a mesh logs this error
    // and does not raise.
    if (ImmediateShader() == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    Mesh& native = Receiver<Mesh>(mesh);
    GfxDevice& device = GetGfxDevice();
    // Has to be a copy: the device's view may be replaced two steps below, and this value is what
    // puts it back after the draw.
    const Matrix4x4f savedView = device.GetViewMatrix();
    // Without a registry or a current camera the draw goes ahead with the view the device already
    // has.
    CameraRegistry* registry = GetCameraRegistry();
    if (Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr)
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    DrawMeshNow(ImmediateChannels(), native, matrix, submeshIndex);
    device.SetViewMatrix(savedView);
}

void Graphics_DrawProceduralIndirect_Impl(int32_t topology, ScriptingObject* bufferWithArgs, int32_t argsOffset)
{
    // Both a null script object and one whose native buffer was released give null here, so one
    // test covers the two cases.
    const ComputeBuffer* buffer = GetScriptingNativeRecord<ComputeBuffer>(bufferWithArgs);
    if (buffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    DrawProceduralIndirect(static_cast<GfxPrimitiveType>(topology), buffer->GetBufferID(), static_cast<uint32_t>(argsOffset));
}

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount_Impl()
{
    return kMaxDrawMeshInstanceCount;
}

// Texture and material may each be null and are passed on as null; DrawGUITexture receives the
// borders in the order left, right, top, bottom.
void Graphics_DrawTexture_Impl(ScriptDrawTextureArguments& arguments)
{
    DrawGUITexture(arguments.screenRectangle, NativeOrNull<Texture>(arguments.texture), arguments.sourceRectangle, arguments.borderLeft,
                   arguments.borderRight, arguments.borderTop, arguments.borderBottom, arguments.tint, kUnscaledBorders,
                   NativeOrNull<Material>(arguments.drawMaterial), arguments.passIndex);
}

void Graphics_Blit_Impl(ScriptingObject* source, ScriptingObject* dest)
{
    // The copy material and the pass context are both needed. If either is missing the blit is
    // dropped without a log or an exception.
    Material* copy = GetBlitCopyMaterial();
    if (copy == nullptr || PassContext() == nullptr)
        return;
    // Pass -1 runs all passes of the copy material, and the flag asks for the destination to be
    // set as render target.
    BlitWithMaterial(*PassContext(), NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(dest), *copy, -1, kBlitSetRenderTarget,
                     kNoCubeFace);
}

// Shared by the two material blits. The raise does not return, so callers can rely on the
// reference being to a real material.
Material& BlitMaterialOrRaise(ScriptingObject* material)
{
    Material* native = NativeOrNull<Material>(material);
    if (native == nullptr)
        RaiseArgumentException("material is null");
    return *native;
}

void Graphics_Internal_BlitMaterial_Impl(ScriptingObject* source, ScriptingObject* dest, ScriptingObject* material, int32_t pass, bool setRT)
{
    // Resolved before the context test, so a null material raises even when there is no context to
    // draw with.
    Material& native = BlitMaterialOrRaise(material);
    if (PassContext() == nullptr)
        return;
    // With setRT false the flags are 0, which leaves out the request to set the destination as
    // render target.
    BlitWithMaterial(*PassContext(), NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(dest), native, pass,
                     setRT ? kBlitSetRenderTarget : 0, kNoCubeFace);
}

void Graphics_Internal_BlitMultiTap_Impl(ScriptingObject* source, ScriptingObject* dest, ScriptingObject* material, ScriptingArray* offsets)
{
    Material& native = BlitMaterialOrRaise(material);
    // Argument errors come first, material and then offsets; only after them may a missing context
    // end the call silently.
    if (offsets == nullptr)
        RaiseArgumentException("offsets is null");
    if (PassContext() == nullptr)
        return;
    const uint32_t count = ScriptingArrayLength(offsets);
    // Points straight into the script array, so nothing is copied. An empty array has no element 0
    // to take the address of, hence null together with a count of 0.
    const Vector2f* first = count > 0 ? static_cast<const Vector2f*>(ScriptingArrayElementPtr(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(*PassContext(), NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(dest), native, static_cast<int>(count),
                               first, kNoCubeFace);
}

void Graphics_Internal_SetNullRT_Impl()
{
    RenderTexture::SetActive(nullptr, 0, kNoCubeFace, 0, 0);
}

void Graphics_ClearRandomWriteTargets_Impl()
{
    GetGfxDevice().ClearRandomWriteTargets();
}

void Graphics_Internal_SetRandomWriteTargetBuffer_Impl(int32_t index, ScriptingObject* buffer, bool preserveCounterValue)
{
    // Index 0 is accepted despite the wording of the message. With 8 targets, 0 to 7 pass, while
    // -1 and 8 raise.
    if (index < 0)
        RaiseOutOfRangeException("index must be positive");
    const int32_t targetCount = GetGraphicsCaps().maxRandomWriteTargets;
    if (index >= targetCount)
        RaiseOutOfRangeException("index (%d) must be less than the number of random write targets (%d)", index, targetCount);
    ComputeBuffer* native = GetScriptingNativeRecord<ComputeBuffer>(buffer);
    // The null test is needed here because the raise for a missing buffer comes only afterwards.
    // Both index checks have passed by now, so a bad index leaves the counter untouched.
    if (!preserveCounterValue && native != nullptr)
        native->SetCounterValue(0);
    if (native == nullptr)
        RaiseNullException("GetRef");
    GetGfxDevice().SetRandomWriteTargetBuffer(index, native->GetBufferID());
}

void GL_Vertex3_Impl(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
// Sets the coordinate for all texture units at once, whereas MultiTexCoord2 sets the given unit
// only. Scripts supply two components, so the third is 0.
void GL_TexCoord2_Impl(float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f); }
void GL_MultiTexCoord2_Impl(int32_t unit, float x, float y) { GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f); }

void GL_BeginInternal_Impl(int32_t mode)
{
    GfxPrimitiveType primitive;
    switch (mode)
    {
    case kGLLines: primitive = kPrimitiveLines; break;
    case kGLTriangles: primitive = kPrimitiveTriangles; break;
    case kGLTriangleStrip: primitive = kPrimitiveTriangleStrip; break;
    case kGLQuads: primitive = kPrimitiveQuads; break;
    // Raises before the device is touched, so a bad mode starts no primitive batch.
    default: RaiseEngineException("Invalid mode for GL.Begin");
    }
    // Read at this moment, so the SetPass meant for these primitives must come before GL.Begin.
    const ChannelAssigns channels = ImmediateChannels();
    GetGfxDevice().ImmediateBegin(primitive, &channels);
}

void GL_End_Impl() { GetGfxDevice().ImmediateEnd(); }
void GL_LoadOrtho_Impl() { SetUnitOrthoProjection(GetGfxDevice(), kGLOrthoNear, kGLOrthoFar); }

void GL_INTERNAL_CALL_LoadProjectionMatrix_Impl(Matrix4x4f& matrix)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(matrix);
    // The combined matrix is derived from the projection, so it is refreshed once the new
    // projection is in place.
    device.UpdateViewProjectionMatrix();
}

// The projection stays as it was. Setting the view also resets the world matrix, as
// GL_PopMatrix_Impl notes, so both transforms ahead of the projection are cleared.
void GL_LoadIdentity_Impl() { GetGfxDevice().SetViewMatrix(Matrix4x4f::identity); }

// Stores copies of all three matrices and leaves the device's own values alone.
void GL_PushMatrix_Impl()
{
    GfxDevice& device = GetGfxDevice();
    s_GLMatrices.Push(device.GetWorldMatrix(), device.GetViewMatrix(), device.GetProjectionMatrix());
}

void GL_PopMatrix_Impl()
{
    // Comes before the tops are read: the device receives what is on top after the pop.
    s_GLMatrices.Pop();
    GfxDevice& device = GetGfxDevice();
    // Projection, view, world: setting the view resets the world matrix.
    device.SetProjectionMatrix(s_GLMatrices.ProjectionTop());
    device.SetViewMatrix(s_GLMatrices.ViewTop());
    device.SetWorldMatrix(s_GLMatrices.WorldTop());
}

void GL_INTERNAL_CALL_GetGPUProjectionMatrix_Impl(Matrix4x4f& projection, bool renderIntoTexture, Matrix4x4f& result)
{
    // Converting a copy keeps the caller's projection unchanged and lets projection and result be
    // the same matrix.
    Matrix4x4f converted = projection;
    const bool glClipSpace = GetGraphicsCaps().usesGLClipSpace;
    // With GL clip space the render-into-texture request is ignored: true becomes false. Otherwise
    // it is passed on as given.
    GetRealGfxDevice().CalculateDeviceProjectionMatrix(converted, glClipSpace, glClipSpace ? false : renderIntoTexture);
    result = converted;
}

void GL_ClearWithSkybox_Impl(bool clearDepth, ScriptingObject* camera)
{
    const Camera* native = NativeOrNull<Camera>(camera);
    // A missing or destroyed camera is skipped silently here, not reported as an exception.
    if (native == nullptr || PassContext() == nullptr)
        return;
    native->ClearWithSkybox(clearDepth, *PassContext());
}

void Gizmos_INTERNAL_CALL_DrawLine_Impl(Vector3f& /*from*/, Vector3f& /*to*/) {}
void Gizmos_INTERNAL_CALL_DrawSphere_Impl(Vector3f& /*center*/, float /*radius*/) {}
void Gizmos_INTERNAL_set_color_Impl(ColorRGBAf& /*color*/) {}
} // namespace

void ResetScriptGLMatrixStacks()
{
    s_GLMatrices.Reset();
}

void RegisterGraphicsBindings()
{
    // Clears the stacks before any script call is bound, so registering again also drops matrices
    // that were pushed earlier.
    s_GLMatrices.Reset();
    // The template argument is the declaration from the header, which carries the script-side name
    // and signature; the function pointer has to match that signature.
    RegisterInternalCall<Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(&Graphics_INTERNAL_CALL_Internal_DrawMeshNow2_Impl);
    RegisterInternalCall<Graphics_DrawProceduralIndirect>(&Graphics_DrawProceduralIndirect_Impl);
    RegisterInternalCall<Graphics_Internal_GetMaxDrawMeshInstanceCount>(&Graphics_Internal_GetMaxDrawMeshInstanceCount_Impl);
    RegisterInternalCall<Graphics_DrawTexture>(&Graphics_DrawTexture_Impl);
    RegisterInternalCall<Graphics_Blit>(&Graphics_Blit_Impl);
    RegisterInternalCall<Graphics_Internal_BlitMaterial>(&Graphics_Internal_BlitMaterial_Impl);
    RegisterInternalCall<Graphics_Internal_BlitMultiTap>(&Graphics_Internal_BlitMultiTap_Impl);
    RegisterInternalCall<Graphics_Internal_SetNullRT>(&Graphics_Internal_SetNullRT_Impl);
    RegisterInternalCall<Graphics_ClearRandomWriteTargets>(&Graphics_ClearRandomWriteTargets_Impl);
    RegisterInternalCall<Graphics_Internal_SetRandomWriteTargetBuffer>(&Graphics_Internal_SetRandomWriteTargetBuffer_Impl);
    RegisterInternalCall<GL_Vertex3>(&GL_Vertex3_Impl);
    RegisterInternalCall<GL_TexCoord2>(&GL_TexCoord2_Impl);
    RegisterInternalCall<GL_MultiTexCoord2>(&GL_MultiTexCoord2_Impl);
    RegisterInternalCall<GL_BeginInternal>(&GL_BeginInternal_Impl);
    RegisterInternalCall<GL_End>(&GL_End_Impl);
    RegisterInternalCall<GL_LoadOrtho>(&GL_LoadOrtho_Impl);
    RegisterInternalCall<GL_INTERNAL_CALL_LoadProjectionMatrix>(&GL_INTERNAL_CALL_LoadProjectionMatrix_Impl);
    RegisterInternalCall<GL_LoadIdentity>(&GL_LoadIdentity_Impl);
    RegisterInternalCall<GL_PushMatrix>(&GL_PushMatrix_Impl);
    RegisterInternalCall<GL_PopMatrix>(&GL_PopMatrix_Impl);
    RegisterInternalCall<GL_INTERNAL_CALL_GetGPUProjectionMatrix>(&GL_INTERNAL_CALL_GetGPUProjectionMatrix_Impl);
    RegisterInternalCall<GL_ClearWithSkybox>(&GL_ClearWithSkybox_Impl);
    RegisterInternalCall<Gizmos_INTERNAL_CALL_DrawLine>(&Gizmos_INTERNAL_CALL_DrawLine_Impl);
    RegisterInternalCall<Gizmos_INTERNAL_CALL_DrawSphere>(&Gizmos_INTERNAL_CALL_DrawSphere_Impl);
    RegisterInternalCall<Gizmos_INTERNAL_set_color>(&Gizmos_INTERNAL_set_color_Impl);
}
