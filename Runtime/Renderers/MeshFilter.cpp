/*
 * Holds the reference to a game object's mesh and passes it on to the MeshRenderer beside it.
 * Loading, adding a component and setting a mesh hand the mesh id to the renderer before
 * OnMeshFilterChanged goes out, so receivers find the renderer up to date. Destruction takes the
 * same route with id 0.
 */
#include "Runtime/Renderers/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

TAVIX_IMPLEMENT_OBJECT(MeshFilter, 33, .initialize = &MeshFilter::InitializeClass)

namespace
{
MeshRenderer* RendererOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->GetComponent<MeshRenderer>() : nullptr;
}
} // namespace

void MeshFilter::InitializeClass()
{
    // Data stored when the field named the level-of-detail mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    if (EngineMessages::OnDidAddComponent.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void MeshFilter::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<MeshFilter>(), EngineMessages::OnDidAddComponent, &OnDidAddComponentHandler,
                             EngineMessages::OnDidAddComponent.parameterType);
}

// Does not look at which component was added, so a MeshRenderer that arrives after the filter
// still gets its mesh.
void MeshFilter::OnDidAddComponentHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void MeshFilter::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // There is no comparison with the old mesh: setting the same one again still sends the
    // message, with or without a renderer.
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (MeshRenderer* renderer = RendererOf(gameObject))
        renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
    if (gameObject != nullptr)
        gameObject->DispatchMessage(EngineMessages::OnMeshFilterChanged);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = Mesh::GetInstantiatedMesh(m_Mesh, *this);
    const int32_t id = mesh != nullptr ? mesh->GetInstanceID() : 0;
    // An unchanged id means no new copy was made, so nothing is pushed and no message goes out.
    if (id != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(id));
    return mesh;
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = RendererOf(gameObject);
    // An equal id skips the renderer's update, but the message below is sent either way.
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
    gameObject->DispatchMessage(EngineMessages::OnMeshFilterChanged);
}

void MeshFilter::OnWillDestroy()
{
    // WillDestroyGameObject and CleanupBeforeDestroy both lead here; the flag stops the second
    // call from sending the message again. m_Mesh keeps its value.
    if (m_Withdrawn)
        return;
    m_Withdrawn = true;
    GameObject* gameObject = GetGameObjectPtr();
    MeshRenderer* renderer = RendererOf(gameObject);
    if (renderer != nullptr && renderer->GetSharedMeshID() != 0)
        renderer->SetSharedMeshID(0);
    if (gameObject != nullptr)
        gameObject->DispatchMessage(EngineMessages::OnMeshFilterChanged);
}

void MeshFilter::WillDestroyGameObject()
{
    OnWillDestroy();
}

void MeshFilter::CleanupBeforeDestroy()
{
    // Comes before the base cleanup because withdrawing still looks up the game object and its
    // renderer.
    OnWillDestroy();
    Super::CleanupBeforeDestroy();
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

TAVIX_IMPLEMENT_TRANSFER(MeshFilter)
TAVIX_IMPLEMENT_JSON_TRANSFER(MeshFilter)
