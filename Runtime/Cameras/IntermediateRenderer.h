#pragma once

#include <cstdint>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"

class BlockPool;
class Mesh;
class ShaderPropertySheet;

// The renderer type of renderers that belong to no component (their snapshots carry instance id 0).
constexpr int kIntermediateRendererType = 9;

// A renderer made for one draw: one material, its own layer, a fixed world matrix and bounds. It lives
// in an IntermediateRendererList (a camera's or the renderer scene's), which destroys it when cleared.
// Main thread.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    // Stores the material and layer (0 for a layer outside 0-31), the shadow bits, the matrix, its
    // transform type and both bounds, and marks the renderer visible with clean transform information.
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialInstanceID, int layer, int castShadows,
                    bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    // The one material, whatever the index.
    PPtr<Material> GetMaterial(int /*index*/) const override { return m_Material; }
    // The transform is fixed at initialisation.
    void UpdateTransformInfo() override {}
    uint32_t GetLayerMask() const { return 1u << (uint32_t(m_Layer) % 32u); }
    // The sorting layer index and order the render loops sort by (sortingLayer x 65536 + order in the
    // signed key, both halves stored with the renderers' bias of 0x8000).
    void SetSorting(int sortingLayerIndex, int sortingOrder)
    {
        m_RendererData.m_SortingLayer = static_cast<uint16_t>(sortingLayerIndex + kSortingFieldBias);
        m_RendererData.m_SortingOrder = static_cast<uint16_t>(sortingOrder + kSortingFieldBias);
    }

protected:
    static constexpr int kSortingFieldBias = 0x8000;

    PPtr<Material> m_Material;
    ShaderPropertySheet* m_CustomProperties = nullptr; // one reference held; never set for canvas batches
    int32_t m_Layer = 0;
};

// A single mesh with its own matrix, as an immediate draw-mesh call would make it. Nothing in this
// engine makes one yet; its pool exists from start-up so that the first maker finds it.
class MeshIntermediateRenderer final : public IntermediateRenderer
{
public:
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

private:
    PPtr<Mesh> m_Mesh;
    int32_t m_SubMeshIndex = 0;
};

// The renderers' fixed-size pools (created at start-up, destroyed at shutdown); null outside.
BlockPool* GetMeshIntermediateRendererPool();
BlockPool* GetCanvasBatchIntermediateRendererPool();

// Uploads the mesh's changed vertex and index data to its device buffers before a draw.
void PrepareMeshForDraw(Mesh& mesh);
