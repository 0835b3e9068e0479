#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Drawing from scripts outside the renderers ("TavixEngine.Graphics", "TavixEngine.GL",
// "TavixEngine.Gizmos"): mesh and texture draws now, blits, random-write targets, and the immediate
// primitives and matrices of GL straight on the current device. Mesh draws and GL primitives use the
// pass the last Material.SetPass left (MaterialBindings.h). Graphics.Internal_SetRTSimple and
// GL.Internal_Clear live with the render-texture bindings.

// The record Graphics.DrawTexture passes by reference, field by field (80 bytes).
struct ScriptDrawTextureArguments
{
    Rectf screenRectangle;
    ScriptingObject* texture;
    Rectf sourceRectangle;
    int32_t borderLeft;
    int32_t borderRight;
    int32_t borderTop;
    int32_t borderBottom;
    ColorRGBA32 tint;
    ScriptingObject* drawMaterial;
    int32_t passIndex;
};
static_assert(sizeof(ScriptDrawTextureArguments) == 80, "the managed InternalDrawTextureArguments");

// Logs "DrawMesh requires material.SetPass before!" and draws nothing until a pass was set; a null
// mesh raises NullReferenceException. The view matrix follows the current camera for the draw.
VORTAN_DECLARE_INTERNAL_CALL(Graphics_INTERNAL_CALL_Internal_DrawMeshNow2,
                             "TavixEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(TavixEngine.Mesh,TavixEngine.Matrix4x4&,System.Int32)",
                             void(ScriptingObject* mesh, Matrix4x4f& matrix, int32_t submeshIndex))
// A null or released buffer logs "Graphics.DrawProceduralIndirect with null buffer".
VORTAN_DECLARE_INTERNAL_CALL(Graphics_DrawProceduralIndirect,
                             "TavixEngine.Graphics::DrawProceduralIndirect(TavixEngine.MeshTopology,TavixEngine.ComputeBuffer,System.Int32)",
                             void(int32_t topology, ScriptingObject* bufferWithArgs, int32_t argsOffset))
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_GetMaxDrawMeshInstanceCount, "TavixEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()",
                             int32_t())
VORTAN_DECLARE_INTERNAL_CALL(Graphics_DrawTexture, "TavixEngine.Graphics::DrawTexture(TavixEngine.InternalDrawTextureArguments&)",
                             void(ScriptDrawTextureArguments& arguments))
// Through the hidden copy material; either texture may be null (null is the back buffer).
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Blit, "TavixEngine.Graphics::Blit(TavixEngine.Texture,TavixEngine.RenderTexture)",
                             void(ScriptingObject* source, ScriptingObject* dest))
// ArgumentException "material is null"; pass -1 runs every pass.
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_BlitMaterial,
                             "TavixEngine.Graphics::Internal_BlitMaterial(TavixEngine.Texture,TavixEngine.RenderTexture,TavixEngine.Material,"
                             "System.Int32,System.Boolean)",
                             void(ScriptingObject* source, ScriptingObject* dest, ScriptingObject* material, int32_t pass, bool setRT))
// ArgumentException "material is null" / "offsets is null".
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_BlitMultiTap,
                             "TavixEngine.Graphics::Internal_BlitMultiTap(TavixEngine.Texture,TavixEngine.RenderTexture,TavixEngine.Material,"
                             "TavixEngine.Vector2[])",
                             void(ScriptingObject* source, ScriptingObject* dest, ScriptingObject* material, ScriptingArray* offsets))
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_SetNullRT, "TavixEngine.Graphics::Internal_SetNullRT()", void())
VORTAN_DECLARE_INTERNAL_CALL(Graphics_ClearRandomWriteTargets, "TavixEngine.Graphics::ClearRandomWriteTargets()", void())
// IndexOutOfRangeException for a negative index or one past the device's targets; NullReferenceException
// "GetRef" for a buffer without its native buffer. Without preserveCounterValue the counter is reset.
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_SetRandomWriteTargetBuffer,
                             "TavixEngine.Graphics::Internal_SetRandomWriteTargetBuffer(System.Int32,TavixEngine.ComputeBuffer,System.Boolean)",
                             void(int32_t index, ScriptingObject* buffer, bool preserveCounterValue))

VORTAN_DECLARE_INTERNAL_CALL(GL_Vertex3, "TavixEngine.GL::Vertex3(System.Single,System.Single,System.Single)", void(float x, float y, float z))
VORTAN_DECLARE_INTERNAL_CALL(GL_TexCoord2, "TavixEngine.GL::TexCoord2(System.Single,System.Single)", void(float x, float y))
VORTAN_DECLARE_INTERNAL_CALL(GL_MultiTexCoord2, "TavixEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)",
                             void(int32_t unit, float x, float y))
// Modes 1 (lines), 4 (triangles), 5 (triangle strip), 7 (quads); any other raises TavixException
// "Invalid mode for GL.Begin".
VORTAN_DECLARE_INTERNAL_CALL(GL_BeginInternal, "TavixEngine.GL::BeginInternal(System.Int32)", void(int32_t mode))
VORTAN_DECLARE_INTERNAL_CALL(GL_End, "TavixEngine.GL::End()", void())
VORTAN_DECLARE_INTERNAL_CALL(GL_LoadOrtho, "TavixEngine.GL::LoadOrtho()", void())
VORTAN_DECLARE_INTERNAL_CALL(GL_INTERNAL_CALL_LoadProjectionMatrix, "TavixEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(TavixEngine.Matrix4x4&)",
                             void(Matrix4x4f& matrix))
VORTAN_DECLARE_INTERNAL_CALL(GL_LoadIdentity, "TavixEngine.GL::LoadIdentity()", void())
// The device's world, view and projection matrices on three stacks of 16 slots.
VORTAN_DECLARE_INTERNAL_CALL(GL_PushMatrix, "TavixEngine.GL::PushMatrix()", void())
VORTAN_DECLARE_INTERNAL_CALL(GL_PopMatrix, "TavixEngine.GL::PopMatrix()", void())
VORTAN_DECLARE_INTERNAL_CALL(GL_INTERNAL_CALL_GetGPUProjectionMatrix,
                             "TavixEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix(TavixEngine.Matrix4x4&,System.Boolean,TavixEngine.Matrix4x4&)",
                             void(Matrix4x4f& projection, bool renderIntoTexture, Matrix4x4f& result))
// The camera's sky, or its background colour when it has none.
VORTAN_DECLARE_INTERNAL_CALL(GL_ClearWithSkybox, "TavixEngine.GL::ClearWithSkybox(System.Boolean,TavixEngine.Camera)",
                             void(bool clearDepth, ScriptingObject* camera))

// Gizmos are not drawn in the player: all three do nothing.
VORTAN_DECLARE_INTERNAL_CALL(Gizmos_INTERNAL_CALL_DrawLine, "TavixEngine.Gizmos::INTERNAL_CALL_DrawLine(TavixEngine.Vector3&,TavixEngine.Vector3&)",
                             void(Vector3f& from, Vector3f& to))
VORTAN_DECLARE_INTERNAL_CALL(Gizmos_INTERNAL_CALL_DrawSphere, "TavixEngine.Gizmos::INTERNAL_CALL_DrawSphere(TavixEngine.Vector3&,System.Single)",
                             void(Vector3f& center, float radius))
VORTAN_DECLARE_INTERNAL_CALL(Gizmos_INTERNAL_set_color, "TavixEngine.Gizmos::INTERNAL_set_color(TavixEngine.Color&)", void(ColorRGBAf& color))

// The script GL's matrix stacks back to the identity alone (tests).
void ResetScriptGLMatrixStacks();
