/*
 * Turns the engine's render state into Metal objects and puts it on the encoder just before a
 * draw. The Create calls intern descriptors, so equal states share one record and can be compared
 * by address. The Set calls store the current choice and, except for blending, raise a dirty flag.
 * PrepareDraw then builds a pipeline key from programs, targets, vertex layout and blend state,
 * fetches or creates the pipeline through a cache, and sends the encoder what has changed.
 * InvalidateState must run whenever the encoder no longer holds the state recorded here.
 */
#include <cstdio>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Indexed by the engine's blend code, so the order is fixed: code 5 is source alpha and code 10 is
// one minus source alpha.
constexpr MTLBlendFactor kBlendFactors[] = {
    MTLBlendFactorZero, MTLBlendFactorOne, MTLBlendFactorDestinationColor, MTLBlendFactorSourceColor,
    MTLBlendFactorOneMinusDestinationColor, MTLBlendFactorSourceAlpha, MTLBlendFactorOneMinusSourceColor,
    MTLBlendFactorDestinationAlpha, MTLBlendFactorOneMinusDestinationAlpha, MTLBlendFactorSourceAlphaSaturated,
    MTLBlendFactorOneMinusSourceAlpha,
};
constexpr MTLBlendOperation kBlendOperations[] = {MTLBlendOperationAdd, MTLBlendOperationSubtract, MTLBlendOperationReverseSubtract,
                                                  MTLBlendOperationMin, MTLBlendOperationMax};
constexpr int kBlendOperationCodes = 36;
// Indexed by the engine's compare code. Both ends, 0 and 8, map to Always, so a disabled test
// passes everything.
constexpr MTLCompareFunction kStencilCompare[] = {
    MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionLess, MTLCompareFunctionEqual, MTLCompareFunctionLessEqual,
    MTLCompareFunctionGreater, MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways,
};
// Reversed depth: every comparison becomes its mirror image.
constexpr MTLCompareFunction kDepthCompare[] = {
    MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionGreater, MTLCompareFunctionEqual,
    MTLCompareFunctionGreaterEqual, MTLCompareFunctionLess, MTLCompareFunctionNotEqual, MTLCompareFunctionLessEqual,
    MTLCompareFunctionAlways,
};
// Rows are the engine's channel format, columns the dimension minus one. The normalized byte row
// yields four components whatever the dimension, while a single half or a single plain byte has no
// entry and gives Invalid.
constexpr MTLVertexFormat kVertexFormats[4][4] = {
    {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3, MTLVertexFormatFloat4},
    {MTLVertexFormatInvalid, MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4},
    {MTLVertexFormatUChar4Normalized, MTLVertexFormatUChar4Normalized, MTLVertexFormatUChar4Normalized, MTLVertexFormatUChar4Normalized},
    {MTLVertexFormatInvalid, MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4},
};
constexpr uint8_t kWriteAll = 15;
constexpr int kVertexStreams = kMetalVertexStreams;
constexpr int kDefaultStream = kMetalDefaultVertexColorStream;
// Four floats of 4 bytes each, matching the format 0, dimension 4 of kDefaultChannel. Change the
// two together.
constexpr uint64_t kDefaultStreamStride = 16;
// Stands in for a channel that the draw asks for but the vertex declaration lacks. It reads a
// Float4 at offset 0 of the default stream.
const MetalVertexChannel kDefaultChannel{kDefaultStream, 0, 0, 4};

// Returns the one record for a descriptor, creating it on first sight. The map holds the record
// through a unique_ptr, so its address survives later insertions. The setters and the cache keys
// depend on that, since they compare and store these pointers.
template <class Record, class Map, class Descriptor>
const Record* Intern(Map& map, const Descriptor& descriptor)
{
    auto found = map.find(descriptor);
    if (found == map.end())
    {
        auto record = std::make_unique<Record>();
        record->sourceState = descriptor;
        found = map.emplace(descriptor, std::move(record)).first;
    }
    return found->second.get();
}

