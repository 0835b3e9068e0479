/*
 * Keeps one pool entry per texture id and turns engine uploads and bindings into Metal calls. The
 * public upload methods only work out slice count and stride, then meet in UploadTextureData,
 * which makes the texture on first use, registers it and copies the images in. SetTextureParams
 * changes just the entry's setting bytes, and BindTexture later turns those into a shared sampler
 * through GetSamplerState. SetTextures records what it bound per stage and slot, so unchanged
 * bindings are skipped and RebindTextures can replay them. Replacing or unregistering a texture
 * clears its bound records, since the native object behind the id has changed.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureDataHooks.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TextureEntryPool.h"

// Textures on the Metal device: an entry per texture id from the entry pool, uploads by dimension with
// the formats the layer cannot sample converted first, samplers cached by their setting bytes, and
// per-stage bindings kept for the rebind after a pass break.

namespace
{
constexpr int kCubeFaces = 6;
constexpr int kColorSpaceSRGB = 1;
constexpr uint8_t kEntryHasMips = 1;
constexpr uint64_t kMaxSamplerAnisotropy = 16;
// These number the first index of m_BoundTextures. Compute has to stay below the other two,
// because RebindTextures loops from vertex to fragment to leave it out.
constexpr int kStageCompute = 0, kStageVertex = 1, kStageFragment = 2;

// TextureFormat codes the table names.
constexpr int kFormatRGBA32 = 4;
// Also used as an index into the capabilities' textureFormatSupported table.
constexpr int kFormatRGBAHalf = 17;
constexpr int kFormatPVRTCFirst = 30, kFormatPVRTCRGBA2 = 31, kFormatPVRTCRGB4 = 32, kFormatPVRTCRGBA4 = 33;
constexpr int kFormatBC6H = 24;

struct FormatRow
{
    // The format the bytes must be in when they reach Metal. When it differs from the row's own
    // format, UploadTextureData converts each image first.
    int uploadFormat;
    MTLPixelFormat linear;
    MTLPixelFormat sRGB;
};

// The engine's texture formats as the layer holds them; Invalid for formats the layer has no pixel
// format for (the compressed families but DXT among them). The DXT rows are used where the device
// can sample BC: the capabilities say so, and the formats are decoded elsewhere.
FormatRow FormatRowOf(int format)
{
    // Codes that share a row share one upload layout. For example 3, 5 and 8 come back as 4 and so
    // are converted, while 4 itself is copied straight in. Rows with the same value in both
    // columns ignore the sRGB request.
    switch (format)
    {
    case 1: return {1, MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm};
    case 2:
    case 13: return {13, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm};
    case 3:
    case 4:
    case 5:
    case 8: return {kFormatRGBA32, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB};
    case 6:
    case 20: return {format, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float};
    case 7: return {format, MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm};
    case 10: return {format, MTLPixelFormatBC1_RGBA, MTLPixelFormatBC1_RGBA_sRGB};
    case 11: return {format, MTLPixelFormatBC2_RGBA, MTLPixelFormatBC2_RGBA_sRGB};
    case 12: return {format, MTLPixelFormatBC3_RGBA, MTLPixelFormatBC3_RGBA_sRGB};
    case 14: return {format, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB};
    case 15: return {format, MTLPixelFormatR16Float, MTLPixelFormatR16Float};
    case 16: return {format, MTLPixelFormatRG16Float, MTLPixelFormatRG16Float};
    case 17: return {format, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float};
    case 18: return {format, MTLPixelFormatR32Float, MTLPixelFormatR32Float};
    case 19: return {format, MTLPixelFormatRG32Float, MTLPixelFormatRG32Float};
    // Invalid makes UploadTextureData skip the device call and take its creation error path, so an
    // unlisted format ends in a log line and not in a texture.
    default: return {format, MTLPixelFormatInvalid, MTLPixelFormatInvalid};
    }
}

bool IsCompressed(int format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

// Length of a full mip chain down to a side of 1: 256 gives 9 and 16 gives 5. Zero and negative
// sizes are raised to 1 and give 1.
int ComputeMipCount(int size)
{
    int count = 1;
    for (uint32_t s = static_cast<uint32_t>(std::max(size, 1)); s > 1; s >>= 1)
        ++count;
    return count;
}

// Smallest level side that is uploaded for a format. MetalUploadLevelCount turns it into a number
// of levels to drop from the end of the chain.
int MinMipSide(int uploadFormat, int dimension)
{
    const bool cube = dimension == kTexDimCube || dimension == kTexDimCubeArray;
    switch (uploadFormat)
    {
    case kFormatPVRTCFirst:
    case kFormatPVRTCRGBA2: return 16;
    case kFormatPVRTCRGB4:
    case kFormatPVRTCRGBA4: return cube ? 16 : 8;
    default: return 1;
    }
}

// Codes without a case become a plain 2D texture, which matches the single slice and depth of 1
// that UploadTextureData gives them.
MTLTextureType TextureTypeOf(int dimension)
{
    switch (dimension)
    {
    case kTexDim3D: return MTLTextureType3D;
    case kTexDimCube: return MTLTextureTypeCube;
    case kTexDim2DArray: return MTLTextureType2DArray;
    case kTexDimCubeArray: return MTLTextureTypeCubeArray;
    default: return MTLTextureType2D;
    }
}

// The one way from an id to its entry in these methods. Callers take null as "not registered"; a
// missing map, as before start-up or after shutdown of the id map, looks the same to them.
MetalTextureEntry* EntryOf(TextureID id)
{
    TextureIdMap* map = GetTextureIdMap();
    return map != nullptr ? map->LookupAs<MetalTextureEntry>(id) : nullptr;
}

// Bytes of one image of one depth plane. Calling it with a height of 1 gives the row pitch.
// Without the hook, 4x2 in format 4 is 4 * 2 * 4 = 32 bytes and a compressed format is 0, which
// the upload checks treat as "cannot be sized".
size_t ImageBytes(int width, int height, int format)
{
    const TextureDataHooks& hooks = GetTextureDataHooks();
    if (hooks.computeTextureSize != nullptr)
        return hooks.computeTextureSize(width, height, format);
    // Without the textures subsystem only the layer's uncompressed formats can be sized.
    const MTLPixelFormat pixel = FormatRowOf(format).linear;
    return IsCompressed(format) ? 0 : static_cast<size_t>(width) * height * MTLPixelFormatBytesPerPixel(pixel);
}

// Bytes of levels 0 .. mipCount-1 of one slice (depth planes included).
size_t ChainBytes(int width, int height, int depth, int format, int mipCount)
{
    // Depth halves per level together with width and height. A 4x4x4 volume in format 4 with 3
    // levels is 4 * 64 + 2 * 16 + 1 * 4 = 292 bytes.
    size_t total = 0;
    for (int i = 0; i < mipCount; ++i)
        total += ImageBytes(std::max(width >> i, 1), std::max(height >> i, 1), format) * static_cast<size_t>(std::max(depth >> i, 1));
    return total;
}
} // namespace

// Counts back from a chain that ends at 1x1. With a smallest side of 16, ComputeMipCount(16) - 1 =
// 4 levels go, so a 256 texture with 9 levels keeps 5: 256, 128, 64, 32 and 16. The result never
// falls below 1, so the top level is kept whatever its size.
int MetalUploadLevelCount(int uploadFormat, int dimension, int mipCount)
{
    const int levels = mipCount - (ComputeMipCount(MinMipSide(uploadFormat, dimension)) - 1);
    return levels > 0 ? levels : 1;
}

// The uploadFormat pointer is optional. A caller that passes it has to compare the result with its
// own format to learn whether the bytes need converting.
MTLPixelFormat MetalTexturePixelFormat(int format, bool sRGB, int* uploadFormat)
{
    const FormatRow row = FormatRowOf(format);
    if (uploadFormat != nullptr)
        *uploadFormat = row.uploadFormat;
    return sRGB ? row.sRGB : row.linear;
}

// --- Entries ---

void GfxDeviceMetal::RegisterNativeTextureMetal(TextureID id, MTLTexture* texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return;
    // Retained before the old texture is released below. If the same texture is registered again
    // under its id, the opposite order could drop its last reference.
    if (texture != nullptr)
        texture->retain();
    if (MetalTextureEntry* entry = EntryOf(id))
    {
        if (entry->texture != nullptr)
            entry->texture->release();
        // Only the texture is replaced; the filter, wrap and anisotropy bytes set earlier for this
        // id stay.
        entry->texture = texture;
        // The id is unchanged, so SetTextures would see it as already bound and leave the old
        // native texture in the slot. Clearing the records makes the next call bind again.
        ForgetBoundTexture(id);
        return;
    }
    // A new entry is zeroed, so until SetTextureParams runs the id samples with point filtering
    // and repeat wrapping.
    MetalTextureEntry* entry = GetTextureEntryPool().Allocate();
    if (entry == nullptr || !map->Insert(id, entry))
    {
        // Gives back the reference taken at the top, so a failed registration leaves the caller's
        // reference count as it was.
        if (texture != nullptr)
            texture->release();
        GetTextureEntryPool().Free(entry);
        return;
    }
    entry->texture = texture;
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int)
{
    RegisterNativeTextureMetal(texture, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    MetalTextureEntry* entry = EntryOf(texture);
    if (entry == nullptr)
        return;
    // The texture has to be released while the entry is still ours, because the cell goes back to
    // the pool on the next step and may then be reused.
    if (entry->texture != nullptr)
        entry->texture->release();
    GetTextureEntryPool().Free(entry);
    GetTextureIdMap()->Erase(texture);
    // Works by id and not through the entry, so it can run after the entry is gone. Without it a
    // later texture given the same id would be taken for the one already bound.
    ForgetBoundTexture(texture);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    UnregisterNativeTexture(texture);
}

NativeHandle GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    const MetalTextureEntry* entry = EntryOf(texture);
    return entry != nullptr ? entry->texture : nullptr;
}

// The pointer is borrowed: the entry holds the reference, and replacing or unregistering the id
// releases it. Null means either no entry or an entry without a texture.
MTLTexture* GfxDeviceMetal::GetMetalTexture(TextureID texture) const
{
    const MetalTextureEntry* entry = EntryOf(texture);
    return entry != nullptr ? entry->texture : nullptr;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (MTLTexture* native = GetMetalTexture(texture); native != nullptr && name != nullptr)
        native->setLabel(name);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int, int filterMode, int wrapMode, int anisoLevel, bool hasMipMaps, int,
                                      float, int)
{
    // Settings are stored only for an id that already has an entry; for others the call does
    // nothing. No sampler is made here, since GetSamplerState reads these bytes when the texture
    // is bound.
    MetalTextureEntry* entry = EntryOf(texture);
    if (entry == nullptr)
        return;
    entry->filter = static_cast<uint8_t>(filterMode);
    entry->wrap = static_cast<uint8_t>(wrapMode);
    // Clamped before narrowing, as a plain cast would turn 256 into 0 and switch anisotropy off.
    entry->anisotropy = static_cast<uint8_t>(std::clamp(anisoLevel, 0, 255));
    entry->flags = static_cast<uint8_t>(hasMipMaps ? entry->flags | kEntryHasMips : entry->flags & ~kEntryHasMips);
}

// --- Samplers and binding ---

MTLSamplerState* GfxDeviceMetal::GetSamplerState(const MetalTextureEntry& entry)
{
    // The key is all 8 setting bytes, so entries that differ only in the mip flag, or in
    // anisotropy 16 against 32, get separate sampler objects with equal settings. The returned
    // pointer is owned by m_Samplers.
    const uint64_t key = entry.SamplerKey();
    if (auto found = m_Samplers.find(key); found != m_Samplers.end())
        return found->second.get();
    MTLSamplerDescriptor descriptor;
    const MTLSamplerMinMagFilter filter = entry.filter == 0 ? MTLSamplerMinMagFilterNearest : MTLSamplerMinMagFilterLinear;
    descriptor.minFilter = descriptor.magFilter = filter;
    // Point filtering still picks mip levels (nearest), so mip maps are sampled.
    descriptor.mipFilter = entry.filter == 2 ? MTLSamplerMipFilterLinear : MTLSamplerMipFilterNearest;
    // Zero leaves the descriptor's own default in place. Larger requests are capped, so 32 becomes
    // 16.
    if (entry.anisotropy != 0)
        descriptor.maxAnisotropy = std::min<uint64_t>(entry.anisotropy, kMaxSamplerAnisotropy);
    const MTLSamplerAddressMode address = entry.wrap == 0 ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
    descriptor.sAddressMode = descriptor.tAddressMode = descriptor.rAddressMode = address;
    char label[64];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", entry.filter, entry.wrap);
    descriptor.label = label;
    MTLRef<MTLSamplerState> sampler = MTLRef<MTLSamplerState>::adopt(m_Device->newSamplerStateWithDescriptor(descriptor));
    // Taken before the move below, which empties the local reference.
    MTLSamplerState* raw = sampler.get();
    m_Samplers.emplace(key, std::move(sampler));
    return raw;
}

// The result tells SetTextures whether to record the id for the slot. An unregistered id returns
// false, which leaves both the slot and its record as they were.
bool GfxDeviceMetal::BindTexture(int stage, int textureSlot, int, TextureID texture, MTLRenderCommandEncoder* encoder)
{
    const MetalTextureEntry* entry = EntryOf(texture);
    if (entry == nullptr || textureSlot < 0)
        return false;
    MTLSamplerState* sampler = GetSamplerState(*entry);
    const uint64_t slot = static_cast<uint64_t>(textureSlot);
    // With no render encoder open, the vertex and fragment stages fall through to the final return
    // true. The id is then still recorded, and RebindTextures can apply it once an encoder exists.
    if (stage == kStageFragment && encoder != nullptr)
    {
        encoder->setFragmentTexture(entry->texture, slot);
        encoder->setFragmentSamplerState(sampler, slot);
    }
    else if (stage == kStageVertex && encoder != nullptr)
    {
        encoder->setVertexTexture(entry->texture, slot);
        encoder->setVertexSamplerState(sampler, slot);
    }
    else if (stage == kStageCompute)
    {
        MTLComputeCommandEncoder* compute = GetMetalComputeEncoder();
        // Compute bindings are not replayed by RebindTextures, so a missing encoder reports
        // failure. The record stays unchanged and the next SetTextures call tries again.
        if (compute == nullptr)
            return false;
        compute->setTexture(entry->texture, slot);
        compute->setSamplerState(sampler, slot);
    }
    return true;
}

void GfxDeviceMetal::SetTextures(int stage, int count, const TextureBinding* bindings)
{
    if (stage < 0 || stage >= kMetalTextureStages)
        return;
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    for (int i = 0; i < count; ++i)
    {
        const TextureBinding& binding = bindings[i];
        if (binding.bindingIndex < 0 || binding.bindingIndex >= kMetalTextureSlots)
            continue;
        TextureID& bound = m_BoundTextures[stage][binding.bindingIndex];
        // An id already in the slot is skipped unless m_TextureRebind forces the bind. The record
        // is written only after BindTexture succeeds, so a failed bind is not mistaken for a done
        // one.
        if ((m_TextureRebind || bound != binding.texture) &&
            BindTexture(stage, binding.bindingIndex, binding.samplerIndex, binding.texture, encoder))
            bound = binding.texture;
    }
}

// Changes the records only; whatever the current encoder holds stays bound there. The empty id
// written here is what RebindTextures skips.
void GfxDeviceMetal::ForgetBoundTexture(TextureID texture)
{
    for (auto& stage : m_BoundTextures)
        for (TextureID& bound : stage)
            if (bound == texture)
                bound = TextureID{};
}

void GfxDeviceMetal::RebindTextures()
{
    // A new Metal encoder starts without any bindings, so each recorded vertex and fragment slot
    // has to be set again. The sampler index passed along is ignored by BindTexture, which uses
    // the texture slot for both.
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    for (int stage = kStageVertex; stage <= kStageFragment; ++stage)
        for (int slot = 0; slot < kMetalTextureSlots; ++slot)
            if (m_BoundTextures[stage][slot] != 0)
                BindTexture(stage, slot, slot, m_BoundTextures[stage][slot], encoder);
}

// --- Uploads ---

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                                     int format, int mipCount, uint32_t, int, int colorSpace)
{
    if (width == 0 || height == 0)
        return;
    // A stride of 0 is enough for a single slice, because UploadTextureData uses the computed
    // chain size in its place.
    UploadTextureData(texture, dimension, format, data, size, 0, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format,
                                       int mipCount, uint32_t, int colorSpace)
{
    // faceSize is the distance from one face's first byte to the next, and each face carries its
    // own mip chain.
    UploadTextureData(texture, kTexDimCube, format, data, size, static_cast<size_t>(faceSize), width, width, kCubeFaces, mipCount,
                      colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                                     int format, int mipCount, uint32_t)
{
    // Depth planes lie inside each mip level and are not slices, so no stride is given. Color
    // space 0 selects the linear pixel format.
    UploadTextureData(texture, kTexDim3D, format, data, size, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                                          int depth, int format, int mipCount, uint32_t, int colorSpace)
{
    // A depth of 0 or less gives a size of 0, which the size check in UploadTextureData then
    // refuses.
    UploadTextureData(texture, kTexDim2DArray, format, data, elementSize * static_cast<size_t>(std::max(depth, 0)), elementSize,
                      width, height, depth, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count,
                                            int format, int mipCount, uint32_t, int colorSpace)
{
    // count is a number of faces, not of cubes: 12 faces make an array of 2 cubes.
    UploadTextureData(texture, kTexDimCubeArray, format, data, faceSize * static_cast<size_t>(std::max(count, 0)), faceSize, width,
                      width, count, mipCount, colorSpace);
}

// 1. Decompressed formats become RGBA32 with a warning; the others take the table's upload and pixel
//    format. 2. Levels below the format's smallest side are left out. 3. The texture is made on the
//    first upload (a later one fills it). 4. Every slice, level and depth plane is converted when the
//    upload format differs and copied in; the caller's bytes must hold all of them.
void GfxDeviceMetal::UploadTextureData(TextureID id, int dimension, int format, const uint8_t* data, size_t size,
                                       size_t sliceStride, int width, int height, int depthOrSlices, int mipCount, int colorSpace)
{
    const TextureDataHooks& hooks = GetTextureDataHooks();
    const bool sRGB = colorSpace == kColorSpaceSRGB;
    const bool isArray = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    const bool decompress = hooks.isUnsupportedCompressedFormat != nullptr && hooks.isUnsupportedCompressedFormat(format);
    int uploadFormat = kFormatRGBA32;
    MTLPixelFormat pixelFormat = sRGB ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    if (decompress)
    {
        if (hooks.printDecompressionWarning != nullptr)
            hooks.printDecompressionWarning(format);
        // BC6H keeps its range in half floats where they can be sampled.
        if (format == kFormatBC6H && GetGraphicsCaps().textureFormatSupported[kFormatRGBAHalf])
        {
            uploadFormat = kFormatRGBAHalf;
            pixelFormat = MTLPixelFormatRGBA16Float;
        }
    }
    else
        pixelFormat = MetalTexturePixelFormat(format, sRGB, &uploadFormat);
    // Decompressed images have no smallest side, so they are counted as RGBA32 even when they
    // become half floats. The outer min keeps the result within the levels the caller supplied.
    const int levels = std::min(MetalUploadLevelCount(decompress ? kFormatRGBA32 : uploadFormat, dimension, mipCount),
                                std::max(mipCount, 1));
    const int depth = dimension == kTexDim3D ? std::max(depthOrSlices, 1) : 1;
    const int slices = dimension == kTexDimCube ? kCubeFaces : isArray ? std::max(depthOrSlices, 1) : 1;
    if (width <= 0 || height <= 0 || data == nullptr)
        return;

    // The caller's bytes must hold every level of every slice.
    const size_t chain = ChainBytes(width, height, depth, format, std::max(mipCount, 1));
    // Slices may be padded, so the stride can exceed the chain, but the last slice needs no
    // padding. With a chain of 64, a stride of 80 and 3 slices, 80 * 2 + 64 = 224 bytes are
    // enough.
    const size_t stride = slices > 1 ? sliceStride : chain;
    const bool stridesHold = slices == 1 || sliceStride >= chain;
    if (chain == 0 || !stridesHold || size < stride * static_cast<size_t>(slices - 1) + chain)
    {
        ConsolePrintf("Metal: Texture upload of %zu bytes refused: %dx%dx%d of format %d with %d mips and %d slices needs %zu bytes\n",
                      size, width, height, depth, format, std::max(mipCount, 1), slices,
                      chain == 0 ? size_t{0} : (slices > 1 ? std::max(sliceStride, chain) : chain) * static_cast<size_t>(slices - 1) + chain);
        return;
    }

    // An existing texture is filled as it is. Its size, format and level count were fixed when it
    // was made, and the descriptor below is not looked at again.
    MTLTexture* texture = GetMetalTexture(id);
    if (texture == nullptr)
    {
        MTLTextureDescriptor descriptor;
        descriptor.textureType = TextureTypeOf(dimension);
        descriptor.pixelFormat = pixelFormat;
        descriptor.width = static_cast<uint64_t>(width);
        descriptor.height = static_cast<uint64_t>(height);
        descriptor.depth = static_cast<uint64_t>(depth);
        // Metal counts whole cubes here, while the slice index given to replaceRegion further down
        // counts faces.
        descriptor.arrayLength = dimension == kTexDim2DArray ? static_cast<uint64_t>(slices)
                                 : dimension == kTexDimCubeArray ? static_cast<uint64_t>(std::max(slices / kCubeFaces, 1))
                                                                 : 1;
        descriptor.mipmapLevelCount = static_cast<uint64_t>(levels);
        MTLRef<MTLTexture> made = MTLRef<MTLTexture>::adopt(pixelFormat == MTLPixelFormatInvalid ? nullptr : m_Device->newTextureWithDescriptor(descriptor));
        if (!made)
        {
            ConsolePrintf("Metal: Error creating a %dx%d texture of format %d\n", width, height, format);
            // An entry may exist without a texture, for instance when null was registered for the
            // id. It is dropped so that the id reads as unregistered after the failure.
            UnregisterNativeTexture(id);
            return;
        }
        RegisterNativeTextureMetal(id, made.get());
        texture = made.get();
    }

    const bool converting = decompress || uploadFormat != format;
    if (converting && (decompress ? hooks.decompressImage == nullptr : hooks.convertImage == nullptr))
    {
        ConsolePrintf("Metal: Texture format %d cannot be converted for upload\n", format);
        return;
    }
    dynamic_array<uint8_t> converted(MemoryLabel::TempAlloc);
    // One buffer serves all images of the upload. It is sized for a plane of level 0, and the
    // later levels are no larger.
    if (converting)
        converted.resize_uninitialized(ImageBytes(width, height, uploadFormat));
    for (int k = 0; k < slices; ++k)
    {
        // Restarts from the stride for each slice, so padding after the previous chain is stepped
        // over.
        const uint8_t* source = data + stride * static_cast<size_t>(k);
        // Runs over all the supplied levels and not only the uploaded ones, to keep source in step
        // with the caller's layout.
        for (int i = 0; i < std::max(mipCount, 1); ++i)
        {
            const int w = std::max(width >> i, 1), h = std::max(height >> i, 1), d = std::max(depth >> i, 1);
            const size_t sourceImage = ImageBytes(w, h, format);
            const size_t rowBytes = ImageBytes(w, 1, uploadFormat);
            // source advances in the loop header so that both continue statements below still move
            // past the image they skip.
            for (int z = 0; z < d; ++z, source += sourceImage)
            {
                if (i >= levels)
                    continue; // below the smallest side: neither made nor uploaded
                const uint8_t* bytes = source;
                if (converting)
                {
                    const bool done = decompress ? hooks.decompressImage(format, w, h, source, sourceImage, converted.data())
                                                 : hooks.convertImage(w, h, format, source, uploadFormat, converted.data());
                    if (!done)
                    {
                        // Say so rather than leave an empty texture unexplained.
                        ConsolePrintf("Metal: Texture format %d could not be converted for upload; level %d stays empty\n", format, i);
                        continue;
                    }
                    bytes = converted.data();
                }
                // Covers one whole depth plane of the level. z stays 0 except for 3D textures,
                // where d can be above 1.
                MTLRegion region = MTLRegionMake2D(0, 0, static_cast<uint64_t>(w), static_cast<uint64_t>(h));
                region.origin.z = static_cast<uint64_t>(z);
                texture->replaceRegion(region, static_cast<uint64_t>(i), static_cast<uint64_t>(k), bytes, rowBytes);
            }
        }
    }
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                            int height, int format, int)
{
    // Writes to slice 0 only and copies the bytes unconverted, so they must already be in the
    // layout the texture holds. A texture first uploaded in format 3, for example, holds format 4
    // data.
    MTLTexture* native = GetMetalTexture(texture);
    if (native == nullptr || data == nullptr || width <= 0 || height <= 0 || mip < 0 || x < 0 || y < 0)
        return;
    // A row of a block-compressed format is a row of blocks.
    const size_t rowBytes = ImageBytes(width, 1, format);
    const size_t needed = ImageBytes(width, height, format);
    if (rowBytes == 0 || size < needed)
    {
        ConsolePrintf("Metal: Texture sub-upload of %zu bytes refused: %dx%d of format %d needs %zu bytes\n", size, width, height, format,
                      needed);
        return;
    }
    // The layer refuses a region outside the level, so nothing lands past the texture.
    native->replaceRegion(MTLRegionMake2D(static_cast<uint64_t>(x), static_cast<uint64_t>(y), static_cast<uint64_t>(width),
                                          static_cast<uint64_t>(height)),
                          static_cast<uint64_t>(mip), 0, data, rowBytes);
}
