#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

// Names the mesh its game object shows: pushes it into the game object's mesh renderer when it loads,
// when a component is added and when it is set, and takes it back before it is destroyed. Main thread.
class MeshFilter : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(MeshFilter, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(MeshFilter)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}

    // The stored name of older data and the "OnDidAddComponent" handler.
    static void InitializeClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    void WillDestroyGameObject() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the reference, hands it to the mesh renderer and sends "OnMeshFilterChanged".
    void SetSharedMesh(PPtr<Mesh> mesh);
    // This filter's own copy of its mesh (made on first call); the copy becomes the shared mesh.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh);
    // Gives the mesh renderer the filter's mesh when it differs, then "OnMeshFilterChanged".
    void AssignMeshToRenderer();

private:
    void OnWillDestroy();
    static void OnDidAddComponentHandler(Tavix::Component* receiver, int, struct MessageData*);

    PPtr<Mesh> m_Mesh;
    bool m_Withdrawn = false;
};
