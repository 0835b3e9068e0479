#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "Platform/Metal/MetalArguments.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"

class MTLDevice;
class MTLCommandBuffer;
class MTLDrawable;
class MTLComputeCommandEncoder;

struct MTLRenderPassAttachmentDescriptor
{
    MTLRef<MTLTexture> texture;
    uint64_t level = 0;
    uint64_t slice = 0;
    uint64_t depthPlane = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;
    MTLRef<MTLTexture> resolveTexture;
    uint64_t resolveLevel = 0;
    uint64_t resolveSlice = 0;
    uint64_t resolveDepthPlane = 0;
};
struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    MTLClearColor clearColor;
};
struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};
struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};

// A pass becomes one dynamic-rendering scope. Vulkan takes depth and stencil from one image: a
// stencil texture is attached only when it is the depth texture or there is no depth texture.
class MTLRenderPassDescriptor : public MTLObject
{
public:
    static MTLRenderPassDescriptor* renderPassDescriptor() { return new MTLRenderPassDescriptor(); }
    MTLRenderPassColorAttachmentDescriptor colorAttachments[kMTLMaxColorAttachments];
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

class MTLCommandEncoder : public MTLObject
{
public:
    virtual void endEncoding() = 0;
    bool isEnded() const { return m_Ended; }

protected:
    explicit MTLCommandEncoder(MTLCommandBuffer& buffer) : m_Buffer(buffer) {}
    MTLCommandBuffer& m_Buffer;
    bool m_Ended = false;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    void setTriangleFillMode(MTLTriangleFillMode mode);
    // A vertex-stage buffer is a vertex stream where the pipeline's vertex descriptor reads that index,
    // and a uniform block argument below kMTLArgumentBuffers.
    void setVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    void setFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    void setFragmentTexture(MTLTexture* texture, uint64_t index);
    void setFragmentSamplerState(MTLSamplerState* sampler, uint64_t index);
    void setVertexTexture(MTLTexture* texture, uint64_t index);
    void setVertexSamplerState(MTLSamplerState* sampler, uint64_t index);
    const MTLArgumentTable& arguments() const { return m_Arguments; }
    void drawPrimitives(MTLPrimitiveType type, uint64_t vertexStart, uint64_t vertexCount, uint64_t instanceCount = 1);
    void drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType, MTLBuffer* indexBuffer,
                               uint64_t indexBufferOffset, uint64_t instanceCount = 1);
    // Arguments read from the buffer at the offset: vertex count, instance count, first vertex, first
    // instance (u32 each); the indexed form index count, instance count, first index, base vertex and
    // first instance. Skipped when they do not lie within the buffer at a 4-byte-aligned offset.
    void drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType, MTLBuffer* indexBuffer, uint64_t indexBufferOffset,
                               MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset);
    void endEncoding() override;

    // What the encoder was last given, and the draws issued and skipped for want of a usable pipeline
    // (for the back-end's tests; the platform has no such queries).
    struct Record
    {
        MTLCullMode cullMode = MTLCullModeNone;
        MTLWinding winding = MTLWindingClockwise;
        float depthBias = 0.0f, slopeScale = 0.0f;
        MTLTriangleFillMode fillMode = MTLTriangleFillModeFill;
        MTLDepthStencilState* depthStencilState = nullptr;
        uint32_t stencilReference = 0;
        MTLViewport viewport;
        MTLScissorRect scissor;
        int depthStencilSets = 0;
        int pipelineSets = 0;
        int vertexBufferSets = 0;
    };
    const Record& record() const { return m_Record; }
    int drawCount() const { return m_Draws; }
    int skippedDrawCount() const { return m_SkippedDraws; }

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder(MTLCommandBuffer& buffer, const MTLRenderPassDescriptor& descriptor);
    bool BindForDraw(MTLPrimitiveType type);
    bool BindArguments();

    VkCommandBuffer m_Commands = nullptr;
    MTLRef<MTLRenderPipelineState> m_Pipeline;
    VkPipeline m_BoundPipeline = nullptr;
    MTLTriangleFillMode m_FillMode = MTLTriangleFillModeFill;
    uint32_t m_Width = 0, m_Height = 0;
    MTLArgumentTable m_Arguments;
    int m_Draws = 0;
    int m_SkippedDraws = 0;
    Record m_Record;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    void copyFromTexture(MTLTexture* source, uint64_t sourceSlice, uint64_t sourceLevel, MTLOrigin sourceOrigin, MTLSize size,
                         MTLTexture* destination, uint64_t destinationSlice, uint64_t destinationLevel, MTLOrigin destinationOrigin);
    // Fills levels 1.. of a mip-mapped colour texture from level 0 by linear halving.
    void generateMipmapsForTexture(MTLTexture* texture);
    // Nothing is copied when either range leaves its buffer.
    void copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination, uint64_t destinationOffset, uint64_t size);
    void endEncoding() override;

