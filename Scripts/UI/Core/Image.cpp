/*
 * Turns a sprite into canvas geometry and answers layout, native size and pointer hit questions
 * from that same sprite. Setters compare, store and mark the graphic dirty instead of building;
 * OnPopulateMesh later picks a builder from drawMode. ShownSprite decides which of the two stored
 * sprites counts, and HasUsableScale is asked before sizes are divided by the pixels per canvas
 * unit, so that mesh, layout and hit test agree on both. The scratch arrays are static and shared
 * by all images, so a build must fill them and finish with them before another starts.
 */
#include "Scripts/UI/Core/Image.h"

#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/TavixException.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using EventSystems::ValueAssign;

VORTAN_ENUM_BEGIN(ImageDrawMode, UI::kImage, "TavixEngine.UI", "ImageDrawMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(DrawStretched);
    VORTAN_ENUM_VALUE(DrawNineSlice);
    VORTAN_ENUM_VALUE(DrawTiled);
    VORTAN_ENUM_VALUE(DrawFilled);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(FillKind, UI::kImage, "TavixEngine.UI", "FillKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(FillAlongX);
    VORTAN_ENUM_VALUE(FillAlongY);
    VORTAN_ENUM_VALUE(FillSweep90);
    VORTAN_ENUM_VALUE(FillSweep180);
    VORTAN_ENUM_VALUE(FillSweep360);
VORTAN_ENUM_END()

namespace
{
// For static helpers that derived classes may call: family access is the managed counterpart of
// protected.
constexpr uint32_t kShared = kVortanMethodAttrFamily | kVortanMethodAttrStatic;
} // namespace

VORTAN_CLASS_BEGIN(Image, UI::kImage, "TavixEngine.UI", "Image", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Image");
    VORTAN_IMPLEMENTS(TavixEngine::ISerializationCallbackReceiver);
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_IMPLEMENTS(IHitLocationFilter);
    VORTAN_FIELD(baseSprite, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Data saved under the key m_Frame still loads into baseSprite; without this line such data
    // would come back with no sprite.
    VORTAN_FIELD_ATTRIBUTE(baseSprite, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Frame");
    // The only instance field here without SerializeField: the override is runtime state, while
    // baseSprite is what gets saved.
    VORTAN_FIELD(swappedSprite, kVortanFieldAttrPrivate);
    VORTAN_FIELD(drawMode, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(keepAspect, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(drawCenter, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(fillKind, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(fillFraction, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(sweepClockwise, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(fillStart, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(alphaHitTestMinimumThreshold, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_STATIC_FIELD(s_EtcMaterial, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_PositionScratch, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_UvScratch, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_CornerPositions, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_CornerUvs, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetBaseSprite, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetBaseSprite, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSwappedSprite, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSwappedSprite, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetDrawMode, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetDrawMode, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetKeepAspect, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetKeepAspect, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetDrawCenter, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetDrawCenter, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFillKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFillKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFillFraction, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFillFraction, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSweepClockwise, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSweepClockwise, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetFillStart, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetFillStart, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_alphaHitTestMinimumThreshold, kVortanMethodProperty);
    VORTAN_METHOD(set_alphaHitTestMinimumThreshold, kVortanMethodProperty);
    VORTAN_METHOD(get_eventAlphaThreshold, kVortanMethodProperty);
    VORTAN_METHOD(set_eventAlphaThreshold, kVortanMethodProperty);
    VORTAN_METHOD_ATTRIBUTE(get_eventAlphaThreshold, System::ObsoleteAttribute, Image::kEventAlphaObsolete);
    VORTAN_METHOD_ATTRIBUTE(set_eventAlphaThreshold, System::ObsoleteAttribute, Image::kEventAlphaObsolete);
    VORTAN_METHOD(ShownSprite, kVortanMethodAttrPublic);
    VORTAN_METHOD(HasSpriteBorder, kVortanMethodAttrPublic);
    VORTAN_METHOD(SpritePixelsPerCanvasUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(EtcDefaultMaterial, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetMaterial, kVortanMethodSlot);
    VORTAN_METHOD(GetMainTexture, kVortanMethodSlot);
    VORTAN_METHOD(UploadMaterial, kVortanMethodHook);
    VORTAN_METHOD_OVERLOAD(OnPopulateMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodHook);
    VORTAN_METHOD(MatchNativeSize, kVortanMethodSlot);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growWidth, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_minimumHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_desiredHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_growHeight, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sizePriority, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(IsHitLocationValid, kVortanMethodSlot);
    VORTAN_METHOD(OnBeforeSerialize, kVortanMethodSlot);
    VORTAN_METHOD(OnAfterDeserialize, kVortanMethodSlot);
    VORTAN_METHOD(ComputeDrawBounds, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ShrinkBordersToFit, kShared);
    VORTAN_METHOD(AddQuadCorners, kShared);
    VORTAN_METHOD(AddQuadArrays, kShared);
    VORTAN_METHOD(MapToSpritePixels, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BuildStretchedMesh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BuildNineSliceMesh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BuildTiledMesh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BuildFilledMesh, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SweepCut, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(SweepCutCorners, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

namespace
{
// The exception's own message goes between these two pieces, inside the brackets.
constexpr const char* kUnreadableTextureLead = "The image's alpha hit test could not read its sprite's texture (";
constexpr const char* kUnreadableTextureTail = "); the hit counts. Make the texture readable to test its alpha.";

// Callers pass pointers that may be null, such as a swappedSprite never set, or objects already
// destroyed, so this check stands in for a plain null comparison throughout the code below.
bool IsPresent(TavixEngine::Object* object)
{
    return TavixEngine::Object::IsAlive(object);
}

// A stored fraction that is NaN would reach the filled mesh as NaN corners.
float UnitFraction(float value)
{
    // NaN is tested first because comparisons with it are false, so a clamp built on them can let
    // it through. 1.5 becomes 1, and both -0.2 and NaN become 0.
    return std::isnan(value) ? 0.0f : Mathf::ClampUnit(value);
}
} // namespace

// --- construction and accessors ---------------------------------------------------------------------
Image::Image()
{
    useLegacyMeshFill = false;
    EnsureScratch();
}

void Image::EnsureScratch()
{
    // The four arrays are made together, so this one answers for all of them and later calls cost
    // a single comparison.
    if (s_PositionScratch != nullptr)
        return;
    s_PositionScratch = System::ArrayOf<Vector2>::New(4);
    s_UvScratch = System::ArrayOf<Vector2>::New(4);
    s_CornerPositions = Corners::New(4);
    s_CornerUvs = Corners::New(4);
}

// Marks everything dirty, not just the vertices, because another sprite can bring another texture,
// another material through its split alpha, and another desired size. The virtual call lets a
// derived class's override take part.
void Image::SetBaseSprite(Sprite* value)
{
    if (ValueAssign::AssignIfChanged(baseSprite, value))
        VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

// Null is a valid value here: it drops the override, and ShownSprite goes back to baseSprite.
void Image::SetSwappedSprite(Sprite* value)
{
    if (ValueAssign::AssignIfChanged(swappedSprite, value))
        VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

void Image::SetDrawMode(ImageDrawMode value)
{
    AssignMarkingVertices(drawMode, value);
}

void Image::SetKeepAspect(bool value)
{
    AssignMarkingVertices(keepAspect, value);
}

void Image::SetDrawCenter(bool value)
{
    AssignMarkingVertices(drawCenter, value);
}

// Set the kind before the start: a change of kind resets fillStart to 0, since an edge or corner
// number means something else under the new kind. Setting the kind it already has returns early
// and keeps fillStart.
void Image::SetFillKind(FillKind value)
{
    if (!ValueAssign::AssignValueIfChanged(fillKind, value))
        return;
    MarkVerticesDirtyOf(this);
    fillStart = 0;
}

void Image::SetFillFraction(float value)
{
    // The value is clamped before it is compared, so setting 1.5 on a full image compares 1 with 1
    // and marks nothing dirty.
    AssignMarkingVertices(fillFraction, UnitFraction(value));
}

void Image::SetSweepClockwise(bool value)
{
    AssignMarkingVertices(sweepClockwise, value);
}

void Image::SetFillStart(int32_t value)
{
    AssignMarkingVertices(fillStart, value);
}

// Loading writes the fields without going through the setters, so the ranges are restored here.
// Axis fills have two starts, 0 and 1, and sweeps have four, 0 to 3: a stored start of 2 stays
// with FillSweep90 but becomes 0 with FillAlongX.
void Image::OnAfterDeserialize()
{
    const bool axisFill = fillKind == FillKind::FillAlongX || fillKind == FillKind::FillAlongY;
    if (fillStart < 0 || fillStart > (axisFill ? 1 : 3))
        fillStart = 0;
    fillFraction = UnitFraction(fillFraction);
}

// --- sprite, scale and material ---------------------------------------------------------------------
Sprite* Image::ShownSprite()
{
    // The override wins while it is alive; once cleared or destroyed, baseSprite shows again
    // without any setter being called. The result can itself be null or dead, so callers test it
    // before use.
    return IsPresent(swappedSprite) ? swappedSprite : baseSprite;
}

bool Image::HasSpriteBorder()
{
    Sprite* sprite = ShownSprite();
    // The squared length is above zero as soon as one of the four sides has a border, and it needs
    // no square root.
    return IsPresent(sprite) && sprite->get_border().GetSqrMagnitude() > 0.0f;
}

// Tells how many sprite pixels cover one canvas unit. A sprite of 200 pixels per unit on a canvas
// with a reference of 100 gives 2, so a 64-pixel border is drawn 32 units wide. With neither
// sprite nor canvas the result is 100 / 100 = 1.
float Image::SpritePixelsPerCanvasUnit()
{
    Sprite* sprite = ShownSprite();
    const float spritePixels = IsPresent(sprite) ? sprite->get_pixelsPerUnit() : kDefaultPixelsPerUnit;
    Canvas* canvas = GetCanvas();
    return IsPresent(canvas) ? spritePixels / canvas->get_referencePixelsPerUnit() : spritePixels / kDefaultPixelsPerUnit;
}

bool Image::HasUsableScale()
{
    const float ppu = SpritePixelsPerCanvasUnit();
    // A canvas reference of 0 makes the quotient infinite or NaN, which isfinite rejects. Zero and
    // negative values are finite but would give infinite or mirrored sizes, hence the second test.
    return std::isfinite(ppu) && ppu > 0.0f;
}

Material* Image::EtcDefaultMaterial()
{
    // The material is cached for all images and fetched again when the cached one has been
    // destroyed.
    if (!IsPresent(s_EtcMaterial))
        s_EtcMaterial = Canvas::GetETC1SupportedCanvasMaterial();
    return s_EtcMaterial;
}

// A material set on the image comes first, even for a sprite with split alpha. Otherwise a sprite
// that keeps its alpha in a second texture needs the ETC1 material, which works with the alpha
// texture that UploadMaterial hands to the renderer.
Material* Image::GetMaterial()
{
    if (IsPresent(material))
        return material;
    Sprite* sprite = ShownSprite();
    if (IsPresent(sprite) && IsPresent(sprite->get_associatedAlphaSplitTexture()))
        return EtcDefaultMaterial();
    return VortanCallVirtual<&Graphic::GetDefaultMaterial>(this);
}

// Falls back step by step: the sprite's texture, then the main texture of the material in use,
// then plain white. The material is asked for virtually, so an override of GetMaterial is
// respected.
Texture* Image::GetMainTexture()
{
    Sprite* sprite = ShownSprite();
    if (IsPresent(sprite))
        return sprite->get_texture();
    Material* used = VortanCallVirtual<&Graphic::GetMaterial>(this);
    if (IsPresent(used) && IsPresent(used->GetMainTexture()))
        return used->GetMainTexture();
    return s_WhiteTexture;
}

void Image::UploadMaterial()
{
    Graphic::UploadMaterial();
    if (!IsLiveOf(this))
        return;
    Sprite* sprite = ShownSprite();
    if (!IsPresent(sprite))
    {
        // Without a sprite the alpha texture is cleared, or the one set for an earlier sprite
        // would stay on the renderer.
        GetCanvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    Texture2D* alpha = sprite->get_associatedAlphaSplitTexture();
    if (IsPresent(alpha))
        GetCanvasRenderer()->SetAlphaTexture(alpha);
}

// --- drawing bounds and the fixed meshes ------------------------------------------------------------
Vector4 Image::ComputeDrawBounds(bool keepAspectRatio)
{
    // Returns the edges to draw as min x, min y, max x, max y. Padding is first turned into
    // fractions of the sprite's size, then applied to the rectangle, so it scales with it. A
    // sprite 100 wide with padding 10 on the left and 20 on the right, in a rectangle 50 wide at x
    // 0, gives fractions 0.1 and 0.8 and edges 5 and 40.
    Sprite* sprite = ShownSprite();
    const bool hasSprite = IsPresent(sprite);
    const Vector4 padding = hasSprite ? Sprites::DataUtility::GetPadding(sprite) : Vector4::Zero();
    const Vector2 size = hasSprite ? sprite->get_rect().GetSize() : Vector2(0.0f, 0.0f);
    Rect r = GetPixelSnappedRect();
    const float w = static_cast<float>(Mathf::RoundInt(size.x));
    const float h = static_cast<float>(Mathf::RoundInt(size.y));
    // A sprite less than half a pixel across has no padding to take off (and would divide by zero).
    const float fx0 = w != 0.0f ? padding.x / w : 0.0f;
    const float fy0 = h != 0.0f ? padding.y / h : 0.0f;
    const float fx1 = w != 0.0f ? (w - padding.z) / w : 1.0f;
    const float fy1 = h != 0.0f ? (h - padding.w) / h : 1.0f;
    if (keepAspectRatio && size.GetSqrMagnitude() > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.GetWidth() / r.GetHeight();
        const Vector2 pivot = GetRectTransform()->get_pivot();
        // The sprite is wider in proportion than the rectangle, so the height shrinks and the
        // pivot shares out the space left over. A 200 by 100 sprite in a 100 by 100 rectangle gets
        // height 50, and with pivot y 0.5 it moves up by 25.
        if (spriteRatio > rectRatio)
        {
            const float old = r.GetHeight();
            r.SetHeight(r.GetWidth() * (1.0f / spriteRatio));
            r.SetY(r.GetY() + (old - r.GetHeight()) * pivot.y);
        }
        else
        {
            // The old width is kept because SetWidth overwrites it and the shift needs the
            // difference. With pivot x 0 the image stays at the left edge, with 1 it moves to the
            // right edge.
            const float old = r.GetWidth();
            r.SetWidth(r.GetHeight() * spriteRatio);
            r.SetX(r.GetX() + (old - r.GetWidth()) * pivot.x);
        }
    }
    return Vector4(r.GetX() + r.GetWidth() * fx0, r.GetY() + r.GetHeight() * fy0, r.GetX() + r.GetWidth() * fx1,
                   r.GetY() + r.GetHeight() * fy1);
}

// Works on its own copy of the border, where components 0 and 2 are the two sides of the x axis
// and 1 and 3 those of the y axis. Borders of 30 and 10 in a width of 20 are scaled by 20 / 40 to
// 15 and 5: they meet instead of overlapping, and keep their proportion. An axis with no border is
// skipped, which also avoids dividing by zero.
Vector4 Image::ShrinkBordersToFit(Vector4 border, Rect rect)
{
    const float sizes[2] = {rect.GetWidth(), rect.GetHeight()};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float combined = border.GetComponent(axis) + border.GetComponent(axis + 2);
        if (combined != 0.0f && sizes[axis] < combined)
        {
            const float scale = sizes[axis] / combined;
            border.SetComponent(axis, border.GetComponent(axis) * scale);
            border.SetComponent(axis + 2, border.GetComponent(axis + 2) * scale);
        }
    }
    return border;
}

void Image::AddQuadCorners(VertexHelper* helper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                           Vector2 uvMax)
{
    // Read before the vertices are added, so the triangle indices point at this quad however many
    // came before it. The corners go up the left side and down the right, and the two triangles
    // share the diagonal from the first to the third.
    const int32_t start = helper->GetVertexCount();
    helper->AppendVertex(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
    helper->AppendVertex(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
    helper->AppendVertex(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
    helper->AppendVertex(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
    helper->AppendTriangle(start, start + 1, start + 2);
    helper->AppendTriangle(start + 2, start + 3, start);
}

// Takes four free corners instead of a minimum and a maximum, so the shape need not be a
// rectangle. Both arrays need at least four elements in the same corner order; the z of a texture
// coordinate is dropped.
void Image::AddQuadArrays(VertexHelper* helper, Corners* positions, Color32 color, Corners* uvs)
{
    const int32_t start = helper->GetVertexCount();
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 uv = uvs->Data()[i];
        helper->AppendVertex(positions->Data()[i], color, Vector2(uv.x, uv.y));
    }
    helper->AppendTriangle(start, start + 1, start + 2);
    helper->AppendTriangle(start + 2, start + 3, start);
}

void Image::OnPopulateMesh(VertexHelper* helper)
{
    // With no sprite there is nothing to slice, tile or cut, so the base class fills the mesh.
    if (!IsPresent(ShownSprite()))
    {
        Graphic::OnPopulateMesh(helper);
        return;
    }
    // The vertex helper is shared: a mesh that is not built must not keep the last graphic's.
    helper->Clear();
    // The mesh has just been cleared, so an unusable scale draws nothing rather than corners at
    // infinity.
    if (!HasUsableScale())
        return;
    // Only the stretched and filled builders are given keepAspect. There is no default case: a
    // stored value outside the enum leaves the mesh empty.
    switch (drawMode)
    {
        case ImageDrawMode::DrawStretched: BuildStretchedMesh(helper, keepAspect); break;
        case ImageDrawMode::DrawNineSlice: BuildNineSliceMesh(helper); break;
        case ImageDrawMode::DrawTiled: BuildTiledMesh(helper); break;
        case ImageDrawMode::DrawFilled: BuildFilledMesh(helper, keepAspect); break;
    }
}

void Image::BuildStretchedMesh(VertexHelper* helper, bool keepAspectRatio)
{
    // Bounds and texture coordinates share one layout, x and y for the minimum corner and z and w
    // for the maximum, so each vertex takes the same components from both.
    const Vector4 v = ComputeDrawBounds(keepAspectRatio);
    Sprite* sprite = ShownSprite();
    const Vector4 uv = IsPresent(sprite) ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4::Zero();
    const Color32 color = QuadColor();
    // The indices below are fixed at 0 to 3, which holds only in an empty helper.
    helper->Clear();
    helper->AppendVertex(Vector3(v.x, v.y, 0.0f), color, Vector2(uv.x, uv.y));
    helper->AppendVertex(Vector3(v.x, v.w, 0.0f), color, Vector2(uv.x, uv.w));
    helper->AppendVertex(Vector3(v.z, v.w, 0.0f), color, Vector2(uv.z, uv.w));
    helper->AppendVertex(Vector3(v.z, v.y, 0.0f), color, Vector2(uv.z, uv.y));
    helper->AppendTriangle(0, 1, 2);
    helper->AppendTriangle(2, 3, 0);
}

// Cuts the rectangle with four lines on each axis and draws the nine cells between them: corners
// keep their size, edges stretch one way, the centre both ways.
void Image::BuildNineSliceMesh(VertexHelper* helper)
{
    // Without borders the nine cells would come down to the middle one, so a single quad does. It
    // passes false, so keepAspect has no effect in this mode.
    if (!HasSpriteBorder())
    {
        BuildStretchedMesh(helper, false);
        return;
    }
    Sprite* sprite = ShownSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    const Rect rect = GetPixelSnappedRect();
    const float ppu = SpritePixelsPerCanvasUnit();
    // Borders are converted from sprite pixels to canvas units before they are fitted, because the
    // rectangle is in canvas units.
    const Vector4 border = ShrinkBordersToFit(sprite->get_border() / ppu, rect);
    padding = padding / ppu;

    EnsureScratch();
    Vector2* positions = s_PositionScratch->Data();
    Vector2* uvs = s_UvScratch->Data();
    // Each element holds the i-th line of both axes, not a corner: x for the vertical line, y for
    // the horizontal one. With width 100, borders of 20 and no padding, the x values are 0, 20, 80
    // and 100. They count from the rectangle's corner until the loop below adds its origin.
    positions[0] = Vector2(padding.x, padding.y);
    positions[1] = Vector2(border.x, border.y);
    positions[2] = Vector2(rect.GetWidth() - border.z, rect.GetHeight() - border.w);
    positions[3] = Vector2(rect.GetWidth() - padding.z, rect.GetHeight() - padding.w);
    for (int32_t i = 0; i < 4; ++i)
        positions[i] = Vector2(positions[i].x + rect.GetX(), positions[i].y + rect.GetY());
    // These lines match the positions one to one, so the texels of a border land in the border
    // cells and only those between the inner lines stretch.
    uvs[0] = Vector2(outer.x, outer.y);
    uvs[1] = Vector2(inner.x, inner.y);
    uvs[2] = Vector2(inner.z, inner.w);
    uvs[3] = Vector2(outer.z, outer.w);

    // The colour is the same for every quad of one build: it is converted once.
    const Color32 color = QuadColor();
    helper->Clear();
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            // Leaves out the middle cell, which gives a frame of 8 quads and 32 vertices instead
            // of 9 and 36.
            if (!drawCenter && x == 1 && y == 1)
                continue;
            AddQuadCorners(helper, Vector2(positions[x].x, positions[y].y), Vector2(positions[x + 1].x, positions[y + 1].y),
                           color, Vector2(uvs[x].x, uvs[y].y), Vector2(uvs[x + 1].x, uvs[y + 1].y));
        }
    }
}

// --- native size and layout -------------------------------------------------------------------------
void Image::MatchNativeSize()
{
    Sprite* sprite = ShownSprite();
    if (!IsPresent(sprite) || !HasUsableScale())
        return;
    const float ppu = SpritePixelsPerCanvasUnit();
    const Rect spriteRect = sprite->get_rect();
    RectTransform* rect = GetRectTransform();
    // With both anchors at one point sizeDelta is the size itself; with the anchors apart it would
    // be added to the distance between them.
    rect->set_anchorMax(rect->get_anchorMin());
    // A sprite 256 pixels wide at 2 pixels per canvas unit becomes 128 units wide.
    rect->set_sizeDelta(Vector2(spriteRect.GetWidth() / ppu, spriteRect.GetHeight() / ppu));
    VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

float Image::get_desiredWidth()
{
    return DesiredSize(0);
}

float Image::get_desiredHeight()
{
    return DesiredSize(1);
}

// Nine-sliced and tiled images want the sprite's minimum size, the others its whole rectangle.
float Image::DesiredSize(int32_t axis)
{
    Sprite* sprite = ShownSprite();
    // Asking for 0 keeps an infinite or NaN size out of the layout.
    if (!IsPresent(sprite) || !HasUsableScale())
        return 0.0f;
    const bool bordered = drawMode == ImageDrawMode::DrawNineSlice || drawMode == ImageDrawMode::DrawTiled;
    const Vector2 pixels = bordered ? Sprites::DataUtility::GetMinSize(sprite) : sprite->get_rect().GetSize();
    return (axis == 0 ? pixels.x : pixels.y) / SpritePixelsPerCanvasUnit();
}

// --- the alpha hit test -----------------------------------------------------------------------------
Vector2 Image::MapToSpritePixels(Vector2 local, Rect rect)
{
    // Takes a point in canvas units from the rectangle's lower left corner and returns it in
    // sprite pixels. The caller must have checked that the sprite is present, the rectangle is not
    // empty and the scale is usable, since all three are used here without a test.
    Sprite* sprite = ShownSprite();
    const Rect spriteRect = sprite->get_rect();
    // One quad covers the rectangle, so plain proportion is enough: x 25 in a width of 50 is pixel
    // 50 of a sprite 100 wide.
    if (drawMode == ImageDrawMode::DrawStretched || drawMode == ImageDrawMode::DrawFilled)
        return Vector2(local.x * spriteRect.GetWidth() / rect.GetWidth(), local.y * spriteRect.GetHeight() / rect.GetHeight());

    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = ShrinkBordersToFit(border / SpritePixelsPerCanvasUnit(), rect);
    const float rectSize[2] = {rect.GetWidth(), rect.GetHeight()};
    const float spriteSize[2] = {spriteRect.GetWidth(), spriteRect.GetHeight()};
    float point[2] = {local.x, local.y};
    // Each axis is mapped by itself, as a point can lie in a border on one and in the middle on
    // the other. Between the borders a tiled image wraps: with rectangle 200, sprite 100, borders
    // of 20 and a scale of 1, point 100 is 80 past the border, wraps at 60 to 20, and lands on
    // pixel 40.
    for (int32_t i = 0; i < 2; ++i)
    {
        const float nearBorder = adjusted.GetComponent(i);
        const float farBorder = adjusted.GetComponent(i + 2);
        if (point[i] <= nearBorder)
            continue;
        // Keeps the distance to the far edge. With the same sizes, point 190 becomes 190 - (200 -
        // 100) = 90, which is 10 from the end in both.
        if (rectSize[i] - point[i] <= farBorder)
            point[i] -= rectSize[i] - spriteSize[i];
        else if (drawMode == ImageDrawMode::DrawNineSlice)
        {
            // The middle is stretched, so the share of the way across carries over: point 100 is
            // halfway from 20 to 180 and maps to pixel 50, halfway from 20 to 80.
            const float q = Mathf::InverseLerp(nearBorder, rectSize[i] - farBorder, point[i]);
            point[i] = Mathf::LerpClamped(border.GetComponent(i), spriteSize[i] - border.GetComponent(i + 2), q);
        }
        else
            point[i] = Mathf::Repeat(point[i] - nearBorder, spriteSize[i] - border.GetComponent(i) - border.GetComponent(i + 2)) +
                       border.GetComponent(i);
    }
    return Vector2(point[0], point[1]);
}

bool Image::IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    const float threshold = alphaHitTestMinimumThreshold;
    // The default threshold of 0 ends here, so the texture is read only for images that ask for an
    // alpha test. Above 1 no alpha can reach the threshold, and the image is never hit.
    if (threshold <= 0.0f)
        return true;
    if (threshold > 1.0f)
        return false;
    Sprite* sprite = ShownSprite();
    if (!IsPresent(sprite))
        return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenToLocalInRect(GetRectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect r = GetPixelSnappedRect();
    // An empty rectangle or an unusable scale maps every point to NaN: nothing there to hit.
    if (!(r.GetWidth() > 0.0f && r.GetHeight() > 0.0f) || !HasUsableScale())
        return false;
    // The local point counts from the pivot, while the mapping counts from the lower left corner.
    // In a width of 100 with pivot 0.5, a local x of -50 becomes 0.
    const Vector2 pivot = GetRectTransform()->get_pivot();
    local = MapToSpritePixels(Vector2(local.x + pivot.x * r.GetWidth(), local.y + pivot.y * r.GetHeight()), r);
    try
    {
        Texture2D* texture = sprite->get_texture();
        if (!IsPresent(texture))
            return true; // no pixels to test, as without a sprite
        // The sprite may fill only part of its texture, so the point is placed inside that part
        // and then divided by the whole size. For a part from 100 to 200 in a texture 400 wide, x
        // 25 gives 125 / 400 = 0.3125.
        const Rect tr = sprite->get_textureRect();
        const float u = Mathf::LerpClamped(tr.GetX(), tr.GetXMax(), local.x / tr.GetWidth()) /
                        static_cast<float>(VortanCallVirtual<&Texture::get_width>(texture));
        const float v = Mathf::LerpClamped(tr.GetY(), tr.GetYMax(), local.y / tr.GetHeight()) /
                        static_cast<float>(VortanCallVirtual<&Texture::get_height>(texture));
        // A part or texture of zero size divides to NaN or infinity, and such a point has no texel
        // to sample.
        if (!std::isfinite(u) || !std::isfinite(v))
            return false;
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (const VortanManagedException& failure)
    {
        // Only the engine's own exception counts as a texture that cannot be read. Anything else
        // goes on unchanged through the bare throw.
        if (VortanAs<TavixException>(failure.Object()) == nullptr)
            throw;
        System::String* message = System::String::Concat(System::String::New(kUnreadableTextureLead), failure.Object()->get_Message());
        Debug::LogErrorWithContext(System::String::Concat(message, System::String::New(kUnreadableTextureTail)), this);
        // Counting the hit keeps the image reacting to the pointer as if it had no alpha test; the
        // log entry tells why.
        return true;
    }
}
