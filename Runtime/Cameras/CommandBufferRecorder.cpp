/*
 * Encodes each call as a command at the end of the buffer's byte stream. A method fills a payload
 * struct, and AppendCommand or AppendArray has Append reserve the space, write the id and count
 * the draws that need a node. Property sheets do not fit in the stream, so they are handed to the
 * buffer and the payload keeps just their number. Commands stay in call order, and the recorder's
 * methods keep their results in the buffer alone.
 */
#include "Runtime/Cameras/CommandBufferRecorder.h"

#include <cstring>

#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// The most elements one sheet array holds.
constexpr int kMaxArrayElements = 1023;

// The name is looked up on the first call and reused by later ones, not resolved during static
// initialization.
FastPropertyName InstanceMatricesName()
{
    static FastPropertyName name = ShaderPropertyID("tavix_ObjectToWorldArray");
    return name;
}

void CopyMatrix(float (&destination)[16], const Matrix4x4f& matrix)
{
    for (int i = 0; i < 16; ++i)
        destination[i] = matrix[i];
}

// Going through uint16_t keeps a negative submesh from spilling its sign bits into the pass half.
// Submesh 2 with pass -1 gives 0xFFFF0002, and submesh -1 with pass 0 gives 0x0000FFFF. Bits above
// the low 16 of either value are lost.
int32_t PackSubmeshAndPass(int submesh, int pass)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(pass)) << 16) | static_cast<uint16_t>(submesh));
}
} // namespace

// Writes the id at the next multiple of 4 and returns the place for the payload at the command's
// own alignment. In an empty stream, SetGlobalFloat puts its id at 0 and 8 payload bytes at 4,
// ending at 12; a DrawRenderer after it has its id at 12 and its 40 bytes at 16, ending at 56. The
// returned pointer is meant to be filled at once, before another append resizes the stream.
uint8_t* CommandBufferRecorder::Append(CommandBufferCommand id, size_t payloadSize)
{
    CommandBufferStream& stream = m_Buffer.GetStream();
    const size_t at = AlignCommandOffset(stream.GetSize(), 4);
    const size_t payload = AlignCommandOffset(at + sizeof(uint32_t), kCommandLayouts[id].alignment);
    stream.Resize(payload + payloadSize);
    const uint32_t word = id;
    // The data pointer is fetched after the resize, so it holds even if the storage moved.
    std::memcpy(stream.GetData() + at, &word, sizeof(word));
    // Counts exactly the three draws whose payload has a nodeIndex; the procedural draws have
    // none.
    if (id == kCommandDrawRenderer || id == kCommandDrawMesh || id == kCommandDrawMeshInstanced)
        m_Buffer.SetDrawNodeCount(m_Buffer.GetDrawNodeCount() + 1);
    return stream.GetData() + payload;
}

// The size comes from T and the alignment from kCommandLayouts, so T must be the struct listed
// there for this id. Otherwise the stream and the table disagree about where the next command
// starts.
template <class T>
void CommandBufferRecorder::AppendCommand(CommandBufferCommand id, const T& payload)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(Append(id, sizeof(T)), &payload, sizeof(T));
}

// Writes the header and the elements as one payload. Three vectors take 8 + 3 * 16 = 56 bytes. A
// null pointer or a count below 1 records nothing at all.
void CommandBufferRecorder::AppendArray(CommandBufferCommand id, FastPropertyName name, const void* values, int count,
                                        size_t elementSize)
{
    if (values == nullptr || count <= 0)
        return;
    const SetGlobalArrayCommand header{name.index, count};
    // elementSize must equal the table's element size for the id: 4, 16 or 64.
    uint8_t* payload = Append(id, sizeof(header) + size_t(count) * elementSize);
    std::memcpy(payload, &header, sizeof(header));
    std::memcpy(payload + sizeof(header), values, size_t(count) * elementSize);
}

// Builds a new sheet from the caller's and gives that one to the buffer, so the caller keeps its
// own. Null yields -1, which marks a draw without a sheet.
int32_t CommandBufferRecorder::AddSheet(const ShaderPropertySheet* properties)
{
    if (properties == nullptr)
        return kCommandNoSheet;
    return m_Buffer.AddPropertySheet(TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader, *properties));
}

void CommandBufferRecorder::DrawRenderer(int32_t renderer, int32_t material, int submesh, int pass)
{
    DrawRendererCommand command{};
    command.renderer = renderer;
    command.material = material;
    command.submeshAndPass = PackSubmeshAndPass(submesh, pass);
    // The zero fill would read as node 0, so the field is set to -1 until a node exists.
    command.nodeIndex = kCommandNoNode;
    AppendCommand(kCommandDrawRenderer, command);
}

