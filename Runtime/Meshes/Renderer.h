#pragma once

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Material;

// The base of components that draw: a Component tied to a game object, and the BaseRenderer record the
// render loops read. Registered with its ClassID and base, its materials, static-batch info and enabled
// flag; its other fields and behaviour arrive with its subsystem. Main thread.
class Renderer : public Tavix::Component, public BaseRenderer
{
    TAVIX_DECLARE_OBJECT(Renderer, Tavix::Component)

public:
    // The material array lives under the renderer's label.
    Renderer(MemoryLabel label, ObjectCreationMode mode);
    // Releases the custom property block, then the materials, the BaseRenderer and Component parts go.
    ~Renderer() override;

    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    // Renderer-scene membership follows the flag once the renderer scene exists.
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }

    // The game object's layer; 0 while not attached.
    int GetLayer() const override;
    // World matrix from the transform (identity without one) and world bounds from the local bounds
    // that UpdateLocalAABB leaves. The renderer subsystem's own transform handling replaces this.
    void UpdateTransformInfo() override;

    // Subclasses compute their local bounds here.
    virtual void UpdateLocalAABB() {}
    int GetMaterialCount() const override;
    // An index outside the materials is logged and gives a null reference.
    PPtr<Material> GetMaterial(int index) const override;
    // Statically batched (subMeshCount not 0): an index at or beyond subMeshCount draws the last
    // sub-mesh of the batch, firstSubMesh + subMeshCount - 1; otherwise firstSubMesh + index.
    int GetSubsetIndex(int materialIndex) const override;

    // Resizes the materials (new entries null) and keeps subMeshCount within them; an unchanged count
    // does nothing. A negative count is logged and ignored.
    void SetMaterialCount(int count);
    // Stores the reference at index (the caller has sized the array; outside it is logged and ignored).
    void SetMaterial(PPtr<Material> material, int index);
    // Releases the custom property block (label Shader) and forgets it.
    void ClearPropertyBlock();
    void BoundsChanged();

private:
    dynamic_array<PPtr<Material>> m_Materials;
    bool m_Enabled = true;
};
