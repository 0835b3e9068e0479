/*
 * Decodes one command id into calls on the back-end, through a single switch. A case reads its
 * payload, swaps client records and proxies for the back-end objects in their real fields, makes
 * the call and, where needed, publishes its reads. Creation cases fill those real fields, so later
 * commands in the stream can use an object the client has not waited for. Cases that a client
 * blocks on write their results first and signal a semaphore last. Stream switches and display
 * lists change m_CurrentStream, which takes effect with the next command.
 */
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

// One command of the stream on the back-end: the payload is read with the same Transfer the client
// wrote it with, client objects become the back-end objects they hold, and the worker publishes its
// reads where the stream asks, so the writer gets room back at draws, uploads and creations.

namespace
{
// Decodes the payload into a fresh value and leaves the reader just behind it, where a bulk block
// may follow. Calling it twice for one command would eat into the next one.
template <class Payload>
Payload ReadPayload(GfxCommandReader& reader)
{
    Payload payload;
    reader.Read(payload);
    return payload;
}

// The real surface of a client record, the back-end's back buffer for a record without one.
RenderSurfaceBase* RealOrBackBuffer(GfxDevice& device, RenderSurfaceHandle surface, bool color)
{
    // A null real surface is not an error here: it stands for the back buffer, and color picks
    // which of the two.
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real != nullptr)
        return real;
    return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}

} // namespace

