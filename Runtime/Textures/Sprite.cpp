/*
 * Keeps a sprite's geometry, computes its texture coordinates from the vertex positions, and
 * transfers its stored form. Current data stores no UVs, so a load reads positions and indices,
 * checks the indices, and leaves the UVs to OnAfterLoad, which generates them if they are marked
 * dirty. A texture reload marks the UVs of the sprites dirty through a hook, and a later UpdateUVs
 * call rebuilds them. Geometry is reference counted and may have several holders, so it is
 * unshared before it is changed. Renderers using a sprite sit in a linked list that is emptied
 * before the sprite goes away.
 */
#include "Runtime/Textures/Sprite.h"

#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr size_t kStoredVertexBytes = 12; // the stored form keeps the position only
constexpr size_t kStoredIndexBytes = 2;
// Half the depth of the box from GetBounds: a flat sprite still gets a volume, from -0.1 to 0.1 in
// z.
constexpr float kBoundsDepthExtent = 0.1f;

Sprite::ClearCachedSpriteHook s_ClearCachedSprite = nullptr;

void MarkAllSpritesDirtyHook()
{
    Sprite::MarkAllSpritesDirty();
}

// The texture reloads tell sprites from the start of the process on.
const bool s_ReloadHookInstalled = [] {
    // The current hooks are read first so that setting this one leaves the others in the structure
    // as they were.
    Texture::ReloadHooks hooks = Texture::GetReloadHooks();
    hooks.markAllSpritesDirty = &MarkAllSpritesDirtyHook;
    Texture::SetReloadHooks(hooks);
    return true;
}();

// The geometry arrays in their stored forms. The stream readers check the stored count against the
// bytes left before the array is sized (a count the data cannot hold leaves it empty).
template <class TransferFunction, class Array, class Element>
void TransferGeometryArray(TransferFunction& transfer, Array& array, const char* name, size_t storedElementBytes, Element&& element)
{
    if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        const uint32_t stored = transfer.ReadUInt32();
        // Multiplied in 64 bits: 400 million vertices of 12 bytes make 4.8 billion bytes, more
        // than 32 bits can hold.
        const uint64_t bytes = static_cast<uint64_t>(stored) * storedElementBytes;
        if (stored > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
            !transfer.GetCachedReader().ValidateReadSize(static_cast<size_t>(bytes)))
        {
            array.clear();
            return;
        }
        array.resize_initialized(stored, typename Array::value_type{}, true);
        // An array that did not reach the stored count is emptied, not left at a size that
        // disagrees with the data.
        if (array.size() != stored)
        {
            array.clear();
            return;
        }
        // Stops once the reader has run past its data; the elements not reached keep their initial
        // value.
        for (size_t i = 0; i < array.size() && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            element(transfer, array[i]);
    }
    else
    {
        TransferArrayOf(transfer, array, name, "vector", element);
    }
}
} // namespace

// --- SharedSpriteRenderData ----------------------------------------------------------------------

SharedSpriteRenderData::SharedSpriteRenderData()
    : ThreadSharedObject(MemoryLabel::Sprites), vertices(MemoryLabel::DynamicArray), indices(MemoryLabel::DynamicArray)
{
}

// Copies the arrays but constructs the base anew, so the copy has a reference count of its own and
// not that of the source.
SharedSpriteRenderData::SharedSpriteRenderData(const SharedSpriteRenderData& other)
    : ThreadSharedObject(MemoryLabel::Sprites), vertices(other.vertices), indices(other.indices)
{
}

// --- UV generation -------------------------------------------------------------------------------

