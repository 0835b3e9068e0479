/*
 * Turns one table of device operations into a slot enumeration and into compile-time proof that
 * the two agree, without producing any run-time code. The table takes a macro as its argument and
 * applies it to every row, so a user defines a five-argument macro, expands the table with it and
 * undefines it again. Here the first expansion numbers the rows by position and the second
 * compares those positions with the numbers written in the rows. Both use only the slot and the
 * name, so the return and parameter types in the rows need no declaration for this header to
 * compile.
 */
#pragma once

// The device interface as one list, in slot order. Slots 0 and 1 are the destructor and the deleting
// destructor; the list starts at slot 2. The threaded client refers to operations by their slot, so
// the list is the single source of the class declaration (GfxDevice.h), of the slot enumeration and
// of its static_asserts: an entry moved or dropped fails to compile.
//
// X(slot, kind, return type, name, parameter list)
//   kind BASE:     GfxDevice implements it (GfxDevice*.cpp); derived devices may replace it.
//   kind PURE:     every concrete device implements it.
//   kind DEFERRED: the base behaviour belongs to GPU program creation or the native plug-in list,
//                  none of which exists yet; until it does, every concrete device implements it.
#define TAVIX_GFX_DEVICE_OPERATIONS(X)                                                                                   \
    /* Lifetime and plug-in brackets */                                                                                  \
    X(2, BASE, void, InvalidateState, ())                                                                                \
    X(3, BASE, void, BeforePluginEvent, ())                                                                              \
    X(4, BASE, void, AfterPluginEvent, ())                                                                               \
    X(5, BASE, int, GetContextLevel, ())                                                                                 \
    X(6, BASE, void, SetActiveShaderTier, (int tier))                                                                    \
    X(7, BASE, void, SetFramesInFlight, (int count))                                                                     \
    /* Clearing and render state */                                                                                      \
    X(8, PURE, void, Clear, (GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil))                    \
    X(9, BASE, void, SetProjectionFlipY, (bool invert))                                                                  \
    X(10, BASE, void, BlendBarrier, ())                                                                                  \
    X(11, PURE, const DeviceBlendState*, CreateBlendState, (const GfxBlendState& state))                                 \
    X(12, PURE, const DeviceDepthState*, CreateDepthState, (const GfxDepthState& state))                                 \
    X(13, PURE, const DeviceStencilState*, CreateStencilState, (const GfxStencilState& state))                           \
    X(14, PURE, const DeviceRasterState*, CreateRasterState, (const GfxRasterState& state))                              \
    X(15, PURE, void, SetBlendState, (const DeviceBlendState* state))                                                    \
    X(16, PURE, void, SetRasterState, (const DeviceRasterState* state))                                                  \
    X(17, PURE, void, SetDepthState, (const DeviceDepthState* state))                                                    \
    X(18, PURE, void, SetStencilState, (const DeviceStencilState* state, int stencilRef))                                \
    X(19, BASE, void, SetStencilRefOrBits, (int bits))                                                                   \
    X(20, PURE, void, SetSRGBWrite, (bool enable))                                                                       \
    X(21, PURE, bool, GetSRGBWrite, ())                                                                                  \
    X(22, PURE, void, SetUserFrontFaceInverted, (bool inverted))                                                         \
    X(23, PURE, void, SetForcedCullMode, (int cullMode))                                                                 \
    X(24, PURE, void, SetWireframe, (bool wireframe))                                                                    \
    X(25, PURE, bool, GetWireframe, ())                                                                                  \
    /* Transforms */                                                                                                     \
    X(26, BASE, void, SetWorldMatrixAndType, (const Matrix4x4f& world, TransformType type))                              \
    X(27, BASE, void, SetWorldMatrix, (const Matrix4x4f& world))                                                         \
    X(28, BASE, void, SetViewMatrix, (const Matrix4x4f& view))                                                           \
    X(29, BASE, void, SetProjectionMatrix, (const Matrix4x4f& projection))                                               \
    X(30, BASE, void, UpdateViewProjectionMatrix, ())                                                                    \
    X(31, BASE, const Matrix4x4f&, GetWorldViewMatrix, ())                                                               \
    X(32, BASE, const Matrix4x4f&, GetWorldMatrix, ())                                                                   \
    X(33, BASE, const Matrix4x4f&, GetViewMatrix, ())                                                                    \
    X(34, BASE, const Matrix4x4f&, GetProjectionMatrix, ())                                                              \
    X(35, BASE, const Matrix4x4f&, GetDeviceProjectionMatrix, ())                                                        \
    X(36, BASE, void, CalculateDeviceProjectionMatrix, (Matrix4x4f & m, bool glClipSpace, bool invertY))                 \
    X(37, PURE, void, SetObjectFrontFaceInverted, (bool inverted))                                                       \
    /* Viewport and scissor */                                                                                           \
    X(38, PURE, void, SetViewport, (const RectInt& rect))                                                                \
    X(39, PURE, RectInt, GetViewport, ())                                                                                \
    X(40, PURE, void, SetScissorRect, (const RectInt& rect))                                                             \
    X(41, PURE, void, DisableScissor, ())                                                                                \
    X(42, PURE, bool, IsScissorEnabled, ())                                                                              \
    X(43, PURE, RectInt, GetScissorRect, ())                                                                             \
    /* Textures bound for drawing and shader properties */                                                               \
    X(44, PURE, void, SetTextures, (int stage, int count, const TextureBinding* bindings))                               \
    X(45, PURE, void, SetTextureParams,                                                                                  \
      (TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMaps,                  \
       int colorSpace, float mipBias, int compareMode))                                                                  \
    X(46, PURE, void, ApplyShaderProperties, (const ShaderPropertySheet& properties))                                    \
    X(47, BASE, void, ApplySharedShaderProperties, (const ShaderPropertySheet* properties))                              \
    /* GPU programs */                                                                                                   \
    X(48, DEFERRED, GpuProgram*, CreateGpuProgram,                                                                       \
      (int programType, const core::string& source, CreateGpuProgramOutput& output))                                     \
    X(49, PURE, void, SetShadersMainThread,                                                                              \
      (const ShadeForm::SubProgram* const* programs, const ShaderPropertySheet* properties, const void* extra))          \
    X(50, PURE, bool, IsShaderActive, (int stage))                                                                       \
    X(51, PURE, void, DestroySubProgram, (ShadeForm::SubProgram * subProgram))                                           \
    X(52, BASE, void, DestroyGpuProgram, (GpuProgram * program))                                                         \
    X(53, BASE, void, UpdateConstantBuffer, (int id, int size, const void* data))                                        \
    /* Buffers */                                                                                                        \
    X(54, BASE, GfxBuffer*, CreateIndexBuffer, ())                                                                       \
    X(55, BASE, GfxBuffer*, CreateVertexBuffer, ())                                                                      \
    X(56, BASE, void, UpdateBuffer,                                                                                      \
      (GfxBuffer * buffer, int usageMode, int dataKind, size_t size, const void* data, int flags))                       \
    X(57, BASE, void*, BeginBufferWrite, (GfxBuffer * buffer, size_t offset, size_t size))                               \
    X(58, BASE, void, EndBufferWrite, (GfxBuffer * buffer, size_t bytesWritten))                                         \
    X(59, BASE, void, DeleteBuffer, (GfxBuffer * buffer))                                                                \
    /* Drawing */                                                                                                        \
    X(60, BASE, VertexDeclaration*, GetVertexDeclaration, (const VertexChannelLayout& layout))                           \
    X(61, BASE, void, DrawBuffers,                                                                                       \
      (GfxBuffer * indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,      \
       int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels))                                  \
    /* Geometry jobs */                                                                                                  \
    X(62, BASE, void, ScheduleGeometryJobs,                                                                          \
      (GeometryJobFunc * function, const GeometryJobInstruction* instructions, int count))                               \
    X(63, BASE, void, ScheduleDynamicVBOGeometryJobs,                                                                \
      (GeometryJobFunc * function, GeometryJobFinishFunc* finish, const DynamicVBOGeometryJob* jobs, int count,           \
       GfxPrimitiveType topology, DynamicVBOChunkHandle* outChunk))                                                      \
    X(64, BASE, void, EndGeometryJob, (uint32_t fence))                                                                  \
    X(65, BASE, void, EndAllGeometryJobs, ())                                                                            \
    X(66, BASE, void, WaitForPendingJobFences, ())                                                                       \
    /* Dynamic batching */                                                                                               \
    X(67, BASE, void, BeginDynamicBatching,                                                                          \
      (const ChannelAssigns& channels, uint32_t availableChannels, uint32_t stride, VertexDeclaration* declaration,      \
       size_t maxVertices, size_t maxIndices, GfxPrimitiveType topology))                                                \
    X(68, BASE, void, AddDynamicBatchMesh,                                                                           \
      (const Matrix4x4f& matrix, const DynamicBatchVertexSource& vertices, uint32_t firstVertex, uint32_t vertexCount,   \
       const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags))                                           \
    X(69, BASE, void, EndDynamicBatching, (TransformType type))                                                      \
    X(70, BASE, void, CountSetPassCall, ())                                                                              \
    /* Release of shared data on the device's thread */                                                                  \
    X(71, BASE, void, ReleaseSharedMeshData, (ThreadSharedObject * data))                                                \
    X(72, BASE, void, ReleaseSharedTextureData, (ThreadSharedObject * data))                                             \
    X(73, BASE, void, ReleaseAsyncCommandArg, (ThreadSharedObject * data))                                               \
    /* GPU skinning */                                                                                                   \
    X(74, BASE, GPUSkinPoseBuffer*, CreateGPUSkinPoseBuffer, ())                                                         \
    X(75, BASE, void, DeleteGPUSkinPoseBuffer, (GPUSkinPoseBuffer * poseBuffer))                                         \
    X(76, BASE, void, UpdateSkinPoseBuffer, (GPUSkinPoseBuffer * poseBuffer, const Matrix4x4f* poses, int boneCount))    \
    X(77, BASE, void, SkinOnGPU, (const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer))                           \
    /* Render surfaces */                                                                                                \
    X(78, BASE, RenderSurfaceHandle, CreateRenderColorSurface,                                                           \
      (TextureID texture, int width, int height, int samples, int depth, int dimension, int colorFormat,                 \
       uint32_t createFlags))                                                                                            \
    X(79, BASE, RenderSurfaceHandle, CreateRenderDepthSurface,                                                           \
      (TextureID texture, int width, int height, int samples, int dimension, int depthFormat, uint32_t createFlags))     \
    X(80, BASE, void, DestroyRenderSurface, (RenderSurfaceHandle & surface))                                             \
    X(81, PURE, void, ResolveColorSurface, (RenderSurfaceHandle source, RenderSurfaceHandle destination))                \
    X(82, BASE, void, ResolveDepthIntoTexture, (RenderSurfaceHandle color, RenderSurfaceHandle depth))                   \
    X(83, PURE, void, DiscardContents, (RenderSurfaceHandle & surface))                                                  \
    X(84, BASE, void, ResetActiveSurfaceUsageState, ())                                                                  \
    X(85, BASE, void, ResetSurfaceUsageState, (RenderSurfaceHandle surface))                                             \
    X(86, PURE, RenderSurfaceHandle, GetActiveRenderColorSurface, (int index))                                           \
    X(87, PURE, RenderSurfaceHandle, GetActiveRenderDepthSurface, ())                                                    \
    X(88, PURE, int, GetActiveRenderTargetCount, ())                                                                     \
    X(89, BASE, int, GetCurrentTargetWidth, ())                                                                          \
    X(90, BASE, int, GetCurrentTargetHeight, ())                                                                         \
    X(91, BASE, RenderSurfaceHandle, GetBackBufferColorSurface, ())                                                      \
    X(92, BASE, RenderSurfaceHandle, GetBackBufferDepthSurface, ())                                                      \
    X(93, BASE, void, SetBackBufferColorDepthSurface, (RenderSurfaceHandle color, RenderSurfaceHandle depth))            \
    X(94, PURE, int, RenderSurfaceStructSize, (bool color))                                                              \
    X(95, BASE, RenderSurfaceHandle, AllocRenderSurface, (bool color))                                                   \
    X(96, BASE, void, DeallocRenderSurface, (RenderSurfaceHandle surface))                                               \
    X(97, PURE, bool, CreateColorSurfacePlatform, (RenderSurfaceHandle surface, int colorFormat))                        \
    X(98, PURE, bool, CreateDepthSurfacePlatform, (RenderSurfaceHandle surface, int depthFormat))                        \
    X(99, PURE, void, DestroyRenderSurfacePlatform, (RenderSurfaceHandle surface))                                       \
    X(100, BASE, void, AliasRenderSurfacePlatform, (RenderSurfaceHandle destination, RenderSurfaceHandle source))        \
    X(101, BASE, void, RetargetRenderSurfaceTexture, (RenderSurfaceHandle surface, TextureID previous))                  \
    X(102, BASE, bool, IsRenderTargetSizeSupported, (int width, int height))                                             \
    X(103, PURE, void, SetRenderSurfaceFlags, (RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask))        \
    /* Texture ids and textures */                                                                                       \
    X(104, BASE, TextureID, CreateTextureID, ())                                                                         \
    X(105, BASE, void, FreeTextureID, (TextureID texture))                                                               \
    X(106, BASE, void, RegisterNativeTexture, (TextureID texture, NativeHandle nativeTexture, int dimension))            \
    X(107, BASE, void, UnregisterNativeTexture, (TextureID texture))                                                     \
    X(108, PURE, void, UploadTexture2D,                                                                                  \
      (TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height, int format,            \
       int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace))                                               \
    X(109, PURE, void, UploadTextureSubData2D,                                                                           \
      (TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height, int format,    \
       int colorSpace))                                                                                                  \
    X(110, PURE, void, UploadTextureCube,                                                                                \
      (TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format, int mipCount,           \
       uint32_t uploadFlags, int colorSpace))                                                                            \
    X(111, PURE, void, UploadTexture3D,                                                                                  \
      (TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, int format, int mipCount,  \
       uint32_t uploadFlags))                                                                                            \
    X(112, PURE, void, DeleteTexture, (TextureID texture))                                                               \
    X(113, BASE, void, UploadTexture2DArray,                                                                             \
      (TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,         \
       int mipCount, uint32_t uploadFlags, int colorSpace))                                                              \
    X(114, BASE, void, UploadTextureCubeArray,                                                                           \
      (TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format, int mipCount,          \
       uint32_t uploadFlags, int colorSpace))                                                                            \
    X(115, PURE, void, GenerateMips, (RenderSurfaceHandle color))                                                        \
    X(116, BASE, void, CopyTexture, (TextureID source, TextureID destination))                                           \
    X(117, BASE, void, CopyTextureElement,                                                                               \
      (TextureID source, int sourceElement, int sourceMip, int sourceExtra, TextureID destination,                       \
       int destinationElement, int destinationMip, int destinationExtra))                                                \
    X(118, BASE, void, CopyTextureRegion,                                                                                \
      (TextureID source, int sourceElement, int sourceMip, int sourceExtra, int sourceX, int sourceY, int width,          \
       int height, TextureID destination, int destinationElement, int destinationMip, int destinationExtra,              \
       int destinationX, int destinationY))                                                                              \
    X(119, BASE, SparseTextureInfo, CreateSparseTexture,                                                                 \
      (TextureID texture, int width, int height, int format, int mipCount, int colorSpace))                              \
    X(120, BASE, void, UploadSparseTextureTile,                                                                          \
      (TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowPitch))                \
    /* Frame, state validity, flush, fences and context */                                                               \
    X(121, PURE, bool, IsReady, ())                                                                                      \
    X(122, PURE, void, BeginFrame, ())                                                                                   \
    X(123, PURE, void, EndFrame, ())                                                                                     \
    X(124, PURE, void, PresentFrameImpl, ())                                                                             \
    X(125, BASE, void, PresentFrame, (const int* displayId))                                                             \
    X(126, BASE, void, DynamicVBONewFrame, (int frame))                                                                  \
    X(127, PURE, bool, IsValidState, ())                                                                                 \
    X(128, BASE, bool, HandleInvalidState, ())                                                                           \
    X(129, BASE, void, ReservedBackEndCall, ())                                                                          \
    X(130, BASE, void, Flush, ())                                                                                        \
    X(131, PURE, void, Finish, ())                                                                                       \
    X(132, BASE, uint32_t, InsertCPUFence, ())                                                                           \
    X(133, BASE, uint32_t, GetNextCPUFence, ())                                                                          \
    X(134, BASE, void, WaitOnCPUFence, (uint32_t fence))                                                                 \
    X(135, BASE, void, AcquireContextOnCurrentThread, ())                                                                \
    X(136, BASE, void, ReleaseContextFromCurrentThread, ())                                                              \
    /* Immediate mode */                                                                                                 \
    X(137, BASE, void, DrawImmediateShape, (int shape, float x, float y, float z, float size))                       \
    X(138, BASE, void, ImmediateVertex, (float x, float y, float z))                                                 \
    X(139, BASE, void, ImmediateNormal, (float x, float y, float z))                                                     \
    X(140, BASE, void, ImmediateColor, (float r, float g, float b, float a))                                             \
    X(141, BASE, void, ImmediateTexCoordAll, (float x, float y, float z))                                                \
    X(142, BASE, void, ImmediateTexCoord, (int unit, float x, float y, float z))                                         \
    X(143, BASE, void, ImmediateBegin, (GfxPrimitiveType topology, const ChannelAssigns* channels))                  \
    X(144, BASE, void, ImmediateEnd, ())                                                                             \
    /* Read-back and copies of the frame buffer */                                                                       \
    X(145, PURE, bool, CaptureScreenshot, (int left, int bottom, int width, int height, uint8_t* rgba32))                \
    X(146, PURE, bool, ReadbackImage,                                                                                    \
      (ImageReference & image, int left, int bottom, int width, int height, int destX, int destY))                       \
    X(147, PURE, void, CopyFramebufferToTexture,                                                                         \
      (RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height))                       \
    X(148, PURE, void, BeforeDrawCall, ())                                                                               \
    X(149, BASE, void, ReservedNoOp, ())                                                                                 \
    X(150, BASE, void, ResetRenderContextState, (uint64_t contextHandle))                                                \
    /* Frame statistics */                                                                                               \
    X(151, BASE, void, ResetFrameStats, ())                                                                              \
    X(152, BASE, void, BeginFrameStats, ())                                                                              \
    X(153, BASE, void, EndFrameStats, ())                                                                                \
    X(154, BASE, void, SaveFrameStats, ())                                                                               \
    X(155, BASE, void, RestoreFrameStats, ())                                                                            \
    X(156, BASE, void, SynchronizeFrameStats, ())                                                                        \
    X(157, BASE, void, SetGlobalDepthBias, (float bias, float slopeBias))                                                \
    /* Debug names */                                                                                                    \
    X(158, BASE, void, SetTextureName, (TextureID texture, const char* name))                                            \
    X(159, BASE, void, SetRenderSurfaceName, (RenderSurfaceHandle surface, const char* name))                            \
    X(160, BASE, void, SetBufferName, (GfxBuffer * buffer, const char* name))                                            \
    X(161, BASE, void, SetShaderProgramName, (GpuProgram * program, const char* name))                                   \
    /* Markers, resources, defaults and native access */                                                                 \
    X(162, BASE, void, MarkBatchedDraw, (int kind))                                                                      \
    X(163, PURE, void, RecreateDeviceResources, ())                                                                      \
    X(164, BASE, void, WakeRenderThread, ())                                                                             \
    X(165, BASE, int, GetDefaultRenderTextureFormat, ())                                                                 \
    X(166, BASE, int, GetDefaultHDRRenderTextureFormat, ())                                                              \
    X(167, BASE, void*, GetNativeGfxDevice, ())                                                                          \
    X(168, BASE, NativeHandle, GetNativeTexturePointer, (TextureID texture))                                             \
    X(169, BASE, NativeHandle, GetNativeVertexBufferPointer, (GfxBuffer * buffer))                                       \
    X(170, BASE, NativeHandle, GetNativeIndexBufferPointer, (GfxBuffer * buffer))                                        \
    X(171, BASE, NativeHandle, GetNativeComputeBufferPointer, (ComputeBufferID buffer))                                  \
    X(172, BASE, RenderSurfaceBase*, GetRealRenderSurface, (RenderSurfaceHandle surface))                                \
    /* Native plug-ins */                                                                                                \
    X(173, DEFERRED, void, SendDeviceEventToPlugins, (int event))                                                        \
    X(174, BASE, void, IssuePluginEvent, (RenderPluginEventFunc callback, int eventId))                                  \
    /* Compute */                                                                                                        \
    X(175, BASE, ComputeBufferID, CreateComputeBufferID, ())                                                             \
    X(176, BASE, void, FreeComputeBufferID, (ComputeBufferID buffer))                                                    \
    X(177, BASE, void, SetComputeBufferData, (ComputeBufferID buffer, const void* data, size_t size))                    \
    X(178, BASE, void, GetComputeBufferData, (ComputeBufferID buffer, void* destination, size_t size))                   \
    X(179, BASE, void, SetComputeBufferCounter, (ComputeBufferID buffer, uint32_t value))                                \
    X(180, BASE, void, CopyComputeBufferCount, (ComputeBufferID source, ComputeBufferID destination, uint32_t offset))   \
    X(181, BASE, void, SetRandomWriteTargetTexture, (int index, TextureID texture))                                      \
    X(182, BASE, void, SetRandomWriteTargetBuffer, (int index, ComputeBufferID buffer))                                  \
    X(183, BASE, void, ClearRandomWriteTargets, ())                                                                      \
    X(184, BASE, bool, HasRandomWriteTargets, ())                                                                        \
    X(185, BASE, ComputeProgram*, CreateComputeProgram, (const uint8_t* code, size_t size))                              \
    X(186, BASE, void, DestroyComputeProgram, (ComputeProgram * &program))                                               \
    X(187, BASE, void, ResolveComputeProgramResources,                                                                   \
      (ComputeProgram * program, ComputeKernelResources& resources, ComputeConstantBufferList& constantBuffers,          \
       ComputeUniformList& uniforms, bool preserveLayout))                                                               \
    X(188, BASE, void, CreateComputeConstantBuffers, (int count, const int* sizes, ComputeBufferID* outIds))             \
    X(189, BASE, void, DestroyComputeConstantBuffers, (int count, ComputeBufferID* ids))                                 \
    X(190, BASE, void, CreateComputeBuffer, (ComputeBufferID buffer, int count, int stride, uint32_t flags))             \
    X(191, BASE, void, DestroyComputeBuffer, (ComputeBufferID buffer))                                                  \
    X(192, BASE, void, SetComputeUniform,                                                                                \
      (ComputeProgram * program, const ComputeUniformDesc& uniform, size_t bytes, const void* values))                   \
    X(193, BASE, void, UpdateComputeConstantBuffers,                                                                     \
      (int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices, const uint32_t* sizes,    \
       const uint32_t* offsets, const uint8_t* data))                                                                    \
    X(194, BASE, void, UpdateComputeResources, (const ComputeResourceBindings& bindings))                                \
    X(195, BASE, void, BindComputeProgram, (ComputeProgram * program))                                                   \
    X(196, BASE, void, DispatchComputeProgram, (ComputeProgram * program, int x, int y, int z))                          \
    X(197, BASE, void, DispatchComputeProgramIndirect, (ComputeProgram * program, ComputeBufferID args, uint32_t offset)) \
    /* Procedural draws */                                                                                               \
    X(198, BASE, void, DrawNullGeometry, (GfxPrimitiveType topology, int vertexCount, int instanceCount))                \
    X(199, BASE, void, DrawNullGeometryIndirect, (GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset))     \
    X(200, BASE, void, DrawIndexedNullGeometry,                                                                          \
      (GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex))            \
    X(201, BASE, void, DrawIndexedNullGeometryIndirect,                                                                  \
      (GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args, uint32_t offset))                        \
    /* Stereo, displays and other queries */                                                                             \
    X(202, BASE, void, SetStereoTarget, (int eye))                                                                       \
    X(203, BASE, void, SetSinglePassStereo, (int mode))                                                                  \
    X(204, BASE, void, ForwardToGlobalObject, (int a, int b))                                                            \
    X(205, BASE, bool, ReservedQueryTrue, ())                                                                            \
    X(206, BASE, uint32_t, GetFrameKeyValue, ())                                                                         \
    X(207, BASE, void*, ReservedQueryZero, ())                                                                           \
    X(208, BASE, bool, SetActiveDisplay, (int displayIndex))                                                             \
    X(209, BASE, void, UploadAsyncResources, (int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID))                \
    X(210, BASE, void, WaitForAsyncUpload,                                                                               \
      (TextureID textureID, AsyncUploadRequest* request, uint32_t version, int bufferSizeMB))                            \
    X(211, BASE, bool, DefersJobFenceWait, ())                                                                           \
    X(212, BASE, bool, KeepsFrameHookFenceWait, ())                                                                      \
    X(213, BASE, void, CopyStateFrom, (const GfxDevice& other))                                                          \
    X(214, BASE, void, ExecuteAsyncCommands,                                                                             \
      (int count, GfxDeviceAsyncCommandFunc function, GfxDeviceAsyncCommandArg** args, void* userData,                  \
       const JobTicket& dependency))                                                                                     \
    X(215, PURE, DynamicVBO*, CreateDynamicVBO, ())                                                                      \
    X(216, PURE, void, SetRenderTargets, (const GfxRenderTargetSetup& setup))

