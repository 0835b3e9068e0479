/*
 * Sets up and tears down renderers made for a single draw, and owns the two fixed-size block pools
 * meant for them. Init/cleanup registrars make the pools at start-up and destroy them at shutdown;
 * the getters hand out the current pointers. A renderer is constructed first and then filled by
 * one Initialize call, which also marks it visible. Its destructor takes the visibility back and
 * drops the property sheet references.
 */
#include "Runtime/Cameras/IntermediateRenderer.h"

#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
constexpr int kRendererPoolBubbleSize = 65536;
constexpr int kRendererPoolAlignment = 16;
constexpr float kTransformTypeEpsilon = 1e-5f;
constexpr int kMaxLayer = 31;
constexpr int kShadowCastingShift = 6;
// Before the module initialisations that may make renderers.
constexpr int kPoolInitOrder = -1;

BlockPool* s_MeshPool = nullptr;
BlockPool* s_CanvasBatchPool = nullptr;

BlockPool* CreateRendererPool(const char* name, int blockSize)
{
    return TAVIX_NEW(BlockPool, MemoryLabel::PoolAlloc, name, blockSize, kRendererPoolBubbleSize, MemoryLabel::PoolAlloc,
                     kRendererPoolAlignment);
}

// Takes the pointer by reference so that the file's own variable becomes null and the getters
// return null after shutdown.
void DestroyRendererPool(BlockPool*& pool)
{
    TAVIX_DELETE(pool, MemoryLabel::PoolAlloc);
    pool = nullptr;
}

const InitCleanupRegistrar s_MeshPoolRegistrar(
    [](void*) { s_MeshPool = CreateRendererPool("MeshIntermediateRenderer", int(sizeof(MeshIntermediateRenderer))); },
    [](void*) { DestroyRendererPool(s_MeshPool); }, kPoolInitOrder);
const InitCleanupRegistrar s_CanvasBatchPoolRegistrar(
    [](void*) {
        s_CanvasBatchPool = CreateRendererPool("CanvasBatchIntermediateRenderer", int(sizeof(CanvasBatchIntermediateRenderer)));
    },
    [](void*) { DestroyRendererPool(s_CanvasBatchPool); }, kPoolInitOrder);
} // namespace

BlockPool* GetMeshIntermediateRendererPool()
{
    return s_MeshPool;
}

BlockPool* GetCanvasBatchIntermediateRendererPool()
{
    return s_CanvasBatchPool;
}

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kIntermediateRendererType) {}

IntermediateRenderer::~IntermediateRenderer()
{
    // Pairs with BecameVisible in Initialize, and runs while the renderer's data is still intact.
    BecameInvisible();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = nullptr;
    if (m_RendererData.m_CustomProperties != nullptr)
        m_RendererData.m_CustomProperties->Release();
    m_RendererData.m_CustomProperties = nullptr;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialInstanceID, int layer,
                                      int castShadows, bool receiveShadows)
{
    m_Material = PPtr<Material>(materialInstanceID);
    // The unsigned comparison also catches negative layers: -1 turns into 4294967295, which is
    // above 31, so layer 0 is stored.
    m_Layer = uint32_t(layer) > uint32_t(kMaxLayer) ? 0 : layer;
    uint16_t flags = m_RendererData.m_Flags;
    // Clears only these groups, so a second call replaces the shadow state while unrelated flags
    // survive.
    flags = uint16_t(flags & ~(kRendererShadowCastingMask | kRendererReceiveShadows | kRendererHasLastPositionData | kRendererMotionVectorMask));
    // The mask keeps an oversized mode out of neighbouring flags. Mode 2 is 2 << 6 = 128 before
    // masking.
    flags = uint16_t(flags | ((uint32_t(castShadows) << kShadowCastingShift) & kRendererShadowCastingMask));
    if (receiveShadows)
        flags = uint16_t(flags | kRendererReceiveShadows);
    m_RendererData.m_Flags = flags;
    m_RendererData.m_WorldMatrix = matrix;
    m_RendererData.m_TransformType = uint32_t(ClassifyScale(matrix, kTransformTypeEpsilon));
    m_RendererData.m_LocalAABB = localBounds;
    TransformAABBAffine(localBounds, matrix, m_RendererData.m_WorldAABB);
    BecameVisible();
    // Matrix, type and both bounds were written directly above, so no refresh is owed.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void PrepareMeshForDraw(Mesh& mesh)
{
    // The upload itself tests the vertex- and index-changed bits and clears them.
    mesh.UploadToGfxDevice();
}
