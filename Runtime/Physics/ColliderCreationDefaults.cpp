#include "Runtime/Physics/ColliderCreationDefaults.h"

#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObject.h"

bool GetRendererLocalBounds(const GameObject* /*gameObject*/, AABB& /*bounds*/)
{
    return false;
}

// The batch's sub-mesh range is set exactly while the renderer draws from a combined mesh.
bool IsRendererStaticallyBatched(const GameObject* gameObject)
{
    const Renderer* renderer = gameObject != nullptr ? gameObject->GetComponent<Renderer>() : nullptr;
    return renderer != nullptr && renderer->GetRendererData().m_StaticBatchInfo.subMeshCount != 0;
}
