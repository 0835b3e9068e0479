#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

// Hands a mesh to the game object's renderer and colliders. For now only its mesh reference and stored
// form ("m_Mesh"); the rest of its behaviour arrives with its subsystem.
class MeshFilter : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(MeshFilter, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(MeshFilter)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }

private:
    PPtr<Mesh> m_Mesh;
};
