/*
 * Plays back a recorded stream of rendering commands in two walks over the same bytes.
 * PrepareRenderNodes resolves instance ids into pointers, borrows temporary targets, takes
 * references on material data, fills reserved nodes of the queue and writes the results back into
 * the stream. Execute then reads those results, drives the device and puts the saved state back.
 * ApplyGlobalProperties is a lighter walk that repeats only the global values into a pass context.
 * All three step with the same Walker, which checks each command's bounds. Preparation has to come
 * first, and ReleaseTemporaries gives back what it took once the buffer has been played.
 */
#include "Runtime/Cameras/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CommandBufferCommands.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/IntermediateRenderer.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

// CaptureBuiltinTargets copies the camera's array into the buffer's slot by slot with one index,
// so both arrays need the same length.
static_assert(RenderingCommandBuffer::kBuiltinTargetCount == CameraRenderLoopState::kBuiltinTargetCount);

// One command the walk found: its id, payload and payload size (all inside the used stream).
struct CommandBufferView
{
    // A valid view has an id below kCommandCount, so it can index kCommandLayouts without another
    // check.
    uint32_t id;
    // Points into the stream itself, not at a copy: Write through it changes the recorded command.
    // A Resize that moves the stream leaves the pointer dangling.
    uint8_t* payload;
    // Counts the fixed part plus the elements that follow it for the array commands.
    size_t size;
};

namespace
{
constexpr int kCommandErrorMode = 0x100;
constexpr int kCommandWarningMode = kLogModeWarning;
constexpr float kTransformTypeTolerance = 1e-5f;
// Same value as kKeywordInstancingOn in RenderNodeBatcher.h; the two have to change together.
constexpr int kKeywordInstancing = 24;
constexpr int kStereoSinglePass = 1;
constexpr int kStereoUsageSinglePass = 2;
constexpr int kShadowCompareOff = 0;
constexpr int kShadowSamplingRaw = 1;
constexpr int kFilterPoint = 0;
// The two blit values are bits and get combined: a blit that sets its target and binds the source
// as main texture carries 1 | 2 = 3.
constexpr int kBlitSetTarget = 1;
constexpr int kBlitMainTexture = 2;
constexpr int kNoCubeFace = -1;
// DrawProcedural passes this fixed type with its matrix, where DrawMesh classifies the scale of
// its own.
constexpr int kProceduralTransformType = 1;
constexpr int kMaxMipLevel = 15;
constexpr int kLastCubeFace = 5;
constexpr int kLastSamplingMode = 2;
constexpr uint32_t kMeshNodePageSize = PagedLinearBuffer::kDefaultPageSize;
// A non-built-in target type: the temporary name decides.
constexpr int32_t kTemporaryTarget = 0;

// Null until a check is installed. While it is null, plug-in events are refused and logged.
CommandBufferPluginCheck s_PluginCheck = nullptr;

// Id 0 means no object. An id that now belongs to an object of another type gives null as well,
// through the dynamic_cast, so callers need only one null test.
template <class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(FindRegisteredObject(instanceID)) : nullptr;
}

// Slots are 64 bits wide whatever the pointer size, so a command's payload has one layout on
// 32-bit and 64-bit targets.
template <class T>
uint64_t ToSlot(T* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The type must be the same static type that ToSlot was given. The number carries no class
// information, so reading a Texture slot as RenderTexture would skip the pointer adjustment a real
// cast makes.
template <class T>
T* FromSlot(uint64_t slot)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(slot));
}

FastPropertyName MainTexName()
{
    // Looked up on the first call instead of during static initialisation, and kept for later
    // calls.
    static FastPropertyName name = ShaderPropertyID("_MainTex");
    return name;
}

// Depth-buffer bits as the pool's depth format (0 none, 1 16-bit, 2 24-bit and more).
int DepthFormatOfBits(int bits)
{
    // Thresholds, not exact matches: 8 and 16 bits give 1, 24 and 32 give 2, and zero or a
    // negative count gives 0.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// What the node list's destruction reads of a node: a reserved node starts with nothing to release.
void ResetReservedNode(RendererSnapshot& node)
{
    // Draws may fail to resolve and leave their reserved node unfilled, yet the node still counts
    // in the queue. Null fields keep its destruction from following leftovers. The same reset
    // undoes a node that a renderer began to write and then declined.
    node.rendererSpecificCleanup = nullptr;
    node.customProperties = nullptr;
    node.materials = nullptr;
    node.materialCount = 0;
    node.extraData = nullptr;
    // Execution tests this callback before drawing a renderer's node, so null also means nothing
    // to draw.
    node.singleDrawCallback = nullptr;
}

// Installed on the nodes PrepareMeshDraw fills. It releases what the record holds but does not
// free the record's memory, which came from the queue's pages. Clearing extraData makes a second
// call harmless.
void ReleaseCommandMeshNode(RendererSnapshot& node)
{
    if (node.extraData != nullptr)
        MeshRenderData::Release(*static_cast<MeshRenderData*>(node.extraData));
    node.extraData = nullptr;
}

// Null when there is no shader, no runtime form or no active sub-shader; the draw commands test
// this one result for all three cases.
const ShadeForm::SubShader* ActiveSubShader(const Shader* shader)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->GetActiveSubShader() : nullptr;
}

// The passes a pass value selects: every pass for -1, else the one; false (logged) outside the range.
bool SelectPasses(const ShadeForm::SubShader& subShader, int pass, const char* command, int& first, int& end)
{
    // The range is half open. With 3 passes, -1 gives first 0 and end 3, 2 gives first 2 and end
    // 3, and 3 is refused. A sub-shader without passes accepts -1 and yields an empty range.
    const int count = subShader.GetPassCount();
    if (pass == kCommandAllPasses)
    {
        first = 0;
        end = count;
        return true;
    }
    // Of the negative values only kCommandAllPasses has a meaning; -2, for example, is logged and
    // refused like an index past the end.
    if (pass < 0 || pass >= count)
    {
        LogMessageOnce(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, command), kCommandErrorMode, 0);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// The material's keywords join the context's for one draw command only.
class DrawKeywordScope
{
public:
    // The whole set is copied before the union, since removing the material's keywords afterwards
    // would be wrong for shared ones: with context {A} and material {A, B}, the copy restores {A},
    // while removal would leave nothing.
    DrawKeywordScope(ShaderPassContext& context, const SharedMaterialData* data, bool instancing)
        : m_Context(context), m_Saved(context.keywords)
    {
        if (data != nullptr)
            m_Context.keywords.Union(data->keywords);
        if (instancing)
            m_Context.keywords.Enable(kKeywordInstancing);
    }
    // Restoring in the destructor covers early exits from the pass loops, so one draw's keywords
    // cannot reach the next command.
    ~DrawKeywordScope() { m_Context.keywords = m_Saved; }
    DrawKeywordScope(const DrawKeywordScope&) = delete;
    DrawKeywordScope& operator=(const DrawKeywordScope&) = delete;

private:
    // Held by reference: the context has to outlive the scope.
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// Returns the vertex program's channel word, or null when the pass did not apply, in which case
// callers skip that pass. The index must already have gone through SelectPasses. With stages
// given, the array receives the programs of the applied pass.
const int32_t* ApplyCommandPass(SharedMaterialData* data, ShaderPassContext& context, Shader* shader,
                                const ShadeForm::SubShader& subShader, int pass, ShadeForm::SubProgram** stages = nullptr)
{
    return SharedMaterialData::ApplyPass(data, context, shader, subShader.GetPass(pass), pass, nullptr, stages);
}

// A mip level, cube face (-1 none) and depth slice (-1 all) a target can have.
bool ValidTargetPlace(int mipLevel, int cubeFace, int depthSlice, const core::string& buffer)
{
    // Both ends are inclusive: mip 15 and face 5 pass, mip 16 and face 6 do not. The -1 values for
    // no face and for all slices are accepted here and handed on unchanged.
    if (mipLevel >= 0 && mipLevel <= kMaxMipLevel && cubeFace >= -1 && cubeFace <= kLastCubeFace && depthSlice >= -1)
        return true;
    LogMessageOnce(Format("RenderingCommandBuffer: SetRenderTarget with mip level %i, cube face %i and depth slice %i in %s", mipLevel,
                          cubeFace, depthSlice, buffer.c_str()),
                   kCommandErrorMode, 0);
    return false;
}

// Copies the payload out with memcpy, so no command struct is overlaid on the raw bytes. The
// result is detached from the stream: a change to it is lost unless Write stores it. T must be the
// struct of the view's command id.
template <class T>
T Read(const CommandBufferView& view)
{
    T value;
    std::memcpy(&value, view.payload, sizeof(T));
    return value;
}

// Stores a changed command over its old payload, which is how preparation hands pointers and node
// indices to execution. The size stays the same, so the commands behind it do not move.
template <class T>
void Write(const CommandBufferView& view, const T& value)
{
    std::memcpy(view.payload, &value, sizeof(T));
}
} // namespace

// Replaces the check for all command buffers; null makes every later plug-in event fail.
void SetCommandBufferPluginCheck(CommandBufferPluginCheck check)
{
    s_PluginCheck = check;
}

// --- Stream -------------------------------------------------------------------------------------

CommandBufferStream::CommandBufferStream(const CommandBufferStream& other)
    : m_Label(other.m_Label), m_Size(other.m_Size), m_Reserved(other.m_Reserved)
{
    // A source without memory has nothing to copy, and this stream then stays without an
    // allocation too.
    if (other.m_Capacity == 0)
        return;
    m_Data = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(m_Label, other.m_Capacity, kAlignment));
    m_Capacity = other.m_Capacity;
    // Copies the full capacity, not just the used size, so both blocks hold the same bytes beyond
    // m_Size as well.
    std::memcpy(m_Data, other.m_Data, other.m_Capacity);
}

