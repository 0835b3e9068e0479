/*
 * Implements the state and defaults that back-ends inherit: matrices, built-in shader values,
 * buffer lists, render surface records and lazily made helpers. Operations that need a native API
 * are empty or return null or zero here, and shared routines such as surface creation do the
 * bookkeeping and call a platform hook for the rest. Matrix setters store their input and set
 * dirty bits; the world-view product is computed when read, while the view-projection product is
 * rebuilt by the view setter and the flip. So set the projection first, then the view, then the
 * world matrix.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/DynamicBatchingState.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/TextureDimension.h"

// --- Construction and destruction ---

GfxDevice::GfxDevice()
    : m_GeometryJobs(MemoryLabel::GfxDevice),
      m_GeometryJobFences(MemoryLabel::DynamicArray),
      m_PendingJobFences(MemoryLabel::DynamicArray),
      m_ParamByteStream(MemoryLabel::DynamicArray)
{
    for (Vector4f& value : m_BuiltinVectors)
        value = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Eight light positions, entries 8 to 15, start as (1, 0, 0, 0) rather than zero, so the loop
    // has to follow the zero fill above.
    for (int i = 0; i < 8; ++i)
        m_BuiltinVectors[kBuiltinVectorLightPosition0 + i].x = 1.0f;
    for (Matrix4x4f& value : m_BuiltinMatrices)
        value.SetZero();
    m_WorldMatrix.SetZero();
    m_ProjectionMatrix.SetZero();
    m_WorldViewMatrix.SetZero();

    m_Stats.ResetCounters();
    m_SavedStats.ResetCounters();

    m_Immediate = TAVIX_NEW(ImmediateModeState, MemoryLabel::GfxDevice);
    m_DynamicBatching = TAVIX_NEW(DynamicBatchingState, MemoryLabel::GfxDevice);
    // One permanent head element per buffer kind, entry 1 for index buffers and entry 0 for the
    // rest; LinkBuffer and the destructor dereference both without a null test.
    for (ListElement*& head : m_BufferLists)
    {
        head = TAVIX_NEW(ListElement, MemoryLabel::GfxDevice);
        head->InitAsHead();
    }
}

GfxDevice::~GfxDevice()
{
    // Calls the base version on purpose: derived parts are gone by now.
    GfxDevice::EndAllGeometryJobs();
    // The jobs must have ended before this, because committing one can release a chunk of this
    // storage. Device calls the store makes while being deleted reach the base versions, where
    // DeleteBuffer does nothing, so a back-end whose store owns buffers has to call
    // DestroyDynamicVBO in its own destructor.
    DestroyDynamicVBO();
    for (ListElement*& head : m_BufferLists)
    {
        // Buffers still listed belong to the back-end, which deleted them or leaks them; only unhook.
        while (!head->IsEmptyHead())
            head->next->RemoveFromList();
        TAVIX_DELETE(head, MemoryLabel::GfxDevice);
        head = nullptr;
    }
    TAVIX_DELETE(m_Immediate, MemoryLabel::GfxDevice);
    m_Immediate = nullptr;
    // Goes after the geometry jobs have ended, since it holds the current job set's dynamic chunk.
    TAVIX_DELETE(m_DynamicBatching, MemoryLabel::GfxDevice);
    m_DynamicBatching = nullptr;
}

// --- Lifetime and plug-in brackets ---

void GfxDevice::InvalidateState()
{
    m_UserFrontFaceInverted = 0;
    m_ForcedCullMode = kCullUnknown;
    // The pointer is null once ReleaseImmediateAndDefaultBuffers has run, and a back-end may still
    // invalidate its state after that.
    if (m_Immediate != nullptr)
        m_Immediate->ResetVertexAttributes();
}

void GfxDevice::BeforePluginEvent()
{
    // A plug-in can change native state behind the device, so cached state is dropped on both
    // sides of the event. The call is virtual, so a back-end's own reset runs too.
    InvalidateState();
}

void GfxDevice::AfterPluginEvent()
{
    InvalidateState();
}

int GfxDevice::GetContextLevel()
{
    return 0;
}

void GfxDevice::SetActiveShaderTier(int tier)
{
    // The tier lives in the global capabilities, not in this object, so it changes for every
    // reader of them.
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetFramesInFlight(int count)
{
    m_FramesInFlight = count;
}

// --- Render state ---

void GfxDevice::SetProjectionFlipY(bool invert)
{
    // The negation below works in place on the stored matrix, so a repeated call with the same
    // value would undo the flip; only a real change may get past this test.
    if ((m_InvertProjectionMatrix != 0) == invert)
        return;
    m_InvertProjectionMatrix = invert ? 1 : 0;
    m_BuiltinVectors[kBuiltinVectorProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinMatrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    // The product was built from the unflipped projection and would otherwise keep the old
    // orientation until the next SetViewMatrix.
    UpdateViewProjectionMatrix();
}

void GfxDevice::BlendBarrier()
{
}

void GfxDevice::SetStencilRefOrBits(int bits)
{
    m_StencilRefBits = bits;
}

// --- Transforms ---

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& world, TransformType type)
{
    SetWorldMatrix(world);
    // An odd number of negative scale axes mirrors the object and reverses its triangle winding,
    // so the front face has to be swapped to keep culling the correct side.
    SetObjectFrontFaceInverted((type & kOddNegativeScaleTransform) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& world)
{
    m_WorldMatrix = world;
    m_MatrixDirty |= kWorldMatrixDirty;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& view)
{
    m_BuiltinMatrices[kBuiltinMatrixView] = view;
    // The inverse is computed once here for shaders to read; the routine used requires an affine
    // view, with no projective part.
    Matrix4x4f::InvertAffine(view, m_BuiltinMatrices[kBuiltinMatrixInvView]);
    // Setting a view discards the world matrix, so callers must set the object's transform after
    // the view, not before.
    m_WorldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
    m_MatrixDirty |= kWorldMatrixDirty | kViewMatrixDirty;
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& projection)
{
    // Two copies are kept: this one exactly as passed, for GetProjectionMatrix, and the built-in
    // one, converted below to what the API expects.
    m_ProjectionMatrix = projection;
    Matrix4x4f& device = m_BuiltinMatrices[kBuiltinMatrixProjection];
    device = projection;
    // In a threaded client the clip-space rules belong to the back-end behind it, so the
    // conversion goes through the real device, while the flip flag comes from this object. Before
    // a device is installed there is none to ask, and the object converts for itself.
    GfxDevice& converter = IsGfxDevicePresent() ? GetRealGfxDevice() : *this;
    converter.CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesGLClipSpace, m_InvertProjectionMatrix != 0);
    // The view-projection product is not rebuilt here; it takes up the new projection at the next
    // UpdateViewProjectionMatrix, for instance through SetViewMatrix.
    m_MatrixDirty |= kProjectionMatrixDirty;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    // Uses the device projection, not the one passed in, so the product already contains the depth
    // remap and any flip. The view is applied first, then the projection.
    m_BuiltinMatrices[kBuiltinMatrixViewProjection] = m_BuiltinMatrices[kBuiltinMatrixProjection] * m_BuiltinMatrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    // Several world or view changes between two reads cost one multiplication. Reading clears both
    // bits, so they mean only that this cached product is stale; the projection bit is left for
    // others.
    if ((m_MatrixDirty & (kWorldMatrixDirty | kViewMatrixDirty)) != 0)
    {
        m_WorldViewMatrix = m_BuiltinMatrices[kBuiltinMatrixView] * m_WorldMatrix;
        m_MatrixDirty &= ~(kWorldMatrixDirty | kViewMatrixDirty);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return m_BuiltinMatrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return m_BuiltinMatrices[kBuiltinMatrixProjection];
}

// OpenGL-style clip space has z in [-w, w]; the other APIs want [0, w] (or [w, 0] with reversed depth):
// z' = z * k + w * 0.5 with k = 0.5 (or -0.5), applied to the z row of the matrix.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool glClipSpace, bool invertY)
{
    if (glClipSpace)
        return;
    if (invertY)
    {
        // With column-major storage these four elements are the y row, so negating them mirrors
        // clip-space y.
        for (int i : {1, 5, 9, 13})
            m[i] = -m[i];
    }
    const float k = GetGraphicsCaps().usesReverseZ ? -0.5f : 0.5f;
    // Element i + 1 is the w row of the same column. With k = 0.5, z = -w gives 0 and z = w gives
    // w; with k = -0.5 the same inputs give w and 0, which is reversed depth.
    for (int i : {2, 6, 10, 14})
        m[i] = m[i] * k + m[i + 1] * 0.5f;
}

// --- Shader properties and programs ---

void GfxDevice::ApplySharedShaderProperties(const ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        ApplyShaderProperties(*properties);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    TAVIX_DELETE(program, MemoryLabel::GfxDevice);
}

void GfxDevice::UpdateConstantBuffer(int, int, const void*)
{
}

// --- Buffers ---

GfxBuffer* GfxDevice::CreateIndexBuffer()
{
    // Null means the device makes no buffers; callers have to accept it, as
    // GetDefaultChannelBuffer does for vertex buffers.
    return nullptr;
}

GfxBuffer* GfxDevice::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDevice::UpdateBuffer(GfxBuffer*, int, int, size_t, const void*, int)
{
}

void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDevice::EndBufferWrite(GfxBuffer*, size_t)
{
}

void GfxDevice::DeleteBuffer(GfxBuffer*)
{
}

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The links are part of the buffer itself, so linking allocates nothing and a buffer can be in
    // one list at a time.
    ListElement& head = *m_BufferLists[buffer->GetTarget() == kGfxBufferTargetIndex ? 1 : 0];
    ListElement& element = buffer->GetListElement();
    if (head.next == &element)
        return;
    // The buffer may already sit further down the list; overwriting its links without this would
    // leave its old neighbours pointing at it.
    element.RemoveFromList();
    element.prev = &head;
    element.next = head.next;
    head.next->prev = &element;
    head.next = &element;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->GetListElement().RemoveFromList();
}

GfxBuffer* GfxDevice::GetDefaultChannelBuffer(DefaultChannelBufferKind kind, uint32_t vertexCount)
{
    static constexpr uint32_t kWords[kDefaultChannelBufferKinds][2] = {{0xFFFFFFFFu, 0x00000000u}, {0x00FF0000u, 0x000000FFu}};

    GfxBuffer*& buffer = m_DefaultChannelBuffers[kind];
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        // A new buffer holds nothing yet, so a count of zero forces the fill below. If creation
        // fails, the next call tries again.
        m_DefaultChannelVertexCounts[kind] = 0;
        if (buffer == nullptr)
            return nullptr;
    }
    // Raising zero to one makes sure the buffer is filled before it is first handed out.
    vertexCount = std::max<uint32_t>(vertexCount, 1);
    if (m_DefaultChannelVertexCounts[kind] >= vertexCount)
        return buffer;

    // Rounding up to a power of two keeps slowly growing requests from refilling the buffer each
    // time: 5 vertices give a count of 8 and 64 bytes, and requests up to 8 then return early.
    uint32_t count = 1;
    while (count < vertexCount)
        count <<= 1;
    const size_t bytes = static_cast<size_t>(count) * kDefaultChannelStride;
    uint32_t* words = static_cast<uint32_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    for (uint32_t i = 0; i < count; ++i)
    {
        words[i * 2] = kWords[kind][0];
        words[i * 2 + 1] = kWords[kind][1];
    }
    // Growth rewrites the whole buffer under the same pointer. The scratch memory is freed right
    // after, so an implementation must have finished with the words when it returns.
    UpdateBuffer(buffer, 0, 1, bytes, words, 0);
    TAVIX_FREE(MemoryLabel::TempAlloc, words);
    m_DefaultChannelVertexCounts[kind] = count;
    return buffer;
}

void GfxDevice::ReleaseImmediateAndDefaultBuffers()
{
    // Back-ends must call this while they are still whole: DeleteBuffer is virtual, and from the
    // base destructor it would reach the empty version.
    TAVIX_DELETE(m_Immediate, MemoryLabel::GfxDevice);
    m_Immediate = nullptr;
    for (int kind = 0; kind < kDefaultChannelBufferKinds; ++kind)
    {
        if (m_DefaultChannelBuffers[kind] != nullptr)
            DeleteBuffer(m_DefaultChannelBuffers[kind]);
        // Clearing pointer and count together lets GetDefaultChannelBuffer start over with a new
        // buffer if it is called again.
        m_DefaultChannelBuffers[kind] = nullptr;
        m_DefaultChannelVertexCounts[kind] = 0;
    }
}

// --- Drawing, geometry jobs, shared data ---

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelLayout&)
{
    return nullptr;
}

void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                            const ChannelAssigns&)
{
}

void GfxDevice::CountSetPassCall()
{
    m_Stats.GetCounters().setPassCalls++;
}

void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseAsyncCommandArg(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release();
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*)
{
}

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int)
{
}

void GfxDevice::SkinOnGPU(const GPUSkinningInfo&, GPUSkinPoseBuffer*)
{
}

// --- Render surfaces ---

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                        int dimension, int colorFormat, uint32_t createFlags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(true);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    // The hook receives only the surface and the format, so the fields must be filled in first. A
    // failure is recorded as a flag and the surface is still returned, so the caller has to
    // destroy it either way.
    if (!CreateColorSurfacePlatform(surface, colorFormat))
        surface->flags |= kSurfaceNoNativeStorage;
    return surface;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t createFlags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(false);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // There is no depth parameter: a 2D array gets two slices, any other dimension one.
    surface->depth = dimension == kTexDim2DArray ? 2 : 1;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    surface->colorSurface = 0;
    if (!CreateDepthSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceNoNativeStorage;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Back buffer surfaces are left alone and the caller keeps its handle. For others, the pending
    // job fences of the current device are waited for before anything is freed, so that no such
    // job outlives the surface it may use.
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    (IsGfxDevicePresent() ? GetGfxDevice() : *this).WaitForPendingJobFences();
    // Native storage goes first, while the record describing it still exists. Only the caller's
    // handle is set to null; other copies of it dangle afterwards.
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle)
{
}

void GfxDevice::ResetActiveSurfaceUsageState()
{
}

void GfxDevice::ResetSurfaceUsageState(RenderSurfaceHandle)
{
}

int GfxDevice::GetCurrentTargetWidth()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_BackBufferColor != nullptr && color != nullptr)
    {
        // The contents are copied into the existing record instead of replacing the pointer, so
        // handles obtained earlier from GetBackBufferColorSurface stay valid and see the new
        // surface.
        AliasRenderSurfacePlatform(m_BackBufferColor, color);
        // The copy overwrote this mark with the source's value; without it DestroyRenderSurface
        // would accept the back buffer.
        m_BackBufferColor->backBuffer = 1;
    }
    if (m_BackBufferDepth != nullptr && depth != nullptr)
    {
        AliasRenderSurfacePlatform(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceHandle GfxDevice::AllocRenderSurface(bool color)
{
    // A back-end can report a larger record for its own fields, but the result is never smaller
    // than the shared base part.
    const int size = std::max<int>(RenderSurfaceStructSize(color), sizeof(RenderSurfaceBase));
    void* memory = MemAlloc(size, 16, MemoryLabel::GfxDevice, kAllocateOptionNone, "", __LINE__);
    // No constructor runs on this memory, so zero must be a valid starting value for the
    // back-end's fields as well.
    std::memset(memory, 0, size);
    RenderSurfaceHandle surface = static_cast<RenderSurfaceHandle>(memory);
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    TAVIX_FREE(MemoryLabel::GfxDevice, surface);
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The whole record is copied, texture id and back buffer mark included, and native handles are
    // shared rather than duplicated. The destination must have been allocated for the same kind of
    // surface, because the size follows the source.
    const int size = std::max<int>(RenderSurfaceStructSize(source->colorSurface != 0), sizeof(RenderSurfaceBase));
    std::memcpy(static_cast<void*>(destination), source, size);
}

void GfxDevice::RetargetRenderSurfaceTexture(RenderSurfaceHandle, TextureID)
{
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height)
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

RenderSurfaceHandle GfxDevice::CreateRenderSurfaceAlias(TextureID newTexture, RenderSurfaceHandle source)
{
    if (source == nullptr)
        return nullptr;
    RenderSurfaceHandle alias = AllocRenderSurface(source->colorSurface != 0);
    AliasRenderSurfacePlatform(alias, source);
    const TextureID previous = alias->textureID;
    alias->textureID = newTexture;
    // An alias of the back buffer would inherit its mark, and DestroyRenderSurface would then
    // refuse to free the alias.
    alias->backBuffer = 0;
    // The record already carries the new id, so the old one is passed along for back-ends that
    // must move native state from one id to the other.
    RetargetRenderSurfaceTexture(alias, previous);
    return alias;
}

void GfxDevice::SetRenderTargetsWithSlice(const GfxRenderTargetSetup& setup)
{
    // Stored before the call so that a back-end's SetRenderTargets can already read them.
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveCubeFace = setup.cubemapFace;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargets(setup);
}

void GfxDevice::FlipRectVertically(RectInt& rect, int surfaceHeight)
{
    // In a surface of height 100, y = 10 with height 30 gives edges 60 and 90, so y = 60 and
    // height 30. Taking the minimum and maximum also turns a negative height into a positive one.
    // Only the zero edge is clamped: y = 80 with height 30 gives -10 and 20, hence y = 0 and
    // height 20.
    const int bottom = surfaceHeight - rect.y - rect.height;
    const int top = surfaceHeight - rect.y;
    const int y = std::max(std::min(bottom, top), 0);
    rect.height = std::max(std::max(bottom, top) - y, 0);
    rect.y = y;
}

// --- Built-in values and dynamic storage ---

void GfxDevice::SetBuiltinTexture(int index, TextureID texture, int dimension)
{
    m_BuiltinTextures[index].texture = texture;
    m_BuiltinTextures[index].dimension = dimension;
}

bool GfxDevice::GetBuiltinTexture(int index, int dimension, TextureID& outTexture) const
{
    const BuiltinTextureValue& value = m_BuiltinTextures[index];
    // On failure outTexture keeps its previous value, so callers must check the result.
    if (value.texture == kTextureIDNone || (dimension != kTexDimAny && dimension != value.dimension))
        return false;
    outTexture = value.texture;
    return true;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // The result is dereferenced at once, so CreateDynamicVBO must not return null; a back-end
    // without buffers can return the unbacked store instead. References handed out end with
    // DestroyDynamicVBO and should not be kept across it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

DynamicVBO* GfxDevice::CreateUnbackedDynamicVBO()
{
    return TAVIX_NEW(DynamicVBO, MemoryLabel::GfxDevice);
}

void GfxDevice::DestroyDynamicVBO()
{
    TAVIX_DELETE(m_DynamicVBO, MemoryLabel::GfxDevice);
    m_DynamicVBO = nullptr;
}
