/*
 * Defines the command vocabulary that the client and the worker share, with one list as the source
 * for everything else. The list is expanded once into the id enum and once into a constexpr table,
 * so an id, its name and its publish rule cannot drift apart. A compile-time check proves that the
 * rows are dense and in id order, and the lookups depend on this because they turn an id into an
 * index by subtraction. The classifying functions then answer from the table or from id ranges.
 * Payload types are only named in the list and are tied to ids by a template that is specialised
 * elsewhere.
 */
#pragma once

#include <cstdint>

// Every command id of the threaded device's stream, in id order: X(id, name, use, then, payload).
//   use WRITTEN: the client writes it;  NEVER: no operation writes it and the worker reports it;
//   PLAYED: no operation writes it, but the worker still performs it.
//   then NONE: visible with the next publish;  PUBLISH: published at once;  WAIT: published, then the
//   writer blocks until the worker has performed it.
//   payload: what follows the id (Payloads/*.h). The client writes it with Write<id> and the worker
//   reads it with Read<id>, so the two sides name one type for a command; CmdNone is the id alone.
#define TAVIX_GFX_COMMANDS(X) \
    X(10001, InvalidateState, WRITTEN, NONE, CmdNone)                                             \
    X(10002, Reserved10002, NEVER, NONE, CmdNone)                                                 \
    X(10003, SetFramesInFlight, WRITTEN, NONE, CmdFramesInFlight)                                 \
    X(10004, Clear, WRITTEN, PUBLISH, CmdClear)                                                   \
    X(10005, SetUserFrontFaceInverted, WRITTEN, NONE, CmdFlag)                                    \
    X(10006, SetForcedCullMode, WRITTEN, NONE, CmdCullMode)                                       \
    X(10007, SetProjectionFlipY, WRITTEN, NONE, CmdFlag)                                          \
    X(10008, BlendBarrier, WRITTEN, NONE, CmdNone)                                                \
    X(10009, CreateBlendState, WRITTEN, PUBLISH, CmdState<ClientBlendState>)                      \
    X(10010, CreateDepthState, WRITTEN, PUBLISH, CmdState<ClientDepthState>)                      \
    X(10011, CreateStencilState, WRITTEN, PUBLISH, CmdState<ClientStencilState>)                  \
    X(10012, CreateRasterState, WRITTEN, PUBLISH, CmdState<ClientRasterState>)                    \
    X(10013, SetBlendState, WRITTEN, NONE, CmdState<ClientBlendState>)                            \
    X(10014, SetDepthState, WRITTEN, NONE, CmdState<ClientDepthState>)                            \
    X(10015, SetStencilState, WRITTEN, NONE, CmdSetStencilState)                                  \
    X(10016, SetRasterState, WRITTEN, NONE, CmdState<ClientRasterState>)                          \
    X(10017, SetSRGBWrite, WRITTEN, NONE, CmdFlag)                                                \
    X(10018, SetWorldMatrix, WRITTEN, NONE, CmdMatrix)                                            \
    X(10019, SetViewMatrix, WRITTEN, NONE, CmdMatrix)                                             \
    X(10020, SetProjectionMatrix, WRITTEN, NONE, CmdMatrix)                                       \
    X(10021, UpdateViewProjectionMatrix, WRITTEN, NONE, CmdNone)                                  \
    X(10022, Reserved10022, NEVER, NONE, CmdNone)                                                 \
    X(10023, Reserved10023, NEVER, NONE, CmdNone)                                                 \
    X(10024, Reserved10024, NEVER, NONE, CmdNone)                                                 \
    X(10025, Reserved10025, NEVER, NONE, CmdNone)                                                 \
    X(10026, SetObjectFrontFaceInverted, WRITTEN, NONE, CmdObjectFrontFace)                       \
    X(10027, SetViewport, WRITTEN, NONE, CmdRect)                                                 \
    X(10028, Reserved10028, NEVER, NONE, CmdNone)                                                 \
    X(10029, Reserved10029, NEVER, NONE, CmdNone)                                                 \
    X(10030, SetScissorRect, WRITTEN, NONE, CmdRect)                                              \
    X(10031, DisableScissor, WRITTEN, NONE, CmdNone)                                              \
    X(10032, SetTextures, WRITTEN, NONE, CmdSetTextures)                                          \
    X(10033, SetTextureParams, WRITTEN, PUBLISH, CmdSetTextureParams)                             \
    X(10034, ApplyShaderProperties, WRITTEN, NONE, CmdApplyShaderProperties)                      \
    X(10035, ApplySharedShaderProperties, WRITTEN, NONE, CmdUnplayed)                             \
    X(10036, SetShadersMainThread, WRITTEN, NONE, CmdSetShaders)                                  \
    X(10037, DestroySubProgram, WRITTEN, NONE, CmdSubProgram)                                     \
    X(10038, UpdateConstantBuffer, WRITTEN, NONE, CmdUpdateConstantBuffer)                        \
    X(10039, Reserved10039, NEVER, NONE, CmdNone)                                                 \
    X(10040, EndAllGeometryJobs, WRITTEN, PUBLISH, CmdNone)                                       \
    X(10041, EndGeometryJob, WRITTEN, NONE, CmdGeometryJob)                                       \
    X(10042, ScheduleGeometryJobs, WRITTEN, PUBLISH, CmdScheduleGeometryJobs)                     \
    X(10043, ScheduleDynamicVBOGeometryJobs, WRITTEN, PUBLISH, CmdScheduleDynamicVBOJobs)         \
    X(10044, Reserved10044, NEVER, NONE, CmdNone)                                                 \
    X(10045, BeginDynamicBatching, WRITTEN, NONE, CmdBeginDynamicBatching)                        \
    X(10046, AddDynamicBatchMesh, WRITTEN, PUBLISH, CmdAddDynamicBatchMesh)                       \
    X(10047, EndDynamicBatching, WRITTEN, PUBLISH, CmdEndDynamicBatching)                         \
    X(10048, CountSetPassCall, WRITTEN, NONE, CmdNone)                                            \
    X(10049, ReleaseSharedMeshData, WRITTEN, NONE, CmdSharedData)                                 \
    X(10050, ReleaseSharedTextureData, WRITTEN, NONE, CmdSharedData)                              \
    X(10051, ReleaseAsyncCommandArg, WRITTEN, NONE, CmdSharedData)                                \
    X(10052, CreateGPUSkinPoseBuffer, WRITTEN, PUBLISH, CmdPoseBuffer)                            \
    X(10053, DeleteGPUSkinPoseBuffer, WRITTEN, PUBLISH, CmdPoseBuffer)                            \
    X(10054, UpdateSkinPoseBuffer, WRITTEN, PUBLISH, CmdUpdateSkinPoses)                          \
    X(10055, SkinOnGPU, WRITTEN, PUBLISH, CmdSkinOnGPU)                                           \
    X(10056, CreateColorSurfacePlatform, WRITTEN, NONE, CmdCreateSurface)                         \
    X(10057, CreateDepthSurfacePlatform, WRITTEN, NONE, CmdCreateSurface)                         \
    X(10058, RetargetRenderSurfaceTexture, WRITTEN, NONE, CmdRetargetSurface)                     \
    X(10059, DestroyRenderSurfacePlatform, WRITTEN, NONE, CmdSurface)                             \
    X(10060, DiscardContents, WRITTEN, NONE, CmdSurface)                                          \
    X(10061, SetRenderTargets, WRITTEN, PUBLISH, CmdSetRenderTargets)                             \
    X(10062, ResolveColorSurface, WRITTEN, NONE, CmdResolveColor)                                 \
    X(10063, ResolveDepthIntoTexture, WRITTEN, NONE, CmdResolveDepth)                             \
    X(10064, SetBackBufferColorDepthSurface, WRITTEN, PUBLISH, CmdBackBufferSurfaces)             \
    X(10065, SetRenderSurfaceFlags, WRITTEN, NONE, CmdSetSurfaceFlags)                            \
    X(10066, GenerateMips, WRITTEN, NONE, CmdSurface)                                             \
    X(10067, RegisterNativeTexture, WRITTEN, PUBLISH, CmdRegisterNativeTexture)                   \
    X(10068, UnregisterNativeTexture, WRITTEN, PUBLISH, CmdTexture)                               \
    X(10069, UploadTexture2D, WRITTEN, NONE, CmdUploadTexture2D)                                  \
    X(10070, UploadTextureSubData2D, WRITTEN, NONE, CmdUploadTextureSubData2D)                    \
    X(10071, UploadTextureCube, WRITTEN, NONE, CmdUploadTextureCube)                              \
    X(10072, UploadTexture3D, WRITTEN, NONE, CmdUploadTexture3D)                                  \
    X(10073, UploadTexture2DArray, WRITTEN, NONE, CmdUploadTexture2DArray)                        \
    X(10074, UploadTextureCubeArray, WRITTEN, NONE, CmdUploadTextureCubeArray)                    \
    X(10075, DeleteTexture, WRITTEN, NONE, CmdTexture)                                            \
    X(10076, CreateSparseTexture, WRITTEN, WAIT, CmdCreateSparseTexture)                          \
    X(10077, UploadSparseTextureTile, WRITTEN, NONE, CmdUploadSparseTile)                         \
    X(10078, CopyTexture, WRITTEN, NONE, CmdCopyTexture)                                          \
    X(10079, CopyTextureElement, WRITTEN, NONE, CmdCopyTextureElement)                            \
    X(10080, CopyTextureRegion, WRITTEN, NONE, CmdCopyTextureRegion)                              \
    X(10081, BeginFrame, WRITTEN, NONE, CmdNone)                                                  \
    X(10082, EndFrame, WRITTEN, NONE, CmdNone)                                                    \
    X(10083, PresentFrame, WRITTEN, PUBLISH, CmdPresentFrame)                                     \
    X(10084, HandleInvalidState, PLAYED, WAIT, CmdNone)                                           \
    X(10085, Flush, WRITTEN, PUBLISH, CmdNone)                                                    \
    X(10086, Finish, WRITTEN, WAIT, CmdNone)                                                      \
    X(10087, InsertCPUFence, WRITTEN, PUBLISH, CmdNone)                                           \
    X(10088, ImmediateVertex, WRITTEN, PUBLISH, CmdUnplayed)                                      \
    X(10089, ImmediateNormal, WRITTEN, NONE, CmdUnplayed)                                         \
    X(10090, ImmediateColor, WRITTEN, NONE, CmdUnplayed)                                          \
    X(10091, ImmediateTexCoordAll, WRITTEN, NONE, CmdUnplayed)                                    \
    X(10092, ImmediateTexCoord, WRITTEN, NONE, CmdUnplayed)                                       \
    X(10093, ImmediateBegin, WRITTEN, PUBLISH, CmdUnplayed)                                       \
    X(10094, ImmediateEnd, WRITTEN, PUBLISH, CmdUnplayed)                                         \
    X(10095, CaptureScreenshot, WRITTEN, WAIT, CmdCaptureScreenshot)                              \
    X(10096, ReadbackImage, WRITTEN, WAIT, CmdReadbackImage)                                      \
    X(10097, CopyFramebufferToTexture, WRITTEN, PUBLISH, CmdCopyFramebuffer)                      \
    X(10098, ResetRenderContextState, WRITTEN, WAIT, CmdResetRenderContext)                       \
    X(10099, ResetFrameStats, WRITTEN, NONE, CmdNone)                                             \
    X(10100, BeginFrameStats, WRITTEN, NONE, CmdNone)                                             \
    X(10101, EndFrameStats, WRITTEN, NONE, CmdNone)                                               \
    X(10102, SaveFrameStats, WRITTEN, NONE, CmdNone)                                              \
    X(10103, RestoreFrameStats, WRITTEN, NONE, CmdNone)                                           \
    X(10104, SynchronizeFrameStats, WRITTEN, NONE, CmdNone)                                       \
    X(10105, SetGlobalDepthBias, WRITTEN, NONE, CmdDepthBias)                                     \
    X(10106, Reserved10106, NEVER, NONE, CmdNone)                                                 \
    X(10107, SetWireframe, WRITTEN, NONE, CmdFlag)                                                \
    X(10108, Quit, WRITTEN, WAIT, CmdNone)                                                        \
    X(10109, CreateIndexBuffer, WRITTEN, PUBLISH, CmdBuffer)                                      \
    X(10110, CreateVertexBuffer, WRITTEN, PUBLISH, CmdBuffer)                                     \
    X(10111, DeleteBuffer, WRITTEN, PUBLISH, CmdBuffer)                                           \
    X(10112, UpdateBuffer, WRITTEN, NONE, CmdUpdateBuffer)                                        \
    X(10113, EndBufferWrite, WRITTEN, NONE, CmdEndBufferWrite)                                    \
    X(10114, Reserved10114, NEVER, NONE, CmdNone)                                                 \
    X(10115, DrawBuffers, WRITTEN, PUBLISH, CmdDrawBuffers)                                       \
    X(10116, DynamicVBOChunkDraw, WRITTEN, PUBLISH, CmdDynamicVBOChunkDraw)                       \
    X(10117, DynamicVBORangeDraw, WRITTEN, PUBLISH, CmdDynamicVBORangeDraw)                       \
    X(10118, DynamicVBONewFrame, WRITTEN, PUBLISH, CmdDynamicVBONewFrame)                         \
    X(10119, CallDisplayList, WRITTEN, NONE, CmdDisplayList)                                      \
    X(10120, EndDisplayList, WRITTEN, NONE, CmdNone)                                              \
    X(10121, Reserved10121, NEVER, NONE, CmdNone)                                                 \
    X(10122, Reserved10122, NEVER, NONE, CmdNone)                                                 \
    X(10123, Reserved10123, NEVER, NONE, CmdNone)                                                 \
    X(10124, Reserved10124, NEVER, NONE, CmdNone)                                                 \
    X(10125, Reserved10125, NEVER, NONE, CmdNone)                                                 \
    X(10126, Reserved10126, NEVER, NONE, CmdNone)                                                 \
    X(10127, AllocRenderSurface, WRITTEN, NONE, CmdAllocSurface)                                  \
    X(10128, AliasRenderSurfacePlatform, WRITTEN, NONE, CmdAliasSurface)                          \
    X(10129, DeallocRenderSurface, WRITTEN, NONE, CmdSurface)                                     \
    X(10130, ReleaseContextFromCurrentThread, WRITTEN, WAIT, CmdNone)                             \
    X(10131, AcquireContextOnCurrentThread, WRITTEN, WAIT, CmdNone)                               \
    X(10132, Reserved10132, NEVER, NONE, CmdNone)                                                 \
    X(10133, Reserved10133, NEVER, NONE, CmdNone)                                                 \
    X(10134, Reserved10134, NEVER, NONE, CmdNone)                                                 \
    X(10135, Reserved10135, NEVER, NONE, CmdNone)                                                 \
    X(10136, Reserved10136, NEVER, NONE, CmdNone)                                                 \
    X(10137, Reserved10137, NEVER, NONE, CmdNone)                                                 \
    X(10138, Reserved10138, NEVER, NONE, CmdNone)                                                 \
    X(10139, Reserved10139, NEVER, NONE, CmdNone)                                                 \
    X(10140, Reserved10140, NEVER, NONE, CmdNone)                                                 \
    X(10141, SendDeviceEventToPlugins, WRITTEN, NONE, CmdPluginDeviceEvent)                       \
    X(10142, IssuePluginEvent, WRITTEN, NONE, CmdPluginEvent)                                     \
    X(10143, SetComputeBufferData, WRITTEN, NONE, CmdComputeBufferData)                           \
    X(10144, GetComputeBufferData, WRITTEN, WAIT, CmdGetComputeBufferData)                        \
    X(10145, SetComputeBufferCounter, WRITTEN, NONE, CmdComputeBufferCounter)                     \
    X(10146, CopyComputeBufferCount, WRITTEN, NONE, CmdCopyComputeBufferCount)                    \
    X(10147, SetRandomWriteTargetTexture, WRITTEN, NONE, CmdRandomWriteTexture)                   \
    X(10148, SetRandomWriteTargetBuffer, WRITTEN, NONE, CmdRandomWriteBuffer)                     \
    X(10149, ClearRandomWriteTargets, WRITTEN, NONE, CmdNone)                                     \
    X(10150, CreateComputeProgram, WRITTEN, NONE, CmdCreateComputeProgram)                        \
    X(10151, DestroyComputeProgram, WRITTEN, NONE, CmdComputeProgram)                             \
    X(10152, ResolveComputeProgramResources, WRITTEN, WAIT, CmdResolveComputeResources)           \
    X(10153, CreateComputeConstantBuffers, WRITTEN, NONE, CmdConstantBufferRecords)               \
    X(10154, DestroyComputeConstantBuffers, WRITTEN, NONE, CmdConstantBufferRecords)              \
    X(10155, CreateComputeBuffer, WRITTEN, NONE, CmdCreateComputeBuffer)                          \
    X(10156, DestroyComputeBuffer, WRITTEN, NONE, CmdComputeBuffer)                               \
    X(10157, UpdateComputeConstantBuffers, WRITTEN, NONE, CmdUpdateComputeConstantBuffers)        \
    X(10158, BindComputeProgram, WRITTEN, NONE, CmdComputeProgram)                                \
    X(10159, UpdateComputeResources, WRITTEN, NONE, CmdUpdateComputeResources)                    \
    X(10160, DispatchComputeProgram, WRITTEN, NONE, CmdDispatchCompute)                           \
    X(10161, DispatchComputeProgramIndirect, WRITTEN, NONE, CmdDispatchComputeIndirect)           \
    X(10162, DrawNullGeometry, WRITTEN, NONE, CmdDrawNullGeometry)                                \
    X(10163, DrawNullGeometryIndirect, WRITTEN, NONE, CmdDrawNullGeometryIndirect)                \
    X(10164, DrawIndexedNullGeometry, WRITTEN, NONE, CmdDrawIndexedNullGeometry)                  \
    X(10165, DrawIndexedNullGeometryIndirect, WRITTEN, NONE, CmdDrawIndexedNullGeometryIndirect)  \
    X(10166, Reserved10166, NEVER, NONE, CmdNone)                                                 \
    X(10167, DestroyGpuProgram, WRITTEN, NONE, CmdGpuProgram)                                     \
    X(10168, SetStereoTarget, WRITTEN, NONE, CmdStereoEye)                                        \
    X(10169, SetSinglePassStereo, WRITTEN, NONE, CmdStereoMode)                                   \
    X(10170, ForwardToGlobalObject, WRITTEN, NONE, CmdForwardToGlobalObject)                      \
    X(10171, SwitchStream, PLAYED, NONE, CmdStream)                                               \
    X(10172, ReturnToMainStream, PLAYED, NONE, CmdStream)                                         \
    X(10173, CreateGpuProgram, WRITTEN, PUBLISH, CmdNone)                                         \
    X(10174, SetTextureName, WRITTEN, NONE, CmdTextureName)                                       \
    X(10175, SetRenderSurfaceName, WRITTEN, NONE, CmdObjectName)                                  \
    X(10176, SetBufferName, WRITTEN, NONE, CmdObjectName)                                         \
    X(10177, SetShaderProgramName, WRITTEN, NONE, CmdObjectName)                                  \
    X(10178, SetActiveDisplay, WRITTEN, PUBLISH, CmdDisplayIndex)                                 \
    X(10179, UploadAsyncResources, WRITTEN, PUBLISH, CmdUploadAsyncResources)                     \
    X(10180, WaitForAsyncUpload, WRITTEN, PUBLISH, CmdWaitForAsyncUpload)

