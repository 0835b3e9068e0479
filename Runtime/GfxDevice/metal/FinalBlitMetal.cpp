/*
 * Copies a texture over the whole display surface with a small pipeline of its own.
 * PrepareFinalBlit has to succeed first: it builds the functions, quad and sampler, remembers the
 * target surface and renews the pipeline when the pixel format changes. DrawFinalBlit then ends
 * the device's pass, encodes the quad in a separate one and invalidates the device's state. What
 * lasts between calls is held in the caller's MetalFinalBlit.
 */
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"

#include "Platform/Metal/MetalPipelines.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Positions and texture coordinates in one float4: (x, y, u, v), v = 0 at the top.
constexpr const char kFinalBlitSource[] = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec4 in_pos;
layout(location = 0) out vec2 uv;
void main()
{
    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);
    uv = vec2(in_pos.z, in_pos.w);
}
#endif
#ifdef FRAGMENT
layout(set = 0, binding = 16) uniform mediump sampler2D source;
layout(location = 0) in vec2 uv;
layout(location = 0) out mediump vec4 color;
void main()
{
    color = texture(source, uv);
}
#endif
)";
constexpr const char* kVertexEntry = "vertex";
constexpr const char* kFragmentEntry = "fragment";
constexpr const char* kPipelineLabel = "Final Blit";
// Corners run top left, bottom left, bottom right, top right. Clip y = 1 is paired with v = 0,
// which puts the first row of the image at the top.
constexpr float kQuad[] = {-1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[] = {0, 1, 2, 2, 3, 0};
constexpr uint64_t kQuadIndexCount = sizeof(kQuadIndices) / sizeof(kQuadIndices[0]);
constexpr uint64_t kQuadVertexStride = 4 * sizeof(float);
// Must match the vertex stage number BindStageBuffer uses.
constexpr int kVertexStage = 1;

// The cast expects a colour surface of the Metal device. A null surface gives a null texture,
// which both callers handle.
MTLTexture* DisplayTexture(RenderSurfaceHandle surface)
{
    return surface != nullptr ? static_cast<RenderColorSurfaceMetal*>(surface)->texture : nullptr;
}

void MakeFunctionsAndQuad(MetalFinalBlit& resources, MTLDevice& device)
{
    MTLError error;
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::adopt(device.newLibraryWithSource(kFinalBlitSource, &error));
    // Both functions stay null on failure, so PrepareFinalBlit returns false and compiles again at
    // its next call.
    if (!library)
    {
        ConsolePrintf("%s\n%s\n\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str());
        // The length leaves out the terminating zero of the literal.
        PrintMetalShaderSource(kFinalBlitSource, sizeof(kFinalBlitSource) - 1);
        return;
    }
    // Metal's new... calls return a reference the caller owns; adopt takes it over without adding
    // another.
    resources.vertexFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName(kVertexEntry));
    resources.fragmentFunction = MTLRef<MTLFunction>::adopt(library->newFunctionWithName(kFragmentEntry));
    resources.vertexBuffer = MTLRef<MTLBuffer>::adopt(device.newBufferWithBytes(kQuad, sizeof(kQuad)));
    resources.indexBuffer = MTLRef<MTLBuffer>::adopt(device.newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices)));
    MTLSamplerDescriptor sampler;
    // Just the filters are set; the address modes keep Metal's default, clamp to edge.
    sampler.minFilter = sampler.magFilter = MTLSamplerMinMagFilterLinear;
    resources.sampler = MTLRef<MTLSamplerState>::adopt(device.newSamplerStateWithDescriptor(sampler));
    resources.vertexDescriptor = MTLVertexDescriptor{};
    // Attribute 0 is in_pos and reads from buffer 0, the index at which DrawFinalBlit binds the
    // quad; these have to change together.
    resources.vertexDescriptor.attributes[0] = {MTLVertexFormatFloat4, 0, 0};
    resources.vertexDescriptor.layouts[0] = {kQuadVertexStride, MTLVertexStepFunctionPerVertex, 1};
}
} // namespace

