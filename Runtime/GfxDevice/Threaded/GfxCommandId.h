#pragma once

#include <cstdint>

// Every command id of the threaded device's stream, in id order: X(id, name, use, then).
//   use WRITTEN: the client writes it;  NEVER: no operation writes it (the worker reports it, except the
//   stream switches 10171/10172 and 10084, which it still performs).
//   then NONE: visible with the next publish;  PUBLISH: published at once;  WAIT: published, then the
//   writer blocks until the worker has performed it.
#define TAVIX_GFX_COMMANDS(X)                                              \
    X(10001, InvalidateState, WRITTEN, NONE)                               \
    X(10002, Reserved10002, NEVER, NONE)                                   \
    X(10003, SetFramesInFlight, WRITTEN, NONE)                             \
    X(10004, Clear, WRITTEN, PUBLISH)                                      \
    X(10005, SetUserFrontFaceInverted, WRITTEN, NONE)                      \
    X(10006, SetForcedCullMode, WRITTEN, NONE)                             \
    X(10007, SetProjectionFlipY, WRITTEN, NONE)                            \
    X(10008, BlendBarrier, WRITTEN, NONE)                                  \
    X(10009, CreateBlendState, WRITTEN, PUBLISH)                           \
    X(10010, CreateDepthState, WRITTEN, PUBLISH)                           \
    X(10011, CreateStencilState, WRITTEN, PUBLISH)                         \
    X(10012, CreateRasterState, WRITTEN, PUBLISH)                          \
    X(10013, SetBlendState, WRITTEN, NONE)                                 \
    X(10014, SetDepthState, WRITTEN, NONE)                                 \
    X(10015, SetStencilState, WRITTEN, NONE)                               \
    X(10016, SetRasterState, WRITTEN, NONE)                                \
    X(10017, SetSRGBWrite, WRITTEN, NONE)                                  \
    X(10018, SetWorldMatrix, WRITTEN, NONE)                                \
    X(10019, SetViewMatrix, WRITTEN, NONE)                                 \
    X(10020, SetProjectionMatrix, WRITTEN, NONE)                           \
    X(10021, UpdateViewProjectionMatrix, WRITTEN, NONE)                    \
    X(10022, Reserved10022, NEVER, NONE)                                   \
    X(10023, Reserved10023, NEVER, NONE)                                   \
    X(10024, Reserved10024, NEVER, NONE)                                   \
    X(10025, Reserved10025, NEVER, NONE)                                   \
    X(10026, SetObjectFrontFaceInverted, WRITTEN, NONE)                    \
    X(10027, SetViewport, WRITTEN, NONE)                                   \
    X(10028, Reserved10028, NEVER, NONE)                                   \
    X(10029, Reserved10029, NEVER, NONE)                                   \
    X(10030, SetScissorRect, WRITTEN, NONE)                                \
    X(10031, DisableScissor, WRITTEN, NONE)                                \
    X(10032, SetTextures, WRITTEN, NONE)                                   \
    X(10033, SetTextureParams, WRITTEN, PUBLISH)                           \
    X(10034, ApplyShaderProperties, WRITTEN, NONE)                         \
    X(10035, ApplySharedShaderProperties, WRITTEN, NONE)                   \
    X(10036, SetShadersMainThread, WRITTEN, NONE)                          \
    X(10037, DestroySubProgram, WRITTEN, NONE)                             \
    X(10038, UpdateConstantBuffer, WRITTEN, NONE)                          \
    X(10039, Reserved10039, NEVER, NONE)                                   \
    X(10040, EndAllGeometryJobs, WRITTEN, PUBLISH)                         \
    X(10041, EndGeometryJob, WRITTEN, NONE)                                \
    X(10042, ScheduleGeometryJobs, WRITTEN, PUBLISH)                       \
    X(10043, ScheduleDynamicVBOGeometryJobs, WRITTEN, PUBLISH)             \
    X(10044, Reserved10044, NEVER, NONE)                                   \
    X(10045, BeginDynamicBatching, WRITTEN, NONE)                          \
    X(10046, AddDynamicBatchMesh, WRITTEN, PUBLISH)                        \
    X(10047, EndDynamicBatching, WRITTEN, PUBLISH)                         \
    X(10048, CountSetPassCall, WRITTEN, NONE)                              \
    X(10049, ReleaseSharedMeshData, WRITTEN, NONE)                         \
    X(10050, ReleaseSharedTextureData, WRITTEN, NONE)                      \
    X(10051, ReleaseAsyncCommandArg, WRITTEN, NONE)                        \
    X(10052, CreateGPUSkinPoseBuffer, WRITTEN, PUBLISH)                    \
    X(10053, DeleteGPUSkinPoseBuffer, WRITTEN, PUBLISH)                    \
    X(10054, UpdateSkinPoseBuffer, WRITTEN, PUBLISH)                       \
    X(10055, SkinOnGPU, WRITTEN, PUBLISH)                                  \
    X(10056, CreateColorSurfacePlatform, WRITTEN, NONE)                    \
    X(10057, CreateDepthSurfacePlatform, WRITTEN, NONE)                    \
    X(10058, RetargetRenderSurfaceTexture, WRITTEN, NONE)                  \
    X(10059, DestroyRenderSurfacePlatform, WRITTEN, NONE)                  \
    X(10060, DiscardContents, WRITTEN, NONE)                               \
    X(10061, SetRenderTargets, WRITTEN, PUBLISH)                           \
    X(10062, ResolveColorSurface, WRITTEN, NONE)                           \
    X(10063, ResolveDepthIntoTexture, WRITTEN, NONE)                       \
    X(10064, SetBackBufferColorDepthSurface, WRITTEN, PUBLISH)             \
    X(10065, SetRenderSurfaceFlags, WRITTEN, NONE)                         \
    X(10066, GenerateMips, WRITTEN, NONE)                                  \
    X(10067, RegisterNativeTexture, WRITTEN, PUBLISH)                      \
    X(10068, UnregisterNativeTexture, WRITTEN, PUBLISH)                    \
    X(10069, UploadTexture2D, WRITTEN, NONE)                               \
    X(10070, UploadTextureSubData2D, WRITTEN, NONE)                        \
    X(10071, UploadTextureCube, WRITTEN, NONE)                             \
    X(10072, UploadTexture3D, WRITTEN, NONE)                               \
    X(10073, UploadTexture2DArray, WRITTEN, NONE)                          \
    X(10074, UploadTextureCubeArray, WRITTEN, NONE)                        \
    X(10075, DeleteTexture, WRITTEN, NONE)                                 \
    X(10076, CreateSparseTexture, WRITTEN, WAIT)                           \
    X(10077, UploadSparseTextureTile, WRITTEN, NONE)                       \
    X(10078, CopyTexture, WRITTEN, NONE)                                   \
    X(10079, CopyTextureElement, WRITTEN, NONE)                            \
    X(10080, CopyTextureRegion, WRITTEN, NONE)                             \
    X(10081, BeginFrame, WRITTEN, NONE)                                    \
    X(10082, EndFrame, WRITTEN, NONE)                                      \
    X(10083, PresentFrame, WRITTEN, PUBLISH)                               \
    X(10084, HandleInvalidState, NEVER, WAIT)                              \
    X(10085, Flush, WRITTEN, PUBLISH)                                      \
    X(10086, Finish, WRITTEN, WAIT)                                        \
    X(10087, InsertCPUFence, WRITTEN, PUBLISH)                             \
    X(10088, ImmediateVertex, WRITTEN, PUBLISH)                            \
    X(10089, ImmediateNormal, WRITTEN, NONE)                               \
    X(10090, ImmediateColor, WRITTEN, NONE)                                \
    X(10091, ImmediateTexCoordAll, WRITTEN, NONE)                          \
    X(10092, ImmediateTexCoord, WRITTEN, NONE)                             \
    X(10093, ImmediateBegin, WRITTEN, PUBLISH)                             \
    X(10094, ImmediateEnd, WRITTEN, PUBLISH)                               \
    X(10095, CaptureScreenshot, WRITTEN, WAIT)                             \
    X(10096, ReadbackImage, WRITTEN, WAIT)                                 \
    X(10097, CopyFramebufferToTexture, WRITTEN, PUBLISH)                   \
    X(10098, ResetRenderContextState, WRITTEN, WAIT)                       \
    X(10099, ResetFrameStats, WRITTEN, NONE)                               \
    X(10100, BeginFrameStats, WRITTEN, NONE)                               \
    X(10101, EndFrameStats, WRITTEN, NONE)                                 \
    X(10102, SaveFrameStats, WRITTEN, NONE)                                \
    X(10103, RestoreFrameStats, WRITTEN, NONE)                             \
    X(10104, SynchronizeFrameStats, WRITTEN, NONE)                         \
    X(10105, SetGlobalDepthBias, WRITTEN, NONE)                            \
    X(10106, Reserved10106, NEVER, NONE)                                   \
    X(10107, SetWireframe, WRITTEN, NONE)                                  \
    X(10108, Quit, WRITTEN, WAIT)                                          \
    X(10109, CreateIndexBuffer, WRITTEN, PUBLISH)                          \
    X(10110, CreateVertexBuffer, WRITTEN, PUBLISH)                         \
    X(10111, DeleteBuffer, WRITTEN, PUBLISH)                               \
    X(10112, UpdateBuffer, WRITTEN, NONE)                                  \
    X(10113, EndBufferWrite, WRITTEN, NONE)                                \
    X(10114, Reserved10114, NEVER, NONE)                                   \
    X(10115, DrawBuffers, WRITTEN, PUBLISH)                                \
    X(10116, DynamicVBOChunkDraw, WRITTEN, PUBLISH)                        \
    X(10117, DynamicVBORangeDraw, WRITTEN, PUBLISH)                        \
    X(10118, DynamicVBONewFrame, WRITTEN, PUBLISH)                         \
    X(10119, CallDisplayList, WRITTEN, NONE)                               \
    X(10120, EndDisplayList, WRITTEN, NONE)                                \
    X(10121, Reserved10121, NEVER, NONE)                                   \
    X(10122, Reserved10122, NEVER, NONE)                                   \
    X(10123, Reserved10123, NEVER, NONE)                                   \
    X(10124, Reserved10124, NEVER, NONE)                                   \
    X(10125, Reserved10125, NEVER, NONE)                                   \
    X(10126, Reserved10126, NEVER, NONE)                                   \
    X(10127, AllocRenderSurface, WRITTEN, NONE)                            \
    X(10128, AliasRenderSurfacePlatform, WRITTEN, NONE)                    \
    X(10129, DeallocRenderSurface, WRITTEN, NONE)                          \
    X(10130, ReleaseContextFromCurrentThread, WRITTEN, WAIT)               \
    X(10131, AcquireContextOnCurrentThread, WRITTEN, WAIT)                 \
    X(10132, Reserved10132, NEVER, NONE)                                   \
    X(10133, Reserved10133, NEVER, NONE)                                   \
    X(10134, Reserved10134, NEVER, NONE)                                   \
    X(10135, Reserved10135, NEVER, NONE)                                   \
    X(10136, Reserved10136, NEVER, NONE)                                   \
    X(10137, Reserved10137, NEVER, NONE)                                   \
    X(10138, Reserved10138, NEVER, NONE)                                   \
    X(10139, Reserved10139, NEVER, NONE)                                   \
    X(10140, Reserved10140, NEVER, NONE)                                   \
    X(10141, SendDeviceEventToPlugins, WRITTEN, NONE)                      \
    X(10142, IssuePluginEvent, WRITTEN, NONE)                              \
    X(10143, SetComputeBufferData, WRITTEN, NONE)                          \
    X(10144, GetComputeBufferData, WRITTEN, WAIT)                          \
    X(10145, SetComputeBufferCounter, WRITTEN, NONE)                       \
    X(10146, CopyComputeBufferCount, WRITTEN, NONE)                        \
    X(10147, SetRandomWriteTargetTexture, WRITTEN, NONE)                   \
    X(10148, SetRandomWriteTargetBuffer, WRITTEN, NONE)                    \
    X(10149, ClearRandomWriteTargets, WRITTEN, NONE)                       \
    X(10150, CreateComputeProgram, WRITTEN, NONE)                          \
    X(10151, DestroyComputeProgram, WRITTEN, NONE)                         \
    X(10152, ResolveComputeProgramResources, WRITTEN, WAIT)                \
    X(10153, CreateComputeConstantBuffers, WRITTEN, NONE)                  \
    X(10154, DestroyComputeConstantBuffers, WRITTEN, NONE)                 \
    X(10155, CreateComputeBuffer, WRITTEN, NONE)                           \
    X(10156, DestroyComputeBuffer, WRITTEN, NONE)                          \
    X(10157, UpdateComputeConstantBuffers, WRITTEN, NONE)                  \
    X(10158, BindComputeProgram, WRITTEN, NONE)                            \
    X(10159, UpdateComputeResources, WRITTEN, NONE)                        \
    X(10160, DispatchComputeProgram, WRITTEN, NONE)                        \
    X(10161, DispatchComputeProgramIndirect, WRITTEN, NONE)                \
    X(10162, DrawNullGeometry, WRITTEN, NONE)                              \
    X(10163, DrawNullGeometryIndirect, WRITTEN, NONE)                      \
    X(10164, DrawIndexedNullGeometry, WRITTEN, NONE)                       \
    X(10165, DrawIndexedNullGeometryIndirect, WRITTEN, NONE)               \
    X(10166, Reserved10166, NEVER, NONE)                                   \
    X(10167, DestroyGpuProgram, WRITTEN, NONE)                             \
    X(10168, SetStereoTarget, WRITTEN, NONE)                               \
    X(10169, SetSinglePassStereo, WRITTEN, NONE)                           \
    X(10170, ForwardToGlobalObject, WRITTEN, NONE)                         \
    X(10171, SwitchStream, NEVER, NONE)                                    \
    X(10172, ReturnToMainStream, NEVER, NONE)                              \
    X(10173, CreateGpuProgram, WRITTEN, PUBLISH)                           \
    X(10174, SetTextureName, WRITTEN, NONE)                                \
    X(10175, SetRenderSurfaceName, WRITTEN, NONE)                          \
    X(10176, SetBufferName, WRITTEN, NONE)                                 \
    X(10177, SetShaderProgramName, WRITTEN, NONE)                          \
    X(10178, SetActiveDisplay, WRITTEN, PUBLISH)                           \
    X(10179, UploadAsyncResources, WRITTEN, PUBLISH)                       \
    X(10180, WaitForAsyncUpload, WRITTEN, PUBLISH)

enum GfxCommandId : uint32_t
{
#define TAVIX_GFX_COMMAND_ENUM(id, name, use, then) kGfxCmd##name = id,
    TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_ENUM)
#undef TAVIX_GFX_COMMAND_ENUM
};

constexpr uint32_t kGfxCommandFirst = 10001;
constexpr uint32_t kGfxCommandCount = 180;

enum GfxCommandThen : uint8_t
{
    kGfxCommandThenNONE = 0,
    kGfxCommandThenPUBLISH = 1,
    kGfxCommandThenWAIT = 2,
};

struct GfxCommandInfo
{
    uint32_t id;
    const char* name;
    bool written;
    GfxCommandThen then;
};

// The table in id order; GetGfxCommandInfo(id) is null outside 10001-10180.
extern const GfxCommandInfo kGfxCommandTable[kGfxCommandCount];
const GfxCommandInfo* GetGfxCommandInfo(uint32_t id);
// Ids the worker reports as not handled: outside the range, or listed as never written (except the
// ones it still performs: 10084 and the stream switches).
bool IsReservedGfxCommand(uint32_t id);
// Commands a display list cannot play again: uploads and copies of texture data, destruction of
// programs, compute data and programs, names.
bool IsUncacheableGfxCommand(uint32_t id);
