#pragma once

// The one writer of the command stream: appends commands to a RenderingCommandBuffer in the stream
// format (CommandBufferCommands.h), keeps the buffer's draw-node count equal to its draw commands
// and gives every instanced draw a sheet of its own carrying the instance matrices. The script
// API's command buffers record through it. Main thread.
#include <cstdint>

#include "Runtime/Cameras/CommandBufferCommands.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class RenderingCommandBuffer;
class ShaderPropertySheet;

// A target as commands name it: a render texture, a built-in type or a temporary's name.
struct CommandBufferTarget
{
    int32_t object = 0;
    int32_t builtin = 0;
    int32_t temporary = kCommandTargetNoName;

    static CommandBufferTarget Texture(int32_t instanceID) { return CommandBufferTarget{instanceID, 0, kCommandTargetNoName}; }
    static CommandBufferTarget Builtin(int32_t type) { return CommandBufferTarget{0, type, kCommandTargetNoName}; }
    static CommandBufferTarget Temporary(FastPropertyName name) { return CommandBufferTarget{0, 0, name.index}; }
};

class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // Object references are instance ids (0 = none); pass -1 draws every pass; properties may be
    // null (they are copied into a sheet the buffer owns).
    void DrawRenderer(int32_t renderer, int32_t material, int submesh, int pass);
    void DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int submesh, int pass,
                  const ShaderPropertySheet* properties = nullptr);
    void DrawProcedural(const Matrix4x4f& matrix, int32_t material, int pass, int topology, int vertexCount, int instanceCount,
                        const ShaderPropertySheet* properties = nullptr);
    void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int pass, int topology, uint32_t argumentBuffer,
                                uint32_t argumentOffset, const ShaderPropertySheet* properties = nullptr);
    // Refused (false, nothing recorded) without matrices or for more than the sheet's array limit.
    bool DrawMeshInstanced(int32_t mesh, int32_t material, int submesh, int pass, const Matrix4x4f* matrices, int count,
                           const ShaderPropertySheet* properties = nullptr);
    void SetRenderTarget(const CommandBufferTarget& target, int mipLevel = 0, int cubeFace = 0, int depthSlice = 0);
    // count 1-8 colour targets; false (nothing recorded) otherwise.
    bool SetMultipleRenderTargets(const CommandBufferTarget* colors, int count, const CommandBufferTarget& depth, int mipLevel = 0,
                          int cubeFace = 0, int depthSlice = 0);
    // material 0 copies; pass -1 blits every pass.
    void Blit(const CommandBufferTarget& source, const CommandBufferTarget& destination, int32_t material = 0, int pass = -1);
    void ClearRenderTarget(uint32_t flags, const ColorRGBAf& color, float depth, int stencil);
    void GetTemporaryRenderTarget(FastPropertyName name, int width, int height, int depthBits = 0, int filterMode = 1,
                                  int format = 7, int readWrite = 0, int antiAliasing = 1);
    void ReleaseTemporaryRenderTarget(FastPropertyName name);
    void SetGlobalFloat(FastPropertyName name, float value);
    void SetGlobalVector(FastPropertyName name, const Vector4f& value);
    void SetGlobalMatrix(FastPropertyName name, const Matrix4x4f& value);
    // A texture by instance id, or a target's texture.
    void SetGlobalTexture(FastPropertyName name, int32_t texture);
    void SetGlobalTexture(FastPropertyName name, const CommandBufferTarget& target);
    void SetGlobalBuffer(FastPropertyName name, int32_t buffer);
    void SetGlobalFloatArray(FastPropertyName name, const float* values, int count);
    void SetGlobalVectorArray(FastPropertyName name, const Vector4f* values, int count);
    void SetGlobalMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count);
    void SetShadowmapSamplingMode(const CommandBufferTarget& shadowMap, int mode);
    void IssuePluginEvent(void (*callback)(int), int eventId);
    // Empties the buffer.
    void Clear();

private:
    // Room for the id and payload at the stream's end; returns the payload.
    uint8_t* Append(CommandBufferCommand id, size_t payloadSize);
    template <class T>
    void AppendCommand(CommandBufferCommand id, const T& payload);
    void AppendArray(CommandBufferCommand id, FastPropertyName name, const void* values, int count, size_t elementSize);
    int32_t AddSheet(const ShaderPropertySheet* properties);

    RenderingCommandBuffer& m_Buffer;
};