CommandBufferStream::~CommandBufferStream()
{
    if (m_Data != nullptr)
        TAVIX_FREE(m_Label, m_Data);
}

// Growth may move the data, so pointers into the stream, views included, do not survive it.
// Shrinking keeps the block and only lowers the size.
void CommandBufferStream::Resize(size_t size)
{
    if (size > m_Capacity)
    {
        // At least doubling keeps repeated small appends from copying each time: with capacity 64,
        // a request for 100 bytes allocates 128, unless kAlignment is larger still.
        const size_t capacity = std::max<size_t>({size, m_Capacity * 2, size_t(kAlignment)});
        uint8_t* data = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(m_Label, capacity, kAlignment));
        if (m_Data != nullptr)
        {
            // Only the used bytes are worth moving; the rest of the new block is cleared below.
            std::memcpy(data, m_Data, m_Size);
            TAVIX_FREE(m_Label, m_Data);
        }
        std::memset(data + m_Size, 0, capacity - m_Size);
        m_Data = data;
        m_Capacity = capacity;
    }
    else if (size > m_Size)
    {
        // Bytes left from a larger size must not show up again. Going from 40 to 20 and then to 30
        // clears bytes 20 to 29.
        std::memset(m_Data + m_Size, 0, size - m_Size);
    }
    m_Size = size;
}

// --- The walk -----------------------------------------------------------------------------------

// Steps through the commands of the used stream. A command whose id is unknown, or whose payload
// (array elements included) does not lie inside the used size, ends the walk with one error.
class RenderingCommandBuffer::Walker
{
public:
    explicit Walker(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // Fills the view and moves on to the next command, or returns false at the end of the stream
    // or at a command that does not fit. The view is written only on success, and by then its
    // payload is known to lie inside the used size.
    bool Next(CommandBufferView& view)
    {
        const CommandBufferStream& stream = m_Buffer.m_Stream;
        const size_t used = stream.GetSize();
        // Ids start on 4-byte boundaries. Aligning can step past the used size, for example from 9
        // to 12 with 10 bytes used, and that counts as a normal end.
        m_Position = AlignCommandOffset(m_Position, 4);
        if (m_Position >= used)
            return false;
        uint32_t id = kCommandNone;
        // Fewer than four bytes remain, too few for an id, so the error reports kCommandNone.
        if (m_Position + sizeof(uint32_t) > used)
            return Fail(id);
        std::memcpy(&id, stream.GetData() + m_Position, sizeof(id));
        // Has to come before the table lookup, which the id indexes directly.
        if (id >= kCommandCount)
            return Fail(id);
        const CommandLayout& layout = kCommandLayouts[id];
        // The payload's own alignment can leave a gap after the id. With alignment 8, a command at
        // offset 12 has its payload at 16, while one at offset 16 has it at 24.
        const size_t start = AlignCommandOffset(m_Position + sizeof(uint32_t), layout.alignment);
        // Kept in 64 bits so that a large element count cannot wrap round and pass the bounds
        // check.
        uint64_t size = layout.size;
        if (start + size > used)
            return Fail(id);
        if (layout.elementSize != 0)
        {
            // Layouts with an element size begin with this header. It is read only after the fixed
            // part was found to fit, because the count decides how much more has to be checked.
            SetGlobalArrayCommand header;
            std::memcpy(&header, stream.GetData() + start, sizeof(header));
            if (header.count < 0)
                return Fail(id);
            // For example, 3 elements of 16 bytes add 48 bytes to the fixed part, and the sum is
            // tested against the used size again.
            size += uint64_t(header.count) * layout.elementSize;
            if (start + size > used)
                return Fail(id);
        }
        view.id = id;
        view.payload = m_Buffer.m_Stream.GetData() + start;
        view.size = static_cast<size_t>(size);
        // Continues right behind the payload; the next call aligns the position for the following
        // id.
        m_Position = start + static_cast<size_t>(size);
        m_Previous = id;
        return true;
    }

private:
    // Serves for unknown ids and for payloads that do not fit. The length of a broken command is
    // unknown, so there is no later point to resume from: the position goes to the end and further
    // calls return false without another message.
    bool Fail(uint32_t id)
    {
        LogMessageOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", static_cast<int>(id),
                              static_cast<int>(m_Previous), m_Buffer.m_Name.c_str()),
                       kCommandErrorMode, 0);
        m_Position = m_Buffer.m_Stream.GetSize();
        return false;
    }

    RenderingCommandBuffer& m_Buffer;
    size_t m_Position = 0;
    // Kept for the error text only: the command before a broken one is often the better clue to
    // where the stream went wrong.
    uint32_t m_Previous = kCommandNone;
};

// --- Buffer -------------------------------------------------------------------------------------

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label, const char* name)
    : ThreadSharedObject(label), m_Stream(label), m_PropertySheets(MemoryLabel::Shader), m_Temporaries(label),
      m_MaterialData(label), m_Name(name != nullptr ? name : "")
{
}

// Copies the commands and sheets but not the borrowed temporaries or the material data references,
// which stay with the source; only their memory labels are taken. Pointer slots in the copied
// stream still hold the source's values, so the copy needs its own preparation before it is
// executed.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(other.GetLabel()), m_Stream(other.m_Stream), m_DrawNodeCount(other.m_DrawNodeCount),
      m_GlobalProperties(other.m_GlobalProperties), m_PropertySheets(MemoryLabel::Shader),
      m_Temporaries(other.m_Temporaries.get_label()), m_MaterialData(other.m_MaterialData.get_label()), m_Name(other.m_Name)
{
    m_PropertySheets.reserve(other.m_PropertySheets.size());
    // Each sheet is duplicated in the same order, because the draws in the stream refer to sheets
    // by index.
    for (const ShaderPropertySheet* sheet : other.m_PropertySheets)
        m_PropertySheets.push_back(TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader, *sheet));
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // A buffer going away with what its last frame held would keep pool textures lent for good.
    ReleaseTemporaries();
    ClearCommands();
}

// Gives up the one reference the buffer holds on each sheet and frees the array. Sheet indices
// still in the stream no longer name anything after this.
void RenderingCommandBuffer::ClearSheets()
{
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->Release();
    m_PropertySheets.clear_dealloc();
}

// The counters describe the stream and have to go with it: m_DrawNodeCount sizes the node
// reservation, and m_GlobalProperties decides whether the global pass walks at all. Temporaries
// and material data belong to the last preparation and are left to ReleaseTemporaries.
void RenderingCommandBuffer::ClearCommands()
{
    ClearSheets();
    m_Stream.Clear();
    m_DrawNodeCount = 0;
    m_GlobalProperties = 0;
}

