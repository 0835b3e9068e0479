/*
 * Connects the script-side UI canvas calls to the native canvas, canvas group, canvas renderer and
 * rectangle utility code. RegisterCanvasBindings ties each declared call to a function in the
 * unnamed namespace, and nearly all of these turn script objects into native ones, forward one
 * call and convert the result back. Receivers go through Receiver, which raises when the component
 * is gone, while other engine-object arguments go through NativeOrNull and may reach the native
 * code as null. The vertex stream calls do their work here instead: they read managed lists
 * through ListRecords and overwrite them through RefillList, trusting that the caller passed lists
 * of the matching element type.
 */
#include "Runtime/Vortan/InternalCalls/CanvasBindings.h"

#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingList.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/VortanManager.h"

namespace
{
using BindingReceivers::NativeOrNull;
using BindingReceivers::Receiver;
using BindingReceivers::WrapperOf;
using TextRendering::UIVertex;

// --- RectTransformUtility ------------------------------------------------------------------------------
bool RectTransformUtility_RectangleContainsScreenPoint_Impl(ScriptingObject* rect, Vector2f& screenPoint, ScriptingObject* camera)
{
    // The rectangle is an ordinary argument of a static call, not a receiver, so a missing one is
    // answered with false instead of an exception.
    UI::RectTransform* native = NativeOrNull<UI::RectTransform>(rect);
    if (native == nullptr)
        return false;
    // A missing camera is not an error either and is handed on as null, which selects the
    // screen-space test.
    return UI::RectTransformUtility::RectangleContainsScreenPoint(native, screenPoint, NativeOrNull<Camera>(camera));
}

// Has no null check of its own: a missing transform or canvas is passed on as null and
// PixelAdjustPoint decides what to write to the output.
void RectTransformUtility_PixelAdjustPoint_Impl(Vector2f& point, ScriptingObject* elementTransform, ScriptingObject* canvas,
                                                Vector2f& output)
{
    output = UI::RectTransformUtility::PixelAdjustPoint(point, NativeOrNull<Transform>(elementTransform), NativeOrNull<UI::Canvas>(canvas));
}

void RectTransformUtility_PixelAdjustRect_Impl(ScriptingObject* rectTransform, ScriptingObject* canvas, Rectf& output)
{
    UI::RectTransform* native = NativeOrNull<UI::RectTransform>(rectTransform);
    // The output is assigned on both paths, so a script never reads back whatever its variable
    // held before the call. A missing rectangle gives a default-constructed Rectf, and a missing
    // canvas is passed on as null.
    output = native != nullptr ? UI::RectTransformUtility::PixelAdjustRect(native, NativeOrNull<UI::Canvas>(canvas)) : Rectf();
}

// --- CanvasGroup -----------------------------------------------------------------------------------------
float CanvasGroup_get_alpha_Impl(ScriptingObject* self)
{
    return Receiver<UI::CanvasGroup>(self).GetAlpha();
}

// The value goes on unchanged; the clamping promised at the declaration is left to SetAlpha, so do
// not expect a range check at this level.
void CanvasGroup_set_alpha_Impl(ScriptingObject* self, float value)
{
    Receiver<UI::CanvasGroup>(self).SetAlpha(value);
}

bool CanvasGroup_get_interactable_Impl(ScriptingObject* self)
{
    return Receiver<UI::CanvasGroup>(self).GetInteractable();
}

bool CanvasGroup_get_blocksRaycasts_Impl(ScriptingObject* self)
{
    return Receiver<UI::CanvasGroup>(self).GetBlocksRaycasts();
}

bool CanvasGroup_get_ignoreParentGroups_Impl(ScriptingObject* self)
{
    return Receiver<UI::CanvasGroup>(self).GetIgnoreParentGroups();
}

// --- CanvasRenderer --------------------------------------------------------------------------------------
UI::CanvasRenderer& RendererOf(ScriptingObject* self)
{
    // Shared by all the renderer calls below, so a null or dead receiver raises here before
    // anything is changed or written.
    return Receiver<UI::CanvasRenderer>(self);
}

// Colours and rectangles cross the script boundary by reference, matching the & in the managed
// signature, hence the non-const reference even where the value is only read.
void CanvasRenderer_SetColor_Impl(ScriptingObject* self, ColorRGBAf& color)
{
    RendererOf(self).SetColor(color);
}

// Writes straight into the script's variable. If the receiver is gone the exception comes first
// and that variable keeps its old value.
void CanvasRenderer_GetColor_Impl(ScriptingObject* self, ColorRGBAf& color)
{
    color = RendererOf(self).GetColor();
}

void CanvasRenderer_EnableRectClipping_Impl(ScriptingObject* self, Rectf& rect)
{
    RendererOf(self).EnableRectClipping(rect);
}

void CanvasRenderer_DisableRectClipping_Impl(ScriptingObject* self)
{
    RendererOf(self).DisableRectClipping();
}

void CanvasRenderer_set_hasPopInstruction_Impl(ScriptingObject* self, bool value)
{
    RendererOf(self).SetHasPopInstruction(value);
}

int32_t CanvasRenderer_get_materialCount_Impl(ScriptingObject* self)
{
    return RendererOf(self).GetMaterialCount();
}

// Scripts have to set the count before they assign materials: with a count of 1, SetMaterial at
// index 1 is rejected, and after the count is set to 2 the same call is accepted.
void CanvasRenderer_set_materialCount_Impl(ScriptingObject* self, int32_t count)
{
    RendererOf(self).SetMaterialCount(count);
}

// A destroyed material arrives as null and is treated like an explicit null. The index is not
// checked here; SetMaterial compares it with the count.
void CanvasRenderer_SetMaterial_Impl(ScriptingObject* self, ScriptingObject* material, int32_t index)
{
    RendererOf(self).SetMaterial(NativeOrNull<Material>(material), index);
}

void CanvasRenderer_set_popMaterialCount_Impl(ScriptingObject* self, int32_t count)
{
    RendererOf(self).SetPopMaterialCount(count);
}

// Pop materials are sized by their own count, set through
// CanvasRenderer_set_popMaterialCount_Impl, and not by the ordinary material count.
void CanvasRenderer_SetPopMaterial_Impl(ScriptingObject* self, ScriptingObject* material, int32_t index)
{
    RendererOf(self).SetPopMaterial(NativeOrNull<Material>(material), index);
}

void CanvasRenderer_SetTexture_Impl(ScriptingObject* self, ScriptingObject* texture)
{
    RendererOf(self).SetTexture(NativeOrNull<Texture>(texture));
}

void CanvasRenderer_SetAlphaTexture_Impl(ScriptingObject* self, ScriptingObject* texture)
{
    RendererOf(self).SetAlphaTexture(NativeOrNull<Texture>(texture));
}

// A mesh that was destroyed on the native side also becomes null here, so passing one clears the
// geometry just as an explicit null does.
void CanvasRenderer_SetMesh_Impl(ScriptingObject* self, ScriptingObject* mesh)
{
    RendererOf(self).SetMesh(NativeOrNull<Mesh>(mesh));
}

void CanvasRenderer_Clear_Impl(ScriptingObject* self)
{
    RendererOf(self).Clear();
}

bool CanvasRenderer_get_cull_Impl(ScriptingObject* self)
{
    return RendererOf(self).GetCull();
}

void CanvasRenderer_set_cull_Impl(ScriptingObject* self, bool value)
{
    RendererOf(self).SetCull(value);
}

int32_t CanvasRenderer_get_absoluteDepth_Impl(ScriptingObject* self)
{
    return RendererOf(self).GetAbsoluteDepth();
}

bool CanvasRenderer_get_hasMoved_Impl(ScriptingObject* self)
{
    return RendererOf(self).HasMoved();
}

// The stream calls read and refill managed lists in place through their item array, count and version.
ScriptingListFields& ListFields(ScriptingObject* list)
{
    // Every list argument passes through this check, so the exception names "list" whichever of
    // the caller's parameters was null.
    if (list == nullptr)
        RaiseArgumentNullException("list");
    return *GetScriptingListFields(list);
}

// Gives a read-only view of the list's own storage, without copying. Record has to match the
// managed element layout exactly, since its size is the stride and nothing verifies it. The
// pointer refers to the current item array, so it must not be used after a RefillList on the same
// list, which may swap that array.
template <class Record>
const Record* ListRecords(ScriptingObject* list, uint32_t& count)
{
    ScriptingListFields& fields = ListFields(list);
    // The list's count is used and not the array length, because the array may have spare slots
    // behind the last entry. A list without an array counts as empty.
    count = fields.items != nullptr ? static_cast<uint32_t>(fields.size) : 0u;
    // An empty list yields null, so callers must let the count guard every access.
    return count > 0 ? static_cast<const Record*>(ScriptingArrayElementPtr(fields.items, 0, sizeof(Record))) : nullptr;
}

// Room for n records (a new array of elementClass when the current one is shorter), the count set to n and
// the version bumped; the records' address.
template <class Record>
Record* RefillList(ScriptingObject* list, uint32_t n, ScriptingClass* elementClass)
{
    ScriptingListFields& fields = ListFields(list);
    // An array that is long enough is kept, which spares an allocation when scripts reuse their
    // lists. With a length of 4, a request for 3 keeps the array and leaves the fourth slot as it
    // was, while a request for 6 replaces it.
    if (fields.items == nullptr || ScriptingArrayLength(fields.items) < n)
    {
        // The element class matters only when an array has to be created; a list that already has
        // room is refilled even if the class is null.
        if (elementClass == nullptr)
            RaiseArgumentException("The list's element class is not in the engine image");
        // The new array holds exactly n records and the old ones are not carried over, so the
        // caller must write all n.
        fields.items = ScriptingArrayNew(elementClass, sizeof(Record), n);
    }
    fields.size = static_cast<int32_t>(n);
    // List enumerators compare this number to notice a change, so it is bumped on each refill,
    // even when the count and the array stay the same.
    ++fields.version;
    return static_cast<Record*>(ScriptingArrayElementPtr(fields.items, 0, sizeof(Record)));
}

// Null while there is no script manager. RefillList turns that into an exception only if it has to
// allocate.
ScriptingClass* Int32Class()
{
    VortanManager* scripts = GetVortanManager();
    return scripts != nullptr ? scripts->GetCommonClasses().int32 : nullptr;
}

void CanvasRenderer_SplitUIVertexStreams_Impl(ScriptingObject* vertices, ScriptingObject* positions, ScriptingObject* colors,
                                              ScriptingObject* uv0S, ScriptingObject* uv1S, ScriptingObject* normals,
                                              ScriptingObject* tangents)
{
    uint32_t n = 0;
    // The source is read first because it supplies n, the size of all six outputs; a null vertex
    // list therefore raises before any output is touched.
    const UIVertex* source = ListRecords<UIVertex>(vertices, n);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Each output gets the class of its own element type, needed if its array must grow. The
    // record type and the class on each line belong together and have to be changed together.
    Vector3f* outPositions = RefillList<Vector3f>(positions, n, core.vector3);
    Vector3f* outNormals = RefillList<Vector3f>(normals, n, core.vector3);
    ColorRGBA32* outColors = RefillList<ColorRGBA32>(colors, n, core.color32);
    Vector2f* outUv0 = RefillList<Vector2f>(uv0S, n, core.vector2);
    Vector2f* outUv1 = RefillList<Vector2f>(uv1S, n, core.vector2);
    Vector4f* outTangents = RefillList<Vector4f>(tangents, n, core.vector4);
    // Entry i of each output comes from vertex i, so the six lists stay parallel, as
    // CanvasRenderer_CreateUIVertexStream_Impl expects. For an empty source the lists are set to
    // zero entries and the null source pointer is never read.
    for (uint32_t i = 0; i < n; ++i)
    {
        outPositions[i] = source[i].position;
        outNormals[i] = source[i].normal;
        outColors[i] = source[i].color;
        outUv0[i] = source[i].uv0;
        outUv1[i] = source[i].uv1;
        outTangents[i] = source[i].tangent;
    }
}

void CanvasRenderer_SplitIndiciesStreams_Impl(ScriptingObject* vertices, ScriptingObject* indices)
{
    uint32_t n = 0;
    // Called only for the count; the returned record pointer is not needed.
    ListRecords<UIVertex>(vertices, n);
    // Gives the identity order: three vertices produce 0, 1, 2. Feeding that to
    // CanvasRenderer_CreateUIVertexStream_Impl with the split lists rebuilds the vertices in their
    // original order.
    int32_t* out = RefillList<int32_t>(indices, n, Int32Class());
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<int32_t>(i);
}

template <class Record>
const Record& ComponentAt(const Record* records, uint32_t count, int32_t index, const char* name)
{
    // The sign is tested before the cast to unsigned. For a list of 4 entries, 3 is accepted while
    // 4 and -1 raise; for an empty list every index raises, so the null pointer from ListRecords
    // is never dereferenced.
    if (index < 0 || static_cast<uint32_t>(index) >= count)
        RaiseOutOfRangeException("Index %d is outside the %s list of %u entries", index, name, count);
    return records[index];
}

// The reverse of the split, with an index list choosing the vertices. Indices 0, 1, 2, 2, 3, 0
// over lists of four entries give six vertices, with entries 0 and 2 each used twice. All the
// component lists must be non-null, even when there are no indices.
void CanvasRenderer_CreateUIVertexStream_Impl(ScriptingObject* vertices, ScriptingObject* positions, ScriptingObject* colors,
                                              ScriptingObject* uv0S, ScriptingObject* uv1S, ScriptingObject* normals,
                                              ScriptingObject* tangents, ScriptingObject* indices)
{
    uint32_t indexCount = 0, positionCount = 0, normalCount = 0, colorCount = 0, uv0Count = 0, uv1Count = 0, tangentCount = 0;
    const int32_t* index = ListRecords<int32_t>(indices, indexCount);
    const Vector3f* position = ListRecords<Vector3f>(positions, positionCount);
    const Vector3f* normal = ListRecords<Vector3f>(normals, normalCount);
    const ColorRGBA32* color = ListRecords<ColorRGBA32>(colors, colorCount);
    const Vector2f* uv0 = ListRecords<Vector2f>(uv0S, uv0Count);
    const Vector2f* uv1 = ListRecords<Vector2f>(uv1S, uv1Count);
    const Vector4f* tangent = ListRecords<Vector4f>(tangents, tangentCount);

    // Assembled aside first: a bad index raises before the vertex list changes.
    dynamic_array<UIVertex> assembled(MemoryLabel::TempAlloc);
    assembled.resize_uninitialized(indexCount);
    for (uint32_t j = 0; j < indexCount; ++j)
    {
        // One index selects the same entry in all six lists, so each list must reach the highest
        // index used. A single short list, such as tangents, makes the whole call raise, and the
        // name passed along tells the script which one it was.
        const int32_t e = index[j];
        UIVertex& v = assembled[j];
        v.position = ComponentAt(position, positionCount, e, "positions");
        v.normal = ComponentAt(normal, normalCount, e, "normals");
        v.color = ComponentAt(color, colorCount, e, "colors");
        v.uv0 = ComponentAt(uv0, uv0Count, e, "uv0S");
        v.uv1 = ComponentAt(uv1, uv1Count, e, "uv1S");
        v.tangent = ComponentAt(tangent, tangentCount, e, "tangents");
    }
    // The first point at which the vertex list is modified. Keep it after the loop, since
    // RefillList changes the count and may replace the array.
    UIVertex* out = RefillList<UIVertex>(vertices, indexCount, GetTextScriptingClasses().uIVertex);
    // With no indices there is nothing to copy, and memcpy requires valid pointers even for a size
    // of zero. The list has already been emptied by the refill.
    if (indexCount > 0)
        std::memcpy(static_cast<void*>(out), assembled.data(), size_t(indexCount) * sizeof(UIVertex));
}

// --- Canvas ----------------------------------------------------------------------------------------------
UI::Canvas& CanvasOf(ScriptingObject* self)
{
    // Resolves the receiver itself, which may be a nested canvas; calls meant for the root go on
    // through GetRootCanvas.
    return Receiver<UI::Canvas>(self);
}

int32_t Canvas_get_renderMode_Impl(ScriptingObject* self)
{
    // Scripts receive the bare number, so the native enumeration values have to agree with the
    // managed ones.
    return static_cast<int32_t>(CanvasOf(self).GetRenderMode());
}

bool Canvas_get_isRootCanvas_Impl(ScriptingObject* self)
{
    return CanvasOf(self).IsRootCanvas();
}

ScriptingObject* Canvas_get_worldCamera_Impl(ScriptingObject* self)
{
    return WrapperOf(CanvasOf(self).GetWorldCameraResolved());
}

float Canvas_get_scaleFactor_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetScaleFactor();
}