bool PrepareFinalBlit(MetalFinalBlit& resources, GfxDeviceMetal& device, RenderSurfaceHandle displayColor)
{
    if (!resources.vertexFunction && !resources.fragmentFunction)
        MakeFunctionsAndQuad(resources, *device.GetMetalDevice());
    if (!resources.vertexFunction || !resources.fragmentFunction)
        return false;
    const MTLTexture* texture = DisplayTexture(displayColor);
    const MTLPixelFormat format = texture != nullptr ? texture->pixelFormat() : MTLPixelFormatInvalid;
    // Stored before the format test, because a new surface with the same format needs no new
    // pipeline but is still the one to draw to.
    resources.displaySurface = displayColor;
    // Without a texture the format is Invalid, which equals the initial preparedFormat: the call
    // then returns true with no pipeline, and DrawFinalBlit leaves at its own checks.
    if (format == resources.preparedFormat)
        return true;

    MTLRenderPipelineDescriptor descriptor;
    descriptor.label = kPipelineLabel;
    descriptor.vertexFunction = resources.vertexFunction;
    descriptor.fragmentFunction = resources.fragmentFunction;
    descriptor.vertexDescriptor = resources.vertexDescriptor;
    descriptor.colorAttachments[0].pixelFormat = format;
    descriptor.colorAttachments[0].blendingEnabled = false;
    descriptor.sampleCount = 1;
    MTLError error;
    MTLRef<MTLRenderPipelineState> pipeline =
        MTLRef<MTLRenderPipelineState>::adopt(device.GetMetalDevice()->newRenderPipelineStateWithDescriptor(descriptor, &error));
    if (!pipeline)
        ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error.localizedDescription.c_str(), error.localizedFailureReason.c_str());
    else
        resources.pipelineState = std::move(pipeline); // on failure the blit draws with what it had
    // Recorded after a failed build too, so an unsupported format is tried and reported once and
    // not at every call.
    resources.preparedFormat = format;
    return true;
}

void DrawFinalBlit(MetalFinalBlit& resources, GfxDeviceMetal& device, TextureID source)
{
    // A command buffer allows one open encoder at a time, so the device's pass must end before
    // this one begins. It ends even if the checks below skip the blit.
    device.EndRenderPass();
    MTLCommandBuffer* commands = device.GetMetalCurrentCommandBuffer();
    MTLTexture* target = DisplayTexture(resources.displaySurface);
    MTLTexture* texture = device.GetMetalTexture(source);
    if (commands == nullptr || target == nullptr || texture == nullptr || !resources.pipelineState)
        return;
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    // Constructed rather than adopted, since the surface keeps its own reference to the texture.
    pass->colorAttachments[0].texture = MTLRef<MTLTexture>(target);
    // The quad covers every pixel without blending, so the old contents need not be loaded.
    pass->colorAttachments[0].loadAction = MTLLoadActionDontCare;
    pass->colorAttachments[0].storeAction = MTLStoreActionStore;
    MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(commands->renderCommandEncoderWithDescriptor(pass.get()));
    if (!encoder)
        return;
    encoder->setRenderPipelineState(resources.pipelineState.get());
    encoder->setCullMode(MTLCullModeNone);
    // This goes through the device, so its record for vertex buffer 0 now names the quad.
    device.BindStageBuffer(kVertexStage, encoder.get(), resources.vertexBuffer.get(), 0, 0);
    encoder->setFragmentTexture(texture, 0);
    encoder->setFragmentSamplerState(resources.sampler.get(), 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, kQuadIndexCount, MTLIndexTypeUInt16, resources.indexBuffer.get(), 0);
    // Metal requires the encoder to be closed before another is opened or the command buffer is
    // committed.
    encoder->endEncoding();
    // The device's next pass binds its own state again.
    device.InvalidateState();
}
