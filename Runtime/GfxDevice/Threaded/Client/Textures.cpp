/*
 * Carries texture work to the graphics device by one of two routes: a direct call on m_Device, or
 * a command in the stream that the worker performs later. The void methods give the direct call to
 * a forwarding macro before they write the record for their command id. Uploads send their bytes
 * behind the record, and only when Write reports success, so the two stay paired.
 * CreateSparseTexture is the one method with a result and depends on its command being a WAIT.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <cstring>

// The client's texture parameters, native textures, uploads, copies, sparse textures, texture names
// and asynchronous uploads.

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                       bool hasMipMaps, int colorSpace, float mipBias, int compareMode)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->SetTextureParams(texture, dimension, filterMode, wrapMode,
        anisoLevel, hasMipMaps, colorSpace, mipBias, compareMode));
    // The record is filled by position and not in parameter order: mipBias comes ahead of the mip
    // flag and the colour space. The flag travels as one byte, and the empty braces zero the
    // member after it.
    Write<kGfxCmdSetTextureParams>({{texture, dimension, filterMode, wrapMode, anisoLevel, mipBias,
                                     static_cast<uint8_t>(hasMipMaps ? 1 : 0), {}, colorSpace, compareMode}});
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->RegisterNativeTexture(texture, nativeTexture, dimension));
    // Only the handle travels, widened to 64 bits, so the native texture must still exist when the
    // worker performs the command.
    Write<kGfxCmdRegisterNativeTexture>({{texture, 0, reinterpret_cast<uint64_t>(nativeTexture), dimension, 0}});
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UnregisterNativeTexture(texture));
    Write<kGfxCmdUnregisterNativeTexture>({texture});
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                                      int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture2D(texture, dimension, data, size, width, height,
        format, mipCount, uploadFlags, usageMode, colorSpace));
    // The worker reads the bytes later, and the caller's may be gone by then (a texture releases its
    // CPU copy right after its upload): they travel in the stream, never by address.
    const uint32_t streamedFlags = uploadFlags & ~1u;
    // The mask above clears bit 0 and keeps the rest, so flags 5 go out as 4, in the record and in
    // the bulk write alike. The record holds the size in 32 bits, so size must stay below 4 GiB to
    // agree with the bytes that follow.
    if (Write<kGfxCmdUploadTexture2D>({{texture, dimension, static_cast<uint32_t>(size), width, height, format, mipCount, streamedFlags,
                                        usageMode, colorSpace}}))
        WriteBulkData(data, size, streamedFlags);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                             int height, int format, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureSubData2D(texture, data, size, mip, x, y, width,
        height, format, colorSpace));
    // This upload has no flags parameter, so the bulk write gets 0.
    if (Write<kGfxCmdUploadTextureSubData2D>({{texture, static_cast<uint32_t>(size), mip, x, y, width, height, format, colorSpace}}))
        WriteBulkData(data, size, 0);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format,
                                        int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureCube(texture, data, size, faceSize, width, format,
        mipCount, uploadFlags, colorSpace));
    if (Write<kGfxCmdUploadTextureCube>({{texture, static_cast<uint32_t>(size), faceSize, width, format, mipCount, uploadFlags, colorSpace}}))
        WriteBulkData(data, size, uploadFlags);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                                      int format, int mipCount, uint32_t uploadFlags)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture3D(texture, data, size, width, height, depth, format,
        mipCount, uploadFlags));
    // Nothing may follow a failed Write: the stream would then hold bytes that no command accounts
    // for.
    if (Write<kGfxCmdUploadTexture3D>({{texture, static_cast<uint32_t>(size), width, height, depth, format, mipCount, uploadFlags}}))
        WriteBulkData(data, size, uploadFlags);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                           int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture2DArray(texture, data, elementSize, width, height, depth, format,
        mipCount, uploadFlags, colorSpace));
    // The caller passes the size of one element, not of the whole array, so the record is built
    // first and asked for the total. Passing elementSize to the bulk write would send one
    // element's bytes for a command that describes them all.
    const CmdUploadTexture2DArray c{{texture, 0, elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace, 0}};
    if (Write<kGfxCmdUploadTexture2DArray>(c))
        WriteBulkData(data, c.DataSize(), uploadFlags);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format,
                                             int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureCubeArray(texture, data, faceSize, width, count, format, mipCount,
        uploadFlags, colorSpace));
    // faceSize covers a single face, so here too the length to send comes from the record.
    const CmdUploadTextureCubeArray c{{texture, 0, faceSize, width, count, format, mipCount, uploadFlags, colorSpace}};
    if (Write<kGfxCmdUploadTextureCubeArray>(c))
        WriteBulkData(data, c.DataSize(), uploadFlags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Stands ahead of the forwarding macro so that the wait happens on both routes, before the
    // delete is called or written.
    WaitForPendingJobFences();
    TAVIX_CLIENT_FORWARD_OR(m_Device->DeleteTexture(texture));
    Write<kGfxCmdDeleteTexture>({texture});
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTexture(source, destination));
    // Both textures go by id and no pixels cross. The copy keeps its place in the stream, behind
    // uploads written before it.
    Write<kGfxCmdCopyTexture>({{source, destination}});
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceExtra, TextureID destination,
                                         int destinationElement, int destinationMip, int destinationExtra)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTextureElement(source, sourceElement, sourceMip, sourceExtra,
        destination, destinationElement, destinationMip, destinationExtra));
    Write<kGfxCmdCopyTextureElement>(
        {{source, sourceElement, sourceMip, sourceExtra, destination, destinationElement, destinationMip, destinationExtra}});
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceExtra, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement, int destinationMip,
                                        int destinationExtra, int destinationX, int destinationY)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTextureRegion(source, sourceElement, sourceMip, sourceExtra,
        sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationExtra,
        destinationX, destinationY));
    Write<kGfxCmdCopyTextureRegion>({{source, sourceElement, sourceMip, sourceExtra, sourceX, sourceY, width, height, destination,
                                      destinationElement, destinationMip, destinationExtra, destinationX, destinationY}});
}

SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace)
{
    // The route is chosen by hand here because a value has to be returned. Without a device the
    // caller gets a default SparseTextureInfo.
    if (!m_Serializing)
        return m_Device != nullptr ? m_Device->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace) : SparseTextureInfo{};
    SparseTextureInfo result{1, 1};
    // The record carries the address of a local. That works because row 10076 is WAIT: the writer
    // blocks until the worker has performed the command. With NONE or PUBLISH this function could
    // return first, and the worker would write into a dead stack frame.
    Write<kGfxCmdCreateSparseTexture>({{texture, width, height, format, mipCount, colorSpace, &result}});
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size,
                                              int rowPitch)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowPitch));
    // Null data counts as no bytes whatever size says: null with size 4096 gives 0. The record
    // still goes out, and the bulk write is skipped.
    const uint32_t streamed = static_cast<uint32_t>(data != nullptr ? size : 0);
    if (Write<kGfxCmdUploadSparseTextureTile>({{texture, tileX, tileY, mip, streamed, rowPitch}}) && streamed != 0)
        WriteBulkData(data, size, 0);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetTextureName(texture, name));
    const char* text = name != nullptr ? name : "";
    // The length includes the terminator, so "Sky" travels as 4. Null is replaced above because
    // strlen must not be given a null pointer.
    Write<kGfxCmdSetTextureName>({{texture, static_cast<uint32_t>(std::strlen(text) + 1)}, text});
}

void GfxDeviceClient::UploadAsyncResources(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UploadAsyncResources(timeSliceMs, bufferSizeMB, stopTextureID));
    // The casts keep the bits, so a negative argument arrives as a huge number: -1 becomes
    // 4294967295.
    Write<kGfxCmdUploadAsyncResources>({static_cast<uint32_t>(timeSliceMs), static_cast<uint32_t>(bufferSizeMB), stopTextureID});
}

void GfxDeviceClient::WaitForAsyncUpload(TextureID textureID, AsyncUploadRequest* request, uint32_t version, int bufferSizeMB)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->WaitForAsyncUpload(textureID, request, version, bufferSizeMB));
    // The row is PUBLISH, not WAIT, so the client does not block in this write. The request goes
    // as a pointer beside its version, so the object must live until the worker has performed the
    // command.
    Write<kGfxCmdWaitForAsyncUpload>({textureID, {request, version}, static_cast<uint32_t>(bufferSizeMB)});
}
