/*
 * Holds the drawing side of a particle system: its settings, up to four particle meshes, the
 * vertex layout and the world bounds it is culled by. The particle system sits on the same game
 * object and is looked up there when needed; it pushes its bounds in, and this renderer tells it
 * when it comes into or leaves view. Serialized mesh references are turned into a packed cache
 * after loading, and each cached mesh keeps a user link back so that its deletion clears the slot.
 * Two static callbacks serve the cameras, one adding particle lights to light culling, the other
 * finishing the particle jobs before renderers are prepared.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/LightsModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystemRenderer, 199, .initialize = &ParticleSystemRenderer::InitializeClass)

namespace
{
// Serialized names by slot, the first without a number. Stored data is read back by these names,
// so they must not change.
constexpr const char* kMeshNames[ParticleSystemRenderer::kMeshSlots] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};

ParticleSystem* SystemOf(const Tavix::Component& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponent<ParticleSystem>() : nullptr;
}

// A message without data passes null on, which OnMeshDeleted takes as a request to drop all cached
// meshes.
void OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data != nullptr ? data->GetPointer<Mesh>() : nullptr);
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTypeParticleSystem)
{
    // Nothing to draw until a particle system is found on the object.
    SetRenderable(false);
    // Particles cast no shadows, receive none and take no reflection probe.
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    // The two material slots exist from the start, so a renderer made by code stores what loading gives.
    SetMaterialCount(kMaterialCount);
    // The owner is set before any link is added, so a mesh can get from its user list back to this
    // renderer.
    for (MeshUser& user : m_MeshUsers)
        user.owner = this;
}

// CleanupBeforeDestroy has normally removed the links already. Removing them again covers a
// renderer destroyed without it, as a link left behind would point into freed memory.
ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (MeshUser& user : m_MeshUsers)
        Mesh::RemoveUser(user);
}

void ParticleSystemRenderer::InitializeClass()
{
    if (EngineMessages::OnDidModifyMeshDelete.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void ParticleSystemRenderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<ParticleSystemRenderer>(), EngineMessages::OnDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler,
                             EngineMessages::OnDidModifyMeshDelete.parameterType);
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (MeshUser& user : m_MeshUsers)
        Mesh::RemoveUser(user);
    Super::CleanupBeforeDestroy();
}

// Loading may have brought a different number of materials, so the two slots are restored. The
// mesh cache is built here because the references have been read by now.
void ParticleSystemRenderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    SetMaterialCount(kMaterialCount);
    RebuildMeshCache();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Both size checks are written so that a value that is no number fails the comparison and is
    // replaced: the minimum by 0, the maximum by the minimum. A minimum of 0.5 with a maximum of
    // 0.2 gives 0.5 for both.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = m_MaxParticleSize > m_MinParticleSize ? m_MaxParticleSize : m_MinParticleSize;
    // A bend that is no number takes the default; it must stay in [0, 1].
    if (std::isnan(m_NormalDirection))
        m_NormalDirection = kDefaultNormalDirection;
    m_NormalDirection = m_NormalDirection < 0.0f ? 0.0f : std::min(m_NormalDirection, 1.0f);
}

void ParticleSystemRenderer::Reset()
{
    m_RenderMode = kParticleGeometryCameraFacing;
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = kDefaultMaxParticleSize;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = kDefaultLengthScale;
    m_SortingFudge = 0.0f;
    m_NormalDirection = kDefaultNormalDirection;
    m_RenderAlignment = 0;
    m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_UseCustomVertexStreams = false;
    m_VertexStreamMask = kParticleStreamsDefault;
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
    m_MaxMeshExtent = 0.0f;
    m_ParticleWorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    m_CachedStreamMask = 0;
    m_CachedCustomStreams = false;
    m_VertexLayout = ParticleVertexLayout();
}

// Rebuilds the layout and its format when the stream settings have changed since the last build.
// Mesh particles without custom streams rebuild on each call, because their streams come from the
// first mesh, which can change while the mask stays the same.
void ParticleSystemRenderer::UpdateVertexLayout()
{
    const bool meshParticles = m_RenderMode == kParticleGeometryMeshInstances;
    const bool meshChannels = meshParticles && !m_UseCustomVertexStreams;
    // A layout never built has no stride, whatever the cached values say.
    const bool upToDate = m_VertexLayout.stride != 0 && m_CachedStreamMask == m_VertexStreamMask && m_CachedCustomStreams == m_UseCustomVertexStreams;
    if (upToDate && !meshChannels)
        return;
    m_CachedStreamMask = m_VertexStreamMask;
    m_CachedCustomStreams = m_UseCustomVertexStreams;
    const Mesh* firstMesh = m_CachedMeshes[0];
    const int streams = ChooseParticleVertexStreams(m_VertexStreamMask, m_UseCustomVertexStreams, meshParticles, firstMesh);
    m_VertexLayout = BuildParticleVertexLayout(streams, meshParticles, m_UseCustomVertexStreams, firstMesh);
    // Remembers the streams really used rather than the ones asked for. Where the two differ, the
    // mask check above fails after a switch away from mesh particles and the layout is built
    // again.
    if (meshChannels && firstMesh != nullptr)
        m_CachedStreamMask = m_VertexLayout.streamSet;
    m_VertexFormat = GetParticleVertexFormat(m_VertexLayout);
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment");
    TransferVector3Value(transfer, m_Pivot, "m_Pivot");
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams");
    // The flag before it takes one byte, so the stream is padded before the mask that follows.
    TransferAlign(transfer);
    transfer.Transfer(m_VertexStreamMask, "m_VertexStreamMask");
    for (int slot = 0; slot < kMeshSlots; ++slot)
        transfer.Transfer(m_Meshes[slot], kMeshNames[slot]);
    // Older data has no custom stream flag, so it is derived: a mask other than the default means
    // the streams were chosen by hand. This needs the mask, so it runs after the fields are read,
    // and only in the reader that converts older versions.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithoutCustomStreamFlag))
            m_UseCustomVertexStreams = m_VertexStreamMask != kParticleStreamsDefault;
    }
}

TAVIX_IMPLEMENT_TRANSFER(ParticleSystemRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(ParticleSystemRenderer)

void ParticleSystemRenderer::ClearMeshSlot(int slot)
{
    m_CachedMeshes[slot] = nullptr;
    m_TriangleLists[slot].clear();
    Mesh::RemoveUser(m_MeshUsers[slot]);
}

// Packs the usable meshes to the front of the cache. References of A, none, B and a mesh with two
// submeshes become A, B and two empty slots. User links move with the packed slots, and the unused
// slots at the end are cleared.
void ParticleSystemRenderer::RebuildMeshCache()
{
    m_MaxMeshExtent = 0.0f;
    // A link already in its mesh's user list stays where it is.
    Mesh* linked[kMeshSlots];
    // Taken before the loop, which overwrites the cached pointers. A null previousNext means the
    // link is in no list, so its old mesh does not count.
    for (int slot = 0; slot < kMeshSlots; ++slot)
        linked[slot] = m_MeshUsers[slot].previousNext != nullptr ? m_CachedMeshes[slot] : nullptr;
    int n = 0;
    for (int slot = 0; slot < kMeshSlots; ++slot)
    {
        Mesh* mesh = m_Meshes[slot];
        // A mesh of several submeshes is never drawn, not even its first one.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMeshes[n] = mesh;
        dynamic_array<uint16_t>& triangles = m_TriangleLists[n];
        triangles.clear();
        const SubMesh& sub = mesh->GetSubMesh(0);
        const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
        // Strips are expanded into a triangle list once, here; five indices without degenerate
        // triangles give three triangles, or nine indices. For other topologies the list stays
        // empty.
        if (sub.topology == kPrimitiveTriangleStrip && indices != nullptr)
        {
            const int count = static_cast<int>(sub.indexCount);
            triangles.resize_uninitialized(static_cast<size_t>(CountStripTriangles(indices, count)) * 3);
            StripToTriangleList(indices, count, triangles.data());
        }
        if (linked[n] != mesh)
            mesh->AddUser(m_MeshUsers[n]);
        // The length of the box's extent vector bounds the mesh under any rotation: extents of 1,
        // 2 and 2 give 3. The largest over all cached meshes is kept.
        m_MaxMeshExtent = std::max(m_MaxMeshExtent, Magnitude(mesh->GetLocalAABB().m_Extent));
        ++n;
    }
    for (int slot = n; slot < kMeshSlots; ++slot)
        ClearMeshSlot(slot);
}

// A cleared slot stays empty between the others until the next RebuildMeshCache, so code that
// walks the cache has to accept null entries.
void ParticleSystemRenderer::OnMeshDeleted(const Mesh* mesh)
{
    for (int slot = 0; slot < kMeshSlots; ++slot)
        if (m_CachedMeshes[slot] != nullptr && (mesh == nullptr || m_CachedMeshes[slot] == mesh))
            ClearMeshSlot(slot);
}

void ParticleSystemRenderer::SetParticleWorldBounds(const AABB& bounds)
{
    m_ParticleWorldBounds = bounds;
    BoundsChanged();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    // Replaces the world box the base class has just set, so it must come after that call.
    // Particles can be far from the object, and their own bounds are what culling has to see.
    m_RendererData.m_WorldAABB = m_ParticleWorldBounds;
}

// Takes the world box back into the object's space. Without a transform the two spaces are treated
// as the same.
void ParticleSystemRenderer::UpdateLocalAABB()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->FindTransform() : nullptr;
    m_RendererData.m_LocalAABB = transform != nullptr ? TransformAABBAffine(m_ParticleWorldBounds, transform->GetWorldToLocalMatrix()) : m_ParticleWorldBounds;
}

// The renderer becomes renderable once a particle system is found beside it. This is settled
// before the base class registers it, so that the registration sees the new state and bounds.
void ParticleSystemRenderer::UpdateSceneRegistration()
{
    if (SystemOf(*this) != nullptr)
    {
        SetRenderable(true);
        BoundsChanged();
    }
    else
        SetPendingSceneUpdate(false);
    Renderer::UpdateSceneRegistration();
}

// Passes the change on to the particle system, which then catches up on the time it was culled.
// BecameInvisible is the counterpart that lets it enter the culled state.
void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameInvisible();
}

// Goes through the manager's systems and adds the lights of those that have any, are active, and
// have an enabled renderer this camera can see. A culled system has left that list and adds none.
void ParticleSystemRenderer::ParticleLightsCullingCallback(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights,
                                                           uint64_t* onScreenCount, int lightType)
{
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    for (ParticleSystem* system : manager->GetSystems())
    {
        LightsModule& module = system->GetLightsModule();
        if (!module.enabled || module.GetActiveLights().empty())
            continue;
        GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        const ParticleSystemRenderer* renderer = gameObject->GetComponent<ParticleSystemRenderer>();
        // The layer is cut to 0 to 31 so that the shift stays within the mask: layer 5 tests bit
        // value 32.
        if (renderer == nullptr || !renderer->GetEnabled() || (parameters.cullingMask & (1u << (renderer->GetLayer() & 31))) == 0)
            continue;
        // One test of the whole particle box against the camera planes spares the work on the
        // single lights of a system out of view.
        if (!IntersectAABBPlanes(renderer->GetParticleWorldBounds(), parameters.cullingPlanes, parameters.cullingPlaneCount))
            continue;
        module.AddVisibleLights(parameters, cullResults, lights, onScreenCount, lightType);
    }
}

// The update jobs may still be writing the particles and bounds that preparation reads, so they
// are finished first. The render fence is not waited for here.
void ParticleSystemRenderer::PrepareRenderersCallback(BaseRenderer* const* renderers, int count, Camera* camera,
                                                      const Matrix4x4f* worldToCamera)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
    PrepareRenderers(renderers, count, camera, worldToCamera);
}