// Writes to the root canvas even when called on a nested one, so the change affects the whole
// chain and not just the receiver.
void Canvas_set_scaleFactor_Impl(ScriptingObject* self, float value)
{
    CanvasOf(self).GetRootCanvas()->SetScaleFactor(value);
}

float Canvas_get_referencePixelsPerUnit_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}

// Redirected to the root in the same way as the scale factor.
void Canvas_set_referencePixelsPerUnit_Impl(ScriptingObject* self, float value)
{
    CanvasOf(self).GetRootCanvas()->SetReferencePixelsPerUnit(value);
}

bool Canvas_get_pixelPerfect_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetPixelPerfect();
}

int32_t Canvas_get_renderOrder_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetRenderOrder();
}

bool Canvas_get_overrideSorting_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetOverrideSorting();
}

// Unlike the scale factor, the sorting setters act on the receiver and are not redirected to the
// root here.
void Canvas_set_overrideSorting_Impl(ScriptingObject* self, bool value)
{
    CanvasOf(self).SetOverrideSorting(value);
}

int32_t Canvas_get_sortingOrder_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetSortingOrder();
}

// Takes 32 bits, but the declaration says only the low 16 are kept as a signed value: 40000 would
// then read back as -25536.
void Canvas_set_sortingOrder_Impl(ScriptingObject* self, int32_t value)
{
    CanvasOf(self).SetSortingOrder(value);
}