private:
    friend class MTLCommandBuffer;
    explicit MTLBlitCommandEncoder(MTLCommandBuffer& buffer);
    VkCommandBuffer m_Commands = nullptr;
};

// Recorded into a Vulkan command buffer of its own pool; committed with a fence that the device's
// completion thread waits for. Handlers run on that thread, after the GPU finished or the submission
// failed (status Error), so a waiter on them is always released.
class MTLCommandBuffer : public MTLObject
{
public:
    using Handler = std::function<void(MTLCommandBuffer*)>;

    void enqueue();
    void commit();
    void addCompletedHandler(Handler handler);
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const;
    // The failure once the status is Error.
    const MTLError& error() const { return m_Error; }
    void presentDrawable(MTLDrawable* drawable);

    // Encoders are retained for the caller; null once committed or while another encoder is open.
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLBlitCommandEncoder* blitCommandEncoder();
    MTLComputeCommandEncoder* computeCommandEncoder();

    MTLDevice& device() const { return m_Device; }

private:
    friend class MTLCommandQueue;
    friend class MTLDevice;
    friend class MTLRenderCommandEncoder;
    friend class MTLBlitCommandEncoder;
    friend class MTLComputeCommandEncoder;
    explicit MTLCommandBuffer(MTLDevice& device) : m_Device(device) {}
    ~MTLCommandBuffer() override;
    bool Begin();
    // Keeps an object alive until the GPU is done with this buffer.
    void Keep(MTLObject* object);
    void KeepView(VkImageView view) { m_Views.push_back(view); }
    // A set of the argument layout (or the compute one) from this buffer's pools; null when Vulkan has no room.
    VkDescriptorSet AllocateArgumentSet(bool compute = false);
    // Called on the completion thread.
    void Finish(bool succeeded, const char* failure);
    void Fail(const char* description, const char* reason);
    bool CanEncode() const;

    MTLDevice& m_Device;
    VkCommandPool m_Pool = nullptr;
    VkCommandBuffer m_Commands = nullptr;
    VkFence m_Fence = nullptr;
    bool m_Recording = false;
    MTLCommandEncoder* m_OpenEncoder = nullptr;
    std::vector<MTLObject*> m_Kept;
    std::vector<VkImageView> m_Views;
    std::vector<VkDescriptorPool> m_DescriptorPools;
    std::vector<MTLDrawable*> m_Drawables;
    std::vector<Handler> m_Handlers;
    MTLError m_Error;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Completed;
    MTLCommandBufferStatus m_Status = MTLCommandBufferStatusNotEnqueued;
};

class MTLCommandQueue : public MTLObject
{
public:
    // A new buffer, retained for the caller; null when Vulkan cannot make one.
    MTLCommandBuffer* commandBuffer();
    MTLDevice& device() const { return m_Device; }

private:
    friend class MTLDevice;
    explicit MTLCommandQueue(MTLDevice& device) : m_Device(device) {}
    MTLDevice& m_Device;
};
