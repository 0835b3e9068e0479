// The GLES device's texture operations: binding, sampler parameters, uploads with format fallbacks and
// CPU decompression, sub-rectangle updates, copies, native registration, deletion and names.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Formats/TextureUploadCheck.h"

namespace
{

constexpr int kColorSpaceLinear = 0;
// Uploads compare against this value alone, so any other colour space number is handled as linear.
constexpr int kColorSpaceSRGB = 1;

bool IsSupported(TextureFormat format)
{
    // The range test comes first because the format arrives from callers as a plain number and
    // indexes the caps table.
    return format >= 0 && format < GraphicsCaps::kTextureFormatCount && GetGraphicsCaps().textureFormatSupported[format];
}

// A compressed format the device cannot sample is decoded on the CPU.
bool NeedsDecompression(TextureFormat format)
{
    // Uncompressed formats the device lacks are not caught here; GetUploadFormat's switch picks
    // their replacement.
    return IsCompressedTextureFormat(format) && !IsSupported(format);
}

// What the data is uploaded as: the source format, or the nearest format the device takes.
TextureFormat GetUploadFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // BC6H holds high-range values, so it decodes to half floats where the device takes them;
    // RGBA32 would cut off everything above 1. Other compressed formats decode to RGBA32.
    if (NeedsDecompression(format))
        return format == kTexFormatBC6H && caps.textureFormatSupported[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf : kTexFormatRGBA32;
    switch (format)
    {
    // The ARGB orders are always rewritten to their RGBA counterpart of the same pixel size;
    // ConvertLevel's blit moves the channels.
    case kTexFormatARGB4444: return kTexFormatRGBA4444;
    case kTexFormatARGB32: return kTexFormatRGBA32;
    case kTexFormatARGBFloat:
        // Tried in order of precision kept: the format itself, the reordered float format, then
        // RGBA32, which loses the float range.
        return IsSupported(format) ? format : IsSupported(kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    case kTexFormatBGR24: return kTexFormatRGB24;
    case kTexFormatBGRA32: return IsSupported(format) ? format : kTexFormatRGBA32;
    case kTexFormatAlpha8:
        // Expanded to RGBA32 just on desktop levels without full swizzle. Elsewhere it stays one
        // byte per pixel, and with full swizzle Upload sets the channel mapping.
        return caps.gles.textureSwizzleMode != kGLESSwizzleFull && IsDesktopGLLevel(caps.glesContextLevel) ? kTexFormatRGBA32 : format;
    default: return format;
    }
}

// Converts one level (one slice) from the source format into the upload format.
void ConvertLevel(TextureFormat source, TextureFormat destination, int width, int height, const uint8_t* data, size_t size,
                  uint8_t* out, int outWidth, int outHeight)
{
    if (NeedsDecompression(source))
    {
        DecompressNativeTextureFormat(source, width, height, data, size, outWidth, outHeight, out);
        // For these two formats the bytes of each decoded pixel are turned round, 0 1 2 3 becoming
        // 3 2 1 0, to bring them into the RGBA32 order that is uploaded.
        if (source == kTexFormatDXT3 || source == kTexFormatDXT5)
        {
            // Counts bytes, not pixels: a 4 x 4 level has 64 bytes, and the last pixel starts at
            // 60.
            for (size_t i = 0; i + 4 <= static_cast<size_t>(outWidth) * outHeight * 4; i += 4)
                std::reverse(out + i, out + i + 4);
        }
        return;
    }
    // Views over the caller's memory, with tightly packed rows on both sides. The source is just
    // read, so the const_cast is needed for the constructor alone. This branch converts at width x
    // height and does not look at the out sizes.
    ImageView from(width, height, static_cast<int>(GetRowSizeInBytes(width, source)), source, const_cast<uint8_t*>(data));
    ImageView to(width, height, static_cast<int>(GetRowSizeInBytes(width, destination)), destination, out);
    to.Blit(from, kImageBlitCopy);
}

// The common form into which the upload entry points translate their arguments. A 2D texture is
// one element with stride 0, a cube six elements one face size apart, and a 3D texture one element
// with a depth. The data is borrowed for the length of the call.
struct UploadJob
{
    TextureFormat format;
    const uint8_t* data;
    size_t dataSize;
    size_t elementStride; // bytes per face or slice; 0: one chain
    int width, height, depth;
    int mipCount;
    int colorSpace;
    int elements; // faces (6 per cube) or slices
};

GLESTexture::UploadRequest MakeUploadRequest(const UploadJob& job, int dimension)
{
    // Holds what decides the check and the format choice, but neither the data pointer nor its
    // size. Two equal requests therefore mean the same kind of upload with possibly new pixels;
    // CheckAndUpload compares the size separately.
    GLESTexture::UploadRequest request;
    request.format = job.format;
    request.dimension = dimension;
    request.colorSpace = job.colorSpace;
    request.width = job.width;
    request.height = job.height;
    request.depth = job.depth;
    request.mipCount = job.mipCount;
    request.elements = job.elements;
    request.elementStride = job.elementStride;
    return request;
}

// Returns the least data the job's sizes need, 0 when it is refused (the error is logged).
size_t CheckUpload(const UploadJob& job)
{
    TextureUploadRequest request;
    request.format = job.format;
    request.width = job.width;
    request.height = job.height;
    request.depth = job.depth;
    request.mipCount = job.mipCount;
    request.elements = job.elements;
    request.elementStride = job.elementStride;
    request.dataSize = job.dataSize;
    size_t chain = 0;
    // Null data is reported as too short without running the check, so chain stays 0 in that case.
    const TextureUploadCheckResult result = job.data == nullptr ? kTextureUploadShortData : CheckTextureUpload(request, &chain);
    if (result == kTextureUploadOK)
    {
        const size_t stride = job.elementStride != 0 ? job.elementStride : chain;
        // The last element needs just its own mip chain, not the padding up to the next stride.
        // Six faces 1000 bytes apart with a chain of 900 need 5 * 1000 + 900 = 5900 bytes.
        return (static_cast<size_t>(job.elements) - 1) * stride + chain;
    }
    char line[256];
    std::snprintf(line, sizeof(line), "%s (format %d, %dx%dx%d, %d mips, %zu bytes)", GetTextureUploadCheckMessage(result),
                  job.format, job.width, job.height, job.depth, job.mipCount, job.dataSize);
    ErrorString(line);
    // CheckAndUpload takes 0 as "refused" and leaves before it creates or changes a record.
    return 0;
}

// Uploads every element and level; returns the bytes uploaded in the upload format. A repeat of the
// texture's last plain upload skips the format resolution: it depends on the format and colour space
// alone, and ended in no conversion, swizzle or warning.
size_t Upload(GLESApiLayer& api, DeviceStateGLES& state, GLESTexture& texture, const UploadJob& job, bool repeat)
{
    const int dimension = texture.dimension;

    // The swizzle call below names a dimension, not a texture, so it acts on what is bound here.
    BindTextureUnitGLES(api, &state, texture.name, dimension, 0, kSamplerKindNone);

    TextureFormat uploadFormat = job.format;
    // On a repeat these starting values are final: the job's own format and the row stored by the
    // earlier upload. That holds because a request stays on the record just when its upload was
    // plain.
    uint32_t row = texture.lastUploadRow;
    bool plain = repeat;
    if (!repeat)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool sRGB = job.colorSpace == kColorSpaceSRGB;
        // 3. before 2: a format converted on the CPU already has its channels in place, and a swizzle on
        // top would swap them back when sampled.
        uploadFormat = GetUploadFormat(job.format);
        // Requires that the format was left alone. BGRA32 on a device that lacks it has already
        // been reordered to RGBA32 and gets no swizzle, while a supported BGRA32 with full swizzle
        // does.
        const bool swizzle = caps.gles.textureSwizzleMode == kGLESSwizzleFull && uploadFormat == job.format &&
                             (job.format == kTexFormatAlpha8 || job.format == kTexFormatBGR24 || job.format == kTexFormatR16 ||
                              job.format == kTexFormatBGRA32);
        if (swizzle)
            SetTextureSwizzleGLES(api, dimension, static_cast<int>(api.translator->GetTextureFormatDesc(job.format, sRGB).swizzle));
        const bool decompress = NeedsDecompression(job.format);
        if (decompress)
            PrintTextureDecompressionWarning(job.format);
        row = api.translator->GetTextureFormatRow(uploadFormat, sRGB);
        // A format without a GL row (YUY2) would only make GL raise an error: refused before GL sees it.
        if (api.translator->GetFormatDesc(row).internalFormat == 0)
        {
            char line[128];
            std::snprintf(line, sizeof(line), "Texture upload refused: texture format %d has no GL format on this device", job.format);
            ErrorString(line);
            // Leaves before any size or storage field of the record is touched; the 0 makes the
            // caller forget the stored request.
            return 0;
        }
        // Plain means the source bytes went to GL untouched and no sampling state was set, which
        // is the condition for skipping this block next time.
        plain = uploadFormat == job.format && !swizzle && !decompress;
        texture.lastUploadRow = row;
    }

    // 4.-5. Storage that an earlier upload made for the same row, size and mips is kept as it is: asking
    // GL again costs a query per upload and changes nothing.
    const bool isArray = dimension == 5 || dimension == 6;
    // What depth means varies with the dimension: 6 for a cube, the number of slices or faces for
    // arrays (48 for 8 cubes), and the real depth for 3D. CopyTexture later reads it as a layer
    // count.
    const int storageDepth = dimension == 4 ? 6 : isArray ? job.elements : job.depth;
    // Must run before the fields are overwritten below. The record's mip count can be lower than
    // the job's, because the allocation returns its own count, so the comparison uses the mips in
    // use and not the number asked for.
    const bool sameStorage = texture.hasUploadStorage && texture.formatRow == row && texture.width == job.width &&
                             texture.height == job.height && texture.depth == storageDepth &&
                             texture.mipCount == std::min(ComputeMipsInUse(row, dimension, job.mipCount), job.mipCount);
    texture.formatRow = row;
    texture.width = job.width;
    texture.height = job.height;
    texture.depth = storageDepth;
    if (!sameStorage)
    {
        // The job's count stands for storage that is not allocated up front, where the levels come
        // into being as they are uploaded. Arrays are allocated in any case, since the loop below
        // fills them one slice or face at a time.
        texture.mipCount = job.mipCount;
        if (isArray || (api.translator->GetFormatDesc(row).flags & kGLFormatImmutable) != 0)
            texture.mipCount = AllocateTextureStorageGLES(api, texture.name, dimension, row, job.mipCount, job.width, job.height,
                                                          isArray ? job.elements : job.depth);
    }
    texture.hasUploadStorage = true;
    // Stays within the levels the data holds, so the loop cannot read past an element's chain even
    // when the record's count differs.
    const int levels = std::clamp(texture.mipCount, 1, job.mipCount);

    // 6. One scratch level, big enough for the largest level in the upload format.
    uint8_t* scratch = nullptr;
    if (uploadFormat != job.format)
    {
        // Keeps a level smaller than one block of the upload format from being given less than a
        // whole block.
        const int blockEdge = std::max(GetTextureFormatMinimumMipSize(uploadFormat), 1);
        // A 3D level is converted whole before it is uploaded, so its slices must fit together: 64
        // x 64 x 16 in RGBA32 takes 262,144 bytes. Later levels are smaller and reuse the same
        // memory.
        const size_t bytes = ComputeTextureSize(std::max(job.width, blockEdge), std::max(job.height, blockEdge), uploadFormat) *
                             static_cast<size_t>(dimension == 3 ? job.depth : 1);
        scratch = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes + 16));
        // Cleared so that bytes the conversion does not write hold a known value when GL reads
        // them.
        std::memset(scratch, 0, bytes + 16);
    }

    size_t uploaded = 0;
    const size_t stride = job.elementStride;
    for (int element = 0; element < job.elements; ++element)
    {
        // Each element starts from its stride and not from where the previous one ended, so levels
        // skipped at the end of a chain do not shift the next face or slice. With stride 0 there
        // is a single element.
        const uint8_t* source = job.data + stride * static_cast<size_t>(element);
        for (int level = 0; level < levels; ++level)
        {
            // Sides stop at 1: a 256 x 64 texture has a level 7 of 2 x 1. Just 3D textures shrink
            // in depth as well; array slices keep their number.
            const int w = std::max(job.width >> level, 1);
            const int h = std::max(job.height >> level, 1);
            const int d = dimension == 3 ? std::max(job.depth >> level, 1) : 1;
            const size_t sourceSlice = ComputeTextureSize(w, h, job.format);
            const uint8_t* pixels = source;
            size_t size = sourceSlice * static_cast<size_t>(d);
            if (scratch != nullptr)
            {
                const size_t outSlice = ComputeTextureSize(w, h, uploadFormat);
                // Source and scratch advance by different slice sizes, because the two formats
                // take different space.
                for (int z = 0; z < d; ++z)
                    ConvertLevel(job.format, uploadFormat, w, h, source + sourceSlice * static_cast<size_t>(z), sourceSlice,
                                 scratch + outSlice * static_cast<size_t>(z), w, h);
                pixels = scratch;
                size = outSlice * static_cast<size_t>(d);
            }
            // The element selects the cube face or the array slice. Arrays pass a depth of 1 since
            // one slice is sent at a time, while a 3D level goes in one call with all its slices.
            UploadTextureImageGLES(api, texture.name, dimension, dimension == 4 || isArray ? element : 0, row, level, w, h,
                                   isArray ? 1 : d, size, pixels);
            uploaded += size;
            // Advances by the size in the source format. Using the converted size held in size
            // would leave the chain as soon as a conversion takes place.
            source += sourceSlice * static_cast<size_t>(d);
        }
    }
    if (scratch != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, scratch);
    // A repeat would send the job's bytes unconverted under the stored row, so a converted or
    // swizzled upload must not be remembered.
    if (!plain)
        texture.lastUpload = GLESTexture::UploadRequest{};
    return uploaded;
}

