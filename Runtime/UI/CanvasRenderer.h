#pragma once

// Hands one UI element to its canvas. Spread over:
//   CanvasRenderer.cpp      state, setters, change bits, messages, lifecycle
//   CanvasElementList.cpp   attaching to the canvas's element list and copying changes into it
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/UI/CanvasElement.h"
#include "Runtime/UI/CanvasRegistry.h"

class Material;
class Mesh;
class MessageDispatchTable;
class SharedMeshData;
class Texture;
struct MessageData;

namespace UI
{
class Canvas;

// What changed in a canvas renderer since its canvas last copied it into its elements.
enum CanvasRendererChange : uint16_t
{
    kCanvasRendererBounds = 0x1,
    kCanvasRendererTransform = 0x2,
    kCanvasRendererLocalBounds = 0x4,
    kCanvasRendererMaterials = 0x8, // materials and textures
    kCanvasRendererClipping = 0x10,
    kCanvasRendererMesh = 0x20,
    kCanvasRendererColor = 0x40,
    kCanvasRendererGroupAlpha = 0x80,
    kCanvasRendererElementOrder = 0x100,
    kCanvasRendererCull = 0x200,
    kCanvasRendererApplyWhileInactive = 0x400,
    // Transform, bounds and clipping changes rebuild the batches.
    kCanvasRendererRebuildsBatches = 0x800,
    // Every bit an attachment sets: all but "apply while inactive".
    kCanvasRendererAllChangesOnAttach = 0xBFF,
};

// The component through which the script-side UI graphics hand one element (mesh, materials, main and
// alpha texture, colour, clipping, cull flag) to the nearest canvas above. Setters keep the state,
// record what changed and mark the renderer pending with its canvas; the canvas copies the changes into
// its elements before its next batch build. An optional pop instruction adds a second element after
// the renderer's subtree, drawn with the pop materials. Main thread only.
class CanvasRenderer : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(CanvasRenderer, Tavix::Component)

public:
    enum WhichLink
    {
        kMainLink = 0,
        kPopLink = 1,
    };

    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();
    // "OnTransformChanged", "OnCanvasGroupChanged", "OnCanvasHierarchyChanged".
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override;
    // Forgets the canvas (its pending set drops this renderer).
    virtual void DropCanvas();

    // --- Setters (each marks what it changes) ---
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Null clears the mesh.
    void SetMesh(Mesh* mesh);
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    // An index outside the list logs "Failed setting material. Index is out of bounds." and changes
    // nothing.
    void SetMaterial(Material* material, int index);
    void SetPopMaterial(Material* material, int index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    // Mesh, colour, materials and both textures to their empty values; pop materials, clipping, cull
    // and the pop flag stay. Applies even while the game object is inactive.
    void Clear();

    // --- Script-visible state ---
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    // The main element's absolute depth; -1 while no canvas draws the renderer.
    int GetAbsoluteDepth() const { return m_MainLink.IsAttached() ? m_MainLink.absoluteDepth : -1; }
    // Any of the bounds, transform, local-bounds and apply-while-inactive bits is set.
    bool HasMoved() const;

    // --- State the canvas reads ---
    Canvas* GetCanvas() const { return m_Canvas; }
    uint16_t GetChangeBits() const { return m_ChangeBits; }
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetPopMaterials() const { return m_PopMaterials; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    int32_t GetTexture() const { return m_Texture; }
    int32_t GetAlphaTexture() const { return m_AlphaTexture; }
    const Vector4f& GetTexelSize() const { return m_TexelSize; }
    bool GetAlphaOnlyTexture() const { return m_AlphaOnlyTexture; }
    bool GetClipping() const { return m_Clipping; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    int GetVertexContribution() const { return m_VertexContribution; }
    int GetIndexContribution() const { return m_IndexContribution; }
    bool GetHierarchyChanged() const { return m_HierarchyChanged; }
    void SetHierarchyChanged(bool changed) { m_HierarchyChanged = changed; }
    const CanvasElementLink& GetLink(WhichLink which) const { return which == kMainLink ? m_MainLink : m_PopLink; }
    // Kept by the canvas registry only.
    PendingRendererSlot& GetPendingSlot() { return m_PendingSlot; }
    const PendingRendererSlot& GetPendingSlot() const { return m_PendingSlot; }

    // --- The element list's side (CanvasElementList.cpp) ---
    // Appends an element for the chosen link to canvas and marks everything changed.
    void AttachToCanvas(WhichLink which, Canvas* canvas);
    // Releases the element's mesh, empties the link's slot in the canvas and resets the link.
    void DetachFromCanvas(WhichLink which);
    // Copies the changed state into the attached elements, then clears the change bits.
    void SyncToElements();
    // The vertex and index counts of the first submeshes (0 when culled, doubled with a pop
    // instruction) replace the renderer's part in its canvas's totals.
    void UpdateContribution();

private:
    static void OnTransformChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    static void OnCanvasGroupChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    static void OnCanvasHierarchyChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);

    void OnTransformChanged(uint32_t mask);
    void OnCanvasHierarchyChanged();
    // Decides whether a parent change still needs a mark of its own.
    bool UpdateCanvas();
    // The nearest canvas on this game object or above, enabled or not.
    Canvas* FindCanvas() const;
    // OR the bits in and join the canvas's pending set.
    void Mark(uint16_t bits);
    void SetMaterialAt(dynamic_array<int32_t>& list, Material* material, int index);
    void ResizeMaterialList(dynamic_array<int32_t>& list, int count);
    void ReleaseMeshData();
    void SyncElement(CanvasElement& element, Canvas& canvas, const CanvasElementLink& link, bool isPop, uint16_t bits);
    CanvasElementLink& LinkOf(WhichLink which) { return which == kMainLink ? m_MainLink : m_PopLink; }

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_Texture;
    int32_t m_AlphaTexture;
    Vector4f m_TexelSize;
    bool m_AlphaOnlyTexture;
    uint16_t m_ChangeBits;
    bool m_Cull;
    bool m_Clipping;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    int32_t m_VertexContribution;
    int32_t m_IndexContribution;
    bool m_HierarchyChanged;
    CanvasElementLink m_MainLink;
    CanvasElementLink m_PopLink;
    PendingRendererSlot m_PendingSlot;
};
} // namespace UI
