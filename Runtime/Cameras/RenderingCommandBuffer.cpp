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

static_assert(RenderingCommandBuffer::kBuiltinTargetCount == CameraRenderLoopState::kBuiltinTargetCount);

// One command the walk found: its id, payload and payload size (all inside the used stream).
struct CommandBufferView
{
    uint32_t id;
    uint8_t* payload;
    size_t size;
};

namespace
{
constexpr int kCommandErrorMode = 0x100;
constexpr int kCommandWarningMode = kLogModeWarning;
constexpr float kTransformTypeTolerance = 1e-5f;
constexpr int kKeywordInstancing = 24;
constexpr int kStereoSinglePass = 1;
constexpr int kStereoUsageSinglePass = 2;
constexpr int kShadowCompareOff = 0;
constexpr int kShadowSamplingRaw = 1;
constexpr int kFilterPoint = 0;
constexpr int kBlitSetTarget = 1;
constexpr int kBlitMainTexture = 2;
constexpr int kNoCubeFace = -1;
constexpr int kProceduralTransformType = 1;
constexpr int kMaxMipLevel = 15;
constexpr int kLastCubeFace = 5;
constexpr int kLastSamplingMode = 2;
constexpr uint32_t kMeshNodePageSize = PagedLinearBuffer::kDefaultPageSize;
// A non-built-in target type: the temporary name decides.
constexpr int32_t kTemporaryTarget = 0;

CommandBufferPluginCheck s_PluginCheck = nullptr;

template <class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(FindRegisteredObject(instanceID)) : nullptr;
}

template <class T>
uint64_t ToSlot(T* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <class T>
T* FromSlot(uint64_t slot)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(slot));
}

FastPropertyName MainTexName()
{
    static FastPropertyName name = ShaderPropertyID("_MainTex");
    return name;
}