// The fixed 32-bit type gives an id the same width as the uint32_t that the lookups take. The enum
// is unscoped, so its values compare directly with raw ids, as the range tests further down do.
enum GfxCommandId : uint32_t
{
// Turns a row into one enumerator: the row for Clear becomes kGfxCmdClear = 10004. The payload
// argument is dropped, so payload types need not be declared here. A payload must hold no bare
// comma: CmdState<ClientBlendState> is one macro argument, but a template with two parameters
// would be split into two and break the expansion.
#define TAVIX_GFX_COMMAND_ENUM(id, name, use, then, payload) kGfxCmd##name = id,
    // Each enumerator takes its number from its own row instead of counting up from the one
    // before. Removing a row therefore leaves the other ids unchanged, and the hole is caught by
    // the order check below.
    TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_ENUM)
#undef TAVIX_GFX_COMMAND_ENUM
};

// Id of row 0. Subtracting it turns an id into a table index, so CreateSparseTexture, 10076, is at
// index 75.
constexpr uint32_t kGfxCommandFirst = 10001;
// Covers both ends of the range: 10180 - 10001 + 1 = 180. It also sizes the table, so a row added
// at the end needs this raised too. With 181 rows and a count of 180 the table has too many
// initialisers and does not compile. With too few rows the last entries are zero-filled, and their
// id 0 fails the order check.
constexpr uint32_t kGfxCommandCount = 180;