int32_t Canvas_get_targetDisplay_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetTargetDisplay();
}

int32_t Canvas_get_sortingLayerID_Impl(ScriptingObject* self)
{
    return CanvasOf(self).GetSortingLayerID();
}

void Canvas_set_sortingLayerID_Impl(ScriptingObject* self, int32_t value)
{
    CanvasOf(self).SetSortingLayerID(value);
}

ScriptingObject* Canvas_get_rootCanvas_Impl(ScriptingObject* self)
{
    return WrapperOf(CanvasOf(self).GetRootCanvas());
}

// Static like the call after it, so no receiver is resolved and a script needs no canvas to ask
// for the material.
ScriptingObject* Canvas_GetDefaultCanvasMaterial_Impl()
{
    return WrapperOf(UI::Canvas::GetDefaultCanvasMaterial());
}

ScriptingObject* Canvas_GetETC1SupportedCanvasMaterial_Impl()
{
    return WrapperOf(UI::Canvas::GetETC1SupportedCanvasMaterial());
}
} // namespace

// Each call declared in the header has one line here. A new call needs its declaration, its
// function above and its registration, and the function's parameters and return type have to match
// the declared signature, with arguments in the same order.
void RegisterCanvasBindings()
{
    RegisterInternalCall<RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>(&RectTransformUtility_RectangleContainsScreenPoint_Impl);
    RegisterInternalCall<RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>(&RectTransformUtility_PixelAdjustPoint_Impl);
    RegisterInternalCall<RectTransformUtility_INTERNAL_CALL_PixelAdjustRect>(&RectTransformUtility_PixelAdjustRect_Impl);

    RegisterInternalCall<CanvasGroup_get_alpha>(&CanvasGroup_get_alpha_Impl);
    RegisterInternalCall<CanvasGroup_set_alpha>(&CanvasGroup_set_alpha_Impl);
    RegisterInternalCall<CanvasGroup_get_interactable>(&CanvasGroup_get_interactable_Impl);
    RegisterInternalCall<CanvasGroup_get_blocksRaycasts>(&CanvasGroup_get_blocksRaycasts_Impl);
    RegisterInternalCall<CanvasGroup_get_ignoreParentGroups>(&CanvasGroup_get_ignoreParentGroups_Impl);

    RegisterInternalCall<CanvasRenderer_INTERNAL_CALL_SetColor>(&CanvasRenderer_SetColor_Impl);
    RegisterInternalCall<CanvasRenderer_INTERNAL_CALL_GetColor>(&CanvasRenderer_GetColor_Impl);
    RegisterInternalCall<CanvasRenderer_INTERNAL_CALL_EnableRectClipping>(&CanvasRenderer_EnableRectClipping_Impl);
    RegisterInternalCall<CanvasRenderer_DisableRectClipping>(&CanvasRenderer_DisableRectClipping_Impl);
    RegisterInternalCall<CanvasRenderer_set_hasPopInstruction>(&CanvasRenderer_set_hasPopInstruction_Impl);
    RegisterInternalCall<CanvasRenderer_get_materialCount>(&CanvasRenderer_get_materialCount_Impl);
    RegisterInternalCall<CanvasRenderer_set_materialCount>(&CanvasRenderer_set_materialCount_Impl);
    RegisterInternalCall<CanvasRenderer_SetMaterial>(&CanvasRenderer_SetMaterial_Impl);
    RegisterInternalCall<CanvasRenderer_set_popMaterialCount>(&CanvasRenderer_set_popMaterialCount_Impl);
    RegisterInternalCall<CanvasRenderer_SetPopMaterial>(&CanvasRenderer_SetPopMaterial_Impl);
    RegisterInternalCall<CanvasRenderer_SetTexture>(&CanvasRenderer_SetTexture_Impl);
    RegisterInternalCall<CanvasRenderer_SetAlphaTexture>(&CanvasRenderer_SetAlphaTexture_Impl);
    RegisterInternalCall<CanvasRenderer_SetMesh>(&CanvasRenderer_SetMesh_Impl);
    RegisterInternalCall<CanvasRenderer_Clear>(&CanvasRenderer_Clear_Impl);
    RegisterInternalCall<CanvasRenderer_SplitUIVertexStreamsInternal>(&CanvasRenderer_SplitUIVertexStreams_Impl);
    RegisterInternalCall<CanvasRenderer_SplitIndiciesStreamsInternal>(&CanvasRenderer_SplitIndiciesStreams_Impl);
    RegisterInternalCall<CanvasRenderer_CreateUIVertexStreamInternal>(&CanvasRenderer_CreateUIVertexStream_Impl);
    RegisterInternalCall<CanvasRenderer_get_cull>(&CanvasRenderer_get_cull_Impl);
    RegisterInternalCall<CanvasRenderer_set_cull>(&CanvasRenderer_set_cull_Impl);
    RegisterInternalCall<CanvasRenderer_get_absoluteDepth>(&CanvasRenderer_get_absoluteDepth_Impl);
    RegisterInternalCall<CanvasRenderer_get_hasMoved>(&CanvasRenderer_get_hasMoved_Impl);

    RegisterInternalCall<Canvas_get_renderMode>(&Canvas_get_renderMode_Impl);
    RegisterInternalCall<Canvas_get_isRootCanvas>(&Canvas_get_isRootCanvas_Impl);
    RegisterInternalCall<Canvas_get_worldCamera>(&Canvas_get_worldCamera_Impl);
    RegisterInternalCall<Canvas_get_scaleFactor>(&Canvas_get_scaleFactor_Impl);
    RegisterInternalCall<Canvas_set_scaleFactor>(&Canvas_set_scaleFactor_Impl);
    RegisterInternalCall<Canvas_get_referencePixelsPerUnit>(&Canvas_get_referencePixelsPerUnit_Impl);
    RegisterInternalCall<Canvas_set_referencePixelsPerUnit>(&Canvas_set_referencePixelsPerUnit_Impl);
    RegisterInternalCall<Canvas_get_pixelPerfect>(&Canvas_get_pixelPerfect_Impl);
    RegisterInternalCall<Canvas_get_renderOrder>(&Canvas_get_renderOrder_Impl);
    RegisterInternalCall<Canvas_get_overrideSorting>(&Canvas_get_overrideSorting_Impl);
    RegisterInternalCall<Canvas_set_overrideSorting>(&Canvas_set_overrideSorting_Impl);
    RegisterInternalCall<Canvas_get_sortingOrder>(&Canvas_get_sortingOrder_Impl);
    RegisterInternalCall<Canvas_set_sortingOrder>(&Canvas_set_sortingOrder_Impl);
    RegisterInternalCall<Canvas_get_targetDisplay>(&Canvas_get_targetDisplay_Impl);
    RegisterInternalCall<Canvas_get_sortingLayerID>(&Canvas_get_sortingLayerID_Impl);
    RegisterInternalCall<Canvas_set_sortingLayerID>(&Canvas_set_sortingLayerID_Impl);
    RegisterInternalCall<Canvas_get_rootCanvas>(&Canvas_get_rootCanvas_Impl);
    RegisterInternalCall<Canvas_GetDefaultCanvasMaterial>(&Canvas_GetDefaultCanvasMaterial_Impl);
    RegisterInternalCall<Canvas_GetETC1SupportedCanvasMaterial>(&Canvas_GetETC1SupportedCanvasMaterial_Impl);
}