// Depth-buffer bits as the pool's depth format (0 none, 1 16-bit, 2 24-bit and more).
int DepthFormatOfBits(int bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// What the node list's destruction reads of a node: a reserved node starts with nothing to release.
void ResetReservedNode(RendererSnapshot& node)
{
    node.rendererSpecificCleanup = nullptr;
    node.customProperties = nullptr;
    node.materials = nullptr;
    node.materialCount = 0;
    node.extraData = nullptr;
    node.singleDrawCallback = nullptr;
}

void ReleaseCommandMeshNode(RendererSnapshot& node)
{
    if (node.extraData != nullptr)
        MeshRenderData::Release(*static_cast<MeshRenderData*>(node.extraData));
    node.extraData = nullptr;
}

const ShadeForm::SubShader* ActiveSubShader(const Shader* shader)
{
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    return form != nullptr ? form->GetActiveSubShader() : nullptr;
}

// The passes a pass value selects: every pass for -1, else the one; false (logged) outside the range.
bool SelectPasses(const ShadeForm::SubShader& subShader, int pass, const char* command, int& first, int& end)
{
    const int count = subShader.GetPassCount();
    if (pass == kCommandAllPasses)
    {
        first = 0;
        end = count;
        return true;
    }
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
    DrawKeywordScope(ShaderPassContext& context, const SharedMaterialData* data, bool instancing)
        : m_Context(context), m_Saved(context.keywords)
    {
        if (data != nullptr)
            m_Context.keywords.Union(data->keywords);
        if (instancing)
            m_Context.keywords.Enable(kKeywordInstancing);
    }
    ~DrawKeywordScope() { m_Context.keywords = m_Saved; }
    DrawKeywordScope(const DrawKeywordScope&) = delete;
    DrawKeywordScope& operator=(const DrawKeywordScope&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

const int32_t* ApplyCommandPass(SharedMaterialData* data, ShaderPassContext& context, Shader* shader,
                                const ShadeForm::SubShader& subShader, int pass, ShadeForm::SubProgram** stages = nullptr)
{
    return SharedMaterialData::ApplyPass(data, context, shader, subShader.GetPass(pass), pass, nullptr, stages);
}

// A mip level, cube face (-1 none) and depth slice (-1 all) a target can have.
bool ValidTargetPlace(int mipLevel, int cubeFace, int depthSlice, const core::string& buffer)
{
    if (mipLevel >= 0 && mipLevel <= kMaxMipLevel && cubeFace >= -1 && cubeFace <= kLastCubeFace && depthSlice >= -1)
        return true;
    LogMessageOnce(Format("RenderingCommandBuffer: SetRenderTarget with mip level %i, cube face %i and depth slice %i in %s", mipLevel,
                          cubeFace, depthSlice, buffer.c_str()),
                   kCommandErrorMode, 0);
    return false;
}

template <class T>
T Read(const CommandBufferView& view)
{
    T value;
    std::memcpy(&value, view.payload, sizeof(T));
    return value;
}

template <class T>
void Write(const CommandBufferView& view, const T& value)
{
    std::memcpy(view.payload, &value, sizeof(T));
}
} // namespace

void SetCommandBufferPluginCheck(CommandBufferPluginCheck check)
{
    s_PluginCheck = check;
}

// --- Stream -------------------------------------------------------------------------------------

CommandBufferStream::CommandBufferStream(const CommandBufferStream& other)
    : m_Label(other.m_Label), m_Size(other.m_Size), m_Reserved(other.m_Reserved)
{
    if (other.m_Capacity == 0)
        return;
    m_Data = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(m_Label, other.m_Capacity, kAlignment));
    m_Capacity = other.m_Capacity;
    std::memcpy(m_Data, other.m_Data, other.m_Capacity);
}

CommandBufferStream::~CommandBufferStream()
{
    if (m_Data != nullptr)
        TAVIX_FREE(m_Label, m_Data);
}

void CommandBufferStream::Resize(size_t size)
{
    if (size > m_Capacity)
    {
        const size_t capacity = std::max<size_t>({size, m_Capacity * 2, size_t(kAlignment)});
        uint8_t* data = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(m_Label, capacity, kAlignment));
        if (m_Data != nullptr)
        {
            std::memcpy(data, m_Data, m_Size);
            TAVIX_FREE(m_Label, m_Data);
        }
        std::memset(data + m_Size, 0, capacity - m_Size);
        m_Data = data;
        m_Capacity = capacity;
    }
    else if (size > m_Size)
    {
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

    bool Next(CommandBufferView& view)
    {
        const CommandBufferStream& stream = m_Buffer.m_Stream;
        const size_t used = stream.GetSize();
        m_Position = AlignCommandOffset(m_Position, 4);
        if (m_Position >= used)
            return false;
        uint32_t id = kCommandNone;
        if (m_Position + sizeof(uint32_t) > used)
            return Fail(id);
        std::memcpy(&id, stream.GetData() + m_Position, sizeof(id));
        if (id >= kCommandCount)
            return Fail(id);
        const CommandLayout& layout = kCommandLayouts[id];
        const size_t start = AlignCommandOffset(m_Position + sizeof(uint32_t), layout.alignment);
        uint64_t size = layout.size;
        if (start + size > used)
            return Fail(id);
        if (layout.elementSize != 0)
        {
            SetGlobalArrayCommand header;
            std::memcpy(&header, stream.GetData() + start, sizeof(header));
            if (header.count < 0)
                return Fail(id);
            size += uint64_t(header.count) * layout.elementSize;
            if (start + size > used)
                return Fail(id);
        }
        view.id = id;
        view.payload = m_Buffer.m_Stream.GetData() + start;
        view.size = static_cast<size_t>(size);
        m_Position = start + static_cast<size_t>(size);
        m_Previous = id;
        return true;
    }

private:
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
    uint32_t m_Previous = kCommandNone;
};

// --- Buffer -------------------------------------------------------------------------------------

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label, const char* name)
    : ThreadSharedObject(label), m_Stream(label), m_PropertySheets(MemoryLabel::Shader), m_Temporaries(label),
      m_MaterialData(label), m_Name(name != nullptr ? name : "")
{
}

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(other.GetLabel()), m_Stream(other.m_Stream), m_DrawNodeCount(other.m_DrawNodeCount),
      m_GlobalProperties(other.m_GlobalProperties), m_PropertySheets(MemoryLabel::Shader),
      m_Temporaries(other.m_Temporaries.get_label()), m_MaterialData(other.m_MaterialData.get_label()), m_Name(other.m_Name)
{
    m_PropertySheets.reserve(other.m_PropertySheets.size());
    for (const ShaderPropertySheet* sheet : other.m_PropertySheets)
        m_PropertySheets.push_back(TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader, *sheet));
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // A buffer going away with what its last frame held would keep pool textures lent for good.
    ReleaseTemporaries();
    ClearCommands();
}

void RenderingCommandBuffer::ClearSheets()
{
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        sheet->Release();
    m_PropertySheets.clear_dealloc();
}

void RenderingCommandBuffer::ClearCommands()
{
    ClearSheets();
    m_Stream.Clear();
    m_DrawNodeCount = 0;
    m_GlobalProperties = 0;
}

int32_t RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    m_PropertySheets.push_back(sheet);
    return static_cast<int32_t>(m_PropertySheets.size() - 1);
}