// The capital endings are the words used in the list: the table macro pastes the use column onto
// kGfxCommandUse. Renaming an enumerator here means changing that word in the rows as well, or the
// expansion names something that does not exist.
enum GfxCommandUse : uint8_t
{
    // The one use that sets the written flag of a row.
    kGfxCommandUseWRITTEN = 0,
    // Gaps in the numbering, such as 10002. They keep their rows so that index and id stay in
    // step, and IsReservedGfxCommand returns true for them.
    kGfxCommandUseNEVER = 1,
    // Has written false just like NEVER, yet is not reserved. HandleInvalidState, SwitchStream and
    // ReturnToMainStream are the rows that use it.
    kGfxCommandUsePLAYED = 2,
};

// Pasted together from the list's then column in the same way as the use. The order runs from the
// weakest promise to the strongest, and WAIT includes the publish.
enum GfxCommandThen : uint8_t
{
    // The command may stay unseen by the worker until something later publishes, so a writer must
    // not count on it having run. Uploads use this, which lets several go out with one publish.
    kGfxCommandThenNONE = 0,
    // The worker can see the command at once, but the writer carries on without knowing whether it
    // has run. Memory that such a command points to has to outlive the call that wrote it.
    kGfxCommandThenPUBLISH = 1,
    // Needed when the worker hands something back through an address in the payload.
    // CreateSparseTexture passes the address of a local variable, which is valid only because its
    // writer is still blocked. Changing such a row to PUBLISH would leave the worker writing to
    // memory that may be gone.
    kGfxCommandThenWAIT = 2,
};

