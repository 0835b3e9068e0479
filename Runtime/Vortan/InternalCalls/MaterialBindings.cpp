/*
 * Lets scripts create and edit materials, look up shaders, apply a pass for immediate drawing and
 * manage compute buffers. Script objects are resolved to native ones on entry, and native results
 * are turned back into script wrappers on the way out. Properties arrive either as integer ids or
 * as names; names go through a small cache in front of the property registry. Material_SetPass
 * leaves its outcome in a shared record that other engine code reads through
 * GetScriptImmediatePass. Compute buffers are owned by their script object through its native
 * record.
 */
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/ComputeBuffer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

using namespace BindingReceivers;

namespace
{
// Passes are counted and applied within this subshader only; the error text in Material_SetPass
// spells out the same 0.
constexpr int kFirstSubShader = 0;
// Creation and deletion must name the same label, so both use this constant.
constexpr MemoryLabel kComputeBufferLabel = MemoryLabel::NewDelete;
// What scripts read as the colour space while the engine has no player settings.
constexpr int32_t kNoColorSpaceSetting = -1;
constexpr int32_t kMaxComputeBufferBytes = std::numeric_limits<int32_t>::max();

// Main thread only, as every script call.
ScriptImmediatePass s_ImmediatePass;

// Scripts name the same few properties on every call: the id of a recently named property is found
// again from the name's UTF-16 units, without converting the name and interning it anew. A slot's id
// counts only while the registry still gives that id this very name, so an entry never outlives the
// registry it came from.
constexpr uint32_t kNameCacheSlots = 256;
// Below this value a UTF-16 unit and its UTF-8 byte are the same number, which is what lets NameIs
// compare them directly.
constexpr uint16_t kFirstNonAscii = 0x80;
// Holds registry ids, with -1 for an empty slot. Static storage starts at 0, which would pass for
// an id, so the table must be filled with -1 before its first use.
int32_t s_NameCacheIds[kNameCacheSlots];
bool s_NameCacheCleared = false;

// Starts from the length, then mixes in each unit; unsigned overflow simply wraps. The high half
// is folded in because the modulo by 256 keeps only the low eight bits. For "ab": 2 * 31 + 97 =
// 159, then 159 * 31 + 98 = 5027, and 5027 % 256 gives slot 163.
uint32_t NameCacheSlot(const uint16_t* units, int32_t length)
{
    uint32_t hash = static_cast<uint32_t>(length);
    for (int32_t i = 0; i < length; ++i)
        hash = hash * 31u + units[i];
    return (hash ^ (hash >> 16)) % kNameCacheSlots;
}

// The interned name's bytes against the units; a unit beyond ASCII never matches (the interned
// name holds UTF-8, whose bytes must not pass for UTF-16 units).
bool NameIs(const char* interned, const uint16_t* units, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
    {
        // The terminator test stops the loop when the interned name is the shorter one, so nothing
        // beyond its end is read.
        if (units[i] >= kFirstNonAscii || interned[i] == '\0' || static_cast<uint8_t>(interned[i]) != units[i])
            return false;
    }
    // All units matched, but the interned name may go on: "_Main" must not match "_MainTex".
    return interned[length] == '\0';
}

// Turns a script name into a property id, using the cache when the slot still holds this very
// name. A null name gives a default-constructed property and touches neither cache nor registry.
FastPropertyName PropertyOfName(ScriptingString* name)
{
    if (name == nullptr)
        return FastPropertyName();
    if (!s_NameCacheCleared)
    {
        std::fill(std::begin(s_NameCacheIds), std::end(s_NameCacheIds), -1);
        s_NameCacheCleared = true;
    }
    const int32_t length = VortanApiStringLength(name);
    const uint16_t* units = VortanApiStringChars(name);
    const uint32_t slot = NameCacheSlot(units, length);
    if (s_NameCacheIds[slot] != -1)
    {
        const FastPropertyName cached(s_NameCacheIds[slot]);
        // Different names can share a slot, so the id alone proves nothing and the full name is
        // compared. On a mismatch the code below looks the name up and takes the slot over. Names
        // with non-ASCII characters never match and take that slower route each time.
        if (NameIs(cached.GetName(), units, length))
            return cached;
    }
    // The slow path: converts to UTF-8 and asks the registry for the id.
    const FastPropertyName id = ShaderPropertyID(ScriptingStringToUtf8(name).c_str());
    s_NameCacheIds[slot] = id.index;
    return id;
}

ScriptingObject* Shader_Find_Impl(ScriptingString* name)
{
    return WrapperOf(ScriptMapper::FindShader(GetScriptMapper(), ScriptingStringToUtf8(name)));
}

bool Shader_get_isSupported_Impl(ScriptingObject* self)
{
    return Shader::IsSupported(&Receiver<Shader>(self));
}

int32_t Shader_PropertyToID_Impl(ScriptingString* name)
{
    // The returned integer is what the id-based material calls take back as nameID, so a script
    // can resolve a name once and skip the lookup afterwards.
    return PropertyOfName(name).index;
}

void Material_Internal_CreateWithShader_Impl(ScriptingObject* self, ScriptingObject* shader)
{
    // The native material is made first and then bound to the script object being constructed,
    // which has no native side to resolve until that binding.
    Material* material = Material::CreateMaterial(&Receiver<Shader>(shader), 0);
    BindScriptingWrapper(self, material);
}

void Material_Internal_CreateWithMaterial_Impl(ScriptingObject* self, ScriptingObject* source)
{
    Material* material = Material::CreateMaterialCopy(Receiver<Material>(source), 0);
    BindScriptingWrapper(self, material);
}

ScriptingObject* Material_get_shader_Impl(ScriptingObject* self)
{
    return WrapperOf(Receiver<Material>(self).GetShader());
}

void Material_set_shader_Impl(ScriptingObject* self, ScriptingObject* shader)
{
    // The shader may be missing: it is passed on as a null pointer, whereas creating a material
    // from a shader goes through Receiver and needs a real one.
    Receiver<Material>(self).SetShader(NativeOrNull<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor_Impl(ScriptingObject* self, int32_t nameID, ColorRGBAf& value)
{
    Receiver<Material>(self).SetColor(FastPropertyName(nameID), value);
}

void Material_INTERNAL_CALL_GetColor_Impl(ScriptingObject* self, int32_t nameID, ColorRGBAf& value)
{
    value = Receiver<Material>(self).GetColor(FastPropertyName(nameID));
}

void Material_SetTexture_Impl(ScriptingObject* self, int32_t nameID, ScriptingObject* texture)
{
    Receiver<Material>(self).SetTexture(FastPropertyName(nameID), NativeOrNull<Texture>(texture));
}

ScriptingObject* Material_GetTexture_Impl(ScriptingObject* self, int32_t nameID)
{
    return WrapperOf(Receiver<Material>(self).GetTexture(FastPropertyName(nameID)));
}

void Material_Internal_GetTextureScaleAndOffset_Impl(ScriptingObject* self, ScriptingString* name, Vector4f& value)
{
    // Takes the name itself, not an id, so it goes through the name cache.
    value = Receiver<Material>(self).GetTextureScaleAndOffset(PropertyOfName(name));
}

void Material_INTERNAL_CALL_SetTextureOffset_Impl(ScriptingObject* self, ScriptingString* name, Vector2f& offset)
{
    Material& material = Receiver<Material>(self);
    const FastPropertyName property = PropertyOfName(name);
    // Scale and offset are set together, so the present scale is read back first and written again
    // with the new offset. With a scale of (2, 3), setting the offset to (0.5, 0.25) keeps (2, 3);
    // without this read the scale would be lost.
    const Vector4f current = material.GetTextureScaleAndOffset(property);
    material.SetTextureScaleAndOffset(property, Vector2f(current.x, current.y), offset);
}

void Material_INTERNAL_CALL_SetMatrix_Impl(ScriptingObject* self, int32_t nameID, Matrix4x4f& value)
{
    Receiver<Material>(self).SetMatrix(FastPropertyName(nameID), value);
}

void Material_SetFloat_Impl(ScriptingObject* self, int32_t nameID, float value)
{
    Receiver<Material>(self).SetFloat(FastPropertyName(nameID), value);
}

void Material_SetBufferImpl_Impl(ScriptingObject* self, int32_t nameID, ScriptingObject* buffer)
{
    Material& material = Receiver<Material>(self);
    const ComputeBuffer* native = GetScriptingNativeRecord<ComputeBuffer>(buffer);
    // A script buffer with no native record is set as buffer id 0 and raises nothing.
    material.SetBuffer(FastPropertyName(nameID), native != nullptr ? static_cast<int32_t>(native->GetBufferID()) : 0);
}

bool Material_HasProperty_Impl(ScriptingObject* self, int32_t nameID)
{
    return Receiver<Material>(self).HasProperty(FastPropertyName(nameID));
}

int32_t Material_get_passCount_Impl(ScriptingObject* self)
{
    return Receiver<Material>(self).GetPassCount();
}

// Applies one pass and records the result for later immediate drawing. It returns true only if the
// pass was really applied. An out-of-range or disallowed pass returns false before the shared
// record is touched, so the record still describes the previous attempt.
bool Material_SetPass_Impl(ScriptingObject* self, int32_t pass)
{
    Material& material = Receiver<Material>(self);
    const int passCount = material.GetPassCount();
    // Valid passes run from 0 to passCount - 1; a material with no passes rejects every index.
    // This logs an error instead of raising, so the script carries on.
    if (pass < 0 || pass >= passCount)
    {
        ErrorString(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass, material.GetName(),
                           passCount));
        return false;
    }
    if (!material.CheckPassAllowed(pass))
        return false;
    const Shader* shader = material.GetShader();
    // A material can be without a shader; the record then holds id 0.
    s_ImmediatePass.shaderInstanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    // With no shared pass context the pass can't be applied, and that is treated like a failed
    // SetPass: a null channel pointer.
    const int32_t* channels = g_SharedPassContext != nullptr ? material.SetPass(pass, *g_SharedPassContext, kFirstSubShader) : nullptr;
    s_ImmediatePass.applied = channels != nullptr;
    // The mask is copied out of the pointed-to value, so the record doesn't depend on how long
    // that pointer stays valid. A failed pass leaves 0.
    s_ImmediatePass.channelMask = channels != nullptr ? uint32_t(*channels) : 0;
    return s_ImmediatePass.applied;
}

void Material_EnableKeyword_Impl(ScriptingObject* self, ScriptingString* keyword)
{
    Receiver<Material>(self).EnableKeyword(ScriptingStringToUtf8(keyword));
}

void Material_DisableKeyword_Impl(ScriptingObject* self, ScriptingString* keyword)
{
    Receiver<Material>(self).DisableKeyword(ScriptingStringToUtf8(keyword));
}

void ComputeBuffer_InitBuffer_Impl(ScriptingObject* self, int32_t count, int32_t stride, int32_t type)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    // The managed constructor refused negative values but lets a zero stride through; the buffer's
    // byte size must fit the 32-bit sizes scripts compute with.
    if (stride <= 0)
        RaiseArgumentException("ComputeBuffer stride (%d) must be greater than 0", stride);
    // Dividing avoids the overflow that count * stride could cause. For 65536 elements the limit
    // is 2147483647 / 65536 = 32767, so a stride of 32768, one byte too many in total, raises.
    // Testing count > 0 first also prevents a division by zero.
    if (count > 0 && stride > kMaxComputeBufferBytes / count)
        RaiseArgumentException("ComputeBuffer of %d elements of %d bytes is larger than %d bytes", count, stride, kMaxComputeBufferBytes);
    // A negative count becomes 0 here, giving an empty buffer; the cast to unsigned would
    // otherwise make it enormous.
    ComputeBuffer* buffer = TAVIX_NEW(ComputeBuffer, kComputeBufferLabel, static_cast<uint64_t>(std::max(count, 0)),
                                      static_cast<uint64_t>(std::max(stride, 0)), static_cast<uint32_t>(type));
    // The new buffer exists before the old one is deleted, and the argument checks come earlier
    // still, so a refused call leaves the object's present buffer as it was. The record is then
    // pointed at the new buffer.
    TAVIX_DELETE(GetScriptingNativeRecord<ComputeBuffer>(self), kComputeBufferLabel);
    SetScriptingNativeRecord(self, buffer);
}

void ComputeBuffer_DestroyBuffer_Impl(ScriptingObject* self)
{
    ComputeBuffer* buffer = GetScriptingNativeRecord<ComputeBuffer>(self);
    if (buffer != nullptr)
        TAVIX_DELETE(buffer, kComputeBufferLabel);
}

void ComputeBuffer_InternalSetData_Impl(ScriptingObject* self, ScriptingArray* data, int32_t elementSize)
{
    // Raises when the script object has no native buffer, since there is nothing to write into.
    ComputeBuffer& buffer = GetScriptingNativeRecordOrRaise<ComputeBuffer>(self);
    if (data == nullptr)
        RaiseNullExceptionObject(data);
    const uint64_t length = ScriptingArrayLength(data);
    // An empty array or a non-positive element size is a quiet no-op that leaves the buffer's
    // contents alone.
    if (elementSize <= 0 || length == 0)
        return;
    // The element size comes from the managed side: never read past the array's own storage.
    const uint64_t storedSize = static_cast<uint64_t>(ScriptingArrayElementSize(ScriptingObjectGetClass(data)));
    if (static_cast<uint64_t>(elementSize) > storedSize)
        RaiseArgumentException("Element size %d is larger than the array's elements (%llu bytes)", elementSize,
                               static_cast<unsigned long long>(storedSize));
    // The size is computed in 64 bits: 10 elements of 16 bytes copy 160 bytes from the first
    // element on. Since elementSize is at most storedSize, the total can't exceed what the array
    // holds.
    buffer.SetData(ScriptingArrayElementPtr(data, 0, storedSize), static_cast<size_t>(length * static_cast<uint64_t>(elementSize)));
}

void ComputeBuffer_CopyCount_Impl(ScriptingObject* source, ScriptingObject* destination, int32_t destinationOffset)
{
    ComputeBuffer::CopyCount(GetScriptingNativeRecord<ComputeBuffer>(source), GetScriptingNativeRecord<ComputeBuffer>(destination),
                             static_cast<uint32_t>(destinationOffset));
}

int32_t QualitySettings_get_activeColorSpace_Impl()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetColorSpaceSetting() : kNoColorSpaceSetting;
}
} // namespace

