#pragma once

#include <cstdint>

#include "Runtime/Objects/PPtr.h"

class Material;
class ShaderPropertySheet;

// The sub-meshes a statically batched renderer draws from its combined mesh; both 0 when not batched.
struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
};

// The renderer record that culling and the render loops read. The matrices, bounds and transform type
// come before the static-batch info, the sorting keys between it and the custom properties, the
// lightmap data, probe index, flags and light-probe byte after them; they arrive with the render loops.
struct RendererData
{
    StaticBatchInfo m_StaticBatchInfo = {0, 0};
    ShaderPropertySheet* m_CustomProperties = nullptr; // per-renderer property block; one reference held
};

// The part of every drawable thing that culling and the render loops see: renderer components embed
// it beside Component, transient renderers derive from it alone. Main thread.
class BaseRenderer
{
public:
    BaseRenderer() = default;
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // AddAsRenderNode, InvokeRendererTypeCallbacks, BecameVisible, BecameInvisible and GetLayer come
    // first; they arrive with the render loops.
    virtual int GetMaterialCount() const = 0;
    // The material reference at index, 0 <= index < GetMaterialCount.
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    // The sub-mesh that material index draws.
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetExtraVertexStreamFlags() const { return 0; }
    // CopyWorldMatrix and UpdateTransformInfo follow, with the render loops.

    const RendererData& GetRendererData() const { return m_RendererData; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

protected:
    RendererData m_RendererData;
    // Either makes the next bounds query or snapshot refresh the transform information first.
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
};