void PrepareRecord(DeviceStateGLES& state, GLESTexture& texture, int dimension)
{
    // Set before Upload, which takes the dimension from the record. The barrier makes earlier
    // shader writes to the texture finish before the new data arrives.
    texture.dimension = dimension;
    state.RequestBarrier(kBarrierTextureUpdate, texture.lastWrite);
}

// The check, the record and the upload. A texture updated again with the request its last plain
// upload passed, and with as much data, is not checked again: the check reads nothing else.
void CheckAndUpload(GLESApiLayer& api, DeviceStateGLES& state, TextureID id, int dimension, const UploadJob& job)
{
    const GLESTexture::UploadRequest request = MakeUploadRequest(job, dimension);
    GLESTexture* record = FindTextureGLES(id);
    // All conditions must hold: a live GL name, data, an equal request and at least as many bytes
    // as the earlier check asked for. A shorter buffer goes through the full check again and is
    // refused there if it is too small.
    const bool repeat = record != nullptr && record->name != 0 && job.data != nullptr && record->lastUpload == request &&
                        job.dataSize >= record->lastUploadBytes;
    const size_t needed = repeat ? record->lastUploadBytes : CheckUpload(job);
    if (needed == 0)
        return;
    // Created after the check, so a refused upload leaves no new record or GL texture behind.
    if (!repeat)
        record = FindOrCreateTextureGLES(api, id, dimension);
    if (record == nullptr)
        return;
    PrepareRecord(state, *record, dimension);
    // Stored before the upload, which drops it again when the upload was not plain.
    record->lastUpload = request;
    // Stores the bytes needed, not the bytes given. If 5900 were needed and 6000 passed, a later
    // upload with 5900 still counts as a repeat.
    record->lastUploadBytes = needed;
    // Nothing was uploaded, so the request stored just above must not let the next call skip the
    // check.
    if (Upload(api, state, *record, job, repeat) == 0)
        record->lastUpload = GLESTexture::UploadRequest{};
}

