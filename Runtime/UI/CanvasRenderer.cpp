/*
 * Holds the state of one UI element and reports its changes to a canvas. Most setters store a
 * value and call Mark, which adds change bits and queues the renderer in the registry. Two canvas
 * references must be kept apart: m_Canvas is the nearest canvas found above and the key for the
 * pending set, while the links name the canvas whose element list holds the elements. The two can
 * differ after a parent change. Changes to the number, order or owner of elements use SetDirty or
 * MarkChainForRebuild instead of change bits.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRegistry.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(CanvasRenderer, 222, .classNamespace = "UI", .initialize = &CanvasRenderer::InitializeClass)

namespace
{
// OnTransformChanged mask bits the renderer reacts to.
constexpr uint32_t kPositionChanged = 0x1;
constexpr uint32_t kRotationChanged = 0x2;
constexpr uint32_t kScaleChanged = 0x8;
constexpr uint32_t kChangedThroughParent = 0x10;
constexpr uint32_t kParentChanged = 0x40;
constexpr uint32_t kSiblingOrderChanged = 0x100;

// These masks join the state to copy with the 0x800 request to rebuild batches, so colour is 0x800
// | 0x40 = 0x840. kMarkMoved is the one without that request.
constexpr uint16_t kMarkColor = kCanvasRendererRebuildsBatches | kCanvasRendererColor;
constexpr uint16_t kMarkMesh = kCanvasRendererRebuildsBatches | kCanvasRendererMesh | kCanvasRendererLocalBounds |
                               kCanvasRendererBounds;
constexpr uint16_t kMarkMaterials = kCanvasRendererRebuildsBatches | kCanvasRendererMaterials;
constexpr uint16_t kMarkCull = kCanvasRendererRebuildsBatches | kCanvasRendererCull;
constexpr uint16_t kMarkClipping = kCanvasRendererRebuildsBatches | kCanvasRendererClipping;
// 0x10 | 0x2 | 0x1 = 0x13, without 0x800. OnTransformChanged adds 0x800 itself when the element
// may have moved within its canvas.
constexpr uint16_t kMarkMoved = kCanvasRendererClipping | kCanvasRendererTransform | kCanvasRendererBounds;
constexpr uint16_t kMarkGroupAlpha = kCanvasRendererRebuildsBatches | kCanvasRendererGroupAlpha;
constexpr uint16_t kMarkClear = kCanvasRendererRebuildsBatches | kCanvasRendererApplyWhileInactive |
                                kCanvasRendererColor | kCanvasRendererMesh | kCanvasRendererMaterials |
                                kCanvasRendererLocalBounds | kCanvasRendererBounds;
static_assert(kMarkColor == 0x840 && kMarkMesh == 0x825 && kMarkMaterials == 0x808 && kMarkCull == 0xA00 &&
              kMarkClipping == 0x810 && kMarkMoved == 0x13 && kMarkGroupAlpha == 0x880 && kMarkClear == 0xC6D);

// Together 0x407. A new mesh therefore counts as movement (0x825 & 0x407 = 0x5), while a new
// colour does not (0x840 & 0x407 = 0).
constexpr uint16_t kMovedBits = kCanvasRendererBounds | kCanvasRendererTransform | kCanvasRendererLocalBounds |
                                kCanvasRendererApplyWhileInactive;
} // namespace

void CanvasRenderer::InitializeClass()
{
    // This single test decides for all three messages: when it fails, none of the handlers is
    // registered.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void CanvasRenderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<CanvasRenderer>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<CanvasRenderer>(), EngineMessages::OnCanvasGroupChanged,
                             &OnCanvasGroupChangedHandler, nullptr);
    table.AddMessageCallback(TypeOf<CanvasRenderer>(), EngineMessages::OnCanvasHierarchyChanged,
                             &OnCanvasHierarchyChangedHandler, nullptr);
}

void CanvasRenderer::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // A message without data gives mask 0, which names no particular change and still ends in a
    // full mark.
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data != nullptr ? static_cast<uint32_t>(data->GetInt()) : 0u);
}

void CanvasRenderer::OnCanvasGroupChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<CanvasRenderer*>(receiver)->Mark(kMarkGroupAlpha);
}

void CanvasRenderer::OnCanvasHierarchyChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Tavix::Component(label, mode),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_MeshData(nullptr),
      m_SubMeshes(MemoryLabel::DynamicArray),
      m_Materials(MemoryLabel::DynamicArray),
      m_PopMaterials(MemoryLabel::DynamicArray),
      m_Texture(0),
      m_AlphaTexture(0),
      m_TexelSize(0.0f, 0.0f, 0.0f, 0.0f),
      m_AlphaOnlyTexture(false),
      m_ChangeBits(0),
      m_Cull(false),
      m_Clipping(false),
      m_ClipRect(0.0f, 0.0f, 0.0f, 0.0f),
      m_HasPopInstruction(false),
      m_Canvas(nullptr),
      m_VertexContribution(0),
      m_IndexContribution(0),
      m_HierarchyChanged(false)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Finds nothing to release after CleanupBeforeDestroy, whose Clear has already set the pointer
    // to null.
    ReleaseMeshData();
}

// --- Lifecycle ---

void CanvasRenderer::CleanupBeforeDestroy()
{
    // Both waits come before either detach, because detaching releases the element's mesh and
    // empties its slot in the canvas while batch jobs could still be reading them.
    if (m_MainLink.IsAttached())
        WaitForJobs(m_MainLink.canvas->GetBatchData().m_JobTicket);
    if (m_PopLink.IsAttached())
        WaitForJobs(m_PopLink.canvas->GetBatchData().m_JobTicket);
    if (m_MainLink.IsAttached())
        DetachFromCanvas(kMainLink);
    if (m_PopLink.IsAttached())
        DetachFromCanvas(kPopLink);
    // Clear marks the renderer, which can queue it again, so the registry has to forget it
    // afterwards. In the other order a pending set could keep a pointer to a destroyed renderer.
    Clear();
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->ForgetRendererEverywhere(this);
    // With no canvas set, a later Mark can no longer put the renderer into a pending set.
    m_Canvas = nullptr;
    Super::CleanupBeforeDestroy();
}

void CanvasRenderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || (modeFlags & kAfterLoadFromDisk) != 0 || m_MainLink.IsAttached())
        return;
    Canvas* found = FindCanvas();
    if (found != m_Canvas)
    {
        // The old canvas is the key of the set that may hold this renderer, so the set is left
        // before m_Canvas is overwritten.
        if (CanvasRegistry* registry = GetCanvasRegistry())
            registry->ForgetRenderer(m_Canvas, this);
    }
    m_Canvas = found;
    // No change bits are set here, since AttachToCanvas marks everything changed once the element
    // is made.
    if (found != nullptr)
        found->MarkChainForRebuild();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainLink.IsAttached())
        m_MainLink.canvas->SetDirty(Canvas::RebuildElements);
}

void CanvasRenderer::DropCanvas()
{
    // Only the pending entry and m_Canvas go. The links are untouched, so elements already in a
    // canvas stay there until they are detached.
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->ForgetRenderer(m_Canvas, this);
    m_Canvas = nullptr;
}

Canvas* CanvasRenderer::FindCanvas() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? FindCanvasInParents(*gameObject) : nullptr;
}

void CanvasRenderer::Mark(uint16_t bits)
{
    // The bits are kept even when the renderer cannot be queued, for example with no canvas or an
    // inactive one. They add up, so a later mark that does queue it delivers the earlier changes
    // too.
    m_ChangeBits = static_cast<uint16_t>(m_ChangeBits | bits);
    if (CanvasRegistry* registry = GetCanvasRegistry())
        registry->MarkRendererPending(m_Canvas, this);
}

bool CanvasRenderer::HasMoved() const
{
    return (m_ChangeBits & kMovedBits) != 0;
}

// --- Messages ---

void CanvasRenderer::OnTransformChanged(uint32_t mask)
{
    if (m_HierarchyChanged)
    {
        // The canvas itself moved: the element stays where it is relative to the canvas unless pixel
        // snapping depends on the world position.
        m_HierarchyChanged = false;
        const bool pixelPerfect = m_Canvas != nullptr && m_Canvas->GetRenderMode() != WorldSpace && m_Canvas->GetPixelPerfect();
        // The flag is used up either way. A mask without 0x10, or a pixel-perfect canvas, falls
        // through to the full handling below.
        if ((mask & kChangedThroughParent) != 0 && !pixelPerfect)
        {
            Mark(kMarkMoved);
            return;
        }
    }
    // Stays true unless an element rebuild has been requested, which takes the place of a mark.
    // Mask 0x1 alone marks 0x800 | 0x13 = 0x813; mask 0x100 on an attached renderer dirties the
    // canvas and marks nothing.
    bool rebuild = true;
    if ((mask & kParentChanged) != 0)
        rebuild = UpdateCanvas();
    if ((mask & kSiblingOrderChanged) != 0 && m_MainLink.IsAttached())
    {
        m_MainLink.canvas->SetDirty(Canvas::RebuildElements);
        rebuild = false;
    }
    // Comes after UpdateCanvas so that it asks the new canvas. Pixel snapping depends on position,
    // so the object's components are told of a dimension change even when only the position,
    // rotation or scale differs.
    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0 && m_Canvas != nullptr &&
        m_Canvas->GetRenderMode() != WorldSpace && m_Canvas->GetPixelPerfect())
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->DispatchMessage(EngineMessages::OnRectTransformDimensionsChange);
    }
    if (rebuild)
        Mark(kCanvasRendererRebuildsBatches | kMarkMoved);
}

// Answers true only when there is neither a canvas above nor an attached main element. Moving
// between two canvases dirties the old one, which still holds the element, and marks the new one's
// chain. Moving out from under every canvas dirties just the old one. Both answer false.
bool CanvasRenderer::UpdateCanvas()
{
    Canvas* found = FindCanvas();
    if (found != m_Canvas)
    {
        if (CanvasRegistry* registry = GetCanvasRegistry())
            registry->ForgetRenderer(m_Canvas, this);
    }
    m_Canvas = found;
    if (found == nullptr)
    {
        if (m_MainLink.IsAttached())
        {
            m_MainLink.canvas->SetDirty(Canvas::RebuildElements);
            return false;
        }
        return true;
    }
    if (m_MainLink.IsAttached() && m_MainLink.canvas != found)
        m_MainLink.canvas->SetDirty(Canvas::RebuildElements);
    found->MarkChainForRebuild();
    return false;
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    if (m_Canvas == nullptr)
        return;
    // Has to precede DropCanvas, which sets m_Canvas to null. For a canvas without a parent canvas
    // nothing is marked here.
    if (Canvas* parent = m_Canvas->GetParentCanvas())
        parent->MarkChainForRebuild();
    // From here until a canvas is found again, marks only collect in m_ChangeBits.
    DropCanvas();
}

// --- Setters ---

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    if (!(color == m_Color))
        m_Color = color;
    // An equal colour still sets 0x840 and queues the renderer, unlike SetCull, which returns
    // early on an equal value.
    Mark(kMarkColor);
}

void CanvasRenderer::ReleaseMeshData()
{
    // Gives back what SetMesh got from AcquireSharedMeshData. Setting the pointer to null
    // afterwards prevents a second release.
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old state goes first, so a null mesh needs no branch of its own: it ends with no mesh
    // data, no submeshes and default bounds.
    ReleaseMeshData();
    m_SubMeshes.clear();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds.min = bounds.GetMin();
        m_LocalBounds.max = bounds.GetMax();
        const int count = mesh->GetSubMeshCount();
        if (count > kMaxCanvasElementSubMeshes)
        {
            WarningStringObject(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                       mesh->GetName(), kMaxCanvasElementSubMeshes),
                                mesh->GetInstanceID());
        }
        // Copies every submesh, including those past kMaxCanvasElementSubMeshes, so a reader of
        // GetSubMeshes has to keep to the limit itself.
        for (int i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(i));
    }
    // Marks without comparing, so handing over the same mesh again after editing it still reaches
    // the canvas.
    Mark(kMarkMesh);
}

void CanvasRenderer::ResizeMaterialList(dynamic_array<int32_t>& list, int count)
{
    // A negative count from a script empties the list.
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    if (list.size() == size)
        return;
    // Existing ids stay and new places get 0, meaning no material: growing a list with the single
    // id 7 to three gives 7, 0, 0. The count must therefore be set before the materials, or
    // SetMaterialAt rejects the index.
    list.resize_initialized(size, 0);
    Mark(kMarkMaterials);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    ResizeMaterialList(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    ResizeMaterialList(m_PopMaterials, count);
}

void CanvasRenderer::SetMaterialAt(dynamic_array<int32_t>& list, Material* material, int index)
{
    // The negative test comes before the cast, which would turn -1 into a huge unsigned value. An
    // empty list rejects index 0 as well.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    // The list stores the instance id, not the pointer, and a null material becomes 0, the same
    // value an unfilled place has.
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    const bool changed = list[static_cast<size_t>(index)] != id;
    list[static_cast<size_t>(index)] = id;
    if (changed)
        Mark(kMarkMaterials);
}

void CanvasRenderer::SetMaterial(Material* material, int index)
{
    SetMaterialAt(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int index)
{
    SetMaterialAt(m_PopMaterials, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    int32_t id = 0;
    Vector4f texelSize(0.0f, 0.0f, 0.0f, 0.0f);
    bool alphaOnly = false;
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID());
        const Vector2f texel = texture->GetTexelSize();
        texelSize = Vector4f(texel.x, texel.y, float(texture->GetGLWidth()), float(texture->GetGLHeight()));
        // The exact type test must come first, because the cast is valid only for a Texture2D. A
        // texture of any other type counts as not alpha-only.
        alphaOnly = texture->GetType() == TypeOf<Texture2D>() &&
                    static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
    }
    const bool changed = id != m_Texture || alphaOnly != m_AlphaOnlyTexture;
    m_Texture = id;
    m_TexelSize = texelSize;
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        Mark(kMarkMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID()) : 0;
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    Mark(kMarkMaterials);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    Mark(kMarkCull);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // Equal rectangles alone are not enough to return: DisableRectClipping keeps m_ClipRect, so
    // enabling again with the same rectangle must still mark.
    if (m_Clipping && rect == m_ClipRect)
        return;
    m_Clipping = true;
    m_ClipRect = rect;
    Mark(kMarkClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    Mark(kMarkClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    // The flag changes how many elements the renderer needs, which copying state into existing
    // elements cannot do, so the whole element list is rebuilt. Without a link the flag is just
    // stored.
    if (m_MainLink.IsAttached())
        m_MainLink.canvas->SetDirty(Canvas::RebuildElements);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // The count and texture setters above skip their marks when nothing changes, and m_Color was
    // assigned directly. This mark guarantees all of 0xC6D even for a renderer that was already
    // empty, and it is what sets the 0x400 bit for inactive objects.
    Mark(kMarkClear);
}
} // namespace UI