// Slots of the interface; the derived classes continue the numbering (GfxDeviceClient and
// GfxThreadableDevice at 217 and 218).
enum GfxDeviceSlot : int
{
    // The two destructor entries are written by hand because the table has no rows for them. They
    // must stay in front of the expansion: enumerators without a value count on from the one
    // before, so these two decide where the table's numbering begins. In the Itanium C++ ABI a
    // virtual destructor likewise takes two neighbouring entries of the virtual table, the
    // complete destructor first and the deleting one second.
    kGfxSlotDestructor = 0,
    // This value is the base of all the numbers that follow. The first row, InvalidateState, has
    // no value of its own in the enumeration and becomes 1 + 1 = 2, BeforePluginEvent becomes 3,
    // and so on down the table. Another enumerator placed after this one would shift every row by
    // one and make the checks below fail from the first row on.
    kGfxSlotDeletingDestructor = 1,
// Pastes the operation's name onto the prefix, so the row for Clear yields kGfxSlotClear. The slot
// argument is left out on purpose of the result: the value comes from the position alone, which
// gives the later check two independent numbers to compare. The comma belongs to the macro because
// the rows follow each other in the table without a separator. As the name is the whole identity
// of an enumerator, two rows cannot share one; an overload would need a different name or the
// enumeration would not compile.
#define TAVIX_GFX_SLOT_ENUM(slot, kind, ret, name, params) kGfxSlot##name,
    // Expands to one enumerator for each row, 215 in all, for slots 2 to 216. The parameter list
    // of a row is wrapped in parentheses, so the commas inside it do not split it into further
    // macro arguments. The enumerator after the expansion takes the next value, 216 + 1 = 217,
    // which is both the number of slots and the first number free for a derived class. It has to
    // remain last, since a name added behind the count would not be included in it.
    TAVIX_GFX_DEVICE_OPERATIONS(TAVIX_GFX_SLOT_ENUM)
#undef TAVIX_GFX_SLOT_ENUM
    kGfxDeviceSlotCount
};

// Compares a row's position, held by its enumerator, with the number written in the row. For
// BlendBarrier this becomes static_assert(kGfxSlotBlendBarrier == (10), ...), and the # operator
// turns the name into a string literal that joins its neighbours, so the compiler's message names
// the operation. The semicolon is part of the macro because the rows supply none. Kind, return
// type and parameters take no part: a change to those passes here, while a change of order or
// number does not.
#define TAVIX_GFX_SLOT_CHECK(slot, kind, ret, name, params) \
    static_assert(kGfxSlot##name == (slot), "GfxDevice operation " #name " is out of its slot");
// Generates the checks for all rows. If the row of slot 10 were dropped, CreateBlendState would
// move to 10 while its row says 11, and it and every later row would fail; the first failing name
// therefore shows where the numbering starts to drift. A change at the very end escapes these
// checks, because no row follows it: without the last row the others still match, and an extra row
// numbered 217 matches as well. The assertion on the total covers both cases, as the count would
// be 216 or 218.
TAVIX_GFX_DEVICE_OPERATIONS(TAVIX_GFX_SLOT_CHECK)
#undef TAVIX_GFX_SLOT_CHECK
static_assert(kGfxDeviceSlotCount == 217, "the device interface has slots 0-216");