// Takes over the caller's reference, which ClearSheets releases later. The result is the index to
// record in a draw command; the first sheet gets 0.
int32_t RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    m_PropertySheets.push_back(sheet);
    return static_cast<int32_t>(m_PropertySheets.size() - 1);
}

// Gives null for an index outside the list. DrawMesh and the procedural draws then go on without a
// sheet, while DrawMeshInstanced refuses to draw.
const ShaderPropertySheet* RenderingCommandBuffer::SheetAt(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_PropertySheets.size() ? m_PropertySheets[static_cast<size_t>(index)] : nullptr;
}

// The list keeps the references until ReleaseTemporaries, so the returned pointer stays usable
// through execution. Only the latest material is remembered: the order A, A, B, A acquires three
// times.
SharedMaterialData* RenderingCommandBuffer::AcquireMaterialData(Material& material)
{
    // Runs of draws with one material hold its data once.
    if (&material == m_LastMaterial && !m_MaterialData.empty() && m_MaterialData.back() == m_LastMaterialData)
        return m_LastMaterialData;
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    if (data != nullptr)
        m_MaterialData.push_back(data);
    m_LastMaterial = &material;
    m_LastMaterialData = data;
    return data;
}

// The texture argument is both input and output. The caller passes what the command's object id
// resolved to, and it is replaced only when the command names the current target, a built-in slot
// or a temporary. False means a named target was missing and a warning was logged.
bool RenderingCommandBuffer::ResolveRenderTarget(int builtin, FastPropertyName temporary, const char* what, RenderTexture*& texture)
{
    if (builtin == kCommandTargetCurrent)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (builtin >= kCommandTargetFirstSlot && builtin <= kCommandTargetLastSlot)
    {
        texture = m_BuiltinTargets[builtin];
        // A null camera target is a valid answer and returns true; other empty slots count as
        // missing.
        if (builtin == kCommandTargetCameraTarget || texture != nullptr)
            return true;
        LogMessageOnce(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtin,
                              m_Name.c_str(), what),
                       kCommandWarningMode, 0);
        return false;
    }
    // Neither a built-in nor a name: the texture the caller passed in stands, even if it is null.
    if (temporary.index == kCommandTargetNoName)
        return true;
    texture = nullptr;
    // Searches in the order the temporaries were obtained, so the first entry with a name decides.
    for (const Temporary& entry : m_Temporaries)
    {
        if (entry.nameId == temporary.index)
        {
            texture = entry.texture;
            break;
        }
    }
    if (texture != nullptr)
        return true;
    LogMessageOnce(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)", temporary.GetName(),
                          m_Name.c_str(), what),
                   kCommandWarningMode, 0);
    return false;
}

// Ends what one preparation took: pool textures go back, and each acquired material data reference
// is dropped. It has to wait until execution and the global pass are done, since both read these
// through the stream and the temporary list.
void RenderingCommandBuffer::ReleaseTemporaries()
{
    if (!m_Temporaries.empty())
    {
        if (TempBufferPool* pool = GetTempRenderTargetPool())
        {
            for (const Temporary& entry : m_Temporaries)
                pool->ReleaseTempBuffer(entry.texture);
        }
        // Cleared even when the pool no longer exists, so stale textures cannot be resolved later.
        m_Temporaries.clear();
    }
    for (SharedMaterialData* data : m_MaterialData)
        data->Release();
    m_MaterialData.clear();
    // The remembered data may be gone once its reference is released, so the shortcut in
    // AcquireMaterialData is reset too.
    m_LastMaterial = nullptr;
    m_LastMaterialData = nullptr;
}

// --- Preparation --------------------------------------------------------------------------------

// One preparation walk: each command's references resolved into its pointer slots, each draw given
// the next node of the reservation. Play<id> is the step of one command kind.
class RenderingCommandBuffer::Preparation
{
public:
    Preparation(RenderingCommandBuffer& buffer, RenderNodeQueue& nodes);
    void Run();

private:
    template <CommandBufferCommand Id>
    void Play(const CommandBufferView& view);
    void Dispatch(const CommandBufferView& view);
    // Gives the next reserved node, or kCommandNoNode once the reservation is used up. The stream
    // may hold more draws than m_DrawNodeCount says, and those are then skipped.
    int32_t TakeNode() { return m_Next < m_End ? m_Next++ : kCommandNoNode; }
    PagedLinearBuffer& Pages();
    template <class Command>
    void PrepareMeshDraw(const CommandBufferView& view);
    template <class Command>
    void ResolveTargetObject(const CommandBufferView& view);
    // The material's shader and data into a draw's slots (both 0 without a material).
    template <class Command>
    void TakeMaterial(Command& command, Material* material);

    RenderingCommandBuffer& m_Buffer;
    RenderNodeQueue& m_Nodes;
    // Null without a device; the only use is to ask for the stereo mode when a temporary target is
    // obtained.
    GfxDevice* m_Device = nullptr;
    // m_Next and m_End bound the unused part of the reservation, with m_End exclusive.
    int32_t m_Next = 0;
    int32_t m_End = 0;
    PagedLinearBuffer m_Pages;
    // The paged buffer is set up only when a renderer or mesh draw first needs memory.
    bool m_PagesReady = false;
};

// The reservation: the draws of the stream take these nodes in order, never one beyond.
RenderingCommandBuffer::Preparation::Preparation(RenderingCommandBuffer& buffer, RenderNodeQueue& nodes)
    : m_Buffer(buffer), m_Nodes(nodes)
{
    // New nodes go behind those already queued. With 10 nodes present and 3 draws recorded, the
    // draws get nodes 10 to 12 and m_End is 13. The clamp keeps the sum within a signed 32-bit
    // index.
    const int32_t first = nodes.GetNodeCount();
    m_End = first + static_cast<int32_t>(std::min<uint32_t>(buffer.m_DrawNodeCount, INT32_MAX - static_cast<uint32_t>(first)));
    // Grows to at least twice the old capacity, so several buffers preparing into one queue do not
    // each force a reallocation. With capacity 8 and m_End 13, 16 is reserved.
    if (static_cast<size_t>(m_End) > nodes.GetCapacity())
        nodes.Reserve(std::max<size_t>(static_cast<size_t>(m_End), nodes.GetCapacity() * 2));
    for (int32_t n = first; n < m_End; ++n)
        ResetReservedNode(nodes.GetNode(n));
    // From here the queue counts the reserved nodes although no draw has filled them, which is why
    // they were reset first.
    nodes.SetReservedCount(m_End);
    nodes.SetFinalNodeCount(m_End);
    m_Next = first;
    m_Device = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
}

// Writes both slots in either case. Without a material they become 0, so pointers left by an
// earlier preparation cannot be mistaken for current ones.
template <class Command>
void RenderingCommandBuffer::Preparation::TakeMaterial(Command& command, Material* material)
{
    command.shader = material != nullptr ? ToSlot(material->GetShader()) : 0;
    command.materialData = material != nullptr ? ToSlot(m_Buffer.AcquireMaterialData(*material)) : 0;
}