void CommandBufferRecorder::DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int submesh, int pass,
                                     const ShaderPropertySheet* properties)
{
    DrawMeshCommand command{};
    CopyMatrix(command.matrix, matrix);
    command.mesh = mesh;
    command.material = material;
    command.submesh = static_cast<int16_t>(submesh);
    command.pass = static_cast<int16_t>(pass);
    command.sheet = AddSheet(properties);
    command.nodeIndex = kCommandNoNode;
    AppendCommand(kCommandDrawMesh, command);
}

void CommandBufferRecorder::DrawProcedural(const Matrix4x4f& matrix, int32_t material, int pass, int topology, int vertexCount,
                                           int instanceCount, const ShaderPropertySheet* properties)
{
    DrawProceduralCommand command{};
    CopyMatrix(command.matrix, matrix);
    command.material = material;
    command.pass = pass;
    command.topology = topology;
    command.vertexCountOrBuffer = vertexCount;
    command.instanceCountOrOffset = instanceCount;
    command.sheet = AddSheet(properties);
    AppendCommand(kCommandDrawProcedural, command);
}

void CommandBufferRecorder::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int pass, int topology,
                                                   uint32_t argumentBuffer, uint32_t argumentOffset,
                                                   const ShaderPropertySheet* properties)
{
    DrawProceduralCommand command{};
    CopyMatrix(command.matrix, matrix);
    command.material = material;
    command.pass = pass;
    command.topology = topology;
    // The casts keep the 32 bits of the handle and offset, and a value of 0x80000000 or more is
    // stored as a negative number. A reader has to cast back to uint32_t.
    command.vertexCountOrBuffer = static_cast<int32_t>(argumentBuffer);
    command.instanceCountOrOffset = static_cast<int32_t>(argumentOffset);
    command.sheet = AddSheet(properties);
    AppendCommand(kCommandDrawProceduralIndirect, command);
}

bool CommandBufferRecorder::DrawMeshInstanced(int32_t mesh, int32_t material, int submesh, int pass, const Matrix4x4f* matrices,
                                              int count, const ShaderPropertySheet* properties)
{
    // Accepts 1 to 1023 matrices. With 0 or 1024 it returns false before a sheet is made or a
    // command is written.
    if (matrices == nullptr || count <= 0 || count > kMaxArrayElements)
        return false;
    // A sheet is needed even without caller properties, because the payload has no matrix field
    // and the matrices travel in the sheet. Setting the array on the new sheet leaves the caller's
    // as it was.
    ShaderPropertySheet* sheet = properties != nullptr ? TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader, *properties)
                                                       : TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    sheet->SetArrayProperty(InstanceMatricesName(), kShaderPropMatrix, matrices, sizeof(Matrix4x4f), static_cast<uint32_t>(count));
    DrawMeshInstancedCommand command{};
    command.mesh = mesh;
    command.material = material;
    command.submesh = static_cast<int16_t>(submesh);
    command.pass = static_cast<int16_t>(pass);
    command.sheet = m_Buffer.AddPropertySheet(sheet);
    command.nodeIndex = kCommandNoNode;
    AppendCommand(kCommandDrawMeshInstanced, command);
    return true;
}

void CommandBufferRecorder::SetRenderTarget(const CommandBufferTarget& target, int mipLevel, int cubeFace, int depthSlice)
{
    SetRenderTargetCommand command{};
    command.target = CommandTargetRef{target.object, target.builtin, target.temporary};
    command.mipLevel = mipLevel;
    command.cubeFace = cubeFace;
    command.depthSlice = depthSlice;
    AppendCommand(kCommandSetRenderTarget, command);
}

bool CommandBufferRecorder::SetMultipleRenderTargets(const CommandBufferTarget* colors, int count, const CommandBufferTarget& depth, int mipLevel,
                                             int cubeFace, int depthSlice)
{
    // Accepts 1 to 8 colour targets, the size of the payload's arrays; any other count records
    // nothing.
    if (colors == nullptr || count < 1 || count > kCommandMaxRenderTargets)
        return false;
    SetMultipleRenderTargetsCommand command{};
    command.count = count;
    // Slots from count on keep the zero fill, which is not the -1 of kCommandTargetNoName, so only
    // the first count entries mean anything.
    for (int i = 0; i < count; ++i)
    {
        command.colors[i] = colors[i].object;
        command.colorBuiltins[i] = colors[i].builtin;
        command.colorTemporaries[i] = colors[i].temporary;
    }
    command.depth = CommandTargetRef{depth.object, depth.builtin, depth.temporary};
    command.mipLevel = mipLevel;
    command.cubeFace = cubeFace;
    command.depthSlice = depthSlice;
    AppendCommand(kCommandSetMultipleRenderTargets, command);
    return true;
}

