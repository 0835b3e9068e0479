/*
 * Draws a texture as a single quad whose texture coordinates come from a UV window. The setters
 * dirty only what their value affects, and OnPopulateMesh later rebuilds the quad from the current
 * texture, window and rect. Sizing and mesh building both ask for the texture through the virtual
 * GetMainTexture, so they agree on the fallback and on any override.
 */
#include "Scripts/UI/Core/RawImage.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(RawImage, UI::kImage, "TavixEngine.UI", "RawImage", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Raw Image");
    VORTAN_FIELD(sourceTexture, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Keeps data stored under the key m_Tex loading into sourceTexture.
    VORTAN_FIELD_ATTRIBUTE(sourceTexture, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Tex");
    VORTAN_FIELD(uvWindow, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_METHOD(GetSourceTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSourceTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetUvWindow, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUvWindow, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMainTexture, kVortanMethodSlot);
    VORTAN_METHOD(MatchNativeSize, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnPopulateMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodHook);
VORTAN_CLASS_END()

RawImage::RawImage() : uvWindow(0.0f, 0.0f, 1.0f, 1.0f)
{
    useLegacyMeshFill = false;
}

void RawImage::SetSourceTexture(Texture* value)
{
    if (TavixEngine::Object::Equal(sourceTexture, value))
        return;
    sourceTexture = value;
    // The vertices depend on the texture too: OnPopulateMesh scales the UVs by its size and emits
    // no quad without a live one.
    MarkVerticesDirtyOf(this);
    MarkMaterialDirtyOf(this);
}

void RawImage::SetUvWindow(Rect value)
{
    if (uvWindow.GetX() == value.GetX() && uvWindow.GetY() == value.GetY() && uvWindow.GetWidth() == value.GetWidth() &&
        uvWindow.GetHeight() == value.GetHeight())
        return;
    uvWindow = value;
    // The window affects texture coordinates only, so the material stays as it is.
    MarkVerticesDirtyOf(this);
}

Texture* RawImage::GetMainTexture()
{
    // The order of preference is the assigned texture, then the material's main texture, then the
    // shared white one. Each candidate is tested with IsAlive, so a destroyed texture falls
    // through to the next.
    if (TavixEngine::Object::IsAlive(sourceTexture))
        return sourceTexture;
    Material* current = VortanCallVirtual<&Graphic::GetMaterial>(this);
    if (TavixEngine::Object::IsAlive(current))
    {
        Texture* texture = current->GetMainTexture();
        if (TavixEngine::Object::IsAlive(texture))
            return texture;
    }
    return s_WhiteTexture;
}

void RawImage::MatchNativeSize()
{
    Texture* texture = VortanCallVirtual<&Graphic::GetMainTexture>(this);
    if (!TavixEngine::Object::IsAlive(texture))
        return;
    // The size follows the visible part: a 256 by 128 texture with a window 0.5 wide and 1 high
    // gives 128 by 128.
    const int32_t width = Mathf::RoundInt(static_cast<float>(VortanCallVirtual<&Texture::get_width>(texture)) * uvWindow.GetWidth());
    const int32_t height = Mathf::RoundInt(static_cast<float>(VortanCallVirtual<&Texture::get_height>(texture)) * uvWindow.GetHeight());
    RectTransform* rect = GetRectTransform();
    // With both anchors at one point, sizeDelta is the rect's full size; with anchors apart it
    // would be added to the span between them.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(static_cast<float>(width), static_cast<float>(height)));
}

void RawImage::OnPopulateMesh(VertexHelper* helper)
{
    Texture* texture = VortanCallVirtual<&Graphic::GetMainTexture>(this);
    // Clearing comes before the texture test, so a missing texture leaves an empty mesh instead of
    // the previous quad. It also makes the vertex indices below start at 0.
    helper->Clear();
    if (!TavixEngine::Object::IsAlive(texture))
        return;
    const Rect r = GetPixelSnappedRect();
    const float x0 = r.GetX();
    const float y0 = r.GetY();
    const float x1 = r.GetX() + r.GetWidth();
    const float y1 = r.GetY() + r.GetHeight();
    const Vector2 texel = texture->get_texelSize();
    // Width times texel size is 1 when a texel is exactly 1/width, and the window then passes
    // through unchanged: x 0.25 and width 0.5 give u from 0.25 to 0.75. The window is not clamped,
    // so a width of 2 yields coordinates beyond 1.
    const float sx = static_cast<float>(VortanCallVirtual<&Texture::get_width>(texture)) * texel.x;
    const float sy = static_cast<float>(VortanCallVirtual<&Texture::get_height>(texture)) * texel.y;
    const float u0 = uvWindow.GetX() * sx;
    const float v0 = uvWindow.GetY() * sy;
    const float u1 = (uvWindow.GetX() + uvWindow.GetWidth()) * sx;
    const float v1 = (uvWindow.GetY() + uvWindow.GetHeight()) * sy;
    const Color32 color = Color::ToColor32(VortanCallVirtual<&Graphic::GetVertexColor>(this));
    // Corners run bottom left, top left, top right, bottom right. The two triangles share the
    // diagonal from 0 to 2 and wind the same way.
    helper->AppendVertex(Vector3(x0, y0, 0.0f), color, Vector2(u0, v0));
    helper->AppendVertex(Vector3(x0, y1, 0.0f), color, Vector2(u0, v1));
    helper->AppendVertex(Vector3(x1, y1, 0.0f), color, Vector2(u1, v1));
    helper->AppendVertex(Vector3(x1, y0, 0.0f), color, Vector2(u1, v0));
    helper->AppendTriangle(0, 1, 2);
    helper->AppendTriangle(2, 3, 0);
}