// The copy check: both textures exist in GL and their formats copy block for block.
bool CheckCopy(GLESApiLayer& api, const GLESTexture* source, const GLESTexture* destination)
{
    // Callers read both records right after a true result, so null and nameless records have to
    // end here.
    if (source == nullptr || source->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    const GLFormatDesc& from = api.translator->GetFormatDesc(source->formatRow);
    const GLFormatDesc& to = api.translator->GetFormatDesc(destination->formatRow);
    // GL copies images as raw blocks without converting them. Different formats pass if their
    // blocks have equal size, and the bits are then read in the destination's format.
    if (from.blockSize != to.blockSize)
    {
        char line[256];
        std::snprintf(line, sizeof(line),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, "
                      "blockSize=%i ; dst=%i, blockSize=%i)",
                      static_cast<int>(from.internalFormat), static_cast<int>(from.blockSize),
                      static_cast<int>(to.internalFormat), static_cast<int>(to.blockSize));
        ErrorString(line);
        return false;
    }
    return true;
}
} // namespace

void GfxDeviceGLES::SetTextures(int, int count, const TextureBinding* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        // An id without a record binds name 0 as a 2D texture, which clears that slot rather than
        // leaving the previous texture in it.
        const GLESTexture* texture = FindTextureGLES(bindings[i].texture);
        // The barrier is requested here, not issued at once as BarrierNow does for resolves,
        // because binding a texture does not read it yet.
        if (texture != nullptr)
            m_State.RequestBarrier(kBarrierTextureFetch, texture->lastWrite);
        BindTextureUnitGLES(m_Api, &m_State, texture != nullptr ? texture->name : 0, texture != nullptr ? texture->dimension : 2,
                            bindings[i].bindingIndex, kSamplerKindNone);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                     bool hasMipMaps, int, float mipBias, int compareMode)
{
    if (dimension < 2 || dimension > 6)
        return;
    // Creates the texture when it does not exist yet, so parameters may be set before the first
    // upload.
    GLESTexture* record = FindOrCreateTextureGLES(m_Api, texture, dimension);
    if (record == nullptr)
        return;
    // The parameter call is given a dimension and no texture name, so the texture has to be bound
    // first. Both calls use the record's dimension, which may differ from the argument for an
    // existing record.
    BindTextureUnitGLES(m_Api, &m_State, record->name, record->dimension, 0, kSamplerKindNone);
    // Without mips there is no level to blend towards: trilinear samples as bilinear.
    const int filter = filterMode == 2 && !hasMipMaps ? 1 : filterMode;
    SetTextureParamsGLES(m_Api, record->dimension, filter, wrapMode, anisoLevel, hasMipMaps, compareMode, mipBias, 0);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension)
{
    GLESTexture* record = GetOrCreateGLESTexture(texture);
    if (record == nullptr)
        return;
    // The handle carries the GL name as its value and is not an address to follow;
    // GetNativeTexturePointer does the reverse. Size, row and mip count of the record are not set
    // here.
    record->name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    record->dimension = dimension;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    GLESTexture* record = FindTextureGLES(texture);
    if (record == nullptr)
        return;
    // Removed from the map before it is freed, so no lookup can return the dead record. The GL
    // texture itself is not deleted here, as its name came from outside.
    GetTextureIdMap()->Erase(texture);
    TAVIX_DELETE(record, MemoryLabel::GfxDevice);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                                    int format, int mipCount, uint32_t, int, int colorSpace)
{
    // One element with stride 0: the data is a single mip chain, and size is the number of bytes
    // the check measures it against.
    const UploadJob job{format, data, size, 0, width, height, 1, mipCount, colorSpace, 1};
    CheckAndUpload(m_Api, m_State, texture, dimension, job);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format,
                                      int mipCount, uint32_t, int colorSpace)
{
    // The clamp keeps a negative face size from turning into a huge unsigned stride.
    const UploadJob job{format, data, size, static_cast<size_t>(std::max(faceSize, 0)), width, width, 1, mipCount, colorSpace, 6};
    // Refused here because a stride of 0 means "one chain" to the check, which would then not
    // measure the six faces as separate blocks.
    if (faceSize <= 0)
    {
        ErrorString(GetTextureUploadCheckMessage(kTextureUploadShortData));
        return;
    }
    CheckAndUpload(m_Api, m_State, texture, 4, job);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                                    int format, int mipCount, uint32_t)
{
    // The slices count as depth, not as elements, so they shrink with each mip. The interface has
    // no colour space for 3D textures, so they are uploaded as linear.
    const UploadJob job{format, data, size, 0, width, height, depth, mipCount, kColorSpaceLinear, 1};
    CheckAndUpload(m_Api, m_State, texture, 3, job);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height,
                                         int depth, int format, int mipCount, uint32_t, int colorSpace)
{
    // The interface passes no total: the caller holds a whole slice stride per slice.
    const size_t total = depth > 0 && elementSize <= SIZE_MAX / static_cast<size_t>(depth) ? elementSize * static_cast<size_t>(depth) : 0;
    // The slices become elements and the job's depth stays 1, so each slice has its own full mip
    // chain. A total of 0 stands for a depth below 1 or a product that would overflow, and gives
    // the check no bytes to work with.
    const UploadJob job{format, data, total, elementSize, width, height, 1, mipCount, colorSpace, depth};
    CheckAndUpload(m_Api, m_State, texture, 5, job);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count,
                                           int format, int mipCount, uint32_t, int colorSpace)
{
    // GL counts the layers of a cube array in faces: 4 cubes make 24. Dividing the limit before
    // multiplying keeps count * 6 from overflowing; a count out of range becomes 0 faces and with
    // it a total of 0.
    const int faces = count > 0 && count <= kMaxTextureUploadElements / 6 ? count * 6 : 0;
    const size_t total = faceSize * static_cast<size_t>(faces);
    const UploadJob job{format, data, total, faceSize, width, width, 1, mipCount, colorSpace, faces};
    CheckAndUpload(m_Api, m_State, texture, 6, job);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                           int height, int format, int colorSpace)
{
    // Depth, mips and elements keep their defaults, as the data is one rectangle of one level.
    TextureUploadRequest request;
    request.format = format;
    request.width = width;
    request.height = height;
    request.dataSize = size;
    const TextureUploadCheckResult result = data == nullptr ? kTextureUploadShortData : CheckTextureUpload(request);
    // A negative mip or origin is no part of the request, so it is tested here and reported as a
    // bad size when the check itself passed.
    if (result != kTextureUploadOK || mip < 0 || x < 0 || y < 0)
    {
        ErrorString(GetTextureUploadCheckMessage(result != kTextureUploadOK ? result : kTextureUploadBadSize));
        return;
    }
    GLESTexture* record = FindOrCreateTextureGLES(m_Api, texture, 2);
    if (record == nullptr)
        return;
    m_State.RequestBarrier(kBarrierTextureUpdate, record->lastWrite);
    // Picks the same replacement format as a full upload, so that a patch ends up in the layout
    // the texture was created with. No swizzle is set here; the one from the full upload stays in
    // force.
    const TextureFormat uploadFormat = GetUploadFormat(format);
    const uint32_t row = m_Api.translator->GetTextureFormatRow(uploadFormat, colorSpace == kColorSpaceSRGB);
    BindTextureUnitGLES(m_Api, &m_State, record->name, 2, 0, kSamplerKindNone);
    if (uploadFormat == format)
    {
        // The caller's bytes go to GL directly, with the size computed from the rectangle, which
        // may be less than the size passed in.
        UploadTextureSubImageGLES(m_Api, record->name, 2, row, mip, x, y, 0, width, height, 1,
                                  ComputeTextureSize(width, height, format), data);
        return;
    }
    const int edge = std::max(GetTextureFormatMinimumMipSize(uploadFormat), 1);
    // Sized as in Upload, for the rectangle alone: a 2 x 2 patch with an edge of 4 still gets a 4
    // x 4 block.
    const size_t bytes = ComputeTextureSize(std::max(width, edge), std::max(height, edge), uploadFormat);
    uint8_t* scratch = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes + 16));
    std::memset(scratch, 0, bytes + 16);
    ConvertLevel(format, uploadFormat, width, height, data, size, scratch, width, height);
    UploadTextureSubImageGLES(m_Api, record->name, 2, row, mip, x, y, 0, width, height, 1,
                              ComputeTextureSize(width, height, uploadFormat), scratch);
    TAVIX_FREE(MemoryLabel::TempAlloc, scratch);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    DeleteGLESTexture(m_Api, texture);
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const GLESTexture* from = FindTextureGLES(source);
    const GLESTexture* to = FindTextureGLES(destination);
    if (!CheckCopy(m_Api, from, to))
        return;
    // Copies level 0. A 3D texture passes its slices as depth with one layer; the others pass a
    // depth of 1 and their slices or faces as layers, so a cube uploaded here copies 6.
    const bool layered = from->dimension != 3;
    CopyImageGLES(m_Api, from->name, from->dimension, 0, 0, 0, 0, to->name, to->dimension, 0, 0, 0, 0, from->width, from->height,
                  layered ? 1 : from->depth, layered ? from->depth : 1, 1);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                                       int destinationElement, int destinationMip, int)
{
    const GLESTexture* from = FindTextureGLES(source);
    const GLESTexture* to = FindTextureGLES(destination);
    if (!CheckCopy(m_Api, from, to))
        return;
    // Keeps the shifts below defined, since shifting an int by 32 or more is not. The size comes
    // from the source level: 1024 wide at mip 3 gives 128. The copy itself receives the mip as
    // passed in.
    const int mip = std::clamp(sourceMip, 0, 31);
    CopyImageGLES(m_Api, from->name, from->dimension, sourceMip, 0, 0, sourceElement, to->name, to->dimension, destinationMip, 0, 0,
                  destinationElement, std::max(from->width >> mip, 1), std::max(from->height >> mip, 1), 1, 1, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int, int sourceX, int sourceY, int width,
                                      int height, TextureID destination, int destinationElement, int destinationMip, int,
                                      int destinationX, int destinationY)
{
    const GLESTexture* from = FindTextureGLES(source);
    const GLESTexture* to = FindTextureGLES(destination);
    if (!CheckCopy(m_Api, from, to))
        return;
    // The rectangle goes through as given and is not clipped to either level, so the caller must
    // keep it inside both.
    CopyImageGLES(m_Api, from->name, from->dimension, sourceMip, sourceX, sourceY, sourceElement, to->name, to->dimension,
                  destinationMip, destinationX, destinationY, destinationElement, width, height, 1, 1, 1);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GLESTexture* record = FindTextureGLES(texture);
    if (record == nullptr || name == nullptr)
        return;
    // The label kind is the same value that SetRenderSurfaceName calls kLabelTexture.
    SetObjectLabel(m_Api, 7, record->name, -1, name);
}

NativeHandle GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GLESTexture* record = FindTextureGLES(texture);
    // The GL name widened to pointer size. Callers may cast it back to a number but must not
    // follow it; null means the id has no record.
    return record != nullptr ? reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(record->name)) : nullptr;
}

SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                                     int colorSpace)
{
    if (width <= 0 || height <= 0 || mipCount < 1)
        return SparseTextureInfo{};
    // The row comes straight from the requested format, without the fallbacks of GetUploadFormat,
    // so nothing is converted for these textures.
    const uint32_t row = m_Api.translator->GetTextureFormatRow(format, colorSpace == kColorSpaceSRGB);
    return CreateSparseTextureGLES(*this, m_Api, texture, width, height, row, mipCount);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t, int)
{
    // The tile's byte count is not passed on, so the caller must supply the data of a full tile.
    UploadSparseTextureTileGLES(*this, m_Api, texture, tileX, tileY, mip, data);
}