// True when the result is simply source * 1 + destination * 0 with all channels written, in which
// case the attachment can keep its defaults. The write mask belongs to the test: with One/Zero/Add
// and a mask of 7 this returns false, so that GetPipelineState goes on to set the mask.
bool BlendsOff(const RenderTargetBlendState& blend)
{
    return blend.srcBlend == kBlendOne && blend.dstBlend == kBlendZero && blend.srcBlendAlpha == kBlendOne &&
           blend.dstBlendAlpha == kBlendZero && blend.blendOp == kBlendOpAdd && blend.blendOpAlpha == kBlendOpAdd &&
           blend.writeMask == kWriteAll;
}

// The engine's write mask has red in bit 3, as the layer's.
uint64_t MetalWriteMask(uint8_t mask)
{
    return mask & MTLColorWriteMaskAll;
}

// Builds the descriptor for one face. The operations and the comparison come per face, but both
// faces share the read and write masks of the state.
MTLStencilDescriptor StencilFace(const GfxStencilState& s, uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    MTLStencilDescriptor face;
    face.stencilCompareFunction = MetalStencilCompare(compare);
    face.depthStencilPassOperation = MetalStencilOperation(pass);
    face.stencilFailureOperation = MetalStencilOperation(fail);
    face.depthFailureOperation = MetalStencilOperation(depthFail);
    face.readMask = s.readMask;
    face.writeMask = s.writeMask;
    return face;
}
} // namespace

// A code past the table, 11 or more, falls back to One instead of reading out of bounds.
MTLBlendFactor MetalBlendFactor(uint8_t code)
{
    return code < std::size(kBlendFactors) ? kBlendFactors[code] : MTLBlendFactorOne;
}

// Codes from 5 up have no table entry and become Add.
MTLBlendOperation MetalBlendOperation(uint8_t code)
{
    return code < std::size(kBlendOperations) && code < kBlendOperationCodes ? kBlendOperations[code] : MTLBlendOperationAdd;
}

MTLCompareFunction MetalStencilCompare(uint8_t code)
{
    return code < std::size(kStencilCompare) ? kStencilCompare[code] : MTLCompareFunctionAlways;
}

// Takes the engine's comparison in its usual sense and returns the one for reversed depth: code 4,
// less or equal, comes back as GreaterEqual. Never, Equal, NotEqual and Always are their own
// mirror images.
MTLCompareFunction MetalDepthCompare(uint8_t code)
{
    return code < std::size(kDepthCompare) ? kDepthCompare[code] : MTLCompareFunctionAlways;
}

// The code is cast straight to the Metal value, so the engine's operations must keep Metal's
// numbering up to kStencilOpDecrWrap. Anything above becomes Keep, which leaves the stencil
// untouched.
MTLStencilOperation MetalStencilOperation(uint8_t code)
{
    return code <= kStencilOpDecrWrap ? static_cast<MTLStencilOperation>(code) : MTLStencilOperationKeep;
}

// Every code other than front and back, kCullOff included, disables culling.
MTLCullMode MetalCullMode(int code)
{
    return code == kCullFront ? MTLCullModeFront : code == kCullBack ? MTLCullModeBack : MTLCullModeNone;
}

// Formats run from 0 to 3 and dimensions from 1 to 4. For example, format 0 with dimension 3 reads
// row 0, column 2 and gives Float3. Out-of-range input gives Invalid.
MTLVertexFormat MetalVertexFormat(int format, int dimension)
{
    if (format < 0 || format > 3 || dimension < 1 || dimension > 4)
        return MTLVertexFormatInvalid;
    return kVertexFormats[format][dimension - 1];
}

// --- State objects ---

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return Intern<DeviceBlendStateMetal>(m_BlendStates, state);
}

const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return Intern<DeviceDepthStateMetal>(m_DepthStates, state);
}

const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return Intern<DeviceStencilStateMetal>(m_StencilStates, state);
}

const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return Intern<DeviceRasterStateMetal>(m_RasterStates, state);
}

// No dirty flag is needed: the blend state is part of the pipeline key, which PrepareDraw builds
// afresh for each draw.
void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    m_BlendState = static_cast<const DeviceBlendStateMetal*>(state);
}

// Comparing addresses is enough to spot a repeat, because CreateRasterState returns the same
// record for equal states.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_RasterState)
        return;
    m_RasterState = static_cast<const DeviceRasterStateMetal*>(state);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_DepthState)
        return;
    m_DepthState = static_cast<const DeviceDepthStateMetal*>(state);
    m_DepthStencilDirty = true;
}

