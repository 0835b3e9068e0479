#pragma once

// A rectangular or polygonal region of a Texture2D with its pivot, border, scale and prepared
// geometry. In a packed atlas the sprite's pixels may sit rotated or mirrored inside a larger texture;
// the render data keeps that placement and the vertex UVs made from it. Main thread, except that
// render jobs read the geometry through their own references to SharedSpriteRenderData.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are position and UV, packed");

// The geometry, shared with render jobs: a writer copies it first when anyone else holds it.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();
    // A copy of other's vertices and indices with a reference count of 1.
    explicit SharedSpriteRenderData(const SharedSpriteRenderData& other);

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices; // triangle list
};

// Packing rotation (settingsRaw bits 2-5).
enum SpritePackingRotation : uint32_t
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotation180 = 3,
    kSpritePackingRotation90 = 4,
};

// The texture W x H (its device size) and placement that UV generation reads.
struct SpriteUVPlacement
{
    float textureWidth;
    float textureHeight;
    Rectf textureRect;
    Vector2f textureRectOffset;
    Vector4f uvTransform;
    uint32_t rotation;
};
// Writes the UVs of every vertex from its position; a rotation above 4 leaves them as they are.
void GenerateSpriteUVs(SpriteVertex* vertices, size_t count, const SpriteUVPlacement& placement, const Vector2f& pivot,
                       const Rectf& rect);

class SpriteRenderData
{
public:
    static constexpr uint32_t kPackedBit = 1;
    static constexpr uint32_t kPackingModeBit = 2; // set: rectangle packing, clear: tight
    static constexpr uint32_t kPackingRotationShift = 2;
    static constexpr uint32_t kPackingRotationMask = 0xF;

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // The geometry; an empty one is made (label Sprites) when there is none.
    SharedSpriteRenderData* GetOrCreateSharedData();
    // Takes a private copy of the geometry when another reference holds it.
    void UnshareData();
    // Regenerates the vertex UVs when they are marked for it (or force) and the texture resolves;
    // returns whether it did.
    bool UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);
    void GenerateUVs(const Texture2D& texture, const Vector2f& pivot, const Rectf& rect);
    // The texture from the instance-id map, else loaded through the persistence layer; null when neither has it.
    Texture2D* ResolveTexture() const;

    bool IsPacked() const { return (settingsRaw & kPackedBit) != 0; }
    // False for a sprite packed tightly (its pixels are no rectangle of the texture).
    bool HasValidTextureRect() const { return (settingsRaw & (kPackedBit | kPackingModeBit)) != kPackedBit; }
    uint32_t GetPackingRotation() const { return (settingsRaw >> kPackingRotationShift) & kPackingRotationMask; }
    bool NeedsUVRebuild() const { return m_UVsDirty; }
    void SetUVsDirty() { m_UVsDirty = true; }
    const SharedSpriteRenderData* PeekSharedData() const { return m_SharedData; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f textureRectOffset{0.0f, 0.0f};
    uint32_t settingsRaw = 0;
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};

private:
    bool m_UVsDirty = true;
    SharedSpriteRenderData* m_SharedData;
};

class Sprite;

// A renderer's link in a sprite's user list: the renderer caches the sprite and is told when the
// sprite goes away.
struct SpriteUser : ListElement
{
    Object* renderer = nullptr;
};

class Sprite : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Sprite, NamedObject)
    TAVIX_DECLARE_TRANSFER(Sprite)

public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    // Every user's renderer is told (the clear-cached-sprite hook), then every link is undone.
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    // extraOffset in world units; flips mirror the box about the pivot.
    AABB GetBounds(const Vector2f& extraOffset, bool flipX, bool flipY) const;
    // The transparent margins cut away when packing: left, bottom, right, top, in pixels.
    Vector4f GetPadding() const;
    // The sprite's rectangle in texture coordinates: (0, 0, 1, 1) without a texture.
    Vector4f GetOuterUV() const;
    // The rectangle inside the border in texture coordinates: (0, 0, 1, 1) without a texture.
    Vector4f GetInnerUV() const;

    // Marks the UVs of every loaded sprite for regeneration (after texture reloads).
    static void MarkAllSpritesDirty();

    void AddUser(SpriteUser& user);
    bool HasUsers() const { return !m_Users.IsEmptyHead(); }
    // The sprite renderer's clear of its cached sprite; null: nobody to tell.
    using ClearCachedSpriteHook = void (*)(Object* renderer);
    static void SetClearCachedSpriteHook(ClearCachedSpriteHook hook);

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    void SetPivot(const Vector2f& pivot) { m_Pivot = pivot; }
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }

private:
    void UnlinkUsers();

    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    ListElement m_Users;
};