void GenerateSpriteUVs(SpriteVertex* vertices, size_t count, const SpriteUVPlacement& placement, const Vector2f& pivot,
                       const Rectf& rect)
{
    const float w = placement.textureWidth;
    const float h = placement.textureHeight;
    // Scale and offset in texels: x and y for the horizontal axis, z and w for the vertical. A
    // position of 0.5 with scale 100 and offset 64 lands on texel 114, which is 0.445 in a texture
    // 256 wide.
    const Vector4f& u = placement.uvTransform;
    const Rectf& r = placement.textureRect;
    const Vector2f& o = placement.textureRectOffset;
    // The texel position of the placed rectangle's far edge, found by going from the pivot's texel
    // to the sprite's edge and then across. With offset 0, width 32, pivot 0.5 and u.y 80 it is 32
    // + 80 - 16 = 96, and the near edge is 64. In a 256 wide texture mirrorX is then 0.625, and
    // subtracting the near edge's 0.25 gives 0.375, the far edge.
    const float lx = o.x + r.width + u.y - rect.width * pivot.x;
    const float ly = o.y + r.height + u.w - rect.height * pivot.y;
    // The mirrored forms reflect about the placed rectangle's far edge.
    const float mirrorX = (lx - r.width) / w + lx / w;
    const float mirrorY = (ly - r.height) / h + ly / h;
    switch (placement.rotation)
    {
    case kSpritePackingRotationNone:
        for (size_t i = 0; i < count; ++i)
            vertices[i].uv = Vector2f((vertices[i].pos.x * u.x + u.y) / w, (vertices[i].pos.y * u.z + u.w) / h);
        break;
    case kSpritePackingRotationFlipHorizontal:
        for (size_t i = 0; i < count; ++i)
            vertices[i].uv = Vector2f(mirrorX - (vertices[i].pos.x * u.x + u.y) / w, (vertices[i].pos.y * u.z + u.w) / h);
        break;
    case kSpritePackingRotationFlipVertical:
        for (size_t i = 0; i < count; ++i)
            vertices[i].uv = Vector2f((vertices[i].pos.x * u.x + u.y) / w, mirrorY - (vertices[i].pos.y * u.z + u.w) / h);
        break;
    case kSpritePackingRotation180:
        for (size_t i = 0; i < count; ++i)
            vertices[i].uv = Vector2f(mirrorX - (vertices[i].pos.x * u.x + u.y) / w, mirrorY - (vertices[i].pos.y * u.z + u.w) / h);
        break;
    // The position's axes are swapped, but scale and offset stay with the texture axis: pos.y is
    // scaled by u.x because it becomes the horizontal coordinate.
    case kSpritePackingRotation90:
        for (size_t i = 0; i < count; ++i)
            vertices[i].uv = Vector2f((vertices[i].pos.y * u.x + u.y) / w, (vertices[i].pos.x * u.z + u.w) / h);
        break;
    default:
        break; // other rotations keep the UVs they have
    }
}

// --- SpriteRenderData ----------------------------------------------------------------------------

SpriteRenderData::SpriteRenderData() : m_SharedData(TAVIX_NEW(SharedSpriteRenderData, MemoryLabel::Sprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

SharedSpriteRenderData* SpriteRenderData::GetOrCreateSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = TAVIX_NEW(SharedSpriteRenderData, MemoryLabel::Sprites);
    return m_SharedData;
}

// Copy on write: a sole holder keeps its data, and one of several holders gets a copy of its own.
// Call it before writing to vertices or indices, or the other holders see the change.
void SpriteRenderData::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = TAVIX_NEW(SharedSpriteRenderData, MemoryLabel::Sprites, *m_SharedData);
    // Released only after the copy is made, since the old data may be freed once this reference is
    // gone.
    m_SharedData->Release();
    m_SharedData = copy;
}

Texture2D* SpriteRenderData::ResolveTexture() const
{
    return texture;
}

// Answers true only when UVs were generated. Without a texture the dirty mark stays, so a later
// call can still do the work.
bool SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!m_UVsDirty && !force)
        return false;
    const Texture2D* resolved = ResolveTexture();
    if (resolved == nullptr)
        return false;
    UnshareData();
    GetOrCreateSharedData();
    GenerateUVs(*resolved, pivot, rect);
    m_UVsDirty = false;
    return true;
}