// A case must consume exactly the bytes the client wrote for its id, since the next command starts
// where this one stops reading. That is why payloads and blocks are read even when the back-end
// call is then skipped.
void GfxDeviceWorker::Replay(uint32_t id)
{
    GfxDevice& device = *m_RealDevice;
    GfxCommandReader& r = m_Reader;
    // Bound once, before the dispatch: a case that changes m_CurrentStream still has the stream it
    // was read from under this name.
    ProducerConsumerBuffer& stream = *m_CurrentStream;

    switch (id)
    {
    // --- State, matrices, viewport, textures, shaders ----------------------------------------------
    case kGfxCmdInvalidateState: device.InvalidateState(); break;
    // Integers, enums and booleans share one 32-bit payload. Signed values are cast back, so
    // 0xFFFFFFFF becomes -1, and booleans are tested against zero.
    case kGfxCmdSetFramesInFlight: device.SetFramesInFlight(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdClear:
    {
        const CmdClear::Record c = ReadPayload<CmdClear>(r).record;
        device.Clear(static_cast<GfxClearFlags>(c.flags), ColorRGBAf(c.color[0], c.color[1], c.color[2], c.color[3]), c.depth,
                     c.stencil);
        stream.PublishReads();
        break;
    }
    case kGfxCmdSetUserFrontFaceInverted: device.SetUserFrontFaceInverted(ReadPayload<CmdU32>(r).value != 0); break;
    case kGfxCmdSetForcedCullMode: device.SetForcedCullMode(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdSetProjectionFlipY: device.SetProjectionFlipY(ReadPayload<CmdU32>(r).value != 0); break;
    case kGfxCmdBlendBarrier: device.BlendBarrier(); break;
    case kGfxCmdCreateBlendState:
    {
        // The client made this record and its sourceState; the worker adds the back-end's object.
        // No reply is signalled, because commands that use the record come later in the stream and
        // find real filled in. The depth, stencil and raster cases work the same way.
        ClientBlendState* record = ReadPayload<CmdState<ClientBlendState>>(r).record;
        record->real = device.CreateBlendState(record->sourceState);
        stream.PublishReads();
        break;
    }
    case kGfxCmdCreateDepthState:
    {
        ClientDepthState* record = ReadPayload<CmdState<ClientDepthState>>(r).record;
        record->real = device.CreateDepthState(record->sourceState);
        stream.PublishReads();
        break;
    }
    case kGfxCmdCreateStencilState:
    {
        ClientStencilState* record = ReadPayload<CmdState<ClientStencilState>>(r).record;
        record->real = device.CreateStencilState(record->sourceState);
        stream.PublishReads();
        break;
    }
    case kGfxCmdCreateRasterState:
    {
        ClientRasterState* record = ReadPayload<CmdState<ClientRasterState>>(r).record;
        record->real = device.CreateRasterState(record->sourceState);
        stream.PublishReads();
        break;
    }
    // The record is followed without a null test, so the client must send one whose creation
    // command comes earlier in the stream.
    case kGfxCmdSetBlendState: device.SetBlendState(ReadPayload<CmdState<ClientBlendState>>(r).record->real); break;
    case kGfxCmdSetDepthState: device.SetDepthState(ReadPayload<CmdState<ClientDepthState>>(r).record->real); break;
    case kGfxCmdSetStencilState:
    {
        // The reference value travels beside the record, so one stencil state can be set with
        // different references.
        const CmdSetStencilState c = ReadPayload<CmdSetStencilState>(r);
        device.SetStencilState(c.record->real, static_cast<int>(c.stencilRef));
        break;
    }
    case kGfxCmdSetRasterState: device.SetRasterState(ReadPayload<CmdState<ClientRasterState>>(r).record->real); break;
    case kGfxCmdSetSRGBWrite: device.SetSRGBWrite(ReadPayload<CmdU32>(r).value != 0); break;
    case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(ReadPayload<CmdMatrix>(r).matrix); break;
    case kGfxCmdSetViewMatrix: device.SetViewMatrix(ReadPayload<CmdMatrix>(r).matrix); break;
    case kGfxCmdSetProjectionMatrix: device.SetProjectionMatrix(ReadPayload<CmdMatrix>(r).matrix); break;
    case kGfxCmdUpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); break;
    case kGfxCmdSetObjectFrontFaceInverted: device.SetObjectFrontFaceInverted(ReadPayload<CmdU8>(r).value != 0); break;
    case kGfxCmdSetViewport: device.SetViewport(ReadPayload<CmdRect>(r).rect); break;
    case kGfxCmdSetScissorRect: device.SetScissorRect(ReadPayload<CmdRect>(r).rect); break;
    case kGfxCmdDisableScissor: device.DisableScissor(); break;
    case kGfxCmdSetTextures:
    {
        const CmdSetTextures c = ReadPayload<CmdSetTextures>(r);
        // A negative count is passed on as 0, so the back-end sees an empty range: Count() of -1
        // gives 0, Count() of 3 stays 3.
        device.SetTextures(static_cast<int>(c.Stage()), c.Count() > 0 ? c.Count() : 0, c.bindings);
        break;
    }
    case kGfxCmdSetTextureParams:
    {
        const CmdSetTextureParams::Record c = ReadPayload<CmdSetTextureParams>(r).record;
        device.SetTextureParams(c.texture, c.dimension, c.filterMode, c.wrapMode, c.anisoLevel, c.hasMipMaps != 0, c.colorSpace,
                                c.mipBias, c.compareMode);
        stream.PublishReads();
        break;
    }
    case kGfxCmdApplyShaderProperties:
    {
        const CmdApplyShaderProperties c = ReadPayload<CmdApplyShaderProperties>(r);
        const ThreadedSheetHooks* sheets = GetThreadedSheetHooks();
        // The sheet's bytes were read with the payload, so a missing hook table or a failed decode
        // loses this sheet but leaves the reader at the next command. Both cases give the same
        // message.
        if (sheets == nullptr || !sheets->applySerialized(device, static_cast<const uint8_t*>(c.bytes), static_cast<size_t>(c.size)))
            ErrorString("GfxDeviceWorker: a shader property sheet in the stream could not be read; it is not applied");
        break;
    }
    case kGfxCmdSetShadersMainThread:
    {
        const CmdSetShaders::Record c = ReadPayload<CmdSetShaders>(r).record;
        const uint8_t* blocks[6] = {};
        // Blocks follow the record for the stages that have a program, each as a 32-bit size and
        // then its bytes. With programs in slots 0 and 1, two such pairs are read and blocks[2] to
        // blocks[5] stay null. The writer has to skip the same stages, or the sizes would be read
        // from the wrong place.
        for (int stage = 0; stage < 6; ++stage)
        {
            if (c.programs[stage] == nullptr)
                continue;
            uint32_t size = 0;
            r.U32(size);
            const void* block = nullptr;
            r.Bytes(block, size);
            blocks[stage] = static_cast<const uint8_t*>(block);
        }
        // Tested after the blocks are read, so a back-end that is not threadable ignores the
        // command without putting the stream out of step.
        if (device.IsThreadable())
            static_cast<GfxThreadableDevice&>(device).SetShadersOnRenderThread(c.programs, c.layouts, blocks);
        break;
    }
    case kGfxCmdDestroySubProgram: device.DestroySubProgram(ReadPayload<CmdPtr<ShadeForm::SubProgram>>(r).pointer); break;
    case kGfxCmdUpdateConstantBuffer:
    {
        const CmdUpdateConstantBuffer c = ReadPayload<CmdUpdateConstantBuffer>(r);
        // Without data the back-end still gets the id and the size, with a null pointer in place
        // of the bytes.
        device.UpdateConstantBuffer(c.record.id, static_cast<int>(c.record.size), c.record.hasData ? c.data : nullptr);
        stream.PublishReads();
        break;
    }

    // --- Shared data, skinning ---------------------------------------------------------------------
    case kGfxCmdCountSetPassCall: device.CountSetPassCall(); break;
    // These releases travel in the stream so that they run after the commands queued before them,
    // which may still use the shared object.
    case kGfxCmdReleaseSharedMeshData: device.ReleaseSharedMeshData(ReadPayload<CmdPtr<ThreadSharedObject>>(r).pointer); break;
    case kGfxCmdReleaseSharedTextureData: device.ReleaseSharedTextureData(ReadPayload<CmdPtr<ThreadSharedObject>>(r).pointer); break;
    case kGfxCmdReleaseAsyncCommandArg: device.ReleaseAsyncCommandArg(ReadPayload<CmdPtr<ThreadSharedObject>>(r).pointer); break;
    case kGfxCmdCreateGPUSkinPoseBuffer:
        // The proxy exists on the client before its back-end object does; later skinning commands
        // reach the object through this field.
        ReadPayload<CmdPtr<ThreadedGPUSkinPoseBuffer>>(r).pointer->real = device.CreateGPUSkinPoseBuffer();
        break;
    case kGfxCmdDeleteGPUSkinPoseBuffer:
    {
        // The worker deletes the proxy because earlier commands in the stream still point at it.
        // The client must not use it again once this command is queued. A proxy without a back-end
        // object is simply deleted.
        ThreadedGPUSkinPoseBuffer* proxy = ReadPayload<CmdPtr<ThreadedGPUSkinPoseBuffer>>(r).pointer;
        if (proxy->real != nullptr)
            device.DeleteGPUSkinPoseBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        break;
    }
    case kGfxCmdUpdateSkinPoseBuffer:
    {
        const CmdUpdateSkinPoses c = ReadPayload<CmdUpdateSkinPoses>(r);
        // One bone takes 64 bytes, a 4x4 matrix of floats, so 40 bones make a block of 2560 bytes.
        // The 64-bit factor keeps the product from wrapping at 32 bits. The count must match what
        // the client wrote, since the block carries no size of its own here.
        const void* poses = ReadBulkData(64ull * c.boneCount, false);
        device.UpdateSkinPoseBuffer(c.poseBuffer->real, static_cast<const Matrix4x4f*>(poses), static_cast<int>(c.boneCount));
        // The poses may lie in m_Scratch, so it is released after the back-end has been given
        // them.
        ReleaseBulkData();
        break;
    }
    case kGfxCmdSkinOnGPU:
    {
        const CmdSkinOnGPU::Record c = ReadPayload<CmdSkinOnGPU>(r).record;
        GPUSkinningInfo info;
        // The record holds client proxies; the back-end must see its own buffers, so all three are
        // swapped before the call.
        info.sourceBuffer = RealBufferOf(c.source);
        info.sourceStride = c.sourceStride;
        info.boneBuffer = RealBufferOf(c.bones);
        info.destinationBuffer = RealBufferOf(c.destination);
        info.vertexCount = c.vertexCount;
        info.bonesPerVertex = c.bonesPerVertex;
        info.channelMask = c.channelMask;
        info.lastInBatch = c.lastInBatch != 0;
        // A null pose buffer is passed on as null; only a proxy that is there is followed to its
        // back-end object.
        device.SkinOnGPU(info, c.poseBuffer != nullptr ? c.poseBuffer->real : nullptr);
        stream.PublishReads();
        break;
    }

    // --- Render surfaces ---------------------------------------------------------------------------
    case kGfxCmdCreateColorSurfacePlatform:
    // Color and depth surfaces share this path, and the id picks the back-end call.
    case kGfxCmdCreateDepthSurfacePlatform:
    {
        const CmdSurfaceAndValue c = ReadPayload<CmdSurfaceAndValue>(r);
        // The back-end creates storage from its own surface object, so the client's description
        // has to be copied over first.
        CopyDescriptionToReal(c.surface);
        const bool made = id == kGfxCmdCreateColorSurfacePlatform
                              ? device.CreateColorSurfacePlatform(c.surface->real, static_cast<int>(c.value))
                              : device.CreateDepthSurfacePlatform(c.surface->real, static_cast<int>(c.value));
        if (!made)
        {
            // Failure is recorded on both sides, so that the client's record and the back-end's
            // surface agree that there is no native storage. Nothing is signalled; the client
            // finds out through the flag.
            c.surface->real->flags |= kSurfaceNoNativeStorage;
            c.surface->flags |= kSurfaceNoNativeStorage;
        }
        stream.PublishReads();
        break;
    }
    case kGfxCmdRetargetRenderSurfaceTexture:
    {
        const CmdSurfaceAndValue c = ReadPayload<CmdSurfaceAndValue>(r);
        // The description may have changed since creation, so it is brought up to date before the
        // surface is pointed at the other texture.
        CopyDescriptionToReal(c.surface);
        device.RetargetRenderSurfaceTexture(c.surface->real, static_cast<TextureID>(c.value));
        stream.PublishReads();
        break;
    }
    case kGfxCmdDestroyRenderSurfacePlatform:
        // This ends the platform part alone. The client's record and its real surface stay until
        // DeallocRenderSurface frees them, so the record can still be named by commands in
        // between.
        device.DestroyRenderSurfacePlatform(ReadPayload<CmdPtr<ClientRenderSurface>>(r).pointer->real);
        stream.PublishReads();
        break;
    case kGfxCmdDiscardContents:
    {
        RenderSurfaceHandle real = ReadPayload<CmdPtr<ClientRenderSurface>>(r).pointer->real;
        device.DiscardContents(real);
        stream.PublishReads();
        break;
    }
    case kGfxCmdSetRenderTargets:
    {
        // The setup is a local copy, so its handles can be replaced in place without touching
        // anything of the client's.
        GfxRenderTargetSetup setup = ReadPayload<CmdSetRenderTargets>(r).setup;
        // The second bound keeps the loop inside the color array whatever count arrives. With
        // colorCount 2, color[0] and color[1] are swapped; one without a real surface becomes the
        // back buffer's color surface.
        for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
            setup.color[i] = RealOrBackBuffer(device, setup.color[i], true);
        setup.depth = RealOrBackBuffer(device, setup.depth, false);
        device.SetRenderTargetsWithSlice(setup);
        stream.PublishReads();
        break;
    }
    case kGfxCmdResolveColorSurface:
    {
        const CmdTwoSurfaces c = ReadPayload<CmdTwoSurfaces>(r);
        // No back buffer stands in here, unlike in SetRenderTargets: a record without a real
        // surface reaches the back-end as RealSurfaceOf gives it.
        device.ResolveColorSurface(RealSurfaceOf(c.first), RealSurfaceOf(c.second));
        stream.PublishReads();
        break;
    }
    case kGfxCmdResolveDepthIntoTexture:
    {
        const CmdResolveDepth::Record c = ReadPayload<CmdResolveDepth>(r).record;
        device.ResolveDepthIntoTexture(RealSurfaceOf(c.source), RealSurfaceOf(c.destination));
        stream.PublishReads();
        break;
    }
    case kGfxCmdSetBackBufferColorDepthSurface:
    {
        const CmdTwoSurfaces c = ReadPayload<CmdTwoSurfaces>(r);
        device.SetBackBufferColorDepthSurface(RealSurfaceOf(c.first), RealSurfaceOf(c.second));
        break;
    }
    case kGfxCmdSetRenderSurfaceFlags:
    {
        const CmdSetSurfaceFlags::Record c = ReadPayload<CmdSetSurfaceFlags>(r).record;
        device.SetRenderSurfaceFlags(RealSurfaceOf(c.surface), c.setBits, c.keepMask);
        stream.PublishReads();
        break;
    }
    case kGfxCmdGenerateMips:
        device.GenerateMips(RealSurfaceOf(ReadPayload<CmdPtr<ClientRenderSurface>>(r).pointer));
        stream.PublishReads();
        break;
    case kGfxCmdRegisterNativeTexture:
    {
        const CmdRegisterNativeTexture::Record c = ReadPayload<CmdRegisterNativeTexture>(r).record;
        device.RegisterNativeTexture(c.texture, reinterpret_cast<NativeHandle>(c.nativeHandle), c.dimension);
        break;
    }
    case kGfxCmdUnregisterNativeTexture: device.UnregisterNativeTexture(static_cast<TextureID>(ReadPayload<CmdU32>(r).value)); break;

    // --- Textures -----------------------------------------------------------------------------------
    case kGfxCmdUploadTexture2D:
    {
        const CmdUploadTexture2D::Record c = ReadPayload<CmdUploadTexture2D>(r).record;
        // Bit 0 of the flags says that the stream holds the address of the pixels rather than the
        // pixels. Flags of 3 give 3 & 1 = 1, so an address is read; flags of 2 give 0, so the
        // block itself is read. The client has to pick the form by the same bit. The cube, 3D and
        // array uploads below follow this rule too.
        const void* data = ReadBulkData(c.size, (c.uploadFlags & 1u) != 0);
        device.UploadTexture2D(c.texture, c.dimension, static_cast<const uint8_t*>(data), c.size, c.width, c.height, c.format,
                               c.mipCount, c.uploadFlags, c.usageMode, c.colorSpace);
        // Published after the upload, because the pixels may still lie in the stream and the
        // writer could overwrite room that is handed back.
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUploadTextureSubData2D:
    {
        const CmdUploadTextureSubData2D::Record c = ReadPayload<CmdUploadTextureSubData2D>(r).record;
        // Partial updates have no by-address form: the block itself is in the stream.
        const void* data = ReadBulkData(c.size, false);
        device.UploadTextureSubData2D(c.texture, static_cast<const uint8_t*>(data), c.size, c.mip, c.x, c.y, c.width, c.height,
                                      c.format, c.colorSpace);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUploadTextureCube:
    {
        const CmdUploadTextureCube::Record c = ReadPayload<CmdUploadTextureCube>(r).record;
        const void* data = ReadBulkData(c.size, (c.uploadFlags & 1u) != 0);
        device.UploadTextureCube(c.texture, static_cast<const uint8_t*>(data), c.size, c.faceSize, c.width, c.format, c.mipCount,
                                 c.uploadFlags, c.colorSpace);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUploadTexture3D:
    {
        const CmdUploadTexture3D::Record c = ReadPayload<CmdUploadTexture3D>(r).record;
        const void* data = ReadBulkData(c.size, (c.uploadFlags & 1u) != 0);
        device.UploadTexture3D(c.texture, static_cast<const uint8_t*>(data), c.size, c.width, c.height, c.depth, c.format,
                               c.mipCount, c.uploadFlags);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUploadTexture2DArray:
    {
        const CmdUploadTexture2DArray c = ReadPayload<CmdUploadTexture2DArray>(r);
        // The block covers all the elements, while the record's elementSize is what the back-end
        // is given. The total therefore comes from DataSize(), and reading elementSize bytes alone
        // would leave the rest of the block to be taken for commands.
        const void* data = ReadBulkData(c.DataSize(), (c.record.uploadFlags & 1u) != 0);
        device.UploadTexture2DArray(c.record.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(c.record.elementSize),
                                    c.record.width, c.record.height, c.record.count, c.record.format, c.record.mipCount,
                                    c.record.uploadFlags, c.record.colorSpace);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUploadTextureCubeArray:
    {
        const CmdUploadTextureCubeArray c = ReadPayload<CmdUploadTextureCubeArray>(r);
        // As with 2D arrays, the length of the block is DataSize(), and faceSize goes to the
        // back-end as its own argument.
        const void* data = ReadBulkData(c.DataSize(), (c.record.uploadFlags & 1u) != 0);
        device.UploadTextureCubeArray(c.record.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(c.record.faceSize),
                                      c.record.width, c.record.count, c.record.format, c.record.mipCount, c.record.uploadFlags,
                                      c.record.colorSpace);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdDeleteTexture: device.DeleteTexture(static_cast<TextureID>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdCopyTexture:
    {
        const uint64_t pair = ReadPayload<CmdCopyTexture>(r).sourceAndDestination;
        // Two texture ids share one 64-bit word, source in the low half and destination in the
        // high half: 0x0000000700000003 copies texture 3 to texture 7.
        device.CopyTexture(static_cast<TextureID>(pair & 0xFFFFFFFFu), static_cast<TextureID>(pair >> 32));
        stream.PublishReads();
        break;
    }

    // --- Frames, fences, read-back -----------------------------------------------------------------
    case kGfxCmdBeginFrame: device.BeginFrame(); break;
    case kGfxCmdEndFrame: device.EndFrame(); break;
    case kGfxCmdPresentFrame:
    {
        const CmdPresentFrame c = ReadPayload<CmdPresentFrame>(r);
        const CmdPresentFrame::Header h = c.Fields();
        const int value = static_cast<int>(c.value);
        // The back-end gets the value by pointer to a local, which is valid for the length of the
        // call. Without a value the other entry point is used.
        if (h.hasValue)
            device.PresentFrame(&value);
        else
            device.PresentFrameImpl();
        // Signalled after the present call has returned, and only when the command asks for it, so
        // the number of signals must match the number of waits the client makes.
        if (h.signalPresent)
            m_PresentSemaphore.Signal();
        stream.PublishReads();
        break;
    }
    case kGfxCmdHandleInvalidState: device.HandleInvalidState(); m_ReplySemaphore.Signal(); break;
    case kGfxCmdFlush: device.Flush(); stream.PublishReads(); break;
    // The client waits for Finish, so the reply follows the call. Flush above sends none, and a
    // client that waited on it would hang.
    case kGfxCmdFinish: device.Finish(); m_ReplySemaphore.Signal(); break;
    case kGfxCmdInsertCPUFence:
    {
        // The room is handed back before the fence completes, so a client woken by it can write
        // again at once.
        stream.PublishReads();
        uint32_t next = m_CompletedFence.load(std::memory_order_relaxed) + 1;
        // Zero is skipped when the counter wraps: after 0xFFFFFFFF the sum is 0 and the fence
        // becomes 1. A client that numbers its fences has to skip zero in the same way, or the two
        // counts drift apart.
        if (next == 0)
            next = 1;
        // The release store pairs with the acquire load in GetCompletedFence and comes before the
        // signal, so a client woken by the semaphore reads the new number. The load above can be
        // relaxed because this thread is the one that writes the counter.
        m_CompletedFence.store(next, std::memory_order_release);
        m_FenceSemaphore.Signal();
        break;
    }
    case kGfxCmdCaptureScreenshot:
    {
        // result and destination point into the client's memory, which has to stay valid until the
        // reply. The outcome is stored as 1 or 0 before the signal; after it the client may let
        // both go.
        const CmdCaptureScreenshot::Record c = ReadPayload<CmdCaptureScreenshot>(r).record;
        *c.result = device.CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.destination) ? 1 : 0;
        stream.PublishReads();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdReadbackImage:
    {
        // The image is written directly through the client's pointer, so the client must stay
        // blocked until the signal below.
        const CmdReadbackImage::Record c = ReadPayload<CmdReadbackImage>(r).record;
        *c.result = device.ReadbackImage(*c.image, c.left, c.bottom, c.width, c.height, c.destX, c.destY) ? 1 : 0;
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdCopyFramebufferToTexture:
    {
        const CmdCopyFramebuffer::Record c = ReadPayload<CmdCopyFramebuffer>(r).record;
        device.CopyFramebufferToTexture(RealSurfaceOf(c.color), RealSurfaceOf(c.depth), c.x, c.y, c.width, c.height);
        stream.PublishReads();
        break;
    }
    case kGfxCmdResetRenderContextState:
    {
        const CmdResetRenderContext c = ReadPayload<CmdResetRenderContext>(r);
        device.ResetRenderContextState(c.contextHandle);
        // The reset may leave the back-end with other back buffer surfaces, so the client's two
        // records are pointed at the current ones. This is done before the reply, so commands sent
        // afterwards reach the right surfaces.
        c.color->real = device.GetBackBufferColorSurface();
        c.depth->real = device.GetBackBufferDepthSurface();
        m_ReplySemaphore.Signal();
        break;
    }

    // --- Statistics --------------------------------------------------------------------------------
    case kGfxCmdResetFrameStats: device.ResetFrameStats(); break;
    case kGfxCmdBeginFrameStats:
        device.BeginFrameStats();
        // Starts the wait time from zero, so that EndFrameStats sees the waits of this frame
        // alone.
        stream.SetReaderWaitTime(0.0);
        break;
    case kGfxCmdEndFrameStats:
        device.EndFrameStats();
        // Time spent waiting for the client to write commands is not render time. If 16 units pass
        // in the frame and the reader waited for 6 of them, 10 remain. Both ends of the frame must
        // be read from the same stream, since the wait time is kept per stream.
        device.GetFrameStats().SubtractRenderTime(stream.GetReaderWaitTime());
        break;
    case kGfxCmdSaveFrameStats: device.SaveFrameStats(); break;
    case kGfxCmdRestoreFrameStats: device.RestoreFrameStats(); break;
    case kGfxCmdSynchronizeFrameStats:
    {
        // GetLastFrameStats copies the snapshot under the same mutex, so a caller on another
        // thread cannot see counters of two frames mixed.
        Mutex::AutoLock lock(m_StatsMutex);
        device.GetFrameStats().ReservedNoOp();
        m_StatsSnapshot.CopyCountersFrom(device.GetFrameStats());
        break;
    }
    case kGfxCmdSetGlobalDepthBias:
    {
        const CmdDepthBias c = ReadPayload<CmdDepthBias>(r);
        device.SetGlobalDepthBias(c.bias, c.slopeBias);
        stream.PublishReads();
        break;
    }
    case kGfxCmdSetWireframe: device.SetWireframe(ReadPayload<CmdU32>(r).value != 0); break;
    case kGfxCmdQuit:
        // Run tests this flag once the command has returned, so nothing later in the stream is
        // played. It is set before the signal, so that the client waking up finds the worker on
        // its way out.
        m_Quit = true;
        m_ReplySemaphore.Signal();
        break;

    // --- Buffers and draws -------------------------------------------------------------------------
    case kGfxCmdCreateIndexBuffer: ReadPayload<CmdPtr<ThreadedBuffer>>(r).pointer->real = device.CreateIndexBuffer(); break;
    case kGfxCmdCreateVertexBuffer: ReadPayload<CmdPtr<ThreadedBuffer>>(r).pointer->real = device.CreateVertexBuffer(); break;
    case kGfxCmdDeleteBuffer:
    {
        // Same ownership as for pose buffers: the worker deletes the proxy, after the back-end
        // buffer it holds.
        ThreadedBuffer* proxy = ReadPayload<CmdPtr<ThreadedBuffer>>(r).pointer;
        if (proxy->real != nullptr)
            device.DeleteBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        break;
    }
    case kGfxCmdUpdateBuffer:
    {
        const CmdUpdateBuffer::Record c = ReadPayload<CmdUpdateBuffer>(r).record;
        // With hasData at 0 the client wrote no block, so none may be read and the back-end gets a
        // null pointer with the size. Otherwise bit 0 of flags chooses an address or the bytes.
        const void* data = c.hasData != 0 ? ReadBulkData(c.size, (c.flags & 1) != 0) : nullptr;
        device.UpdateBuffer(c.buffer->real, c.usageMode, c.dataKind, static_cast<size_t>(c.size), data, c.flags);
        ReleaseBulkData();
        break;
    }
    case kGfxCmdEndBufferWrite:
    {
        const CmdEndBufferWrite::Record c = ReadPayload<CmdEndBufferWrite>(r).record;
        // The client has already written its bytes by the time this command arrives, so begin,
        // copy and end all happen here in one go. The block is read before the range is checked,
        // so a rejected write still leaves the reader at the next command.
        const void* data = ReadBulkData(c.size, false);
        GfxBuffer* real = c.buffer->real;
        const uint64_t capacity = real != nullptr ? real->GetBufferSize() : 0;
        // Size and offset are each held to the capacity before they are added, so that a huge
        // value cannot wrap the sum into range. With a capacity of 256, offset 200 and size 56
        // pass, while offset 200 and size 100 reach 300 and are refused. A buffer without a
        // back-end object is refused as well.
        if (real != nullptr && c.size <= capacity && c.offset <= capacity && c.offset + c.size <= capacity)
        {
            // When the back-end gives no memory, the copy and the matching end call are both left
            // out.
            if (void* target = device.BeginBufferWrite(real, static_cast<size_t>(c.offset), static_cast<size_t>(c.size)))
            {
                std::memcpy(target, data, static_cast<size_t>(c.size));
                device.EndBufferWrite(real, static_cast<size_t>(c.size));
            }
        }
        else
        {
            ErrorString("Illegal offset/size in BeginBufferWrite()");
        }
        ReleaseBulkData();
        break;
    }
    case kGfxCmdDrawBuffers:
    {
        const CmdDrawBuffers c = ReadPayload<CmdDrawBuffers>(r);
        VertexStreamSource streams[kVertexStreamCount];
        // The local array has kVertexStreamCount elements, so a larger count is cut to that and
        // the streams beyond it are not bound.
        const int count = c.record.streamCount < kVertexStreamCount ? c.record.streamCount : kVertexStreamCount;
        for (int i = 0; i < count; ++i)
            streams[i] = VertexStreamSource{RealBufferOf(c.streams[i].buffer), c.streams[i].stride};
        ChannelAssigns channels;
        channels.channelMask = c.record.channelsWord;
        // The index buffer and the declaration are turned into back-end objects at the draw, so
        // the client can queue it without holding either of them.
        device.DrawBuffers(RealBufferOf(c.record.indexBuffer), streams, count, c.ranges, c.record.rangeCount,
                           ResolveVertexDeclaration(device, c.record.declaration), channels);
        // Published after the draw, since the ranges passed to it come from the payload.
        stream.PublishReads();
        break;
    }
    case kGfxCmdBeginDynamicBatching:
    {
        // A batch spans several commands: this one fixes the layout and the limits,
        // AddDynamicBatchMesh adds meshes one at a time, and EndDynamicBatching closes it with the
        // transform type. They have to arrive in that order, as the back-end keeps the open batch
        // between them.
        const CmdBeginDynamicBatching c = ReadPayload<CmdBeginDynamicBatching>(r);
        ChannelAssigns channels;
        channels.channelMask = c.record.channelsWord;
        device.BeginDynamicBatching(channels, c.record.availableChannels, c.record.stride,
                                    ResolveVertexDeclaration(device, c.record.declaration), static_cast<size_t>(c.record.maxVertices),
                                    static_cast<size_t>(c.record.maxIndices), static_cast<GfxPrimitiveType>(c.record.topology));
        break;
    }
    case kGfxCmdAddDynamicBatchMesh:
    {
        const CmdAddDynamicBatchMesh c = ReadPayload<CmdAddDynamicBatchMesh>(r);
        device.AddDynamicBatchMesh(c.record.matrix, c.record.vertices, c.record.firstVertex, c.record.vertexCount, c.record.indices,
                                   c.record.indexCount, c.record.transformFlags);
        break;
    }
    case kGfxCmdEndDynamicBatching:
        device.EndDynamicBatching(static_cast<TransformType>(ReadPayload<CmdU32>(r).value));
        break;
    // The upload manager's steps, through its hooks on the device base.
    case kGfxCmdUploadAsyncResources:
    {
        const CmdUploadAsyncResources c = ReadPayload<CmdUploadAsyncResources>(r);
        // The values are already copied out of the stream, so the room is handed back before a
        // call that may run for a whole time slice.
        stream.PublishReads();
        device.UploadAsyncResources(static_cast<int>(c.timeSlice), static_cast<int>(c.bufferSize), c.stopTexture);
        break;
    }
    case kGfxCmdWaitForAsyncUpload:
    {
        const CmdWaitForAsyncUpload c = ReadPayload<CmdWaitForAsyncUpload>(r);
        // Published first for the same reason: the wait can be long, and the client should be able
        // to go on writing meanwhile.
        stream.PublishReads();
        device.WaitForAsyncUpload(static_cast<TextureID>(c.texture), static_cast<AsyncUploadRequest*>(c.record.request),
                                  static_cast<uint32_t>(c.record.requestId), static_cast<int>(c.bufferSize));
        break;
    }
    // The job fences are the client's pool: the back-end ends its job records without its own.
    case kGfxCmdEndAllGeometryJobs:
        device.EndEveryGeometryJob();
        stream.PublishReads();
        break;
    case kGfxCmdEndGeometryJob: device.EndGeometryJobAt(ReadPayload<CmdU32>(r).value); break;
    case kGfxCmdScheduleGeometryJobs:
    {
        const CmdScheduleGeometryJobs c = ReadPayload<CmdScheduleGeometryJobs>(r);
        // The instructions were recorded against the client's buffers, so they go through a helper
        // that schedules them on the back-end's. Function and instructions travel as plain
        // addresses and are cast back here.
        ScheduleGeometryJobsOnRealBuffers(device, reinterpret_cast<GeometryJobFunc*>(c.function),
                                          reinterpret_cast<const GeometryJobInstruction*>(c.instructions),
                                          static_cast<int>(c.count));
        stream.PublishReads();
        break;
    }
    case kGfxCmdScheduleDynamicVBOGeometryJobs:
    {
        const CmdScheduleDynamicVBOJobs c = ReadPayload<CmdScheduleDynamicVBOJobs>(r);
        DynamicVBOChunkHandle chunk;
        // The handle travels as raw bytes and is copied into a real object before use. Writer and
        // reader must agree on its size and layout, so a change to DynamicVBOChunkHandle has to
        // reach both.
        std::memcpy(static_cast<void*>(&chunk), c.chunk.bytes, sizeof(chunk));
        device.ScheduleDynamicVBOGeometryJobsInChunk(reinterpret_cast<GeometryJobFunc*>(c.function),
                                                     reinterpret_cast<GeometryJobFinishFunc*>(c.finish),
                                                     static_cast<const DynamicVBOGeometryJob*>(c.jobs), static_cast<int>(c.count),
                                                     static_cast<GfxPrimitiveType>(c.topology), chunk);
        stream.PublishReads();
        break;
    }
    case kGfxCmdCallDisplayList:
    {
        // Only this thread writes a list's bytes, and it plays them right after: successive calls
        // are patched and played one after the other.
        ThreadedDisplayList* list = ReadPayload<CmdPtr<ThreadedDisplayList>>(r).pointer;
        if (list == nullptr)
        {
            ErrorString("GfxDeviceWorker: a call of a null display list; nothing is played");
        }
        else
        {
            // The patch values follow the call in the calling stream, so they are read before
            // EnterDisplayList makes the list the current one.
            list->ReadPatchValues(r);
            // A call from the main stream brought its reference; a call inside a list takes one
            // per replay (the calling list also holds the list for as long as it lives).
            const bool fromList = m_ListDepth > 0;
            if (fromList)
                list->Retain();
            // This only switches streams; the list's commands are then played one by one by the
            // caller's loop. Nested calls are owned because of the Retain above, and top-level
            // calls are owned when there is a worker thread. A top-level call without a thread
            // brings no reference, so none is dropped at the end.
            EnterDisplayList(*list, fromList || m_Thread != nullptr);
        }
        break;
    }
    case kGfxCmdEndDisplayList: LeaveDisplayList(); break;
    case kGfxCmdDynamicVBOChunkDraw:
    {
        // The bytes go straight into the back-end's chunk; without one they are read and dropped, so
        // the stream stays in step.
        const CmdDynamicVBOChunkDraw::Record c = ReadPayload<CmdDynamicVBOChunkDraw>(r).record;
        // The handle starts from the client's bytes, so that the back-end's store can keep the
        // chunk under the id the client uses.
        DynamicVBOChunkHandle handle;
        std::memcpy(&handle, c.chunk, sizeof(handle));
        DynamicVBO* store = device.IsValidState() ? &device.GetDynamicVBO() : nullptr;
        const bool filled = store != nullptr && store->GetChunk(c.stride, c.vertexCount, c.indexCount,
                                                                static_cast<GfxPrimitiveType>(c.topology), &handle);
        // A null target makes the reads below consume their bytes without storing them.
        if (!filled)
            handle.vertexData = handle.indexData = nullptr;
        // Sizes are in bytes: 100 vertices with a stride of 32 make 3200, and 300 indices of 2
        // bytes make 600. The client has to stream the same two blocks in this order, and no
        // second block when there are no indices.
        stream.ReadStreamingData(handle.vertexData, c.vertexCount * c.stride, 4, kGfxStreamPieceSize);
        if (c.indexCount != 0)
            stream.ReadStreamingData(handle.indexData, 2 * c.indexCount, 4, kGfxStreamPieceSize);
        // A chunk that was not obtained must not be given back, so the same test guards both ends.
        if (filled)
            store->ReleaseChunk(handle, c.vertexCount, c.indexCount);
        stream.PublishReads();
        break;
    }
    case kGfxCmdDynamicVBORangeDraw:
    {
        const CmdDynamicVBORangeDraw c = ReadPayload<CmdDynamicVBORangeDraw>(r);
        // In an invalid state the draw is dropped, as the chunk was never filled. The payload has
        // been read by then, so the next command is found.
        if (device.IsValidState())
        {
            DynamicVBOChunkHandle handle;
            std::memcpy(&handle, c.record.chunk, sizeof(handle));
            ChannelAssigns channels;
            channels.channelMask = c.record.channelsWord;
            device.GetDynamicVBO().DrawChunk(handle, channels, c.record.availableChannels,
                                             ResolveVertexDeclaration(device, c.record.declaration),
                                             reinterpret_cast<const DynamicVBOChunkRange*>(c.ranges),
                                             static_cast<int>(c.record.rangeCount));
        }
        stream.PublishReads();
        break;
    }
    case kGfxCmdDynamicVBONewFrame:
        device.DynamicVBONewFrame(static_cast<int>(ReadPayload<CmdU32>(r).value));
        stream.PublishReads();
        break;

    // --- Client surfaces, context hand-over --------------------------------------------------------
    case kGfxCmdAllocRenderSurface:
    {
        const CmdAllocSurface c = ReadPayload<CmdAllocSurface>(r);
        // The client made its record beforehand; this ties a back-end surface to it, and the
        // platform storage comes with a separate command.
        c.surface->real = device.AllocRenderSurface(c.color != 0);
        stream.PublishReads();
        break;
    }
    case kGfxCmdAliasRenderSurfacePlatform:
    {
        const CmdTwoSurfaces c = ReadPayload<CmdTwoSurfaces>(r);
        device.AliasRenderSurfacePlatform(RealSurfaceOf(c.first), RealSurfaceOf(c.second));
        stream.PublishReads();
        break;
    }
    case kGfxCmdDeallocRenderSurface:
    {
        // The back-end surface goes first, then the client's record, which is freed here because
        // earlier commands may have named it. It is freed as raw memory, not deleted, so it must
        // have been allocated that way under the same label.
        ClientRenderSurface* surface = ReadPayload<CmdPtr<ClientRenderSurface>>(r).pointer;
        if (surface->real != nullptr)
            device.DeallocRenderSurface(surface->real);
        TAVIX_FREE(MemoryLabel::GfxThread, surface);
        stream.PublishReads();
        break;
    }
    case kGfxCmdReleaseContextFromCurrentThread:
        // The client released the context: take it back.
        device.AcquireContextOnCurrentThread();
        // The id is named from the client's side, so the worker does the opposite. The owner is
        // switched together with the context, and the reply comes last, when the worker is ready
        // to use the back-end again.
        SetRealGfxDeviceOwnerThread();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmdAcquireContextOnCurrentThread:
        // The client is about to take the context, so the worker lets go before it replies; a
        // context still current on this thread could not be taken safely by the other.
        device.ReleaseContextFromCurrentThread();
        m_ReplySemaphore.Signal();
        break;

    // --- Plug-ins, random-write targets, stereo, names ---------------------------------------------
    case kGfxCmdSendDeviceEventToPlugins: device.SendDeviceEventToPlugins(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdIssuePluginEvent:
    {
        const CmdPluginEvent c = ReadPayload<CmdPluginEvent>(r);
        // The plug-in's function travels as a plain address and is cast back, so the plug-in must
        // stay loaded until the command has been played.
        device.IssuePluginEvent(reinterpret_cast<RenderPluginEventFunc>(c.callback), static_cast<int>(c.eventId));
        break;
    }
    case kGfxCmdSetRandomWriteTargetTexture:
    {
        const CmdIndexAndValue c = ReadPayload<CmdIndexAndValue>(r);
        device.SetRandomWriteTargetTexture(static_cast<int>(c.index), static_cast<TextureID>(c.value));
        break;
    }
    case kGfxCmdSetRandomWriteTargetBuffer:
    {
        const CmdIndexAndValue c = ReadPayload<CmdIndexAndValue>(r);
        device.SetRandomWriteTargetBuffer(static_cast<int>(c.index), static_cast<ComputeBufferID>(c.value));
        break;
    }
    case kGfxCmdClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
    case kGfxCmdDestroyGpuProgram: device.DestroyGpuProgram(ReadPayload<CmdPtr<GpuProgram>>(r).pointer); break;
    case kGfxCmdSetStereoTarget: device.SetStereoTarget(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdSetSinglePassStereo: device.SetSinglePassStereo(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;
    case kGfxCmdForwardToGlobalObject:
    {
        // The payload type is borrowed for its 64-bit word alone; no texture is involved. The low
        // half is the first argument and the high half the second.
        const uint64_t pair = ReadPayload<CmdCopyTexture>(r).sourceAndDestination;
        device.ForwardToGlobalObject(static_cast<int>(pair & 0xFFFFFFFFu), static_cast<int>(pair >> 32));
        break;
    }
    case kGfxCmdSwitchStream:
    {
        ProducerConsumerBuffer* next = ReadPayload<CmdPtr<ProducerConsumerBuffer>>(r).pointer;
        // A null stream leaves the current one in place. Otherwise the next RunCommand points the
        // reader at the new stream, and m_MainStream is untouched so that ReturnToMainStream can
        // find its way back.
        if (next != nullptr)
            m_CurrentStream = next;
        break;
    }
    case kGfxCmdReturnToMainStream:
        // The pointer is not used, but it has to be read: left in this stream, it would be taken
        // for a command id when the stream is played again.
        ReadPayload<CmdPtr<ProducerConsumerBuffer>>(r);
        m_CurrentStream = m_MainStream;
        break;
    // The command has no payload, because the requests wait in their own queue. One command serves
    // whatever is queued, so a later one may find nothing to do.
    case kGfxCmdCreateGpuProgram: ServeProgramRequests(); break;
    case kGfxCmdSetTextureName:
    {
        const CmdTextureName c = ReadPayload<CmdTextureName>(r);
        // The low half of the word is the texture id: 0x0000000500000009 names texture 9. The high
        // half is not needed here, since the name is passed on as a plain character pointer.
        device.SetTextureName(static_cast<TextureID>(c.textureAndLength & 0xFFFFFFFFu), static_cast<const char*>(c.name));
        break;
    }
    case kGfxCmdSetRenderSurfaceName:
    {
        const CmdObjectName c = ReadPayload<CmdObjectName>(r);
        // The three object-name commands share one payload with an untyped pointer, so the id
        // alone tells its type. A case added here has to cast to what its client wrote.
        device.SetRenderSurfaceName(RealSurfaceOf(static_cast<ClientRenderSurface*>(c.record.object)), static_cast<const char*>(c.name));
        break;
    }
    case kGfxCmdSetBufferName:
    {
        const CmdObjectName c = ReadPayload<CmdObjectName>(r);
        device.SetBufferName(RealBufferOf(static_cast<ThreadedBuffer*>(c.record.object)), static_cast<const char*>(c.name));
        break;
    }
    case kGfxCmdSetShaderProgramName:
    {
        const CmdObjectName c = ReadPayload<CmdObjectName>(r);
        // Programs have no client proxy: the pointer is the back-end's own object and is passed on
        // without a lookup.
        device.SetShaderProgramName(static_cast<GpuProgram*>(c.record.object), static_cast<const char*>(c.name));
        break;
    }
    case kGfxCmdSetActiveDisplay: device.SetActiveDisplay(static_cast<int>(ReadPayload<CmdU32>(r).value)); break;

    // --- Copies, sparse textures, compute, procedural draws --------------------------------------
    case kGfxCmdCopyTextureElement:
    {
        const CmdWordRecord<8> c = ReadPayload<CmdWordRecord<8>>(r);
        const uint32_t* w = c.record.words;
        device.CopyTextureElement(w[0], static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3]), w[4], static_cast<int>(w[5]),
                                  static_cast<int>(w[6]), static_cast<int>(w[7]));
        stream.PublishReads();
        break;
    }
    case kGfxCmdCopyTextureRegion:
    {
        const CmdWordRecord<14> c = ReadPayload<CmdWordRecord<14>>(r);
        int32_t w[14];
        // The 14 words are copied bit for bit into signed integers, so negative values survive
        // without a cast at each argument. Words 0 and 8 are the two texture ids.
        std::memcpy(w, c.record.words, sizeof(w));
        device.CopyTextureRegion(static_cast<TextureID>(w[0]), w[1], w[2], w[3], w[4], w[5], w[6], w[7], static_cast<TextureID>(w[8]), w[9],
                                 w[10], w[11], w[12], w[13]);
        stream.PublishReads();
        break;
    }
    case kGfxCmdCreateSparseTexture:
    {
        // The new texture's id is returned through the client's pointer, so unlike most creations
        // this one makes the client wait, and the result is stored before the signal.
        const CmdCreateSparseTexture::Record c = ReadPayload<CmdCreateSparseTexture>(r).record;
        const uint32_t* a = c.arguments;
        *c.result = device.CreateSparseTexture(a[0], static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]),
                                               static_cast<int>(a[4]), static_cast<int>(a[5]));
        stream.PublishReads();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdUploadSparseTextureTile:
    {
        const CmdUploadSparseTile::Record c = ReadPayload<CmdUploadSparseTile>(r).record;
        // A size of 0 means that no block follows the record, so nothing is read and the back-end
        // gets a null pointer.
        const void* data = c.size != 0 ? ReadBulkData(c.size, false) : nullptr;
        device.UploadSparseTextureTile(c.texture, c.tileX, c.tileY, c.mip, static_cast<const uint8_t*>(data), c.size, c.rowPitch);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdSetComputeBufferData:
    {
        const CmdComputeBufferData c = ReadPayload<CmdComputeBufferData>(r);
        // This block goes through the scratch buffer whatever its size, without the choice that
        // ReadBulkData makes. The client has to stream it in the same pieces even when it is
        // small.
        m_Scratch.resize_uninitialized(static_cast<size_t>(c.size));
        stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.size), 4, kGfxStreamPieceSize);
        device.SetComputeBufferData(c.buffer, m_Scratch.data(), static_cast<size_t>(c.size));
        ReleaseBulkData();
        break;
    }
    case kGfxCmdGetComputeBufferData:
    {
        const CmdGetComputeBufferData c = ReadPayload<CmdGetComputeBufferData>(r);
        // The stream's room goes back first, since reading data back from the GPU may take a
        // while. The reply follows once destination, which is the client's memory, has been
        // filled.
        stream.PublishReads();
        device.GetComputeBufferData(c.buffer, c.destination, static_cast<size_t>(c.size));
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdSetComputeBufferCounter:
    {
        const CmdWords<2> c = ReadPayload<CmdWords<2>>(r);
        device.SetComputeBufferCounter(c.words[0], c.words[1]);
        break;
    }
    case kGfxCmdCopyComputeBufferCount:
    {
        const CmdWords<3> c = ReadPayload<CmdWords<3>>(r);
        device.CopyComputeBufferCount(c.words[0], c.words[1], c.words[2]);
        break;
    }
    case kGfxCmdCreateComputeProgram:
    {
        const CmdCreateComputeProgram c = ReadPayload<CmdCreateComputeProgram>(r);
        m_Scratch.resize_uninitialized(static_cast<size_t>(c.size));
        stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.size), 4, kGfxStreamPieceSize);
        // The client names the program by its cell, so it can queue binds and dispatches before
        // the program exists. The code is dropped from the scratch buffer once the back-end has
        // used it.
        c.cell->real = device.CreateComputeProgram(m_Scratch.data(), static_cast<size_t>(c.size));
        ReleaseBulkData();
        break;
    }
    case kGfxCmdDestroyComputeProgram:
    {
        // The cell is freed here, after the commands before it that still name it. It may be
        // without a program, in which case there is nothing for the back-end to destroy.
        ComputeProgramCell* cell = ReadPayload<CmdPtr<ComputeProgramCell>>(r).pointer;
        if (cell->real != nullptr)
            device.DestroyComputeProgram(cell->real);
        TAVIX_FREE(MemoryLabel::GfxThread, cell);
        break;
    }
    case kGfxCmdResolveComputeProgramResources:
    {
        const CmdResolveComputeResources::Record c = ReadPayload<CmdResolveComputeResources>(r).record;
        // The kernel, the constant buffers and the uniforms are the client's own objects, passed
        // by reference, so the client must wait for the reply before it touches them.
        device.ResolveComputeProgramResources(c.cell->real, *c.kernel, *c.constantBuffers, *c.uniforms, c.preserveLayout != 0);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmdCreateComputeBuffer:
    {
        const CmdCreateComputeBuffer c = ReadPayload<CmdCreateComputeBuffer>(r);
        // The id comes from the client, so it can be used in later commands at once and nothing
        // has to be sent back.
        device.CreateComputeBuffer(c.buffer, static_cast<int>(c.count), static_cast<int>(c.stride), c.flags);
        break;
    }
    case kGfxCmdCreateComputeConstantBuffers:
    {
        const CmdConstantBufferRecords c = ReadPayload<CmdConstantBufferRecords>(r);
        // The arrays have a fixed size, so a command may carry at most kMaxComputeConstantBuffers
        // records. The same limit holds for the destroy and update cases below.
        int sizes[kMaxComputeConstantBuffers] = {};
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (uint32_t i = 0; i < c.count; ++i)
            sizes[i] = static_cast<int>(c.records[i]->size);
        // One call creates the whole group: the sizes are gathered before it, and the handles are
        // spread over the records after it.
        device.CreateComputeConstantBuffers(static_cast<int>(c.count), sizes, handles);
        for (uint32_t i = 0; i < c.count; ++i)
            c.records[i]->real = handles[i];
        stream.PublishReads();
        break;
    }
    case kGfxCmdDestroyComputeConstantBuffers:
    {
        const CmdConstantBufferRecords c = ReadPayload<CmdConstantBufferRecords>(r);
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (uint32_t i = 0; i < c.count; ++i)
        {
            // A null record keeps its place with a handle of 0, so the others stay at their own
            // index: with the second of three missing, the handles are a, 0, b.
            if (c.records[i] == nullptr)
                continue;
            // The handle is taken out before the record is deleted, because the back-end call
            // comes after the loop.
            handles[i] = c.records[i]->real;
            TAVIX_DELETE(c.records[i], MemoryLabel::GfxThread);
        }
        device.DestroyComputeConstantBuffers(static_cast<int>(c.count), handles);
        stream.PublishReads();
        break;
    }
    case kGfxCmdUpdateComputeConstantBuffers:
    {
        const CmdUpdateComputeConstantBuffers c = ReadPayload<CmdUpdateComputeConstantBuffers>(r);
        m_Scratch.resize_uninitialized(static_cast<size_t>(c.dataSize));
        // The data of all the entries arrives as one block behind the payload. It is read before
        // the entries are unpacked, and stays in the scratch buffer until the back-end call has
        // used it.
        stream.ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.dataSize), 4, kGfxStreamPieceSize);
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        int32_t bindIndices[kMaxComputeConstantBuffers] = {};
        uint32_t sizes[kMaxComputeConstantBuffers] = {};
        uint32_t offsets[kMaxComputeConstantBuffers] = {};
        for (uint32_t i = 0; i < c.count; ++i)
        {
            // The positions must line up with dirtyMask and the other arrays, so an entry without
            // a record is passed as handle 0 instead of being left out.
            handles[i] = c.entries[i].record != nullptr ? c.entries[i].record->real : 0;
            bindIndices[i] = static_cast<int32_t>(c.entries[i].bindIndex);
            sizes[i] = c.entries[i].size;
            offsets[i] = c.entries[i].offset;
        }
        device.UpdateComputeConstantBuffers(static_cast<int>(c.count), handles, c.dirtyMask, bindIndices, sizes, offsets,
                                            c.dataSize != 0 ? m_Scratch.data() : nullptr);
        stream.PublishReads();
        ReleaseBulkData();
        break;
    }
    case kGfxCmdUpdateComputeResources:
    {
        dynamic_array<ComputeTextureBinding> textures(MemoryLabel::GfxThread);
        dynamic_array<ComputeBufferBinding> buffers(MemoryLabel::GfxThread);
        dynamic_array<ComputeRandomWriteBinding> randomWrites(MemoryLabel::GfxThread);
        CmdUpdateComputeResources c;
        // The payload unpacks its bindings into these arrays, so they must be set before the read;
        // that is why ReadPayload, which starts from an empty payload, is not used. They also have
        // to outlive the back-end call below.
        c.textureStore = &textures;
        c.bufferStore = &buffers;
        c.randomWriteStore = &randomWrites;
        r.Read(c);
        device.UpdateComputeResources(c.bindings);
        stream.PublishReads();
        break;
    }
    case kGfxCmdDestroyComputeBuffer: device.DestroyComputeBuffer(ReadPayload<CmdU32>(r).value); break;
    case kGfxCmdBindComputeProgram:
        // The cell is followed when the command is played, not when it was queued, so a program
        // created earlier in the stream is found.
        device.BindComputeProgram(ReadPayload<CmdPtr<ComputeProgramCell>>(r).pointer->real);
        break;
    case kGfxCmdDispatchComputeProgram:
    {
        const CmdCellAndWords<3> c = ReadPayload<CmdCellAndWords<3>>(r);
        device.DispatchComputeProgram(c.cell->real, static_cast<int>(c.words[0]), static_cast<int>(c.words[1]), static_cast<int>(c.words[2]));
        break;
    }
    case kGfxCmdDispatchComputeProgramIndirect:
    {
        const CmdCellAndWords<2> c = ReadPayload<CmdCellAndWords<2>>(r);
        device.DispatchComputeProgramIndirect(c.cell->real, c.words[0], c.words[1]);
        break;
    }
    case kGfxCmdDrawNullGeometry:
    {
        const CmdWords<3> c = ReadPayload<CmdWords<3>>(r);
        // These draws bring no vertex buffers, so the topology and plain words are all there is to
        // pass on.
        device.DrawNullGeometry(static_cast<GfxPrimitiveType>(c.words[0]), static_cast<int>(c.words[1]), static_cast<int>(c.words[2]));
        break;
    }
    case kGfxCmdDrawNullGeometryIndirect:
    {
        const CmdWords<3> c = ReadPayload<CmdWords<3>>(r);
        device.DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(c.words[0]), c.words[1], c.words[2]);
        break;
    }
    case kGfxCmdDrawIndexedNullGeometry:
    {
        // The template argument is the number of plain words behind the index buffer: 3 for the
        // direct draw, 2 for the indirect one. It must match the writer, or the reader stops at
        // the wrong place.
        const CmdIndexedNullGeometry<3> c = ReadPayload<CmdIndexedNullGeometry<3>>(r);
        device.DrawIndexedNullGeometry(static_cast<GfxPrimitiveType>(c.topology), RealBufferOf(c.indexBuffer), static_cast<int>(c.words[0]),
                                       static_cast<int>(c.words[1]), static_cast<int>(c.words[2]));
        break;
    }
    case kGfxCmdDrawIndexedNullGeometryIndirect:
    {
        const CmdIndexedNullGeometry<2> c = ReadPayload<CmdIndexedNullGeometry<2>>(r);
        device.DrawIndexedNullGeometryIndirect(static_cast<GfxPrimitiveType>(c.topology), RealBufferOf(c.indexBuffer), c.words[0],
                                               c.words[1]);
        break;
    }

    // An id without a case is reported together with the command before it, which helps to find
    // the one that read too much or too little.
    default: ReportUnhandledCommand(m_LastCommand, static_cast<int32_t>(id), *m_CurrentStream); break;
    }
}
