/*
 * Implements a GUI element that draws one tinted texture with optional borders. Setting or loading
 * a texture caches its size and mip shift and builds a property sheet holding the texture and its
 * scale. At draw time RenderGUIElement compares the cache with the texture, rebuilds the sheet if
 * they differ, and passes the sheet to DrawGUITexture. Colour, inset and borders are read directly
 * from the members at draw time. The material is shared by all images, so what differs per image
 * travels in the sheet and the vertices.
 */
#include "Runtime/Cameras/GUITexture.h"

#include <cmath>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture.h"

TAVIX_IMPLEMENT_OBJECT(GUITexture, 131, .cleanup = &GUITexture::CleanupClass)

namespace
{
// The same value as the member's initialiser, so a reset element has the tint of a new one.
const ColorRGBAf kResetColor(0.5f, 0.5f, 0.5f, 0.5f);

FastPropertyName MainTexName()
{
    static const FastPropertyName name = ShaderPropertyID("_MainTex");
    return name;
}

// A texture without mip maps reports 0, so a change of the global limit does not make its cached
// state look stale.
int MipShiftOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

GUITexture::~GUITexture()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
}

template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The sheet and the cached size are not transferred; OnAfterLoad derives them from the loaded
    // texture.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    TransferColorValue(transfer, m_Color, "m_Color");
    TransferRectValue(transfer, m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
TAVIX_IMPLEMENT_TRANSFER(GUITexture)
TAVIX_IMPLEMENT_JSON_TRANSFER(GUITexture)

void GUITexture::CleanupClass()
{
    ForgetGUITextureMaterial();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = kResetColor;
    // The texture reference and its sheet are left as they are.
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Caching the size along with building the sheet lets the first draw find both up to date;
    // otherwise RenderGUIElement would build the sheet a second time.
    if (Texture* texture = GetTexture())
        CacheTextureSize(*texture);
    UpdateProperties();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateProperties();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    // With null the old cached size stays, which does no harm: UpdateProperties drops the sheet
    // and RenderGUIElement returns before comparing sizes.
    if (texture != nullptr)
        CacheTextureSize(*texture);
    UpdateProperties();
}

void GUITexture::SetTextureID(int32_t texture)
{
    // The id is resolved to a pointer first, so an id that resolves to nothing clears the image.
    SetTexture(PPtr<Texture>(texture));
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    // No sheet rebuild is needed, as borders go to DrawGUITexture as arguments. One non-zero
    // border is enough to switch it from a quad to the sliced grid.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::CacheTextureSize(const Texture& texture)
{
    // These three values are what the draw-time check compares. The mip shift is among them
    // because GetGUITextureScale shifts the texture's sizes by it.
    m_CachedWidth = texture.GetDataWidth();
    m_CachedHeight = texture.GetDataHeight();
    m_CachedMipShift = MipShiftOf(texture);
}

void GUITexture::UpdateProperties()
{
    Material* material = GetGUITextureMaterial();
    (void)material; // made here so the first draw finds the shader loaded
    // Without an image no sheet is kept (it would hold on to the previous image's binding).
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    m_Sheet = TAVIX_NEW(ShaderPropertySheet, GetMemoryLabel(), GetMemoryLabel());
    SetSheetTexture(*m_Sheet, MainTexName(), texture);
    // The scale is computed once and stored, so it goes stale when the texture's size or the mip
    // limit changes; the check in RenderGUIElement catches that.
    const Vector2f scale = GetGUITextureScale(*texture);
    const float scaleValues[2] = {scale.x, scale.y};
    const float offsetValues[2] = {0.0f, 0.0f};
    m_Sheet->SetTextureScaleOffsetOnly(MainTexName(), scaleValues, offsetValues);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraPixelRect)
{
    // Without a transform these defaults give a rectangle as large as the camera's, centred on its
    // lower left corner.
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->FindTransform())
        {
            position = transform->GetPosition();
            scale = transform->GetLossyScale();
        }
    }
    // The transform gives the edges as fractions and the inset then moves them in pixels. With w
    // 1000, position 0.5, scale 0.2 and an inset of x 10, width 40, the left edge is 400 + 10 =
    // 410, the right edge 600 + 50 = 650 and the width 240. At scale 0 the inset's own width and
    // height are the size.
    const float w = cameraPixelRect.width, h = cameraPixelRect.height;
    Rectf r;
    r.x = (position.x - scale.x * 0.5f) * w + m_PixelInset.x;
    r.y = (position.y - scale.y * 0.5f) * h + m_PixelInset.y;
    r.width = (position.x + scale.x * 0.5f) * w + (m_PixelInset.x + m_PixelInset.width) - r.x;
    r.height = (position.y + scale.y * 0.5f) * h + (m_PixelInset.y + m_PixelInset.height) - r.y;
    return r;
}

void GUITexture::RenderGUIElement(const Rectf& cameraPixelRect, ShaderPassContext& /*context*/)
{
    Texture* texture = GetTexture();
    if (texture == nullptr || !IsGfxDevicePresent())
        return;
    // The texture can be resized and the global mip limit changed without a call to this object,
    // so the state is compared at each draw. The sheet may also be missing, for example if the
    // texture did not resolve when it was last built.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        MipShiftOf(*texture) != m_CachedMipShift || m_Sheet == nullptr)
    {
        CacheTextureSize(*texture);
        UpdateProperties();
    }

    GfxDevice& device = GetGfxDevice();
    // Taken before LoadPixelMatrix, so that it captures the matrices in force ahead of this draw.
    DeviceMatrixStateSaver savedMatrices(device);
    // The texture primitive lays its grid out y downward (GUI space): the same pixels through a
    // projection whose y runs down from the camera rectangle's top.
    const float h = cameraPixelRect.height;
    LoadPixelMatrix(Rectf(0.0f, h, cameraPixelRect.width, -h), device, true);
    const Rectf r = GetScreenRect(cameraPixelRect);
    // Flips the upward rectangle: with h 600, y 100 and height 50, the top edge lies 600 - 150 =
    // 450 below the camera rectangle's top.
    const Rectf downward(r.x, h - (r.y + r.height), r.width, r.height);
    // The null material selects the shared one and pass -1 draws all its passes. Because a sheet
    // is given, the texture is not written into the shared material.
    DrawGUITexture(downward, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder,
                   ColorRGBA32::FromFloatColor(m_Color), 1.0f, nullptr, -1, m_Sheet);
}
