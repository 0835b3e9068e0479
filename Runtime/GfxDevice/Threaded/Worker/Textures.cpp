/*
 * Turns texture commands into calls on the real device. The pixel uploads share one path:
 * ReadBulkData yields the bytes, the device call consumes them, then PublishReads and
 * ReleaseBulkData follow in that order. Commands without bulk data forward their fields. Creating
 * a sparse texture also answers the client, by writing a result and signalling m_ReplySemaphore.
 * The two asynchronous upload commands publish their reads before the device call instead of after
 * it.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

// The worker's texture parameters, native textures, uploads, copies, sparse textures, texture names
// and asynchronous uploads. An upload's pixels follow its record as bulk data.

template <>
void GfxDeviceWorker::Play<kGfxCmdSetTextureParams>(CmdSetTextureParams& c)
{
    const CmdSetTextureParams::Record& r = c.record;
    Device().SetTextureParams(r.texture, r.dimension, r.filterMode, r.wrapMode, r.anisoLevel, r.hasMipMaps != 0, r.colorSpace, r.mipBias,
                              r.compareMode);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdRegisterNativeTexture>(CmdRegisterNativeTexture& c)
{
    // The handle is cast back to NativeHandle without a check, so whatever the client recorded
    // reaches the device as it is.
    Device().RegisterNativeTexture(c.record.texture, reinterpret_cast<NativeHandle>(c.record.nativeHandle), c.record.dimension);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUnregisterNativeTexture>(CmdTexture& c)
{
    Device().UnregisterNativeTexture(c.texture);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTexture2D>(CmdUploadTexture2D& c)
{
    const CmdUploadTexture2D::Record& r = c.record;
    // Only bit 0 of uploadFlags decides the second argument: flags of 5 pass true, flags of 4 pass
    // false. The device still receives the whole flag word below.
    const void* data = ReadBulkData(r.size, (r.uploadFlags & 1u) != 0);
    Device().UploadTexture2D(r.texture, r.dimension, static_cast<const uint8_t*>(data), r.size, r.width, r.height, r.format, r.mipCount,
                             r.uploadFlags, r.usageMode, r.colorSpace);
    PublishReads();
    // Released last, because the device call above works directly on the bytes that data points
    // to.
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTextureSubData2D>(CmdUploadTextureSubData2D& c)
{
    const CmdUploadTextureSubData2D::Record& r = c.record;
    // A partial upload always passes false here, whereas the full uploads take this argument from
    // bit 0 of their flags.
    const void* data = ReadBulkData(r.size, false);
    Device().UploadTextureSubData2D(r.texture, static_cast<const uint8_t*>(data), r.size, r.mip, r.x, r.y, r.width, r.height, r.format,
                                    r.colorSpace);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTextureCube>(CmdUploadTextureCube& c)
{
    const CmdUploadTextureCube::Record& r = c.record;
    const void* data = ReadBulkData(r.size, (r.uploadFlags & 1u) != 0);
    // The device gets both the total byte count and the size of one face, so the record must keep
    // the two consistent.
    Device().UploadTextureCube(r.texture, static_cast<const uint8_t*>(data), r.size, r.faceSize, r.width, r.format, r.mipCount,
                               r.uploadFlags, r.colorSpace);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTexture3D>(CmdUploadTexture3D& c)
{
    const CmdUploadTexture3D::Record& r = c.record;
    const void* data = ReadBulkData(r.size, (r.uploadFlags & 1u) != 0);
    Device().UploadTexture3D(r.texture, static_cast<const uint8_t*>(data), r.size, r.width, r.height, r.depth, r.format, r.mipCount,
                             r.uploadFlags);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTexture2DArray>(CmdUploadTexture2DArray& c)
{
    const CmdUploadTexture2DArray::Record& r = c.record;
    // DataSize() says how many bytes to read, while the device is told only elementSize and count.
    // Both must describe the same block, or the device would run past the data or leave part of it
    // unused.
    const void* data = ReadBulkData(c.DataSize(), (r.uploadFlags & 1u) != 0);
    Device().UploadTexture2DArray(r.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(r.elementSize), r.width, r.height,
                                  r.count, r.format, r.mipCount, r.uploadFlags, r.colorSpace);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadTextureCubeArray>(CmdUploadTextureCubeArray& c)
{
    const CmdUploadTextureCubeArray::Record& r = c.record;
    // As with 2D arrays, the total comes from DataSize() and the device gets only the size of one
    // face and the count.
    const void* data = ReadBulkData(c.DataSize(), (r.uploadFlags & 1u) != 0);
    Device().UploadTextureCubeArray(r.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(r.faceSize), r.width, r.count,
                                    r.format, r.mipCount, r.uploadFlags, r.colorSpace);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDeleteTexture>(CmdTexture& c)
{
    Device().DeleteTexture(c.texture);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCopyTexture>(CmdCopyTexture& c)
{
    Device().CopyTexture(c.record.source, c.record.destination);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCopyTextureElement>(CmdCopyTextureElement& c)
{
    const CmdCopyTextureElement::Record& r = c.record;
    Device().CopyTextureElement(r.source, r.sourceElement, r.sourceMip, r.sourceExtra, r.destination, r.destinationElement, r.destinationMip,
                                r.destinationExtra);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCopyTextureRegion>(CmdCopyTextureRegion& c)
{
    const CmdCopyTextureRegion::Record& r = c.record;
    // Each side has its own corner, but a single width and height serve both, so the copied region
    // has the same size at source and destination.
    Device().CopyTextureRegion(r.source, r.sourceElement, r.sourceMip, r.sourceExtra, r.sourceX, r.sourceY, r.width, r.height, r.destination,
                               r.destinationElement, r.destinationMip, r.destinationExtra, r.destinationX, r.destinationY);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateSparseTexture>(CmdCreateSparseTexture& c)
{
    // The result is written through a pointer the client supplied, so its target must stay valid
    // until the semaphore is signalled.
    const CmdCreateSparseTexture::Record& r = c.record;
    *r.result = Device().CreateSparseTexture(r.texture, r.width, r.height, r.format, r.mipCount, r.colorSpace);
    PublishReads();
    // Signalled last: a client woken by this may read the result at once, so the write must be
    // finished by then.
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUploadSparseTextureTile>(CmdUploadSparseTile& c)
{
    const CmdUploadSparseTile::Record& r = c.record;
    // A size of 0 means the tile comes without pixels: nothing is read, and the device gets a null
    // pointer with size 0.
    const void* data = r.size != 0 ? ReadBulkData(r.size, false) : nullptr;
    Device().UploadSparseTextureTile(r.texture, r.tileX, r.tileY, r.mip, static_cast<const uint8_t*>(data), r.size, r.rowPitch);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetTextureName>(CmdTextureName& c)
{
    // No length is passed along, so the name must be null-terminated.
    Device().SetTextureName(c.header.texture, static_cast<const char*>(c.name));
}

// The upload manager's steps, through its hooks on the device base.
template <>
void GfxDeviceWorker::Play<kGfxCmdUploadAsyncResources>(CmdUploadAsyncResources& c)
{
    // Published first, so that the reads are not held back for as long as the device's upload work
    // takes.
    PublishReads();
    Device().UploadAsyncResources(static_cast<int>(c.timeSlice), static_cast<int>(c.bufferSize), c.stopTexture);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdWaitForAsyncUpload>(CmdWaitForAsyncUpload& c)
{
    PublishReads();
    // The request travels as a raw pointer, so the object must still exist when this command is
    // played.
    Device().WaitForAsyncUpload(static_cast<TextureID>(c.texture), static_cast<AsyncUploadRequest*>(c.record.request),
                                static_cast<uint32_t>(c.record.requestId), static_cast<int>(c.bufferSize));
}