// Writes straight into the shared vertices; UpdateUVs unshares them before calling this.
void SpriteRenderData::GenerateUVs(const Texture2D& source, const Vector2f& pivot, const Rectf& rect)
{
    SharedSpriteRenderData* shared = GetOrCreateSharedData();
    const SpriteUVPlacement placement{static_cast<float>(source.GetGLWidth()),
                                      static_cast<float>(source.GetGLHeight()),
                                      textureRect,
                                      textureRectOffset,
                                      uvTransform,
                                      GetPackingRotation()};
    GenerateSpriteUVs(shared->vertices.data(), shared->vertices.size(), placement, pivot, rect);
}

// The order of the calls is the order of the stored fields, so moving one changes the format.
template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Reading overwrites the arrays in place, which must not reach other holders of the same
    // geometry. Writing leaves them alone and needs no copy.
    if constexpr (kIsReadTransfer<TransferFunction>)
        UnshareData();
    SharedSpriteRenderData& shared = *GetOrCreateSharedData();
    TransferGeometryArray(transfer, shared.vertices, "vertices", kStoredVertexBytes, [](TransferFunction& t, SpriteVertex& vertex) {
        TransferNestedRecord(t, "data", "SpriteVertex", &vertex, kNoTransferMetaFlags, [&](auto& fields) {
            TransferClassVersion(fields, 2);
            TransferVector3Value(fields, vertex.pos, "pos");
            // Version 1 stored the UV after the position.
            if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            {
                if (fields.StoredVersionAtMost(1))
                    TransferVector2Value(fields, vertex.uv, "uv");
            }
        });
    });
    TransferGeometryArray(transfer, shared.indices, "indices", kStoredIndexBytes,
                          [](TransferFunction& t, uint16_t& index) { t.Transfer(index, "data"); });
    // An odd number of 2-byte indices ends off a 4-byte boundary (three take 6 bytes), so the
    // alignment belongs to the stored layout.
    TransferAlign(transfer);
    TransferRectValue(transfer, textureRect, "textureRect");
    TransferVector2Value(transfer, textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    TransferVector4Value(transfer, uvTransform, "uvTransform");
}

// --- Sprite --------------------------------------------------------------------------------------

TAVIX_IMPLEMENT_OBJECT(Sprite, 213)

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Makes the list an empty ring whose head is this member; walks over the users end when they
    // are back at it.
    m_Users.InitAsHead();
    (void)s_ReloadHookInstalled;
}

Sprite::~Sprite()
{
    UnlinkUsers();
}

// Each removal moves another user up to m_Users.next, so the loop ends when the head stands alone.
// The users' renderers are not told here.
void Sprite::UnlinkUsers()
{
    while (!m_Users.IsEmptyHead())
        m_Users.next->RemoveFromList();
}

// The hook runs while the users are still linked, because the list is how their renderers are
// found. Users that the hook left in place are unlinked afterwards, before the base class cleans
// up.
void Sprite::CleanupBeforeDestroy()
{
    if (s_ClearCachedSprite != nullptr)
    {
        // The hook may unlink the user it is given; the next one is taken before the call.
        ListElement* next = nullptr;
        for (ListElement* element = m_Users.next; element != &m_Users; element = next)
        {
            next = element->next;
            s_ClearCachedSprite(static_cast<SpriteUser*>(element)->renderer);
        }
    }
    UnlinkUsers();
    Super::CleanupBeforeDestroy();
}

void Sprite::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Rectangle, pivot and placement have all been read by now, and UV generation needs them
    // together.
    m_RD.UpdateUVs(false, m_Pivot, m_Rect);
}

// Leaving its old list first keeps a user on one list at a time, so a renderer can switch sprites
// or be added twice.
void Sprite::AddUser(SpriteUser& user)
{
    user.RemoveFromList();
    m_Users.PushBack(user);
}

// One hook serves all sprites; null turns the notification off.
void Sprite::SetClearCachedSpriteHook(ClearCachedSpriteHook hook)
{
    s_ClearCachedSprite = hook;
}