// The memory comes from the queue's page allocator, not from this object, so records placed there
// can still be read after the preparation walk ends.
PagedLinearBuffer& RenderingCommandBuffer::Preparation::Pages()
{
    if (!m_PagesReady)
    {
        m_Pages.Init(&m_Nodes.GetPageAllocator());
        m_PagesReady = true;
    }
    return m_Pages;
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandDrawRenderer>(const CommandBufferView& view)
{
    DrawRendererCommand command = Read<DrawRendererCommand>(view);
    // The node is taken before anything is resolved, so draws and nodes stay in step even when a
    // draw's renderer or material is gone.
    const int32_t d = TakeNode();
    Renderer* renderer = Resolve<Renderer>(command.renderer);
    Material* material = Resolve<Material>(command.material);
    // The command starts out as not drawable and gets a node index only after success. Execution
    // skips it otherwise, and values from an earlier frame do not linger.
    command.nodeIndex = kCommandNoNode;
    TakeMaterial(command, nullptr);
    if (renderer != nullptr && material != nullptr && d != kCommandNoNode)
    {
        TakeMaterial(command, material);
        PagedLinearBuffer& pages = Pages();
        BaseRenderer& base = *renderer;
        base.InvokeRendererTypeCallbacks();
        const RenderNodeCullEntry entry{&base, 0.0f, static_cast<uint32_t>(d), &pages};
        // The renderer writes its own snapshot into the node. If it declines, the node may be half
        // written and is reset before the queue's destruction can read it.
        if (base.AddAsRenderNode(m_Nodes, entry))
            command.nodeIndex = d;
        else
            ResetReservedNode(m_Nodes.GetNode(d));
    }
    // Written back on failure as well, since the cleared slots are what tells execution to skip
    // the draw.
    Write(view, command);
}

// DrawMesh and DrawMeshInstanced: the node holds the mesh's draw record.
template <class Command>
void RenderingCommandBuffer::Preparation::PrepareMeshDraw(const CommandBufferView& view)
{
    Command command = Read<Command>(view);
    const int32_t d = TakeNode();
    Mesh* mesh = Resolve<Mesh>(command.mesh);
    Material* material = Resolve<Material>(command.material);
    command.nodeIndex = kCommandNoNode;
    TakeMaterial(command, nullptr);
    if (mesh != nullptr && material != nullptr && d != kCommandNoNode)
    {
        TakeMaterial(command, material);
        // Comes before the record is initialised, as the record is built from the mesh's prepared
        // data.
        PrepareMeshForDraw(*mesh);
        PagedLinearBuffer& pages = Pages();
        void* memory = pages.Allocate(sizeof(MeshRenderData));
        // No room in the current page: start a new one, big enough for the record in every case,
        // and try once more. If that fails too, the command keeps kCommandNoNode and is not drawn.
        if (memory == nullptr)
            memory = pages.StartNewPage(std::max<size_t>(kMeshNodePageSize, sizeof(MeshRenderData))) != nullptr
                         ? pages.Allocate(sizeof(MeshRenderData))
                         : nullptr;
        if (memory != nullptr)
        {
            // Built in place in page memory, so no destructor runs for it by itself. The clean-up
            // callback set below releases what it holds.
            MeshRenderData* record = new (memory) MeshRenderData();
            MeshRenderData::Init(*record, *mesh, nullptr, 0, nullptr, nullptr);
            RendererSnapshot& node = m_Nodes.GetNode(d);
            node.extraData = record;
            node.rendererSpecificCleanup = &ReleaseCommandMeshNode;
            // Set last, so a command with a node index has its record in place.
            command.nodeIndex = d;
        }
    }
    Write(view, command);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandDrawMesh>(const CommandBufferView& view)
{
    PrepareMeshDraw<DrawMeshCommand>(view);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandDrawMeshInstanced>(const CommandBufferView& view)
{
    PrepareMeshDraw<DrawMeshInstancedCommand>(view);
}

// DrawProcedural and DrawProceduralIndirect share the payload.
template <>
void RenderingCommandBuffer::Preparation::Play<kCommandDrawProcedural>(const CommandBufferView& view)
{
    DrawProceduralCommand command = Read<DrawProceduralCommand>(view);
    Material* material = Resolve<Material>(command.material);
    // No node is taken, as there is neither a renderer nor a mesh to record. Without a material
    // the data slot is 0, and execution skips the draw.
    TakeMaterial(command, material);
    Write(view, command);
}

template <class Command>
void RenderingCommandBuffer::Preparation::ResolveTargetObject(const CommandBufferView& view)
{
    Command command = Read<Command>(view);
    // Only the object id is resolved here. Built-in slots and temporary names are looked up when
    // the command is played.
    command.texture = ToSlot(Resolve<RenderTexture>(command.target.object));
    Write(view, command);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandSetRenderTarget>(const CommandBufferView& view)
{
    ResolveTargetObject<SetRenderTargetCommand>(view);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandSetShadowmapSamplingMode>(const CommandBufferView& view)
{
    ResolveTargetObject<SetShadowmapSamplingModeCommand>(view);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandSetMultipleRenderTargets>(const CommandBufferView& view)
{
    SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
    const int count = std::clamp(command.count, 0, kCommandMaxRenderTargets);
    // Slots at and beyond the count are set to 0, so a shorter command does not keep pointers from
    // unused entries. The count is clamped because it comes straight from the stream.
    for (int i = 0; i < kCommandMaxRenderTargets; ++i)
        command.colorTextures[i] = i < count ? ToSlot(Resolve<RenderTexture>(command.colors[i])) : 0;
    command.depthTexture = ToSlot(Resolve<RenderTexture>(command.depth.object));
    // The surfaces are cleared here and filled in by execution, since a texture may not have been
    // created yet.
    std::fill(std::begin(command.colorSurfaces), std::end(command.colorSurfaces), 0);
    command.depthSurface = 0;
    Write(view, command);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandBlit>(const CommandBufferView& view)
{
    BlitCommand command = Read<BlitCommand>(view);
    Texture* source = Resolve<Texture>(command.source.object);
    // A source that is no object is looked up now, because the main-texture flag below depends on
    // it. A temporary therefore has to be obtained earlier in the stream than the blit that reads
    // it.
    if (source == nullptr && command.source.builtin != kCommandTargetCurrent)
    {
        RenderTexture* resolved = nullptr;
        m_Buffer.ResolveRenderTarget(command.source.builtin, FastPropertyName(command.source.temporary), "Blit source", resolved);
        source = resolved;
    }
    command.sourceTexture = ToSlot(source);
    command.destinationTexture = ToSlot(Resolve<RenderTexture>(command.destination.object));
    Material* material = Resolve<Material>(command.material);
    TakeMaterial(command, material);
    // The current target is only known at execution; it is a source all the same.
    const bool hasSource = source != nullptr || command.source.builtin == kCommandTargetCurrent;
    // The target bit is always set; the texture bit is added only when there is a source and the
    // material has a _MainTex property. That gives 3 with both and 1 otherwise.
    command.flags = kBlitSetTarget | (hasSource && material != nullptr && material->HasProperty(MainTexName()) ? kBlitMainTexture : 0);
    Write(view, command);
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandGetTemporaryRenderTarget>(const CommandBufferView& view)
{
    const GetTemporaryRenderTargetCommand command = Read<GetTemporaryRenderTargetCommand>(view);
    TempBufferPool* pool = GetTempRenderTargetPool();
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    // A size beyond the device's would only fail later, after a large allocation.
    if (command.width > limit || command.height > limit)
    {
        LogMessageOnce(Format("CommandBuffer: temporary render texture %s of %ix%i exceeds the maximum size %i in %s",
                              FastPropertyName(command.nameId).GetName(), command.width, command.height, limit, m_Buffer.m_Name.c_str()),
                       kCommandErrorMode, 0);
        // No entry is added, so later commands that use this name find nothing and are skipped
        // with a warning.
        return;
    }
    const int stereo = m_Device != nullptr && m_Device->GetSinglePassStereo() == kStereoSinglePass ? kStereoUsageSinglePass : 0;
    // Borrowed from the pool during preparation, so the textures exist before either the global
    // pass or execution looks them up by name.
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(command.width, command.height, DepthFormatOfBits(command.depthBits),
                                                                   command.format, 0, command.readWrite, stereo, command.antiAliasing)
                                             : nullptr;
    if (texture != nullptr)
    {
        // Set on each borrow, as the request to the pool does not include a filter mode.
        texture->SetFilterMode(command.filterMode);
        // From here the texture is on loan until ReleaseTemporaries returns it.
        m_Buffer.m_Temporaries.push_back(Temporary{command.nameId, texture});
    }
}

template <>
void RenderingCommandBuffer::Preparation::Play<kCommandSetGlobalTexture>(const CommandBufferView& view)
{
    SetGlobalTextureCommand command = Read<SetGlobalTextureCommand>(view);
    // Resolved as Texture, not RenderTexture, since a global may be a texture of another kind;
    // ApplyTextureCommand reads the slot back with the same type.
    command.resolved = ToSlot(Resolve<Texture>(command.texture));
    Write(view, command);
}

// The other commands hold no reference to resolve.
void RenderingCommandBuffer::Preparation::Dispatch(const CommandBufferView& view)
{
    switch (view.id)
    {
    case kCommandDrawRenderer: return Play<kCommandDrawRenderer>(view);
    case kCommandDrawMesh: return Play<kCommandDrawMesh>(view);
    case kCommandDrawMeshInstanced: return Play<kCommandDrawMeshInstanced>(view);
    case kCommandDrawProcedural:
    // Both procedural commands have one payload and hold only a material to resolve; whether the
    // draw is indirect matters first at execution.
    case kCommandDrawProceduralIndirect: return Play<kCommandDrawProcedural>(view);
    case kCommandSetRenderTarget: return Play<kCommandSetRenderTarget>(view);
    case kCommandSetShadowmapSamplingMode: return Play<kCommandSetShadowmapSamplingMode>(view);
    case kCommandSetMultipleRenderTargets: return Play<kCommandSetMultipleRenderTargets>(view);
    case kCommandBlit: return Play<kCommandBlit>(view);
    case kCommandGetTemporaryRenderTarget: return Play<kCommandGetTemporaryRenderTarget>(view);
    case kCommandSetGlobalTexture: return Play<kCommandSetGlobalTexture>(view);
    default: return;
    }
}

void RenderingCommandBuffer::Preparation::Run()
{
    Walker walker(m_Buffer);
    CommandBufferView view;
    while (walker.Next(view))
        Dispatch(view);
}

void RenderingCommandBuffer::CaptureBuiltinTargets()
{
    // The camera is asked once per preparation, and both later walks use these copies. With no
    // current camera every slot is null.
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    for (int i = 0; i < kBuiltinTargetCount; ++i)
        m_BuiltinTargets[i] = camera != nullptr ? camera->GetRenderLoopState().builtinTargets[i] : nullptr;
    // After the loop on purpose: the loop writes this slot too, and the camera's own target
    // texture has to win.
    if (camera != nullptr)
        m_BuiltinTargets[kCommandTargetCameraTarget] = camera->GetTargetTexture();
}

void RenderingCommandBuffer::PrepareRenderNodes(ShaderPassContext&, RenderNodeQueue& nodes)
{
    // An empty buffer reserves no nodes and leaves the captured targets as they were.
    if (m_Stream.GetSize() == 0)
        return;
    // Objects may have gone and others come at their addresses since the last pass.
    m_LastMaterial = nullptr;
    m_LastMaterialData = nullptr;
    // Before the walk, because a blit already looks up its source among the built-in targets
    // there.
    CaptureBuiltinTargets();
    Preparation preparation(*this, nodes);
    preparation.Run();
}

// --- Execution ----------------------------------------------------------------------------------

namespace
{
// What execution puts back after the walk: targets, the flag byte, the shadow map's sampling.
struct ExecutionRestore
{
    int targetCount = 0;
    RenderSurfaceHandle colors[kMaxRenderTargets] = {};
    RenderTexture* textures[kMaxRenderTargets] = {};
    RenderSurfaceHandle depth = nullptr;
    int cubeFace = 0;
    // Set by the commands that can change the bound targets, so a buffer that leaves them alone
    // does not cause a rebind at the end.
    bool targetsChanged = false;
    RenderTexture* shadowMap = nullptr;
    int shadowFilter = 0;
};

// With routeBuiltins, as in execution, built-in vectors and matrices go straight to the device.
// Without it, as in the global pass, they land in the context's sheet like other names. Name id -1
// means no name and is ignored.
void SetGlobalValue(ShaderPassContext& context, const CommandBufferView& view, bool routeBuiltins)
{
    GfxDevice* device = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    ShaderPropertySheet& sheet = context.properties;
    switch (view.id)
    {
    case kCommandSetGlobalFloat:
    {
        const SetGlobalFloatCommand command = Read<SetGlobalFloatCommand>(view);
        if (command.nameId != -1)
            sheet.SetFloat(FastPropertyName(command.nameId), 0, command.value);
        break;
    }
    case kCommandSetGlobalVector:
    {
        const SetGlobalVectorCommand command = Read<SetGlobalVectorCommand>(view);
        const Vector4f value(command.value[0], command.value[1], command.value[2], command.value[3]);
        const FastPropertyName name(command.nameId);
        // A built-in id whose index is out of range is dropped; it does not fall through to the
        // sheet.
        if (routeBuiltins && FastPropertyName::IsBuiltinVectorId(command.nameId))
        {
            if (device != nullptr && name.BuiltinIndex() < kBuiltinVectorCount)
                device->SetBuiltinVector(name.BuiltinIndex(), value);
        }
        else if (command.nameId != -1)
        {
            sheet.SetVector(name, value, 0);
        }
        break;
    }
    case kCommandSetGlobalMatrix:
    {
        const SetGlobalMatrixCommand command = Read<SetGlobalMatrixCommand>(view);
        const Matrix4x4f value(command.value);
        const FastPropertyName name(command.nameId);
        if (routeBuiltins && FastPropertyName::IsBuiltinMatrixId(command.nameId))
        {
            if (device != nullptr && name.BuiltinIndex() < kBuiltinMatrixCount)
                device->SetBuiltinMatrix(name.BuiltinIndex(), value);
        }
        else if (command.nameId != -1)
        {
            sheet.SetMatrix(name, value, 0);
        }
        break;
    }
    case kCommandSetGlobalBuffer:
    {
        const SetGlobalBufferCommand command = Read<SetGlobalBufferCommand>(view);
        if (command.nameId != -1)
            sheet.SetBuffer(FastPropertyName(command.nameId), command.buffer, 0);
        break;
    }
    case kCommandSetGlobalFloatArray:
    case kCommandSetGlobalVectorArray:
    case kCommandSetGlobalMatrixArray:
    {
        const SetGlobalArrayCommand command = Read<SetGlobalArrayCommand>(view);
        // The order has to follow the command ids from kCommandSetGlobalFloatArray on: a vector
        // array gives index 1, which selects the vector kind.
        static constexpr ShaderPropertyKind kKinds[] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
        const uint32_t index = view.id - kCommandSetGlobalFloatArray;
        // The elements lie directly behind the header. The walker has already checked that the
        // whole count fits in the stream, so it can be passed on here.
        if (command.nameId != -1 && command.count > 0)
            sheet.SetArrayProperty(FastPropertyName(command.nameId), kKinds[index], view.payload + sizeof(command),
                                   kCommandLayouts[view.id].elementSize, static_cast<uint32_t>(command.count));
        break;
    }
    default:
        break;
    }
}

// What the preparation left in a draw's slots: its shader, material data and the active sub-shader.
struct PreparedMaterial
{
    Shader* shader;
    // Borrowed: the buffer's m_MaterialData list holds the reference until ReleaseTemporaries.
    SharedMaterialData* data;
    const ShadeForm::SubShader* subShader;
};

template <class Command>
PreparedMaterial PreparedMaterialOf(const Command& command)
{
    Shader* shader = FromSlot<Shader>(command.shader);
    return PreparedMaterial{shader, FromSlot<SharedMaterialData>(command.materialData), ActiveSubShader(shader)};
}
} // namespace

// One execution walk: the device state the buffer changes is saved at the start and put back by
// Restore. Play<id> is the step of one command kind.
class RenderingCommandBuffer::Execution
{
public:
    Execution(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& nodes, GfxDevice& device);
    void Run();
    void Restore();

private:
    template <CommandBufferCommand Id>
    void Play(const CommandBufferView& view);
    void Dispatch(const CommandBufferView& view);
    // Guards node indices read from the stream before they reach GetNode.
    bool ValidNode(int32_t index) const { return index >= 0 && index < m_Nodes.GetNodeCount(); }
    void DrawProcedural(const CommandBufferView& view, bool indirect);
    // A multiple-target command's texture made and checked: null when it has no surface of that kind.
    static RenderTexture* CreatedTarget(RenderTexture* texture, bool depth);

    RenderingCommandBuffer& m_Buffer;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Nodes;
    GfxDevice& m_Device;
    // Taken once at construction: it holds the node array's address and count as they are then, so
    // the queue must not grow while the buffer executes.
    const RenderNodeDrawContext m_DrawContext;
    ExecutionRestore m_Restore;
    uint8_t m_SavedStencilFlag = 0;
};

RenderingCommandBuffer::Execution::Execution(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& nodes,
                                             GfxDevice& device)
    : m_Buffer(buffer), m_Context(context), m_Nodes(nodes), m_Device(device),
      m_DrawContext{nodes.GetNodes(), nodes.GetNodeCount(), false}
{
    // Clamped to the size of the saved arrays, and to at least one so that the first target is
    // saved in every case.
    m_Restore.targetCount = std::clamp(device.GetActiveRenderTargetCount(), 1, int(kMaxRenderTargets));
    for (int i = 0; i < m_Restore.targetCount; ++i)
    {
        m_Restore.colors[i] = device.GetActiveRenderColorSurface(i);
        m_Restore.textures[i] = RenderTexture::GetActive(i);
    }
    m_Restore.depth = device.GetActiveRenderDepthSurface();
    m_Restore.cubeFace = device.GetActiveCubeFace();
    // Command buffers always set the whole stencil state of their passes.
    m_SavedStencilFlag = context.setsStencilState;
    context.setsStencilState = 1;
}

// Has to be called explicitly after Run; no destructor does it.
void RenderingCommandBuffer::Execution::Restore()
{
    if (m_Restore.shadowMap != nullptr)
    {
        m_Restore.shadowMap->SetSamplerCompareMode(kShadowCompareOff);
        m_Restore.shadowMap->SetFilterMode(m_Restore.shadowFilter);
    }
    // The saved surfaces and textures go back together, so the device and the notion of the active
    // texture agree again.
    if (m_Restore.targetsChanged)
        RenderTexture::SetActiveMRT(m_Restore.targetCount, m_Restore.colors, m_Restore.depth, m_Restore.textures, 0, m_Restore.cubeFace,
                                    0, 0);
    m_Context.setsStencilState = m_SavedStencilFlag;
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandDrawRenderer>(const CommandBufferView& view)
{
    const DrawRendererCommand command = Read<DrawRendererCommand>(view);
    const PreparedMaterial material = PreparedMaterialOf(command);
    Shader* shader = material.shader;
    SharedMaterialData* data = material.data;
    const ShadeForm::SubShader* subShader = material.subShader;
    if (!ValidNode(command.nodeIndex) || subShader == nullptr)
        return;
    // Sub-mesh and pass share one 32-bit word, with the pass in the upper half. The cast to a
    // signed 16-bit value brings back negatives: 0xFFFF0002 means pass -1, which is every pass,
    // with sub-mesh 2.
    const int pass = static_cast<int16_t>(static_cast<uint32_t>(command.submeshAndPass) >> 16);
    int first = 0, end = 0;
    if (!SelectPasses(*subShader, pass, "DrawRenderer", first, end))
        return;
    const RendererSnapshot& node = m_Nodes.GetNode(command.nodeIndex);
    m_Device.SetWorldMatrixAndType(node.worldMatrix, static_cast<TransformType>(node.transformType));
    // The node's draw adds its first subset itself.
    int submesh = static_cast<int16_t>(command.submeshAndPass & 0xFFFF);
    // Keeps the index inside the node's static batch range: with 3 sub-meshes, a request for 5
    // draws the last one, 2.
    if (node.staticBatchInfo.subMeshCount != 0)
        submesh = std::min(submesh, int(node.staticBatchInfo.subMeshCount) - 1);
    DrawKeywordScope keywords(m_Context, data, false);
    for (int p = first; p < end; ++p)
    {
        const int32_t* channels = ApplyCommandPass(data, m_Context, shader, *subShader, p);
        // A pass that does not apply is left out on its own; the remaining passes are still tried.
        if (channels == nullptr || node.singleDrawCallback == nullptr)
            continue;
        ShaderPassDrawInfo info;
        info.channels.channelMask = static_cast<uint32_t>(*channels);
        node.singleDrawCallback(m_DrawContext, static_cast<uint32_t>(command.nodeIndex), info, submesh);
    }
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandDrawMesh>(const CommandBufferView& view)
{
    const DrawMeshCommand command = Read<DrawMeshCommand>(view);
    const PreparedMaterial material = PreparedMaterialOf(command);
    Shader* shader = material.shader;
    SharedMaterialData* data = material.data;
    const ShadeForm::SubShader* subShader = material.subShader;
    if (!ValidNode(command.nodeIndex) || subShader == nullptr)
        return;
    int first = 0, end = 0;
    if (!SelectPasses(*subShader, command.pass, "DrawMesh", first, end))
        return;
    const Matrix4x4f world(command.matrix);
    // The transform type is worked out from the command's matrix, as a mesh draw has no renderer
    // whose snapshot could supply it.
    m_Device.SetWorldMatrixAndType(world, static_cast<TransformType>(ClassifyScale(world, kTransformTypeTolerance)));
    const MeshRenderData* record = static_cast<const MeshRenderData*>(m_Nodes.GetNode(command.nodeIndex).extraData);
    const ShaderPropertySheet* sheet = m_Buffer.SheetAt(command.sheet);
    DrawKeywordScope keywords(m_Context, data, false);
    for (int p = first; p < end; ++p)
    {
        const int32_t* channels = ApplyCommandPass(data, m_Context, shader, *subShader, p);
        if (channels == nullptr || record == nullptr)
            continue;
        // Comes after the pass and is repeated for each one, because the sheet's values go to the
        // programs that are current at that moment.
        if (sheet != nullptr)
            m_Device.ApplySharedShaderProperties(sheet);
        MeshBuffers buffers;
        DrawBuffersRange range;
        ChannelAssigns assigns;
        assigns.channelMask = static_cast<uint32_t>(*channels);
        // The range depends on the channels the applied pass reads, so it is asked for per pass.
        // False means there is nothing to draw for this sub-mesh.
        if (MeshRenderData::GetDrawRange(*record, assigns.channelMask, command.submesh, buffers, range, false))
            m_Device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration, assigns);
    }
}

void RenderingCommandBuffer::Execution::DrawProcedural(const CommandBufferView& view, bool indirect)
{
    const DrawProceduralCommand command = Read<DrawProceduralCommand>(view);
    const PreparedMaterial material = PreparedMaterialOf(command);
    Shader* shader = material.shader;
    SharedMaterialData* data = material.data;
    const ShadeForm::SubShader* subShader = material.subShader;
    // Unlike the mesh draws there is no node index to show that preparation succeeded, so the
    // material data is tested instead.
    if (data == nullptr || subShader == nullptr)
        return;
    int first = 0, end = 0;
    if (!SelectPasses(*subShader, command.pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural", first, end))
        return;
    // The topology comes from the stream as a plain number and is checked before it is cast to the
    // enum.
    if (command.topology < kPrimitiveTriangles || command.topology > kPrimitivePoints)
        return;
    m_Device.SetWorldMatrixAndType(Matrix4x4f(command.matrix), static_cast<TransformType>(kProceduralTransformType));
    const ShaderPropertySheet* sheet = m_Buffer.SheetAt(command.sheet);
    const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(command.topology);
    DrawKeywordScope keywords(m_Context, data, false);
    for (int p = first; p < end; ++p)
    {
        if (ApplyCommandPass(data, m_Context, shader, *subShader, p) == nullptr)
            continue;
        if (sheet != nullptr)
            m_Device.ApplySharedShaderProperties(sheet);
        // Two payload fields have a double meaning: for an indirect draw they are the argument
        // buffer and the offset in it, otherwise the vertex and instance counts. A direct draw
        // with either count at zero or below draws nothing.
        if (indirect)
            m_Device.DrawNullGeometryIndirect(topology, static_cast<ComputeBufferID>(command.vertexCountOrBuffer),
                                              static_cast<uint32_t>(command.instanceCountOrOffset));
        else if (command.vertexCountOrBuffer > 0 && command.instanceCountOrOffset > 0)
            m_Device.DrawNullGeometry(topology, command.vertexCountOrBuffer, command.instanceCountOrOffset);
    }
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandDrawProcedural>(const CommandBufferView& view)
{
    DrawProcedural(view, false);
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandDrawProceduralIndirect>(const CommandBufferView& view)
{
    DrawProcedural(view, true);
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandDrawMeshInstanced>(const CommandBufferView& view)
{
    const DrawMeshInstancedCommand command = Read<DrawMeshInstancedCommand>(view);
    const PreparedMaterial material = PreparedMaterialOf(command);
    Shader* shader = material.shader;
    SharedMaterialData* data = material.data;
    const ShadeForm::SubShader* subShader = material.subShader;
    if (!ValidNode(command.nodeIndex) || subShader == nullptr)
        return;
    const ShaderPropertySheet* sheet = m_Buffer.SheetAt(command.sheet);
    // The sheet is optional for the other draws but not here: DrawMeshInstancedDirect takes it by
    // reference.
    if (sheet == nullptr)
    {
        LogMessageOnce(Format("RenderingCommandBuffer: DrawMeshInstanced names property sheet %i of %i in %s", command.sheet,
                              static_cast<int>(m_Buffer.m_PropertySheets.size()), m_Buffer.m_Name.c_str()),
                       kCommandErrorMode, 0);
        return;
    }
    int first = 0, end = 0;
    if (!SelectPasses(*subShader, command.pass, "DrawMesh", first, end))
        return;
    const MeshRenderData* record = static_cast<const MeshRenderData*>(m_Nodes.GetNode(command.nodeIndex).extraData);
    // Turns on the instancing keyword together with the material's own, before the first pass is
    // applied with this context.
    DrawKeywordScope keywords(m_Context, data, true);
    for (int p = first; p < end; ++p)
    {
        // Starts out null for each pass, so a stage the pass lacks cannot show a program from the
        // pass before.
        ShadeForm::SubProgram* stages[ShadeForm::kPassStageCount] = {};
        const int32_t* channels = ApplyCommandPass(data, m_Context, shader, *subShader, p, stages);
        MeshBuffers buffers;
        DrawBuffersRange range;
        if (channels == nullptr || record == nullptr ||
            !MeshRenderData::GetDrawRange(*record, static_cast<uint32_t>(*channels), command.submesh, buffers, range, false))
            continue;
        const GpuProgramParamLayout* layouts[kShaderStageCount] = {};
        // Bounded by both stage counts, since the two arrays are sized by different constants.
        // Stages without a program pass on a null layout.
        for (int s = 0; s < kShaderStageCount && s < ShadeForm::kPassStageCount; ++s)
            layouts[s] = stages[s] != nullptr ? &stages[s]->GetParams() : nullptr;
        ShaderPassParamSummary summary;
        ShaderPassParamSummary::Build(summary, layouts);
        summary.materialSheet = data != nullptr ? &data->properties : nullptr;
        // The programs of this pass have nothing to fill per instance, so the pass is skipped.
        if (summary.entries.empty())
            continue;
        ShaderPassDrawInfo info;
        info.channels.channelMask = static_cast<uint32_t>(*channels);
        // Points at the local summary, which lives just for this turn of the loop; the draw below
        // is the one that uses it.
        info.instancing = &summary;
        DrawMeshInstancedDirect(summary, *sheet, buffers.indexBuffer, buffers.streams, buffers.streamCount, buffers.vertexDeclaration,
                                range, info);
    }
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandSetRenderTarget>(const CommandBufferView& view)
{
    const SetRenderTargetCommand command = Read<SetRenderTargetCommand>(view);
    RenderTexture* texture = FromSlot<RenderTexture>(command.texture);
    // The place is checked before the target is looked up, so a bad mip, face or slice leaves the
    // bound target alone. The same holds when the name is not found.
    if (!ValidTargetPlace(command.mipLevel, command.cubeFace, command.depthSlice, m_Buffer.m_Name) ||
        !m_Buffer.ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "SetRenderTarget", texture))
        return;
    RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
    m_Restore.targetsChanged = true;
}

// Creates the texture if needed, since its surfaces are asked for right after. A null result, from
// a null texture or one without the wanted surface, makes the caller use the back buffer's
// surface.
RenderTexture* RenderingCommandBuffer::Execution::CreatedTarget(RenderTexture* texture, bool depth)
{
    if (texture != nullptr && !texture->IsCreated())
        texture->Create();
    if (texture != nullptr && (depth ? texture->GetDepthSurface() : texture->GetColorSurface()) == nullptr)
        return nullptr;
    return texture;
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandSetMultipleRenderTargets>(const CommandBufferView& view)
{
    SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
    // Checked again because preparation only clamped its own copy of the count. The arrays below
    // have kCommandMaxRenderTargets entries, and the device's limit applies as well.
    if (command.count < 1 || command.count > kCommandMaxRenderTargets || command.count > int(kMaxRenderTargets))
    {
        LogMessageOnce(Format("RenderingCommandBuffer: SetRenderTarget with %i color buffers in %s (1 to %i allowed)", command.count,
                              m_Buffer.m_Name.c_str(), kCommandMaxRenderTargets),
                       kCommandErrorMode, 0);
        return;
    }
    if (!ValidTargetPlace(command.mipLevel, command.cubeFace, command.depthSlice, m_Buffer.m_Name))
        return;
    RenderSurfaceHandle colors[kCommandMaxRenderTargets] = {};
    RenderTexture* textures[kCommandMaxRenderTargets] = {};
    bool resolved = true;
    for (int i = 0; i < command.count; ++i)
    {
        RenderTexture* texture = FromSlot<RenderTexture>(command.colorTextures[i]);
        // The lookup stands before the && so that it runs for every target, even after one has
        // failed, and each missing one gets its warning.
        resolved = m_Buffer.ResolveRenderTarget(command.colorBuiltins[i], FastPropertyName(command.colorTemporaries[i]),
                                                "SetRenderTarget color buffer", texture) &&
                   resolved;
        texture = CreatedTarget(texture, false);
        textures[i] = texture;
        colors[i] = texture != nullptr ? texture->GetColorSurface() : m_Device.GetBackBufferColorSurface();
        command.colorSurfaces[i] = ToSlot(colors[i]);
    }
    RenderTexture* depthTexture = FromSlot<RenderTexture>(command.depthTexture);
    resolved = m_Buffer.ResolveRenderTarget(command.depth.builtin, FastPropertyName(command.depth.temporary), "SetRenderTarget depth buffer",
                                            depthTexture) &&
               resolved;
    depthTexture = CreatedTarget(depthTexture, true);
    const RenderSurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : m_Device.GetBackBufferDepthSurface();
    command.depthSurface = ToSlot(depth);
    // The surfaces are recorded in the stream even if a target was missing; only the binding below
    // depends on all of them being resolved.
    Write(view, command);
    if (!resolved)
        return;
    RenderTexture::SetActiveMRT(command.count, colors, depth, textures, command.mipLevel, command.cubeFace, command.depthSlice, 0);
    m_Restore.targetsChanged = true;
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandBlit>(const CommandBufferView& view)
{
    const BlitCommand command = Read<BlitCommand>(view);
    Texture* source = FromSlot<Texture>(command.sourceTexture);
    bool resolved = true;
    // The current target is looked up now, so the blit reads what earlier commands of this buffer
    // have bound, not what was bound during preparation.
    if (source == nullptr && command.source.builtin == kCommandTargetCurrent)
    {
        RenderTexture* current = nullptr;
        resolved = m_Buffer.ResolveRenderTarget(command.source.builtin, FastPropertyName(command.source.temporary), "Blit source", current);
        source = current;
    }
    RenderTexture* destination = FromSlot<RenderTexture>(command.destinationTexture);
    resolved = m_Buffer.ResolveRenderTarget(command.destination.builtin, FastPropertyName(command.destination.temporary), "Blit destination",
                                            destination) &&
               resolved;
    // A missing source or destination drops the whole blit, so it cannot fall back to a target
    // nobody asked for.
    if (!resolved)
        return;
    SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
    // A command without a material falls back to the built-in copy material, and does nothing if
    // that is not available either.
    if (data == nullptr)
    {
        if (Material* copy = GetBlitCopyMaterial())
            BlitWithMaterial(m_Context, source, destination, *copy, kCommandAllPasses, kBlitSetTarget, kNoCubeFace);
    }
    else
    {
        // Pass and flags come from the command; the flags were worked out in preparation, when the
        // material object was still at hand.
        ImageFilters::Blit(m_Context, source, destination, data, "(Unknown material)", FromSlot<Shader>(command.shader), command.pass,
                           command.flags, kNoCubeFace, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    m_Restore.targetsChanged = true;
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandClearRenderTarget>(const CommandBufferView& view)
{
    const ClearRenderTargetCommand command = Read<ClearRenderTargetCommand>(view);
    // Bits outside kGfxClearAll are masked off before the cast, so the device sees known clear
    // flags only.
    m_Device.Clear(static_cast<GfxClearFlags>(command.flags & kGfxClearAll),
                   ColorRGBAf(command.color[0], command.color[1], command.color[2], command.color[3]), command.depth, command.stencil);
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandSetShadowmapSamplingMode>(const CommandBufferView& view)
{
    const SetShadowmapSamplingModeCommand command = Read<SetShadowmapSamplingModeCommand>(view);
    RenderTexture* texture = FromSlot<RenderTexture>(command.texture);
    // Only a texture in the shadow map format with a mode from 0 to 2 is touched; other requests
    // are ignored.
    if (!m_Buffer.ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "Shadowmap", texture) ||
        texture == nullptr || texture->GetColorFormat() != kRTFormatShadowMap || command.mode < 0 || command.mode > kLastSamplingMode)
        return;
    // The setter applies the texture's settings again when the mode changes.
    texture->SetSamplerCompareMode(command.mode);
    m_Restore.shadowMap = texture;
    m_Restore.shadowFilter = texture->GetFilterMode();
    // Raw sampling reads stored depths, and point filtering returns them unblended.
    if (command.mode == kShadowSamplingRaw)
        texture->SetFilterMode(kFilterPoint);
}

template <>
void RenderingCommandBuffer::Execution::Play<kCommandIssuePluginEvent>(const CommandBufferView& view)
{
    const IssuePluginEventCommand command = Read<IssuePluginEventCommand>(view);
    // The type argument is the function type itself, so the slot comes back as a function pointer.
    RenderPluginEventFunc callback = FromSlot<void(int)>(command.callback);
    // A callback is only called when the plug-in table lists it: the stream's word is not
    // trusted to be code.
    if (callback == nullptr || s_PluginCheck == nullptr || !s_PluginCheck(callback))
    {
        LogMessageOnce(Format("CommandBuffer: IssuePluginEvent with a callback no native plug-in provides in %s", m_Buffer.m_Name.c_str()),
                       kCommandErrorMode, 0);
        return;
    }
    m_Device.IssuePluginEvent(callback, command.eventId);
}

// The global values (and ReleaseTemporaryRenderTarget, which has nothing to do here) go through
// the setter the global pass shares.
void RenderingCommandBuffer::Execution::Dispatch(const CommandBufferView& view)
{
    switch (view.id)
    {
    case kCommandDrawRenderer: return Play<kCommandDrawRenderer>(view);
    case kCommandDrawMesh: return Play<kCommandDrawMesh>(view);
    case kCommandDrawProcedural: return Play<kCommandDrawProcedural>(view);
    case kCommandDrawProceduralIndirect: return Play<kCommandDrawProceduralIndirect>(view);
    case kCommandDrawMeshInstanced: return Play<kCommandDrawMeshInstanced>(view);
    case kCommandSetRenderTarget: return Play<kCommandSetRenderTarget>(view);
    case kCommandSetMultipleRenderTargets: return Play<kCommandSetMultipleRenderTargets>(view);
    case kCommandBlit: return Play<kCommandBlit>(view);
    case kCommandClearRenderTarget: return Play<kCommandClearRenderTarget>(view);
    case kCommandGetTemporaryRenderTarget:
    // Shared with the global pass, so both walks bind textures in the same way. The texture itself
    // was already borrowed or resolved in preparation.
    case kCommandSetGlobalTexture: return m_Buffer.ApplyTextureCommand(m_Context, view);
    case kCommandSetShadowmapSamplingMode: return Play<kCommandSetShadowmapSamplingMode>(view);
    case kCommandIssuePluginEvent: return Play<kCommandIssuePluginEvent>(view);
    default: return SetGlobalValue(m_Context, view, true);
    }
}

void RenderingCommandBuffer::Execution::Run()
{
    Walker walker(m_Buffer);
    CommandBufferView view;
    while (walker.Next(view))
        Dispatch(view);
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& nodes)
{
    // Without a device nothing is played. The temporaries and material data from preparation stay
    // held and still need ReleaseTemporaries.
    if (m_Stream.GetSize() == 0 || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Declared before the execution object and therefore destroyed after it: the device's matrices
    // come back last, once Restore has put the targets back.
    DeviceMatrixStateSaver savedMatrices(device);
    // Must be given the queue this buffer was prepared with, because the node indices in the
    // stream count in that queue.
    Execution execution(*this, context, nodes, device);
    execution.Run();
    execution.Restore();
}

void RenderingCommandBuffer::ApplyTextureCommand(ShaderPassContext& context, const CommandBufferView& view)
{
    if (view.id == kCommandGetTemporaryRenderTarget)
    {
        const GetTemporaryRenderTargetCommand command = Read<GetTemporaryRenderTargetCommand>(view);
        RenderTexture* texture = nullptr;
        // Obtaining a temporary also publishes it as a global texture under its own name, so
        // shaders can sample it without a separate command.
        if (ResolveRenderTarget(kTemporaryTarget, FastPropertyName(command.nameId), "Temporary Render Target", texture) && texture != nullptr)
            texture->SetOnPropertySheet(context.properties, FastPropertyName(command.nameId));
        return;
    }
    const SetGlobalTextureCommand command = Read<SetGlobalTextureCommand>(view);
    if (command.nameId == -1)
        return;
    Texture* texture = FromSlot<Texture>(command.resolved);
    // The command names a render target instead of a texture object, so the resolved slot is
    // replaced by the lookup's result.
    if (command.builtin != kCommandTextureReference)
    {
        RenderTexture* target = nullptr;
        if (!ResolveRenderTarget(command.builtin, FastPropertyName(command.temporary), "SetGlobalTexture", target))
            return;
        texture = target;
    }
    // A null texture leaves the sheet's earlier value in place; the command does not clear it.
    if (texture != nullptr)
        SetSheetTexture(context.properties, FastPropertyName(command.nameId), texture);
}

void RenderingCommandBuffer::ApplyGlobalProperties(ShaderPassContext& context)
{
    // Skips the walk for buffers that recorded no globals. Otherwise the buffer must have been
    // prepared, as the walk reads its resolved slots and temporaries.
    if (m_Stream.GetSize() == 0 || m_GlobalProperties == 0)
        return;
    Walker walker(*this);
    CommandBufferView view;
    while (walker.Next(view))
    {
        switch (view.id)
        {
        case kCommandGetTemporaryRenderTarget:
        case kCommandSetGlobalTexture:
            ApplyTextureCommand(context, view);
            break;
        case kCommandSetRenderTarget:
        {
            const SetRenderTargetCommand command = Read<SetRenderTargetCommand>(view);
            RenderTexture* texture = FromSlot<RenderTexture>(command.texture);
            // Looked up only for the warning about a missing target; the result is dropped and
            // nothing is bound in this walk.
            ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "SetRenderTarget", texture);
            break;
        }
        case kCommandSetMultipleRenderTargets:
        {
            const SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
            RenderTexture* texture = FromSlot<RenderTexture>(command.colorTextures[0]);
            // As with the single target, this only reports a missing one, and only for the first
            // color buffer.
            ResolveRenderTarget(command.colorBuiltins[0], FastPropertyName(command.colorTemporaries[0]), "SetRenderTarget color buffer",
                                   texture);
            break;
        }
        case kCommandSetGlobalFloat:
        case kCommandSetGlobalVector:
        case kCommandSetGlobalMatrix:
        case kCommandSetGlobalBuffer:
        case kCommandSetGlobalFloatArray:
        case kCommandSetGlobalVectorArray:
        case kCommandSetGlobalMatrixArray:
            // False keeps this walk off the device: built-in vectors and matrices go into the
            // context's sheet as well.
            SetGlobalValue(context, view, false);
            break;
        // Draws, clears, blits and plug-in events have no effect on global values and are passed
        // over.
        default:
            break;
        }
    }
}
