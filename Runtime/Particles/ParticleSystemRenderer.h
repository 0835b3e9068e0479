#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleRenderNode.h"
#include "Runtime/Particles/ParticleVertexLayout.h"

// Values of the renderer's render mode: the geometry each particle becomes.
enum ParticleGeometryMode : uint16_t
{
    kParticleGeometryCameraFacing = 0,
    kParticleGeometryVelocityStretched = 1,
    kParticleGeometryFlatHorizontal = 2,
    kParticleGeometryUprightVertical = 3,
    kParticleGeometryMeshInstances = 4,
    kParticleGeometryNone = 5,
};

// Bits of the vertex stream mask: what each particle vertex holds.
enum ParticleVertexStreamMask : int
{
    kParticleStreamPosition = 0x1,
    kParticleStreamNormal = 0x2,
    kParticleStreamTangent = 0x4,
    kParticleStreamColor = 0x8,
    kParticleStreamUV = 0x10,
    kParticleStreamUV2BlendAndFrame = 0x20,
    kParticleStreamCenterAndVertexID = 0x40,
    kParticleStreamSize = 0x80,
    kParticleStreamRotation = 0x100,
    kParticleStreamVelocity = 0x200,
    kParticleStreamLifetime = 0x400,
    kParticleStreamCustom1 = 0x800,
    kParticleStreamCustom2 = 0x1000,
    kParticleStreamRandom = 0x2000,
    // Position, normal, colour and UV: the quads' layout without custom streams.
    kParticleStreamsDefault = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor | kParticleStreamUV,
};

// Draws a particle system's particles: its stored drawing settings, the meshes mesh particles may
// use (packed into a cache), the world bounds its system hands it after each update, and its
// visibility driving the system's culling, and the geometry it prepares per camera pass for its
// render node.
struct CameraCullingParameters;
struct ActiveLights;

class ParticleSystemRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(ParticleSystemRenderer, Renderer)
    TAVIX_DECLARE_TRANSFER(ParticleSystemRenderer)

public:
    static constexpr int kClassVersion = 2;
    // Version 1 had no custom-stream flag: a mask other than the default meant custom streams.
    static constexpr int kLastVersionWithoutCustomStreamFlag = 1;
    static constexpr float kDefaultLengthScale = 2.0f;
    static constexpr float kDefaultMaxParticleSize = 0.5f;
    static constexpr float kDefaultNormalDirection = 1.0f;
    static constexpr int kMeshSlots = 4;
    // The particle material and the trail material.
    static constexpr int kMaterialCount = 2;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    // The size limits ordered and the normal bend within [0, 1].
    void CheckConsistency() override;
    // This class's stored defaults and no meshes; the Renderer fields stay.
    void Reset() override;

    // The usable meshes (present, one submesh) packed to the front in slot order, a strip mesh's
    // triangle list beside it, each cached mesh listing this renderer as a user.
    void RebuildMeshCache();
    // A cached mesh was deleted: its slots empty (the cache is unpacked until the next rebuild).
    void OnMeshDeleted(const Mesh* mesh);
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    // Rebuilds the vertex layout when the stream mask or the custom flag changed since the last
    // build, and every time for mesh particles on their mesh's own channels.
    void UpdateVertexLayout();
    const ParticleVertexLayout& GetVertexLayout() const { return m_VertexLayout; }
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    const dynamic_array<uint16_t>& GetMeshTriangleList(int slot) const { return m_TriangleLists[slot]; }

    // The particles' world bounds; the scene node follows at its next update. Main thread.
    void SetParticleWorldBounds(const AABB& bounds);
    const AABB& GetParticleWorldBounds() const { return m_ParticleWorldBounds; }
    void UpdateTransformInfo() override;
    // The world bounds in the transform's local space (their eight corners, scale included).
    void UpdateLocalAABB() override;
    // In the renderer scene only while the game object has a particle system to draw.
    void UpdateSceneRegistration() override;
    // The renderer's own visibility, then the system's culling.
    void BecameVisible() override;
    void BecameInvisible() override;
    // The render loop's preparation of the visible particle renderers of a camera pass: the update
    // jobs are waited for (without the fence) before anything reads particles, then PrepareRenderers.
    static void PrepareRenderersCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera);
    // One geometry job per quad renderer whose camera state changed, all writing one shared chunk
    // (with the shared quad indices when the device has no native quads); the render fence follows.
    static void PrepareRenderers(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera);
    // The light-culling entry of the particle lights: every system with its lights module on whose
    // renderer the camera sees hands over its visible lights. Light culling runs before renderers are
    // listed, so "seen" is the renderer's own test: enabled, active, its layer in the camera's mask and
    // the particle bounds of the last update within the culling planes.
    static void ParticleLightsCullingCallback(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights,
                                              uint64_t* onScreenCount, int lightType);
    // The node with its copy of the prepared geometry and the particle draw callbacks.
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;
    const ParticleRenderData& GetPreparedRenderData() const { return m_Prepared; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = static_cast<uint16_t>(mode); }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    // Offset of each particle from its position, in particle sizes.
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Pivot = pivot; }
    // The largest half size of the meshes mesh particles draw; 0 without meshes.
    float GetMaxMeshExtent() const { return m_MaxMeshExtent; }
    void SetMaxMeshExtent(float extent) { m_MaxMeshExtent = extent; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = static_cast<uint16_t>(mode); }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    void SetMinParticleSize(float size) { m_MinParticleSize = size; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetSortingFudge() const { return m_SortingFudge; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float bend) { m_NormalDirection = bend; }
    int GetRenderAlignment() const { return m_RenderAlignment; }
    void SetRenderAlignment(int alignment) { m_RenderAlignment = alignment; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    void SetUseCustomVertexStreams(bool use) { m_UseCustomVertexStreams = use; }
    int GetVertexStreamMask() const { return m_VertexStreamMask; }
    void SetVertexStreamMask(int mask) { m_VertexStreamMask = mask; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Meshes[slot]; }
    void SetMesh(int slot, PPtr<Mesh> mesh) { m_Meshes[slot] = mesh; }

private:
    void ClearMeshSlot(int slot);

    AABB m_ParticleWorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    uint16_t m_RenderMode = kParticleGeometryCameraFacing;
    uint16_t m_SortMode = 0;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = kDefaultMaxParticleSize;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = kDefaultLengthScale;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = kDefaultNormalDirection;
    int m_RenderAlignment = 0;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    int m_VertexStreamMask = kParticleStreamsDefault;
    PPtr<Mesh> m_Meshes[kMeshSlots];
    // Not stored: the mesh cache (slot k of all three belongs to one mesh) and its largest extent.
    Mesh* m_CachedMeshes[kMeshSlots] = {};
    MeshUser m_MeshUsers[kMeshSlots];
    dynamic_array<uint16_t> m_TriangleLists[kMeshSlots];
    float m_MaxMeshExtent = 0.0f;
    // The mask and custom flag the layout was last built for.
    int m_CachedStreamMask = 0;
    bool m_CachedCustomStreams = false;
    ParticleVertexLayout m_VertexLayout;
    MeshVertexFormat* m_VertexFormat = nullptr;
    // The geometry of the last camera pass that prepared this renderer.
    ParticleRenderData m_Prepared;
};