// The reference value is compared too. It is not part of the state object but goes to the encoder
// in the same step, so a new value alone must raise the flag.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_StencilState && stencilRef == m_StencilRef)
        return;
    m_StencilState = static_cast<const DeviceStencilStateMetal*>(state);
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

// The front face flags reach Metal as the winding order, which PrepareDraw sends with the raster
// state. Hence the raster flag and not the depth-stencil one.
void GfxDeviceMetal::SetUserFrontFaceInverted(bool inverted)
{
    if (inverted == (m_UserFrontFaceInverted != 0))
        return;
    m_UserFrontFaceInverted = inverted ? 1 : 0;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetObjectFrontFaceInverted(bool inverted)
{
    if (inverted == m_ObjectFrontFaceInverted)
        return;
    m_ObjectFrontFaceInverted = inverted;
    m_RasterDirty = true;
}

// A forced mode overrides the cull mode of the raster state until kCullUnknown is set, which hands
// the choice back to that state.
void GfxDeviceMetal::SetForcedCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    m_RasterDirty = true;
}

// Raises the flag without looking for a repeat. PrepareDraw adds the global bias to the bias of
// the raster state, so the sum has to be sent again.
void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

// Flipping the projection mirrors triangles on screen, so the winding has to be worked out again
// along with the matrices. The depth-stencil key records the flip as well, which is why its flag
// is raised. The comparison must come before the base call changes the value it reads.
void GfxDeviceMetal::SetProjectionFlipY(bool invert)
{
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetProjectionFlipY(invert);
    m_MatrixDirty |= kViewMatrixDirty | kProjectionMatrixDirty;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

// Forgets what the encoder was told, so that the next PrepareDraw sends everything again. The
// selected state records are kept; the recorded pipeline and the stage buffer records are dropped.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TextureRebind = true;
    m_CurrentPipeline = nullptr;
    // No ordinary reference value equals -1, so the next SetStencilState is not skipped as a
    // repeat.
    m_StencilRef = -1;
    ClearStageBufferRecords();
}


// --- The caches ---

