#pragma once

// A recorded stream of rendering commands that a camera or a light runs at fixed points of its
// frame (CommandBufferEventLists.h). The stream is one flat block; a command is a 32-bit id at a
// 4-byte-aligned offset followed by its payload (CommandBufferCommands.h lays every payload out).
// Object references are instance ids resolved once per frame by the preparation pass into the
// payload's pointer slots, which the execution pass reads. Main thread; one buffer is never
// prepared by two threads at once.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class RenderNodeQueue;
class RenderTexture;
class ShaderPropertySheet;
class SharedMaterialData;
struct ShaderPassContext;
struct CommandBufferView;

// The byte block of a buffer's commands: 64-byte aligned, grown by the recorder.
class CommandBufferStream
{
public:
    static constexpr int kAlignment = 64;

    explicit CommandBufferStream(MemoryLabel label) : m_Label(label) {}
    CommandBufferStream(const CommandBufferStream& other);
    ~CommandBufferStream();
    CommandBufferStream& operator=(const CommandBufferStream&) = delete;

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    MemoryLabel GetLabel() const { return m_Label; }
    // Grows to at least size bytes (new bytes zero) and makes size the used size.
    void Resize(size_t size);
    void Clear() { m_Size = 0; }

private:
    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    uint32_t m_Reserved = 0;
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    static constexpr int kBuiltinTargetCount = 16;

    // Made by the recorder (CommandBufferRecorder.h) or as a copy of another buffer.
    RenderingCommandBuffer(MemoryLabel label, const char* name);
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    ~RenderingCommandBuffer() override;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // Adds the buffer's draws to the node list and resolves its references; draws nothing.
    void PrepareRenderNodes(ShaderPassContext& context, RenderNodeQueue& nodes);
    // Runs every command; needs the node list the preparation filled in the same frame.
    void Execute(ShaderPassContext& context, RenderNodeQueue& nodes);
    // Only the global shader properties (and missing-target reports), for buffers flagged for it.
    void ApplyGlobalProperties(ShaderPassContext& context);
    // Temporary targets back to the pool, acquired material data released.
    void ReleaseTemporaries();
    // builtin: a built-in target type (1-15) or any other value for the temporary name (-1 keeps
    // the incoming texture). false (logged once) when the target is missing.
    bool ResolveRenderTarget(int builtin, FastPropertyName temporary, const char* what, RenderTexture*& texture);

    // Empties the stream and the sheets (the recorder's Clear).
    void ClearCommands();

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    CommandBufferStream& GetStream() { return m_Stream; }
    const CommandBufferStream& GetStream() const { return m_Stream; }
    uint32_t GetDrawNodeCount() const { return m_DrawNodeCount; }
    void SetDrawNodeCount(uint32_t count) { m_DrawNodeCount = count; }
    bool GetAppliesGlobalProperties() const { return m_GlobalProperties != 0; }
    void SetAppliesGlobalProperties(bool value) { m_GlobalProperties = value ? 1 : 0; }
    // The buffer owns the sheet; draw commands name it by the returned index.
    int32_t AddPropertySheet(ShaderPropertySheet* sheet);
    size_t GetPropertySheetCount() const { return m_PropertySheets.size(); }
    const ShaderPropertySheet* GetPropertySheet(size_t index) const { return m_PropertySheets[index]; }
    size_t GetTemporaryCount() const { return m_Temporaries.size(); }
    size_t GetAcquiredMaterialDataCount() const { return m_MaterialData.size(); }

private:
    struct Temporary
    {
        int32_t nameId;
        RenderTexture* texture;
    };
    class Walker;
    friend class Walker;
    // The preparation and execution walks, one step per command kind.
    class Preparation;
    class Execution;

    // GetTemporaryRenderTarget and SetGlobalTexture: the same in execution and the global pass.
    void ApplyTextureCommand(ShaderPassContext& context, const CommandBufferView& view);
    // The current camera's built-in targets, for the targets the commands name by type.
    void CaptureBuiltinTargets();
    SharedMaterialData* AcquireMaterialData(class Material& material);
    const ShaderPropertySheet* SheetAt(int32_t index) const;
    void ClearSheets();

    CommandBufferStream m_Stream;
    uint32_t m_DrawNodeCount = 0;
    uint8_t m_GlobalProperties = 0;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets;
    dynamic_array<Temporary> m_Temporaries;
    dynamic_array<SharedMaterialData*> m_MaterialData;
    // The material of the last acquisition (compared by address only) and its data.
    const class Material* m_LastMaterial = nullptr;
    SharedMaterialData* m_LastMaterialData = nullptr;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount] = {};
    core::string m_Name;
};

// Only callbacks the native plug-in table lists are issued: the player installs the check (the
// table sits above this layer). Without one, plug-in events are refused.
using CommandBufferPluginCheck = bool (*)(void (*callback)(int));
void SetCommandBufferPluginCheck(CommandBufferPluginCheck check);