const ShaderPropertySheet* RenderingCommandBuffer::SheetAt(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_PropertySheets.size() ? m_PropertySheets[static_cast<size_t>(index)] : nullptr;
}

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
        if (builtin == kCommandTargetCameraTarget || texture != nullptr)
            return true;
        LogMessageOnce(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtin,
                              m_Name.c_str(), what),
                       kCommandWarningMode, 0);
        return false;
    }
    if (temporary.index == kCommandTargetNoName)
        return true;
    texture = nullptr;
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

void RenderingCommandBuffer::ReleaseTemporaries()
{
    if (!m_Temporaries.empty())
    {
        if (TempBufferPool* pool = GetTempRenderTargetPool())
        {
            for (const Temporary& entry : m_Temporaries)
                pool->ReleaseTempBuffer(entry.texture);
        }
        m_Temporaries.clear();
    }
    for (SharedMaterialData* data : m_MaterialData)
        data->Release();
    m_MaterialData.clear();
    m_LastMaterial = nullptr;
    m_LastMaterialData = nullptr;
}

// --- Preparation --------------------------------------------------------------------------------

void RenderingCommandBuffer::PrepareRenderNodes(ShaderPassContext&, RenderNodeQueue& nodes)
{
    if (m_Stream.GetSize() == 0)
        return;
    // Objects may have gone and others come at their addresses since the last pass.
    m_LastMaterial = nullptr;
    m_LastMaterialData = nullptr;
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    for (int i = 0; i < kBuiltinTargetCount; ++i)
        m_BuiltinTargets[i] = camera != nullptr ? camera->GetRenderLoopState().builtinTargets[i] : nullptr;
    if (camera != nullptr)
        m_BuiltinTargets[kCommandTargetCameraTarget] = camera->GetTargetTexture();

    // The reservation: the draws of the stream take these nodes in order, never one beyond.
    const int32_t first = nodes.GetNodeCount();
    const int32_t end = first + static_cast<int32_t>(std::min<uint32_t>(m_DrawNodeCount, INT32_MAX - static_cast<uint32_t>(first)));
    if (static_cast<size_t>(end) > nodes.GetCapacity())
        nodes.Reserve(std::max<size_t>(static_cast<size_t>(end), nodes.GetCapacity() * 2));
    for (int32_t n = first; n < end; ++n)
        ResetReservedNode(nodes.GetNode(n));
    nodes.SetReservedCount(end);
    nodes.SetFinalNodeCount(end);
    int32_t next = first;
    PagedLinearBuffer pages;
    bool pagesReady = false;

    GfxDevice* device = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    Walker walker(*this);
    CommandBufferView view;
    while (walker.Next(view))
    {
        switch (view.id)
        {
        case kCommandDrawRenderer:
        {
            DrawRendererCommand command = Read<DrawRendererCommand>(view);
            const int32_t d = next < end ? next++ : kCommandNoNode;
            Renderer* renderer = Resolve<Renderer>(command.renderer);
            Material* material = Resolve<Material>(command.material);
            command.nodeIndex = kCommandNoNode;
            command.shader = 0;
            command.materialData = 0;
            if (renderer != nullptr && material != nullptr && d != kCommandNoNode)
            {
                command.shader = ToSlot(material->GetShader());
                command.materialData = ToSlot(AcquireMaterialData(*material));
                if (!pagesReady)
                {
                    pages.Init(&nodes.GetPageAllocator());
                    pagesReady = true;
                }
                BaseRenderer& base = *renderer;
                base.InvokeRendererTypeCallbacks();
                const RenderNodeCullEntry entry{&base, 0.0f, static_cast<uint32_t>(d), &pages};
                if (base.AddAsRenderNode(nodes, entry))
                    command.nodeIndex = d;
                else
                    ResetReservedNode(nodes.GetNode(d));
            }
            Write(view, command);
            break;
        }
        case kCommandDrawMesh:
        case kCommandDrawMeshInstanced:
        {
            const bool instanced = view.id == kCommandDrawMeshInstanced;
            DrawMeshCommand mesh{};
            DrawMeshInstancedCommand many{};
            if (instanced)
                many = Read<DrawMeshInstancedCommand>(view);
            else
                mesh = Read<DrawMeshCommand>(view);
            const int32_t d = next < end ? next++ : kCommandNoNode;
            Mesh* meshObject = Resolve<Mesh>(instanced ? many.mesh : mesh.mesh);
            Material* material = Resolve<Material>(instanced ? many.material : mesh.material);
            int32_t nodeIndex = kCommandNoNode;
            uint64_t shaderSlot = 0, dataSlot = 0;
            if (meshObject != nullptr && material != nullptr && d != kCommandNoNode)
            {
                shaderSlot = ToSlot(material->GetShader());
                dataSlot = ToSlot(AcquireMaterialData(*material));
                PrepareMeshForDraw(*meshObject);
                if (!pagesReady)
                {
                    pages.Init(&nodes.GetPageAllocator());
                    pagesReady = true;
                }
                void* memory = pages.Allocate(sizeof(MeshRenderData));
                if (memory == nullptr)
                    memory = pages.StartNewPage(std::max<size_t>(kMeshNodePageSize, sizeof(MeshRenderData))) != nullptr
                                 ? pages.Allocate(sizeof(MeshRenderData))
                                 : nullptr;
                if (memory != nullptr)
                {
                    MeshRenderData* record = new (memory) MeshRenderData();
                    MeshRenderData::Init(*record, *meshObject, nullptr, 0, nullptr, nullptr);
                    RendererSnapshot& node = nodes.GetNode(d);
                    node.extraData = record;
                    node.rendererSpecificCleanup = &ReleaseCommandMeshNode;
                    nodeIndex = d;
                }
            }
            if (instanced)
            {
                many.shader = shaderSlot;
                many.materialData = dataSlot;
                many.nodeIndex = nodeIndex;
                Write(view, many);
            }
            else
            {
                mesh.shader = shaderSlot;
                mesh.materialData = dataSlot;
                mesh.nodeIndex = nodeIndex;
                Write(view, mesh);
            }
            break;
        }
        case kCommandDrawProcedural:
        case kCommandDrawProceduralIndirect:
        {
            DrawProceduralCommand command = Read<DrawProceduralCommand>(view);
            Material* material = Resolve<Material>(command.material);
            command.shader = material != nullptr ? ToSlot(material->GetShader()) : 0;
            command.materialData = material != nullptr ? ToSlot(AcquireMaterialData(*material)) : 0;
            Write(view, command);
            break;
        }
        case kCommandSetRenderTarget:
        {
            SetRenderTargetCommand command = Read<SetRenderTargetCommand>(view);
            command.texture = ToSlot(Resolve<RenderTexture>(command.target.object));
            Write(view, command);
            break;
        }
        case kCommandSetShadowmapSamplingMode:
        {
            SetShadowmapSamplingModeCommand command = Read<SetShadowmapSamplingModeCommand>(view);
            command.texture = ToSlot(Resolve<RenderTexture>(command.target.object));
            Write(view, command);
            break;
        }
        case kCommandSetMultipleRenderTargets:
        {
            SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
            const int count = std::clamp(command.count, 0, kCommandMaxRenderTargets);
            for (int i = 0; i < kCommandMaxRenderTargets; ++i)
                command.colorTextures[i] = i < count ? ToSlot(Resolve<RenderTexture>(command.colors[i])) : 0;
            command.depthTexture = ToSlot(Resolve<RenderTexture>(command.depth.object));
            std::fill(std::begin(command.colorSurfaces), std::end(command.colorSurfaces), 0);
            command.depthSurface = 0;
            Write(view, command);
            break;
        }
        case kCommandBlit:
        {
            BlitCommand command = Read<BlitCommand>(view);
            Texture* source = Resolve<Texture>(command.source.object);
            if (source == nullptr && command.source.builtin != kCommandTargetCurrent)
            {
                RenderTexture* resolved = nullptr;
                ResolveRenderTarget(command.source.builtin, FastPropertyName(command.source.temporary), "Blit source", resolved);
                source = resolved;
            }
            command.sourceTexture = ToSlot(source);
            command.destinationTexture = ToSlot(Resolve<RenderTexture>(command.destination.object));
            Material* material = Resolve<Material>(command.material);
            command.materialData = material != nullptr ? ToSlot(AcquireMaterialData(*material)) : 0;
            command.shader = material != nullptr ? ToSlot(material->GetShader()) : 0;
            // The current target is only known at execution; it is a source all the same.
            const bool hasSource = source != nullptr || command.source.builtin == kCommandTargetCurrent;
            command.flags = kBlitSetTarget | (hasSource && material != nullptr && material->HasProperty(MainTexName()) ? kBlitMainTexture : 0);
            Write(view, command);
            break;
        }
        case kCommandGetTemporaryRenderTarget:
        {
            const GetTemporaryRenderTargetCommand command = Read<GetTemporaryRenderTargetCommand>(view);
            TempBufferPool* pool = GetTempRenderTargetPool();
            const int limit = GetGraphicsCaps().maxRenderTextureSize;
            // A size beyond the device's would only fail later, after a large allocation.
            if (command.width > limit || command.height > limit)
            {
                LogMessageOnce(Format("CommandBuffer: temporary render texture %s of %ix%i exceeds the maximum size %i in %s",
                                      FastPropertyName(command.nameId).GetName(), command.width, command.height, limit, m_Name.c_str()),
                               kCommandErrorMode, 0);
                break;
            }
            const int stereo = device != nullptr && device->GetSinglePassStereo() == kStereoSinglePass ? kStereoUsageSinglePass : 0;
            RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(command.width, command.height, DepthFormatOfBits(command.depthBits),
                                                                           command.format, 0, command.readWrite, stereo, command.antiAliasing)
                                                     : nullptr;
            if (texture != nullptr)
            {
                texture->SetFilterMode(command.filterMode);
                m_Temporaries.push_back(Temporary{command.nameId, texture});
            }
            break;
        }
        case kCommandSetGlobalTexture:
        {
            SetGlobalTextureCommand command = Read<SetGlobalTextureCommand>(view);
            command.resolved = ToSlot(Resolve<Texture>(command.texture));
            Write(view, command);
            break;
        }
        default:
            break;
        }
    }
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
    bool targetsChanged = false;
    RenderTexture* shadowMap = nullptr;
    int shadowFilter = 0;
};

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
        static constexpr ShaderPropertyKind kKinds[] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
        const uint32_t index = view.id - kCommandSetGlobalFloatArray;
        if (command.nameId != -1 && command.count > 0)
            sheet.SetArrayProperty(FastPropertyName(command.nameId), kKinds[index], view.payload + sizeof(command),
                                   kCommandLayouts[view.id].elementSize, static_cast<uint32_t>(command.count));
        break;
    }
    default:
        break;
    }
}
} // namespace

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& nodes)
{
    if (m_Stream.GetSize() == 0 || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixStateSaver savedMatrices(device);
    ExecutionRestore restore;
    restore.targetCount = std::clamp(device.GetActiveRenderTargetCount(), 1, int(kMaxRenderTargets));
    for (int i = 0; i < restore.targetCount; ++i)
    {
        restore.colors[i] = device.GetActiveRenderColorSurface(i);
        restore.textures[i] = RenderTexture::GetActive(i);
    }
    restore.depth = device.GetActiveRenderDepthSurface();
    restore.cubeFace = device.GetActiveCubeFace();
    // Command buffers always set the whole stencil state of their passes.
    const uint8_t savedFlag = context.setsStencilState;
    context.setsStencilState = 1;

    const RenderNodeDrawContext drawContext{nodes.GetNodes(), nodes.GetNodeCount(), false};
    const auto validNode = [&](int32_t index) { return index >= 0 && index < nodes.GetNodeCount(); };

    Walker walker(*this);
    CommandBufferView view;
    while (walker.Next(view))
    {
        switch (view.id)
        {
        case kCommandDrawRenderer:
        {
            const DrawRendererCommand command = Read<DrawRendererCommand>(view);
            Shader* shader = FromSlot<Shader>(command.shader);
            SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
            const ShadeForm::SubShader* subShader = ActiveSubShader(shader);
            if (!validNode(command.nodeIndex) || subShader == nullptr)
                break;
            const int pass = static_cast<int16_t>(static_cast<uint32_t>(command.submeshAndPass) >> 16);
            int first = 0, end = 0;
            if (!SelectPasses(*subShader, pass, "DrawRenderer", first, end))
                break;
            const RendererSnapshot& node = nodes.GetNode(command.nodeIndex);
            device.SetWorldMatrixAndType(node.worldMatrix, static_cast<TransformType>(node.transformType));
            // The node's draw adds its first subset itself.
            int submesh = static_cast<int16_t>(command.submeshAndPass & 0xFFFF);
            if (node.staticBatchInfo.subMeshCount != 0)
                submesh = std::min(submesh, int(node.staticBatchInfo.subMeshCount) - 1);
            DrawKeywordScope keywords(context, data, false);
            for (int p = first; p < end; ++p)
            {
                const int32_t* channels = ApplyCommandPass(data, context, shader, *subShader, p);
                if (channels == nullptr || node.singleDrawCallback == nullptr)
                    continue;
                ShaderPassDrawInfo info;
                info.channels.channelMask = static_cast<uint32_t>(*channels);
                node.singleDrawCallback(drawContext, static_cast<uint32_t>(command.nodeIndex), info, submesh);
            }
            break;
        }
        case kCommandDrawMesh:
        {
            const DrawMeshCommand command = Read<DrawMeshCommand>(view);
            Shader* shader = FromSlot<Shader>(command.shader);
            SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
            const ShadeForm::SubShader* subShader = ActiveSubShader(shader);
            if (!validNode(command.nodeIndex) || subShader == nullptr)
                break;
            int first = 0, end = 0;
            if (!SelectPasses(*subShader, command.pass, "DrawMesh", first, end))
                break;
            const Matrix4x4f world(command.matrix);
            device.SetWorldMatrixAndType(world, static_cast<TransformType>(ClassifyScale(world, kTransformTypeTolerance)));
            const MeshRenderData* record = static_cast<const MeshRenderData*>(nodes.GetNode(command.nodeIndex).extraData);
            const ShaderPropertySheet* sheet = SheetAt(command.sheet);
            DrawKeywordScope keywords(context, data, false);
            for (int p = first; p < end; ++p)
            {
                const int32_t* channels = ApplyCommandPass(data, context, shader, *subShader, p);
                if (channels == nullptr || record == nullptr)
                    continue;
                if (sheet != nullptr)
                    device.ApplySharedShaderProperties(sheet);
                MeshBuffers buffers;
                DrawBuffersRange range;
                ChannelAssigns assigns;
                assigns.channelMask = static_cast<uint32_t>(*channels);
                if (MeshRenderData::GetDrawRange(*record, assigns.channelMask, command.submesh, buffers, range, false))
                    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                                       assigns);
            }
            break;
        }
        case kCommandDrawProcedural:
        case kCommandDrawProceduralIndirect:
        {
            const DrawProceduralCommand command = Read<DrawProceduralCommand>(view);
            Shader* shader = FromSlot<Shader>(command.shader);
            SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
            const ShadeForm::SubShader* subShader = ActiveSubShader(shader);
            const bool indirect = view.id == kCommandDrawProceduralIndirect;
            if (data == nullptr || subShader == nullptr)
                break;
            int first = 0, end = 0;
            if (!SelectPasses(*subShader, command.pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural", first, end))
                break;
            if (command.topology < kPrimitiveTriangles || command.topology > kPrimitivePoints)
                break;
            device.SetWorldMatrixAndType(Matrix4x4f(command.matrix), static_cast<TransformType>(kProceduralTransformType));
            const ShaderPropertySheet* sheet = SheetAt(command.sheet);
            const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(command.topology);
            DrawKeywordScope keywords(context, data, false);
            for (int p = first; p < end; ++p)
            {
                if (ApplyCommandPass(data, context, shader, *subShader, p) == nullptr)
                    continue;
                if (sheet != nullptr)
                    device.ApplySharedShaderProperties(sheet);
                if (indirect)
                    device.DrawNullGeometryIndirect(topology, static_cast<ComputeBufferID>(command.vertexCountOrBuffer),
                                                    static_cast<uint32_t>(command.instanceCountOrOffset));
                else if (command.vertexCountOrBuffer > 0 && command.instanceCountOrOffset > 0)
                    device.DrawNullGeometry(topology, command.vertexCountOrBuffer, command.instanceCountOrOffset);
            }
            break;
        }
        case kCommandDrawMeshInstanced:
        {
            const DrawMeshInstancedCommand command = Read<DrawMeshInstancedCommand>(view);
            Shader* shader = FromSlot<Shader>(command.shader);
            SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
            const ShadeForm::SubShader* subShader = ActiveSubShader(shader);
            if (!validNode(command.nodeIndex) || subShader == nullptr)
                break;
            const ShaderPropertySheet* sheet = SheetAt(command.sheet);
            if (sheet == nullptr)
            {
                LogMessageOnce(Format("RenderingCommandBuffer: DrawMeshInstanced names property sheet %i of %i in %s", command.sheet,
                                      static_cast<int>(m_PropertySheets.size()), m_Name.c_str()),
                               kCommandErrorMode, 0);
                break;
            }
            int first = 0, end = 0;
            if (!SelectPasses(*subShader, command.pass, "DrawMesh", first, end))
                break;
            const MeshRenderData* record = static_cast<const MeshRenderData*>(nodes.GetNode(command.nodeIndex).extraData);
            DrawKeywordScope keywords(context, data, true);
            for (int p = first; p < end; ++p)
            {
                ShadeForm::SubProgram* stages[ShadeForm::kPassStageCount] = {};
                const int32_t* channels = ApplyCommandPass(data, context, shader, *subShader, p, stages);
                MeshBuffers buffers;
                DrawBuffersRange range;
                if (channels == nullptr || record == nullptr ||
                    !MeshRenderData::GetDrawRange(*record, static_cast<uint32_t>(*channels), command.submesh, buffers, range, false))
                    continue;
                const GpuProgramParamLayout* layouts[kShaderStageCount] = {};
                for (int s = 0; s < kShaderStageCount && s < ShadeForm::kPassStageCount; ++s)
                    layouts[s] = stages[s] != nullptr ? &stages[s]->GetParams() : nullptr;
                ShaderPassParamSummary summary;
                ShaderPassParamSummary::Build(summary, layouts);
                summary.materialSheet = data != nullptr ? &data->properties : nullptr;
                if (summary.entries.empty())
                    continue;
                ShaderPassDrawInfo info;
                info.channels.channelMask = static_cast<uint32_t>(*channels);
                info.instancing = &summary;
                DrawMeshInstancedDirect(summary, *sheet, buffers.indexBuffer, buffers.streams, buffers.streamCount,
                                        buffers.vertexDeclaration, range, info);
            }
            break;
        }
        case kCommandSetRenderTarget:
        {
            const SetRenderTargetCommand command = Read<SetRenderTargetCommand>(view);
            RenderTexture* texture = FromSlot<RenderTexture>(command.texture);
            if (!ValidTargetPlace(command.mipLevel, command.cubeFace, command.depthSlice, m_Name) ||
                !ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "SetRenderTarget", texture))
                break;
            RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
            restore.targetsChanged = true;
            break;
        }
        case kCommandSetMultipleRenderTargets:
        {
            SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
            if (command.count < 1 || command.count > kCommandMaxRenderTargets || command.count > int(kMaxRenderTargets))
            {
                LogMessageOnce(Format("RenderingCommandBuffer: SetRenderTarget with %i color buffers in %s (1 to %i allowed)", command.count,
                                      m_Name.c_str(), kCommandMaxRenderTargets),
                               kCommandErrorMode, 0);
                break;
            }
            if (!ValidTargetPlace(command.mipLevel, command.cubeFace, command.depthSlice, m_Name))
                break;
            RenderSurfaceHandle colors[kCommandMaxRenderTargets] = {};
            RenderTexture* textures[kCommandMaxRenderTargets] = {};
            bool resolved = true;
            for (int i = 0; i < command.count; ++i)
            {
                RenderTexture* texture = FromSlot<RenderTexture>(command.colorTextures[i]);
                resolved = ResolveRenderTarget(command.colorBuiltins[i], FastPropertyName(command.colorTemporaries[i]), "SetRenderTarget color buffer", texture) && resolved;
                if (texture != nullptr && !texture->IsCreated())
                    texture->Create();
                if (texture != nullptr && texture->GetColorSurface() == nullptr)
                    texture = nullptr;
                textures[i] = texture;
                colors[i] = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
                command.colorSurfaces[i] = ToSlot(colors[i]);
            }
            RenderTexture* depthTexture = FromSlot<RenderTexture>(command.depthTexture);
            resolved = ResolveRenderTarget(command.depth.builtin, FastPropertyName(command.depth.temporary), "SetRenderTarget depth buffer", depthTexture) && resolved;
            if (depthTexture != nullptr && !depthTexture->IsCreated())
                depthTexture->Create();
            if (depthTexture != nullptr && depthTexture->GetDepthSurface() == nullptr)
                depthTexture = nullptr;
            const RenderSurfaceHandle depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
            command.depthSurface = ToSlot(depth);
            Write(view, command);
            if (!resolved)
                break;
            RenderTexture::SetActiveMRT(command.count, colors, depth, textures, command.mipLevel, command.cubeFace, command.depthSlice, 0);
            restore.targetsChanged = true;
            break;
        }
        case kCommandBlit:
        {
            const BlitCommand command = Read<BlitCommand>(view);
            Texture* source = FromSlot<Texture>(command.sourceTexture);
            bool resolved = true;
            if (source == nullptr && command.source.builtin == kCommandTargetCurrent)
            {
                RenderTexture* current = nullptr;
                resolved = ResolveRenderTarget(command.source.builtin, FastPropertyName(command.source.temporary), "Blit source", current);
                source = current;
            }
            RenderTexture* destination = FromSlot<RenderTexture>(command.destinationTexture);
            resolved = ResolveRenderTarget(command.destination.builtin, FastPropertyName(command.destination.temporary), "Blit destination", destination) && resolved;
            if (!resolved)
                break;
            SharedMaterialData* data = FromSlot<SharedMaterialData>(command.materialData);
            if (data == nullptr)
            {
                if (Material* copy = GetBlitCopyMaterial())
                    BlitWithMaterial(context, source, destination, *copy, kCommandAllPasses, kBlitSetTarget, kNoCubeFace);
            }
            else
            {
                ImageFilters::Blit(context, source, destination, data, "(Unknown material)", FromSlot<Shader>(command.shader),
                                   command.pass, command.flags, kNoCubeFace, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
            }
            restore.targetsChanged = true;
            break;
        }
        case kCommandClearRenderTarget:
        {
            const ClearRenderTargetCommand command = Read<ClearRenderTargetCommand>(view);
            device.Clear(static_cast<GfxClearFlags>(command.flags & kGfxClearAll),
                         ColorRGBAf(command.color[0], command.color[1], command.color[2], command.color[3]), command.depth, command.stencil);
            break;
        }
        case kCommandGetTemporaryRenderTarget:
        case kCommandSetGlobalTexture:
            ApplyTextureCommand(context, view);
            break;
        case kCommandSetShadowmapSamplingMode:
        {
            const SetShadowmapSamplingModeCommand command = Read<SetShadowmapSamplingModeCommand>(view);
            RenderTexture* texture = FromSlot<RenderTexture>(command.texture);
            if (!ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "Shadowmap", texture) ||
                texture == nullptr || texture->GetColorFormat() != kRTFormatShadowMap || command.mode < 0 || command.mode > kLastSamplingMode)
                break;
            // The setter applies the texture's settings again when the mode changes.
            texture->SetSamplerCompareMode(command.mode);
            restore.shadowMap = texture;
            restore.shadowFilter = texture->GetFilterMode();
            if (command.mode == kShadowSamplingRaw)
                texture->SetFilterMode(kFilterPoint);
            break;
        }
        case kCommandIssuePluginEvent:
        {
            const IssuePluginEventCommand command = Read<IssuePluginEventCommand>(view);
            RenderPluginEventFunc callback = FromSlot<void(int)>(command.callback);
            // A callback is only called when the plug-in table lists it: the stream's word is not
            // trusted to be code.
            if (callback == nullptr || s_PluginCheck == nullptr || !s_PluginCheck(callback))
            {
                LogMessageOnce(Format("CommandBuffer: IssuePluginEvent with a callback no native plug-in provides in %s", m_Name.c_str()),
                               kCommandErrorMode, 0);
                break;
            }
            device.IssuePluginEvent(callback, command.eventId);
            break;
        }
        default:
            SetGlobalValue(context, view, true);
            break;
        }
    }

    if (restore.shadowMap != nullptr)
    {
        restore.shadowMap->SetSamplerCompareMode(kShadowCompareOff);
        restore.shadowMap->SetFilterMode(restore.shadowFilter);
    }
    if (restore.targetsChanged)
        RenderTexture::SetActiveMRT(restore.targetCount, restore.colors, restore.depth, restore.textures, 0, restore.cubeFace, 0, 0);
    context.setsStencilState = savedFlag;
}

void RenderingCommandBuffer::ApplyTextureCommand(ShaderPassContext& context, const CommandBufferView& view)
{
    if (view.id == kCommandGetTemporaryRenderTarget)
    {
        const GetTemporaryRenderTargetCommand command = Read<GetTemporaryRenderTargetCommand>(view);
        RenderTexture* texture = nullptr;
        if (ResolveRenderTarget(kTemporaryTarget, FastPropertyName(command.nameId), "Temporary Render Target", texture) && texture != nullptr)
            texture->SetOnPropertySheet(context.properties, FastPropertyName(command.nameId));
        return;
    }
    const SetGlobalTextureCommand command = Read<SetGlobalTextureCommand>(view);
    if (command.nameId == -1)
        return;
    Texture* texture = FromSlot<Texture>(command.resolved);
    if (command.builtin != kCommandTextureReference)
    {
        RenderTexture* target = nullptr;
        if (!ResolveRenderTarget(command.builtin, FastPropertyName(command.temporary), "SetGlobalTexture", target))
            return;
        texture = target;
    }
    if (texture != nullptr)
        SetSheetTexture(context.properties, FastPropertyName(command.nameId), texture);
}

void RenderingCommandBuffer::ApplyGlobalProperties(ShaderPassContext& context)
{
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
            ResolveRenderTarget(command.target.builtin, FastPropertyName(command.target.temporary), "SetRenderTarget", texture);
            break;
        }
        case kCommandSetMultipleRenderTargets:
        {
            const SetMultipleRenderTargetsCommand command = Read<SetMultipleRenderTargetsCommand>(view);
            RenderTexture* texture = FromSlot<RenderTexture>(command.colorTextures[0]);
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
            SetGlobalValue(context, view, false);
            break;
        default:
            break;
        }
    }
}
