#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Materials and shaders from scripts ("TavixEngine.Material", "TavixEngine.Shader"). Properties are
// addressed by property id; the calls that take a name intern it first (-1 for a null name). A null
// receiver, or one whose object is gone, raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(Shader_Find, "TavixEngine.Shader::Find(System.String)", ScriptingObject*(ScriptingString* name))
VORTAN_DECLARE_INTERNAL_CALL(Shader_get_isSupported, "TavixEngine.Shader::get_isSupported()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Shader_PropertyToID, "TavixEngine.Shader::PropertyToID(System.String)", int32_t(ScriptingString* name))

VORTAN_DECLARE_INTERNAL_CALL(Material_Internal_CreateWithShader,
                             "TavixEngine.Material::Internal_CreateWithShader(TavixEngine.Material,TavixEngine.Shader)",
                             void(ScriptingObject* self, ScriptingObject* shader))
VORTAN_DECLARE_INTERNAL_CALL(Material_Internal_CreateWithMaterial,
                             "TavixEngine.Material::Internal_CreateWithMaterial(TavixEngine.Material,TavixEngine.Material)",
                             void(ScriptingObject* self, ScriptingObject* source))
VORTAN_DECLARE_INTERNAL_CALL(Material_get_shader, "TavixEngine.Material::get_shader()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Material_set_shader, "TavixEngine.Material::set_shader(TavixEngine.Shader)",
                             void(ScriptingObject* self, ScriptingObject* shader))
VORTAN_DECLARE_INTERNAL_CALL(Material_INTERNAL_CALL_SetColor,
                             "TavixEngine.Material::INTERNAL_CALL_SetColor(TavixEngine.Material,System.Int32,TavixEngine.Color&)",
                             void(ScriptingObject* self, int32_t nameID, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Material_INTERNAL_CALL_GetColor,
                             "TavixEngine.Material::INTERNAL_CALL_GetColor(TavixEngine.Material,System.Int32,TavixEngine.Color&)",
                             void(ScriptingObject* self, int32_t nameID, ColorRGBAf& value))
VORTAN_DECLARE_INTERNAL_CALL(Material_SetTexture, "TavixEngine.Material::SetTexture(System.Int32,TavixEngine.Texture)",
                             void(ScriptingObject* self, int32_t nameID, ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(Material_GetTexture, "TavixEngine.Material::GetTexture(System.Int32)",
                             ScriptingObject*(ScriptingObject* self, int32_t nameID))
VORTAN_DECLARE_INTERNAL_CALL(Material_Internal_GetTextureScaleAndOffset,
                             "TavixEngine.Material::Internal_GetTextureScaleAndOffset(TavixEngine.Material,System.String,TavixEngine.Vector4&)",
                             void(ScriptingObject* self, ScriptingString* name, Vector4f& value))
VORTAN_DECLARE_INTERNAL_CALL(Material_INTERNAL_CALL_SetTextureOffset,
                             "TavixEngine.Material::INTERNAL_CALL_SetTextureOffset(TavixEngine.Material,System.String,TavixEngine.Vector2&)",
                             void(ScriptingObject* self, ScriptingString* name, Vector2f& offset))
VORTAN_DECLARE_INTERNAL_CALL(Material_INTERNAL_CALL_SetMatrix,
                             "TavixEngine.Material::INTERNAL_CALL_SetMatrix(TavixEngine.Material,System.Int32,TavixEngine.Matrix4x4&)",
                             void(ScriptingObject* self, int32_t nameID, Matrix4x4f& value))
VORTAN_DECLARE_INTERNAL_CALL(Material_SetFloat, "TavixEngine.Material::SetFloat(System.Int32,System.Single)",
                             void(ScriptingObject* self, int32_t nameID, float value))
// Binds the buffer's device handle (0 for a null or released buffer).
VORTAN_DECLARE_INTERNAL_CALL(Material_SetBufferImpl, "TavixEngine.Material::SetBufferImpl(System.Int32,TavixEngine.ComputeBuffer)",
                             void(ScriptingObject* self, int32_t nameID, ScriptingObject* buffer))
VORTAN_DECLARE_INTERNAL_CALL(Material_HasProperty, "TavixEngine.Material::HasProperty(System.Int32)",
                             bool(ScriptingObject* self, int32_t nameID))
VORTAN_DECLARE_INTERNAL_CALL(Material_get_passCount, "TavixEngine.Material::get_passCount()", int32_t(ScriptingObject* self))
// False after a logged error for a pass outside the shader's passes; false when the pass is not
// allowed or could not be applied. A pass in range and allowed makes the material's shader the current
// immediate one, with the channels of the applied pass (none when it could not be applied).
VORTAN_DECLARE_INTERNAL_CALL(Material_SetPass, "TavixEngine.Material::SetPass(System.Int32)", bool(ScriptingObject* self, int32_t pass))
VORTAN_DECLARE_INTERNAL_CALL(Material_EnableKeyword, "TavixEngine.Material::EnableKeyword(System.String)",
                             void(ScriptingObject* self, ScriptingString* keyword))
VORTAN_DECLARE_INTERNAL_CALL(Material_DisableKeyword, "TavixEngine.Material::DisableKeyword(System.String)",
                             void(ScriptingObject* self, ScriptingString* keyword))
// Compute buffers ("TavixEngine.ComputeBuffer"): the managed object keeps its native buffer in its
// first field. InitBuffer refuses a stride of 0 or a byte size past 2^31 - 1 with ArgumentException and
// replaces a buffer the object already held; DestroyBuffer frees it and leaves
// the field for the managed side to clear; InternalSetData on an object without a buffer raises
// NullReferenceException "GetRef"; CopyCount passes a null buffer on for a null managed one.
VORTAN_DECLARE_INTERNAL_CALL(ComputeBuffer_InitBuffer,
                             "TavixEngine.ComputeBuffer::InitBuffer(TavixEngine.ComputeBuffer,System.Int32,System.Int32,TavixEngine.ComputeBufferType)",
                             void(ScriptingObject* self, int32_t count, int32_t stride, int32_t type))
VORTAN_DECLARE_INTERNAL_CALL(ComputeBuffer_DestroyBuffer, "TavixEngine.ComputeBuffer::DestroyBuffer(TavixEngine.ComputeBuffer)",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(ComputeBuffer_InternalSetData, "TavixEngine.ComputeBuffer::InternalSetData(System.Array,System.Int32)",
                             void(ScriptingObject* self, ScriptingArray* data, int32_t elementSize))
VORTAN_DECLARE_INTERNAL_CALL(ComputeBuffer_CopyCount,
                             "TavixEngine.ComputeBuffer::CopyCount(TavixEngine.ComputeBuffer,TavixEngine.ComputeBuffer,System.Int32)",
                             void(ScriptingObject* source, ScriptingObject* destination, int32_t destinationOffset))
// The colour space the project renders in (0 gamma, 1 linear; -1 without player settings).
VORTAN_DECLARE_INTERNAL_CALL(QualitySettings_get_activeColorSpace, "TavixEngine.QualitySettings::get_activeColorSpace()", int32_t())

// What the last Material.SetPass left for the scripts' immediate drawing (mesh draws, GL primitives):
// the shader by instance id (0 before any pass in range) and whether a pass state came back, with
// the vertex channels its program reads. Callers resolve the shader before they draw.
struct ScriptImmediatePass
{
    int32_t shaderInstanceID = 0;
    bool applied = false;
    uint32_t channelMask = 0;
};
const ScriptImmediatePass& GetScriptImmediatePass();