MTLRenderPipelineState* GfxDeviceMetal::GetPipelineState(const MetalPipelineKey& key)
{
    if (auto found = m_PipelineCache.find(key); found != m_PipelineCache.end())
        return found->second.get();

    // On a miss the descriptor is filled from the key, except for the number of colour targets,
    // which comes from m_CurrentSetup. The key must therefore describe the setup that is current
    // at the time of the call.
    MTLRenderPipelineDescriptor descriptor;
    descriptor.depthAttachmentPixelFormat = static_cast<MTLPixelFormat>(key.depthFormat);
    descriptor.stencilAttachmentPixelFormat = static_cast<MTLPixelFormat>(key.stencilFormat);
    descriptor.sampleCount = key.sampleCount;
    // Alpha to coverage turns alpha into a sample mask, so it is considered only with more than
    // one sample.
    if (key.sampleCount > 1 && key.blendState != nullptr)
        descriptor.alphaToCoverageEnabled = (key.blendState->sourceState.flags & 2u) != 0;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& attachment = descriptor.colorAttachments[i];
        attachment.pixelFormat = static_cast<MTLPixelFormat>(key.colorFormats[i]);
        // Format 0 marks a slot without a texture, which needs no blend settings.
        if (key.blendState == nullptr || key.colorFormats[i] == 0)
            continue;
        const GfxBlendState& blend = key.blendState->sourceState;
        // Without separate blending, record 0 serves all targets. With it, target 2 uses record 2.
        const RenderTargetBlendState& record = blend.renderTargets[(blend.flags & GfxBlendState::kSeparateMRTBlend) != 0 ? i : 0];
        if (BlendsOff(record))
            continue;
        attachment.blendingEnabled = true;
        attachment.rgbBlendOperation = MetalBlendOperation(record.blendOp);
        attachment.alphaBlendOperation = MetalBlendOperation(record.blendOpAlpha);
        attachment.sourceRGBBlendFactor = MetalBlendFactor(record.srcBlend);
        attachment.destinationRGBBlendFactor = MetalBlendFactor(record.dstBlend);
        attachment.sourceAlphaBlendFactor = MetalBlendFactor(record.srcBlendAlpha);
        attachment.destinationAlphaBlendFactor = MetalBlendFactor(record.dstBlendAlpha);
        attachment.writeMask = MetalWriteMask(record.writeMask);
    }
    if (key.vertexProgram != nullptr)
        descriptor.vertexFunction = MTLRef<MTLFunction>(key.vertexProgram->GetFunction());
    if (key.fragmentProgram != nullptr)
    {
        descriptor.fragmentFunction = MTLRef<MTLFunction>(key.fragmentProgram->GetFunction());
        descriptor.label = key.fragmentProgram->GetName();
    }
    if (MetalShaderDebugLogging)
        ConsolePrintf("pipeline vertex: %p '%s', fragment: %p '%s'", static_cast<const void*>(key.vertexProgram),
                      key.vertexProgram != nullptr ? key.vertexProgram->GetName().c_str() : "",
                      static_cast<const void*>(key.fragmentProgram),
                      key.fragmentProgram != nullptr ? key.fragmentProgram->GetName().c_str() : "");

    // Marks the streams that some attribute reads, so that only those get a layout. The array has
    // one slot more than the ordinary streams, and kDefaultStream must stay within it.
    bool streamUsed[kVertexStreams + 1] = {};
    for (int channel = 0; channel < kMetalVertexChannels && key.vertexProgram != nullptr; ++channel)
    {
        if ((key.channelMask & (1u << channel)) == 0)
            continue;
        MetalVertexChannel record = key.declaration != nullptr ? key.declaration->channels[channel] : MetalVertexChannel{};
        // Dimension 0 means that the declaration has no such channel. A null declaration takes the
        // same path, because its record is value-initialized.
        if (record.dimension == 0)
            record = kDefaultChannel;
        const int index = key.vertexProgram->GetAttributeIndex(channel);
        // The vertex program has no usable attribute for this channel, so its stream is not marked
        // on this account.
        if (index < 0 || index >= kMTLMaxVertexAttributes)
            continue;
        // Vertex buffers follow vertexBufferBase in the argument table: with a base of 2, stream 1
        // is read from buffer index 3. The layouts below must use the same sum.
        descriptor.vertexDescriptor.attributes[index] = {MetalVertexFormat(record.format, record.dimension), record.offset,
                                                         static_cast<uint64_t>(key.vertexBufferBase + record.stream)};
        if (record.stream <= kVertexStreams)
            streamUsed[record.stream] = true;
    }
    // A stride of 0 means that no buffer was supplied for the stream, so it gets no layout.
    for (int stream = 0; stream < kVertexStreams; ++stream)
        if (streamUsed[stream] && key.streamStrides[stream] != 0)
            descriptor.vertexDescriptor.layouts[key.vertexBufferBase + stream] = {key.streamStrides[stream], MTLVertexStepFunctionPerVertex, 1};
    // The constant step function feeds the same 16 bytes to every vertex, and Metal requires a
    // step rate of 0 with it.
    if (streamUsed[kDefaultStream])
        descriptor.vertexDescriptor.layouts[key.vertexBufferBase + kDefaultStream] = {kDefaultStreamStride, MTLVertexStepFunctionConstant, 0};

    MTLError error;
    // Metal's new methods return an object the caller already owns, so adopt takes over that
    // reference without adding another.
    MTLRef<MTLRenderPipelineState> state = MTLRef<MTLRenderPipelineState>::adopt(m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error));
    if (!state)
        ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str());
    // A failure is cached too: it is neither retried nor logged again.
    return m_PipelineCache.emplace(key, std::move(state)).first->second.get();
}

