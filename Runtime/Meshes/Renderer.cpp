/*
 * Holds the state every drawing component shares: the material references, the enabled flag and
 * the BaseRenderer record with its bounds, world matrix, static-batch info and custom properties.
 * Material edits go through SetMaterialCount first and SetMaterial after it, because only the
 * first changes the array's size. UpdateTransformInfo turns the local bounds a subclass leaves
 * into world bounds.
 */
#include "Runtime/Meshes/Renderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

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
        // Callers can pass the result on unchecked for range: a bad index ends as a null
        // reference, with this instance named in the log.
        ErrorStringObject(Format("Material index %d is out of range (%d materials)", index, GetMaterialCount()), GetInstanceID());
        return PPtr<Material>();
    }
    return m_Materials[static_cast<size_t>(index)];
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    const StaticBatchInfo& batch = m_RendererData.m_StaticBatchInfo;
    // With firstSubMesh 4 and subMeshCount 2, materials 0 and 1 draw sub-meshes 4 and 5, and
    // material 3 draws 5 again.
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
    // The batch count can only shrink here: 3 batched sub-meshes cut to 2 materials become 2,
    // while growing to 5 materials leaves 3.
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
    // Forgetting the pointer makes a second call harmless, so the destructor may run this after an
    // explicit clear.
    m_RendererData.m_CustomProperties = nullptr;
}

// Scene registration arrives with the renderer scene; until then no renderer has a node to mark.
void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
}

int Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

void Renderer::UpdateTransformInfo()
{
    // Must run first, since the world box below is built from the local box this call refreshes.
    UpdateLocalAABB();
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    RendererData& data = m_RendererData;
    data.m_WorldMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    // The box about the transformed centre whose extent holds the transformed extent on every axis.
    const Matrix4x4f& m = data.m_WorldMatrix;
    const Vector3f& c = data.m_LocalAABB.m_Center;
    const Vector3f& e = data.m_LocalAABB.m_Extent;
    Vector3f center, extent;
    for (int row = 0; row < 3; ++row)
    {
        center[row] = m.Get(row, 0) * c.x + m.Get(row, 1) * c.y + m.Get(row, 2) * c.z + m.Get(row, 3);
        // Absolute values keep the extent from cancelling or turning negative. A quarter turn
        // about z has rows (0, -1, 0) and (1, 0, 0), so extent (2, 1, 0) becomes (1, 2, 0).
        extent[row] = std::fabs(m.Get(row, 0)) * e.x + std::fabs(m.Get(row, 1)) * e.y + std::fabs(m.Get(row, 2)) * e.z;
    }
    data.m_WorldAABB = AABB(center, extent);
}