void CommandBufferRecorder::Blit(const CommandBufferTarget& source, const CommandBufferTarget& destination, int32_t material, int pass)
{
    BlitCommand command{};
    command.source = CommandTargetRef{source.object, source.builtin, source.temporary};
    command.destination = CommandTargetRef{destination.object, destination.builtin, destination.temporary};
    command.material = material;
    // The payload keeps 16 bits of the pass, enough for -1 (all passes) to survive.
    command.pass = static_cast<int16_t>(pass);
    AppendCommand(kCommandBlit, command);
}

void CommandBufferRecorder::ClearRenderTarget(uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    // The values follow the order of the struct's fields, the inner braces filling its four colour
    // floats.
    const ClearRenderTargetCommand command{{color.r, color.g, color.b, color.a}, static_cast<int32_t>(flags), depth, stencil};
    AppendCommand(kCommandClearRenderTarget, command);
}

void CommandBufferRecorder::GetTemporaryRenderTarget(FastPropertyName name, int width, int height, int depthBits, int filterMode,
                                                     int format, int readWrite, int antiAliasing)
{
    // The payload order differs from the parameter order: format comes before depthBits and
    // filterMode. The fields are all int32_t, so a swapped pair would still compile. The final 0
    // fills the unused slot.
    const GetTemporaryRenderTargetCommand command{name.index, width, height, format, depthBits, filterMode, readWrite, antiAliasing, 0};
    AppendCommand(kCommandGetTemporaryRenderTarget, command);
}

void CommandBufferRecorder::ReleaseTemporaryRenderTarget(FastPropertyName name)
{
    AppendCommand(kCommandReleaseTemporaryRenderTarget, NameCommand{name.index});
}

void CommandBufferRecorder::SetGlobalFloat(FastPropertyName name, float value)
{
    AppendCommand(kCommandSetGlobalFloat, SetGlobalFloatCommand{name.index, value});
}

void CommandBufferRecorder::SetGlobalVector(FastPropertyName name, const Vector4f& value)
{
    AppendCommand(kCommandSetGlobalVector, SetGlobalVectorCommand{name.index, {value.x, value.y, value.z, value.w}});
}

void CommandBufferRecorder::SetGlobalMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    SetGlobalMatrixCommand command{};
    command.nameId = name.index;
    CopyMatrix(command.value, value);
    AppendCommand(kCommandSetGlobalMatrix, command);
}

void CommandBufferRecorder::SetGlobalTexture(FastPropertyName name, int32_t texture)
{
    // The built-in type -1 selects the texture reference, and the temporary name is -1 too, so
    // neither competes with the object id.
    AppendCommand(kCommandSetGlobalTexture, SetGlobalTextureCommand{name.index, texture, kCommandTextureReference, kCommandTargetNoName, 0});
}

void CommandBufferRecorder::SetGlobalTexture(FastPropertyName name, const CommandBufferTarget& target)
{
    // The target's three fields pass through unchanged, so the reader decides between object,
    // built-in type and temporary name.
    AppendCommand(kCommandSetGlobalTexture, SetGlobalTextureCommand{name.index, target.object, target.builtin, target.temporary, 0});
}

void CommandBufferRecorder::SetGlobalBuffer(FastPropertyName name, int32_t buffer)
{
    AppendCommand(kCommandSetGlobalBuffer, SetGlobalBufferCommand{name.index, buffer});
}

void CommandBufferRecorder::SetGlobalFloatArray(FastPropertyName name, const float* values, int count)
{
    AppendArray(kCommandSetGlobalFloatArray, name, values, count, sizeof(float));
}

void CommandBufferRecorder::SetGlobalVectorArray(FastPropertyName name, const Vector4f* values, int count)
{
    AppendArray(kCommandSetGlobalVectorArray, name, values, count, sizeof(Vector4f));
}

void CommandBufferRecorder::SetGlobalMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count)
{
    AppendArray(kCommandSetGlobalMatrixArray, name, values, count, sizeof(Matrix4x4f));
}

void CommandBufferRecorder::SetShadowmapSamplingMode(const CommandBufferTarget& shadowMap, int mode)
{
    SetShadowmapSamplingModeCommand command{};
    command.target = CommandTargetRef{shadowMap.object, shadowMap.builtin, shadowMap.temporary};
    command.mode = mode;
    AppendCommand(kCommandSetShadowmapSamplingMode, command);
}

// The function pointer is widened through uintptr_t to a 64-bit slot, which keeps the payload at
// 16 bytes even where pointers have 32 bits. The stored address means something only within the
// running process.
void CommandBufferRecorder::IssuePluginEvent(void (*callback)(int), int eventId)
{
    AppendCommand(kCommandIssuePluginEvent,
                  IssuePluginEventCommand{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(callback)), eventId, 0});
}

void CommandBufferRecorder::Clear()
{
    m_Buffer.ClearCommands();
}
