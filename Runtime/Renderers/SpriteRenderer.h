#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Sprite.h"

class PagedLinearBuffer;
class SharedSpriteRenderData;
struct RenderNodeJobContext;
struct RendererSnapshot;

// Draws one sprite, tinted and optionally mirrored: each frame the sprite's shared geometry is
// transformed on the CPU into the device's dynamic storage. The sprite's texture, texel size and
// separate alpha texture reach the material through the renderer's own property sheet.
class SpriteRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(SpriteRenderer, Renderer)
    TAVIX_DECLARE_TRANSFER(SpriteRenderer)

public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    // One material: the graphics settings' default sprite material.
    void ApplyCreationDefaults() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void UpdateLocalAABB() override;
    // More than one material: warned and not drawn; no sprite: no node.
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;
    // The node building of the sprite renderers' type: on the main thread the transform is refreshed
    // first; the job variant defers what it may not touch to the main thread.
    static bool PrepareRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t flags);
    static bool PrepareRenderNodeInJob(RenderNodeJobContext& context, const RenderNodeCullEntry& entry);

    // An unchanged id does nothing.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void ClearCachedSprite();

    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool m_FlipX = false;
    bool m_FlipY = false;

private:
    bool WarnIfManyMaterials() const;
    void CompleteRenderNode(RendererSnapshot& node, PagedLinearBuffer& buffer, SharedSpriteRenderData* geometry) const;
    void UpdateCachedSprite();
    void UpdateSpriteProperties();

    PPtr<Sprite> m_Sprite;
    Sprite* m_CachedSprite = nullptr;
    SpriteUser m_SpriteUser;
};

// What a sprite node carries to its draw callbacks.
struct SpriteNodeData
{
    SharedSpriteRenderData* renderData; // one reference, or null for a sprite without geometry
    bool flipX;
    bool flipY;
    ColorRGBAf color;
};

// Channel masks of the sprite vertex layouts: position, colour and uv0, plus normal and/or tangent.
constexpr uint32_t kSpriteLayoutMask = 13;
constexpr uint32_t kSpriteNormalBit = 2;
constexpr uint32_t kSpriteTangentBit = 128;
// The layout mask for the channels a shader reads, and the layout's stride.
uint32_t SpriteLayoutFor(uint32_t shaderChannels);
uint32_t SpriteLayoutStride(uint32_t layoutMask);
// Writes the sprite's vertices in the layout (position through m, normal -m.z axis, packed colour, uv,
// tangent (m.x axis, -1)), and its indices plus indexOffset. Answers the vertex cursor after them.
uint8_t* TransformSpriteVertices(uint8_t* vertexOut, uint16_t* indexOut, uint32_t layoutMask, const Matrix4x4f& m,
                                 const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 ColorRGBA32 color, uint32_t indexOffset);
// The colour written for a sprite: converted to linear in the linear colour space, packed to bytes.
ColorRGBA32 SpriteVertexColor(const ColorRGBAf& color);