// The rectangle is centred, shifted back by m_Offset and scaled to units. With width 200, offset
// 50 and 100 pixels per unit, x runs from -1.5 to 0.5; flipX turns that into -0.5 to 1.5. The flip
// comes after extraOffset is added, so that offset is mirrored as well.
AABB Sprite::GetBounds(const Vector2f& extraOffset, bool flipX, bool flipY) const
{
    const float w = m_Rect.width;
    const float h = m_Rect.height;
    const float p = m_PixelsToUnits;
    float minX = (-w * 0.5f - m_Offset.x) / p + extraOffset.x;
    float maxX = (w * 0.5f - m_Offset.x) / p + extraOffset.x;
    float minY = (-h * 0.5f - m_Offset.y) / p + extraOffset.y;
    float maxY = (h * 0.5f - m_Offset.y) / p + extraOffset.y;
    if (flipX)
    {
        const float oldMin = minX;
        minX = -maxX;
        maxX = -oldMin;
    }
    if (flipY)
    {
        const float oldMin = minY;
        minY = -maxY;
        maxY = -oldMin;
    }
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f),
                Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, kBoundsDepthExtent));
}

// The gaps between the sprite's full rectangle and the part kept in the texture, in the order low
// x, low y, high x, high y. With width 64 and a kept part 50 wide at offset 6, the x gaps are 6
// and 64 - 56 = 8.
Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + r.width), m_Rect.height - (o.y + r.height));
}

// Minimum x and y, then maximum x and y, of the placed rectangle. Without a texture the answer
// covers the full 0 to 1 range.
Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* resolved = m_RD.ResolveTexture();
    if (resolved == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Vector2f texel = resolved->GetTexelSize();
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x * texel.x, r.y * texel.y, (r.x + r.width) * texel.x, (r.y + r.height) * texel.y);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* resolved = m_RD.ResolveTexture();
    if (resolved == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Vector2f t = resolved->GetTexelSize();
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    // Borders are measured from the full rectangle, so the gap already trimmed on that side is
    // taken off first. With gaps of 6 and 8 and borders of 10 and 12, both edges lie 4 texels
    // inside the placed rectangle.
    return Vector4f(t.x * (r.x + b.x - o.x), t.y * (r.y + b.y - o.y), t.x * (r.x + r.width - (b.z - (m_Rect.width - (o.x + r.width)))),
                    t.y * (r.y + r.height - (b.w - (m_Rect.height - (o.y + r.height)))));
}

// Marks only; no UV changes until UpdateUVs next runs on the sprite.
void Sprite::MarkAllSpritesDirty()
{
    dynamic_array<Object*> sprites(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Sprite>(), sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetUVsDirty();
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping concerns object references alone, and these two are the ones visited; the geometry
    // is neither touched nor unshared.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        transfer.Transfer(m_RD.texture, "texture");
        transfer.Transfer(m_RD.alphaTexture, "alphaTexture");
        return;
    }
    else
    {
        TransferRectValue(transfer, m_Rect, "m_Rect");
        TransferVector2Value(transfer, m_Offset, "m_Offset");
        TransferVector4Value(transfer, m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        TransferVector2Value(transfer, m_Pivot, "m_Pivot");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        TransferAlign(transfer);
        TransferNestedRecord(transfer, "m_RD", "SpriteRenderData", &m_RD, kNoTransferMetaFlags, [this](auto& t) { m_RD.Transfer(t); });
        TransferAlign(transfer);
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            // Indices naming a vertex the array lacks would be read past it by every draw.
            SharedSpriteRenderData& shared = *m_RD.GetOrCreateSharedData();
            for (uint16_t index : shared.indices)
            {
                // With 4 vertices, index 3 passes and index 4 does not.
                if (index < shared.vertices.size())
                    continue;
                ErrorStringObject("Sprite geometry is corrupt: an index names a vertex beyond the vertex array", GetInstanceID());
                // One bad index voids the whole geometry. The read has already unshared it, so
                // other sprites keep theirs.
                shared.vertices.clear();
                shared.indices.clear();
                // The loop must end here, as clearing the array has invalidated the iterators it
                // runs on.
                break;
            }
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(Sprite)