// One row of the list as data. The payload column has no member because it is a type, not a value,
// and is reached through GfxCommandPayload instead.
struct GfxCommandInfo
{
    // Repeats what the position already implies, index + 10001, which gives the order check
    // something to compare with.
    uint32_t id;
    // The name column as a string literal, without the kGfxCmd prefix: "Clear" for 10004. It has
    // static lifetime and must not be freed.
    const char* name;
    // Derived from use and true for WRITTEN alone. False does not mean that the worker ignores the
    // command, since PLAYED rows have false as well; check use to tell the two apart.
    bool written;
    // Keeps the three-way answer that the written flag folds into two.
    GfxCommandUse use;
    // Applies to a command as a whole, so writes of the same id share one publish rule whatever
    // their payload holds.
    GfxCommandThen then;
};

// The table in id order, known to the compiler: a write of a fixed id folds its publish and wait.
#define TAVIX_GFX_COMMAND_ROW(id, name, use, then, payload) \
    GfxCommandInfo{id, #name, kGfxCommandUse##use == kGfxCommandUseWRITTEN, kGfxCommandUse##use, kGfxCommandThen##then},
// The row for CreateSparseTexture becomes {10076, "CreateSparseTexture", true,
// kGfxCommandUseWRITTEN, kGfxCommandThenWAIT}. Being inline, the table is one object shared by the
// sources that include this header, so pointers to its rows compare equal across them. Being
// constexpr, it can be read by the static_assert below.
inline constexpr GfxCommandInfo kGfxCommandTable[kGfxCommandCount] = {TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_ROW)};
#undef TAVIX_GFX_COMMAND_ROW

