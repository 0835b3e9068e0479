#include "Runtime/Meshes/Renderer.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

TAVIX_IMPLEMENT_OBJECT(Renderer, 25, .isAbstract = true)

Renderer::Renderer(MemoryLabel label, ObjectCreationMode mode)
    : Tavix::Component(label, mode)
    , m_Materials(label)
{
}

Renderer::~Renderer()
{
    ClearPropertyBlock();
}

int Renderer::GetMaterialCount() const
{
    return static_cast<int>(m_Materials.size());
}

PPtr<Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject(Format("Material index %d is out of range (%d materials)", index, GetMaterialCount()), GetInstanceID());
        return PPtr<Material>();
    }
    return m_Materials[static_cast<size_t>(index)];
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    const StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    if (batch.subMeshCount != 0 && materialIndex >= static_cast<int>(batch.subMeshCount))
        return batch.firstSubMesh + batch.subMeshCount - 1;
    return batch.firstSubMesh + materialIndex;
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject(Format("Material count %d is negative", count), GetInstanceID());
        return;
    }
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(static_cast<size_t>(count), PPtr<Material>(), true);
    // The size reached, should memory have refused the growth.
    StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    batch.subMeshCount = std::min(static_cast<uint16_t>(m_Materials.size() & 0xFFFF), batch.subMeshCount);
    BoundsChanged();
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject(Format("Material index %d is out of range (%d materials)", index, GetMaterialCount()), GetInstanceID());
        return;
    }
    m_Materials[static_cast<size_t>(index)] = material;
}

void Renderer::ClearPropertyBlock()
{
    if (m_RendererData.m_CustomProperties != nullptr)
        m_RendererData.m_CustomProperties->Release();
    m_RendererData.m_CustomProperties = nullptr;
}

// Scene registration arrives with the renderer scene; until then no renderer has a node to mark.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
}