// Returns a reference to the live record, not a snapshot: a later Material_SetPass changes what
// the holder sees. Copy it if the values must last.
const ScriptImmediatePass& GetScriptImmediatePass()
{
    return s_ImmediatePass;
}

// The registration list calls this under the group name Material, and the shader, compute buffer
// and colour space calls are registered along with it. A tag is bound to the function of matching
// signature; an implementation added above stays out of reach of scripts until it has a line here.
void RegisterMaterialBindings()
{
    RegisterInternalCall<Shader_Find>(&Shader_Find_Impl);
    RegisterInternalCall<Shader_get_isSupported>(&Shader_get_isSupported_Impl);
    RegisterInternalCall<Shader_PropertyToID>(&Shader_PropertyToID_Impl);
    RegisterInternalCall<Material_Internal_CreateWithShader>(&Material_Internal_CreateWithShader_Impl);
    RegisterInternalCall<Material_Internal_CreateWithMaterial>(&Material_Internal_CreateWithMaterial_Impl);
    RegisterInternalCall<Material_get_shader>(&Material_get_shader_Impl);
    RegisterInternalCall<Material_set_shader>(&Material_set_shader_Impl);
    RegisterInternalCall<Material_INTERNAL_CALL_SetColor>(&Material_INTERNAL_CALL_SetColor_Impl);
    RegisterInternalCall<Material_INTERNAL_CALL_GetColor>(&Material_INTERNAL_CALL_GetColor_Impl);
    RegisterInternalCall<Material_SetTexture>(&Material_SetTexture_Impl);
    RegisterInternalCall<Material_GetTexture>(&Material_GetTexture_Impl);
    RegisterInternalCall<Material_Internal_GetTextureScaleAndOffset>(&Material_Internal_GetTextureScaleAndOffset_Impl);
    RegisterInternalCall<Material_INTERNAL_CALL_SetTextureOffset>(&Material_INTERNAL_CALL_SetTextureOffset_Impl);
    RegisterInternalCall<Material_INTERNAL_CALL_SetMatrix>(&Material_INTERNAL_CALL_SetMatrix_Impl);
    RegisterInternalCall<Material_SetFloat>(&Material_SetFloat_Impl);
    RegisterInternalCall<Material_SetBufferImpl>(&Material_SetBufferImpl_Impl);
    RegisterInternalCall<Material_HasProperty>(&Material_HasProperty_Impl);
    RegisterInternalCall<Material_get_passCount>(&Material_get_passCount_Impl);
    RegisterInternalCall<Material_SetPass>(&Material_SetPass_Impl);
    RegisterInternalCall<Material_EnableKeyword>(&Material_EnableKeyword_Impl);
    RegisterInternalCall<Material_DisableKeyword>(&Material_DisableKeyword_Impl);
    RegisterInternalCall<ComputeBuffer_InitBuffer>(&ComputeBuffer_InitBuffer_Impl);
    RegisterInternalCall<ComputeBuffer_DestroyBuffer>(&ComputeBuffer_DestroyBuffer_Impl);
    RegisterInternalCall<ComputeBuffer_InternalSetData>(&ComputeBuffer_InternalSetData_Impl);
    RegisterInternalCall<ComputeBuffer_CopyCount>(&ComputeBuffer_CopyCount_Impl);
    RegisterInternalCall<QualitySettings_get_activeColorSpace>(&QualitySettings_get_activeColorSpace_Impl);
}