// Has to be constexpr, since its only use here is inside a static_assert. It checks position
// against id, which is stronger than counting rows: a count would miss two rows that were swapped.
constexpr bool GfxCommandTableInOrder()
{
    for (uint32_t i = 0; i < kGfxCommandCount; ++i)
    {
        // A swap, a gap or a duplicate all show up here. If 10002 and 10003 changed places, i = 1
        // would expect 10002, find 10003 and stop. A repeated 10005 would sit where 10006 is
        // expected.
        if (kGfxCommandTable[i].id != kGfxCommandFirst + i)
            return false;
    }
    // Reached only when all 180 entries match, which proves that id - 10001 is the index of the
    // id's own row.
    return true;
}
// Runs in the compiler and costs nothing at run time. Without it, a misplaced row would still
// compile and the lookups would return another command's name and publish rule.
static_assert(GfxCommandTableInOrder(), "one row per id 10001-10180, in id order");

// Null outside 10001-10180.
constexpr const GfxCommandInfo* GetGfxCommandInfo(uint32_t id)
{
    // An id below the range wraps around instead of going negative: 10000 - 10001 gives
    // 4294967295. The type must stay unsigned for the single comparison below to cover both ends.
    const uint32_t index = id - kGfxCommandFirst;
    // Index 179, id 10180, is the last one accepted; 10181 gives 180 and returns null. The pointer
    // refers to the static table, so it stays valid and the caller does not own it. Reserved rows
    // are found too, so a non-null result does not mean that the command is handled.
    return index < kGfxCommandCount ? &kGfxCommandTable[index] : nullptr;
}
// The unchecked counterpart of GetGfxCommandInfo, for ids known to be in the list. It returns a
// reference and has no way to report a bad id.
constexpr const GfxCommandInfo& GfxCommandInfoOf(GfxCommandId id)
{
    // An id cast from a raw number outside 10001-10180 would index beyond the table. In a constant
    // expression the compiler rejects that; at run time nothing does, so ids read from data belong
    // in GetGfxCommandInfo.
    return kGfxCommandTable[id - kGfxCommandFirst];
}
// Ids the worker reports as not handled: outside the range, or listed as NEVER.
constexpr bool IsReservedGfxCommand(uint32_t id)
{
    // Goes through the checked lookup because the id may be any number, including one that is not
    // a command at all.
    const GfxCommandInfo* info = GetGfxCommandInfo(id);
    // The null test has to come first, since it keeps the right side from reading through a null
    // pointer. So 10181 is reserved for want of a row, 10002 because its row says NEVER, and 10171
    // is not, because its row says PLAYED.
    return info == nullptr || info->use == kGfxCommandUseNEVER;
}
// Commands a display list cannot play again: uploads and copies of texture data, destruction of
// programs, compute data and programs, names.
constexpr bool IsUncacheableGfxCommand(uint32_t id)
{
    // The ranges lean on the numbering. The first spans 10069 to 10074, the second 10076 to 10080,
    // and the names run from 10174 to 10177. DeleteTexture, 10075, lies between the first two and
    // gives false. A new command is not picked up unless its id falls inside a range or is added
    // here. The table is not consulted, so ids outside the list give false as well.
    return (id >= kGfxCmdUploadTexture2D && id <= kGfxCmdUploadTextureCubeArray) ||
           (id >= kGfxCmdCreateSparseTexture && id <= kGfxCmdCopyTextureRegion) || id == kGfxCmdDestroySubProgram ||
           id == kGfxCmdDestroyGpuProgram || id == kGfxCmdSetComputeBufferData || id == kGfxCmdCreateComputeProgram ||
           (id >= kGfxCmdSetTextureName && id <= kGfxCmdSetShaderProgramName);
}

// The payload type of a command, from the table's last column (GfxCommandPayloads.h).
template <GfxCommandId Id>
struct GfxCommandPayloadOf;
// Shortens the lookup to one name, so GfxCommandPayload<kGfxCmdClear> stands for the Type that the
// specialisation for 10004 declares. The template above has no body, so an id whose specialisation
// is not in scope fails to compile instead of falling back to a default payload. The typename is
// needed because Type depends on the template argument.
template <GfxCommandId Id>
using GfxCommandPayload = typename GfxCommandPayloadOf<Id>::Type;
