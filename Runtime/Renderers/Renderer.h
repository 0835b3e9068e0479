#pragma once

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;
class LODGroup;
class Material;
class Transform;
struct TransformHierarchy;
struct TransformTRS;

// Renderer type codes; also the index of the per-type render-node callbacks.
enum RendererTypeCode : int
{
    kRendererTypeMesh = 1,
    kRendererTypeSkinnedMesh = 2,
    kRendererTypeSprite = 3,
    kRendererTypeTrail = 5,
    kRendererTypeLine = 6,
    kRendererTypeParticleSystem = 7,
};

// Event kinds a renderer fires on its object's event list.
enum RendererEventKind : int
{
    kRendererEventBecameVisible = 0,
    kRendererEventLeftScene = 1,
};

// The box around local transformed by the affine matrix m.
AABB TransformAABBAffine(const AABB& local, const Matrix4x4f& m);

// A renderer's link in the pending or deferred scene-update list.
struct RendererListNode : ListElement
{
    class Renderer* owner = nullptr;
};

// The base of components that draw: a Component tied to a game object, and the BaseRenderer record the
// render loops read. Keeps itself in the renderer scene exactly while it is enabled, renderable and
// active in the hierarchy: additions are queued and made once per processing pass (the most recently
// queued first), removals happen at once. Transform information and bounds are refreshed lazily by
// whoever next reads them. Main thread.
class Renderer : public Tavix::Component, public BaseRenderer
{
    TAVIX_DECLARE_OBJECT(Renderer, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(Renderer)

public:
    // The material array lives under the renderer's label. rendererType: the subclass's code.
    Renderer(MemoryLabel label, ObjectCreationMode mode, int rendererType = kRendererTypeMesh);
    // Releases the custom property block, then the materials, the BaseRenderer and Component parts go.
    ~Renderer() override;

    // Handlers of "OnTransformChanged" and "OnLayersChanged", the frame's scene-update step and the
    // cull's hook; the class cleanup undoes them and drops the identity transform.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    // --- Object and Component operations ---
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override;
    void ApplyCreationDefaults() override;
    void OnNotificationMaskChanged(unsigned mask) override;
    void Deactivate(int deactivateMode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // --- Renderer operations ---
    // Sets the visible bit, fires event kind 0 and sends "OnBecameVisible".
    void BecameVisible() override;
    // Clears the visible bit, sends "OnBecameInvisible" and fires event kind 1.
    void BecameInvisible() override;
    // The game object's layer; 0 while not attached.
    int GetLayer() const override;
    // With the transform dirty: the render transform's world matrix and type; with the bounds dirty:
    // UpdateLocalAABB; then the world bounds from the local ones. Clears neither dirty byte.
    void UpdateTransformInfo() override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    int32_t GetLightProbeProxyIndex() const override;
    // Subclasses compute their local bounds here.
    virtual void UpdateLocalAABB() {}
    // Whether UpdateTransformInfo would only read outside this renderer: the links are current, the
    // transform has its hierarchy made and nothing is statically batched (the batch root resolves a
    // reference). Renderer types whose UpdateLocalAABB only reads answer it for job refreshes.
    bool IsTransformRefreshReadOnly() const;
    // The object; then its materials, transform and the hierarchy entries its links name.
    void PrefetchTransformInfo(int stage) const override;
    int GetMaterialCount() const override;
    // An index outside the materials is logged and gives a null reference.
    PPtr<Material> GetMaterial(int index) const override;
    // Statically batched (subMeshCount not 0): an index at or beyond subMeshCount draws the last
    // sub-mesh of the batch, firstSubMesh + subMeshCount - 1; otherwise firstSubMesh + index.
    int GetSubsetIndex(int materialIndex) const override;
    // Membership from the enabled, renderable and active state: AddToScene and RefreshSceneNode, or
    // RemoveFromScene.
    virtual void UpdateSceneRegistration();
    // A handle from the scene (-1 when it refuses while rendering).
    virtual void AddToScene();
    // Leaves the scene; a renderer that was visible gets BecameInvisible.
    virtual void RemoveFromScene();

    // --- Scene membership ---
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_IsRenderable; }
    // true links the renderer at the front of the pending list unless it is linked already (in either
    // list); false unlinks it.
    void SetPendingSceneUpdate(bool pending);
    bool IsPendingSceneUpdate() const { return m_PendingNode.IsInList(); }
    // takeDeferred: the deferred list joins the pending one first. Each queued renderer is unlinked and
    // its registration brought up to date; whatever gets queued meanwhile waits in the deferred list.
    static void ProcessPendingSceneUpdates(bool takeDeferred);
    // The node's bounds, flags, layer and LOD entry; nothing without a handle.
    void RefreshSceneNode();
    bool IsInScene() const { return m_SceneHandle != -1; }

    // --- Transform and bounds ---
    void TransformChanged();
    void BoundsChanged();
    // The game object's transform; a statically batched renderer's is its batch root or, without one,
    // the hidden identity transform.
    Transform* GetRenderTransform() const;
    // The hidden identity transform, made on first use.
    static Transform* GetIdentityTransform();

    // --- Materials ---
    // Resizes the materials (new entries null) and keeps subMeshCount within them; an unchanged count
    // does nothing. A negative count is logged and ignored.
    void SetMaterialCount(int count);
    // Stores the reference at index (the caller has sized the array; outside it is logged and ignored).
    void SetMaterial(PPtr<Material> material, int index);
    // The renderer's own copy of material index (the array grows to hold it).
    Material* GetMaterialInstance(int index);

    // --- Custom properties ---
    // The renderer's own sheet: a shared one is copied first, none is created.
    ShaderPropertySheet* GetPropertyBlockForWrite();
    // Releases the custom property block (label Shader) and forgets it.
    void ClearPropertyBlock();

    // --- Settings ---
    void ClearStaticBatchInfo();
    const StaticBatchInfo& GetStaticBatchInfo() const { return m_RendererData.m_StaticBatchInfo; }
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    int GetCastShadows() const { return (m_RendererData.m_Flags & kRendererShadowCastingMask) >> 6; }
    void SetCastShadows(int mode);
    bool GetReceiveShadows() const { return (m_RendererData.m_Flags & kRendererReceiveShadows) != 0; }
    void SetReceiveShadows(bool receive);
    int GetMotionVectors() const { return (m_RendererData.m_Flags & kRendererMotionVectorMask) >> 10; }
    // 0 camera motion only, 1 per-object motion, 2 no motion.
    void SetMotionVectors(int mode)
    {
        m_RendererData.m_Flags = static_cast<uint16_t>((m_RendererData.m_Flags & ~kRendererMotionVectorMask) | ((mode & 3) << 10));
    }
    int GetLightProbeUsage() const { return m_RendererData.m_LightProbeUsage & kLightProbeUsageMask; }
    // The object whose probe proxy volume lights this renderer when its own object has none.
    PPtr<GameObject> GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetLightProbeVolumeOverride(GameObject* object);
    int GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int usage)
    {
        m_ReflectionProbeUsage = static_cast<uint8_t>(usage & 3);
        m_RendererData.m_LightProbeUsage = static_cast<uint8_t>((m_RendererData.m_LightProbeUsage & ~kReflectionProbeUsageBits) |
                                                                (m_ReflectionProbeUsage << kReflectionProbeUsageShift));
    }
    uint16_t GetLightmapIndex() const { return m_RendererData.m_LightmapIndex; }
    void SetLightmapIndex(uint16_t index) { m_RendererData.m_LightmapIndex = index; }
    uint16_t GetDynamicLightmapIndex() const { return m_RendererData.m_DynamicLightmapIndex; }
    void SetDynamicLightmapIndex(uint16_t index) { m_RendererData.m_DynamicLightmapIndex = index; }
    int GetSortingLayerID() const { return m_SortingLayerID; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetSortingLayerID(int id);
    void SetSortingOrder(int16_t order);
    // ((layer index XOR 0x8000) << 16) | (order + 0x8000): orders by layer, then order, as unsigned.
    uint32_t GetSortingKey() const;
    LODGroup* GetLODGroup() const { return m_LodGroup; }

protected:
    dynamic_array<PPtr<Material>> m_Materials;

private:
    void ApplySortingKey();
    void WriteLayerToSceneNode();
    // The game object's transform and layer as last read from it, current while the renderer sits on
    // the same game object and neither a component list nor a layer has been written since (a freed
    // game object counts as a list change): the frame's node fill then reads neither the game object
    // nor its component list. Refreshed on the main thread only, by the transform refresh; other
    // threads only compare and read.
    struct ObjectLinks
    {
        const GameObject* gameObject = nullptr;
        Transform* transform = nullptr;
        uint64_t listEdits = 0;
        uint64_t layerWrites = 0;
        int32_t layer = 0;
        // The transform's entry and the addresses of the hierarchy arrays the transform refresh reads,
        // as last seen; used only while the transform and its hierarchy still name them, so that the
        // refresh's reads of the arrays need not wait for the reads of the transform and hierarchy.
        int32_t hierarchyIndex = 0;
        const TransformHierarchy* hierarchy = nullptr;
        const TransformTRS* localTRS = nullptr;
        const int32_t* parentIndices = nullptr;
        const uint32_t* transformTypes = nullptr;
    };
    bool AreObjectLinksCurrent() const;
    void RefreshObjectLinks();
    bool AreTransformArraysCurrent(const Transform& transform) const;
    static void OnTransformChangedHandler(Tavix::Component* receiver, int, struct MessageData*);
    static void OnLayersChangedHandler(Tavix::Component* receiver, int, struct MessageData*);

    PPtr<Transform> m_StaticBatchRoot;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    LODGroup* m_LodGroup = nullptr;
    ObjectLinks m_ObjectLinks;
    RendererListNode m_PendingNode;
    bool m_Enabled = true;
    bool m_IsRenderable = true;
    // Kept beside the flags word: its bits 14-15 hold the render loops' per-frame marks.
    uint8_t m_ReflectionProbeUsage = 1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};