// Finds or creates the Metal object for a key. Without a stencil attachment or a stencil state
// both faces stay at the descriptor's defaults, and without a depth state a default GfxDepthState
// is used.
MTLDepthStencilState* GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    if (auto found = m_DepthStencilCache.find(key); found != m_DepthStencilCache.end())
        return found->second.get();
    MTLDepthStencilDescriptor descriptor;
    if (key.stencilState != nullptr && key.hasStencil != 0)
    {
        const GfxStencilState& s = key.stencilState->sourceState;
        descriptor.hasFrontFaceStencil = s.stencilFuncFront != kFuncDisabled;
        descriptor.frontFaceStencil = StencilFace(s, s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        descriptor.hasBackFaceStencil = s.stencilFuncBack != kFuncDisabled;
        descriptor.backFaceStencil = StencilFace(s, s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }
    const GfxDepthState depth = key.depthState != nullptr ? key.depthState->sourceState : GfxDepthState{};
    descriptor.depthCompareFunction = MetalDepthCompare(depth.depthFunc);
    // Writing needs both a depth texture and a state that asks for it.
    descriptor.depthWriteEnabled = key.hasDepth != 0 && depth.depthWrite != 0;
    char label[32];
    // The number is the cache size before insertion, so the first label is DepthState_#0. The
    // 12-character prefix and a full int fit the 32 bytes.
    std::snprintf(label, sizeof(label), "DepthState_#%i", static_cast<int>(m_DepthStencilCache.size()));
    descriptor.label = label;
    MTLRef<MTLDepthStencilState> state = MTLRef<MTLDepthStencilState>::adopt(m_Device->newDepthStencilStateWithDescriptor(descriptor));
    return m_DepthStencilCache.emplace(key, std::move(state)).first->second.get();
}

// Looks up without creating, which keeps it const. Null means that the key has not been requested
// yet or that its creation returned null.
MTLDepthStencilState* GfxDeviceMetal::GetCachedDepthStencilState(const MetalDepthStencilKey& key) const
{
    auto found = m_DepthStencilCache.find(key);
    return found != m_DepthStencilCache.end() ? found->second.get() : nullptr;
}

// --- PrepareDraw ---

bool GfxDeviceMetal::PrepareDraw(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams, int streamCount,
                                 uint32_t channelMask)
{
    // A draw straight after a target change has no pass yet.
    EnsureRenderPass();
    // Without an encoder there is nothing to draw into. False tells the caller to drop the draw.
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    if (encoder == nullptr)
        return false;
    const RenderDepthSurfaceMetal* depthSurface = static_cast<const RenderDepthSurfaceMetal*>(m_CurrentSetup.depth);
    const bool noNative = depthSurface == nullptr || (depthSurface->flags & kSurfaceNoNativeStorage) != 0;
    const bool renderResolved = depthSurface != nullptr && (depthSurface->platformFlags & kMetalSurfaceRenderResolved) != 0;
    // These must be the textures the pass renders into, since the pipeline's formats have to match
    // its attachments. A surface without native storage counts as having neither depth nor
    // stencil.
    MTLTexture* depthTexture = noNative ? nullptr : renderResolved ? depthSurface->resolvedDepthTexture : depthSurface->texture;
    MTLTexture* stencilTexture = noNative ? nullptr : renderResolved ? depthSurface->resolvedStencilTexture : depthSurface->stencilTexture;
    const bool hasDepth = depthTexture != nullptr;
    const bool hasStencil = stencilTexture != nullptr;

    MetalPipelineKey key;
    // Slots that are not filled below must read as 0: leftovers in an unused colour or stream slot
    // would make equal draws miss the cache.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = m_Programs[1];
    key.fragmentProgram = m_Programs[2];
    key.declaration = declaration;
    key.blendState = m_BlendState;
    key.channelMask = channelMask;
    for (int i = 0; i < streamCount && i < kVertexStreams; ++i)
        key.streamStrides[i] = streams != nullptr && streams[i].buffer != nullptr ? static_cast<uint8_t>(streams[i].stride & 0xFF) : 0;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        const RenderColorSurfaceMetal* color = static_cast<const RenderColorSurfaceMetal*>(m_CurrentSetup.color[i]);
        // A surface flagged to render resolved but lacking a resolve texture falls back to its
        // main texture.
        const MTLTexture* texture = color == nullptr ? nullptr
                                    : (color->platformFlags & kMetalSurfaceRenderResolved) != 0 && color->resolveTexture != nullptr
                                        ? color->resolveTexture
                                        : color->texture;
        key.colorFormats[i] = texture != nullptr ? static_cast<uint64_t>(texture->pixelFormat()) : 0u;
    }
    key.depthFormat = hasDepth ? static_cast<uint64_t>(depthTexture->pixelFormat()) : 0u;
    key.stencilFormat = hasStencil ? static_cast<uint64_t>(stencilTexture->pixelFormat()) : 0u;
    const RenderColorSurfaceMetal* color0 = static_cast<const RenderColorSurfaceMetal*>(m_CurrentSetup.color[0]);
    // Resolve textures hold a single sample, so the flag forces 1. Otherwise the first colour
    // surface decides, and a sample count of 0 is raised to 1.
    key.sampleCount = color0 == nullptr || (color0->platformFlags & kMetalSurfaceRenderResolved) != 0 ? 1u
                      : static_cast<uint32_t>(std::max(color0->samples, 1));
    key.depthWrite = hasDepth && m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
    key.hasStencil = hasStencil ? 1 : 0;
    // Uses the same test as GetPipelineState: a requested channel that the declaration does not
    // supply is read from the default stream.
    for (int channel = 0; channel < kMetalVertexChannels; ++channel)
        if ((channelMask & (1u << channel)) != 0 && (declaration == nullptr || declaration->channels[channel].dimension == 0))
            key.needsDefaultStream = 1;
    key.vertexBufferBase = m_Programs[1] != nullptr ? m_Programs[1]->GetVertexBufferBase() : 0;

    m_LastPipelineKey = key;
    MTLRenderPipelineState* pipeline = GetPipelineState(key);
    // Runs before the null check, so it is also called for a draw that is then dropped.
    BeforeDrawCall();
    if (pipeline == nullptr)
        return false;
    // The encoder keeps its pipeline between draws, so a repeat is skipped. This holds only while
    // m_CurrentPipeline describes this encoder, which is why InvalidateState clears it.
    if (pipeline != m_CurrentPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }

    // A draw dropped above leaves this flag and the raster flag set, so the changes still reach
    // the next one. The key includes whether the target has depth and stencil, so a change of
    // target must raise the flag too.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dsKey;
        std::memset(&dsKey, 0, sizeof(dsKey));
        dsKey.depthState = m_DepthState;
        dsKey.stencilState = m_StencilState;
        dsKey.projectionFlipped = GetInvertProjectionMatrix() ? 1 : 0;
        dsKey.hasDepth = hasDepth ? 1 : 0;
        dsKey.hasStencil = hasStencil ? 1 : 0;
        MTLDepthStencilState* depthStencil = GetDepthStencilState(dsKey);
        if (hasDepth)
            encoder->setDepthStencilState(depthStencil);
        encoder->setStencilReferenceValue(static_cast<uint32_t>(m_StencilRef));
    }

    // With no raster state set, the flag stays up and the work waits until there is one.
    if (m_RasterDirty && m_RasterState != nullptr)
    {
        m_RasterDirty = false;
        const GfxRasterState& raster = m_RasterState->sourceState;
        const int cull = m_ForcedCullMode != kCullUnknown ? m_ForcedCullMode : raster.cullMode;
        MTLWinding winding = MTLWindingClockwise;
        // Each of the three flags, object, user and projection flip, reverses the winding. All
        // off: (false == false) == false is false, so clockwise. Object alone: (true == false) ==
        // false is true, so counterclockwise. Object and flip together: false == true is false, so
        // clockwise again.
        if (cull != kCullOff)
            winding = ((m_ObjectFrontFaceInverted == GetUserFrontFaceInverted()) == GetInvertProjectionMatrix()) ? MTLWindingCounterClockwise
                                                                                                                 : MTLWindingClockwise;
        encoder->setCullMode(MetalCullMode(cull));
        encoder->setFrontFacingWinding(winding);
        // Reversed depth makes nearer values larger, so the bias changes sign: a state bias of 1
        // and a global bias of 2 are sent as -3.
        encoder->setDepthBias(-(static_cast<float>(raster.depthBias) + m_GlobalDepthBias),
                              -(raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias), 0.0f);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }

    // After a pass break every bound texture goes to the new encoder.
    if (m_TextureRebind)
        RebindTextures();
    // Cleared only on the way to success. The early returns leave it set, so the next draw still
    // rebinds.
    m_TextureRebind = false;
    return true;
}
