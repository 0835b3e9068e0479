/*
 * Records rendering and copy work into one Vulkan command buffer, submits it, and reports its
 * completion. A queue hands out command buffers that are already recording, and each buffer allows
 * one open encoder at a time, which appends its commands until it is ended. Committing ends the
 * open encoder, submits with the buffer's fence and passes the buffer on for completion, where
 * drawables are presented before the handlers run and waiters wake last. Objects used by recorded
 * commands are retained by the command buffer, not the encoder, because the GPU may read them
 * after the encoder is gone. Invalid draws and copies are dropped without an error.
 */
#include "Platform/Metal/MetalCommands.h"

#include <algorithm>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalVulkan.h"

namespace
{
// Any action other than load or clear maps to don't-care, so the old contents of the attachment
// may be lost.
VkAttachmentLoadOp ToVkLoad(MTLLoadAction action)
{
    switch (action)
    {
    case MTLLoadActionLoad: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case MTLLoadActionClear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

// The combined store-and-resolve action answers true both here and in Resolves, so such an
// attachment keeps its samples and also writes its resolve texture.
bool Stores(MTLStoreAction action)
{
    return action == MTLStoreActionStore || action == MTLStoreActionStoreAndMultisampleResolve;
}

bool Resolves(MTLStoreAction action)
{
    return action == MTLStoreActionMultisampleResolve || action == MTLStoreActionStoreAndMultisampleResolve;
}

// Triangle lists are the fallback for every type without a case of its own.
VkPrimitiveTopology ToVkTopology(MTLPrimitiveType type)
{
    switch (type)
    {
    case MTLPrimitiveTypePoint: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case MTLPrimitiveTypeLine: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case MTLPrimitiveTypeLineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case MTLPrimitiveTypeTriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// The cast holds only while both enumerations keep the same order with DecrementWrap as the last
// value; anything above it becomes KEEP.
VkStencilOp ToVkStencilOp(MTLStencilOperation operation)
{
    // The two enumerations share their order.
    return operation <= MTLStencilOperationDecrementWrap ? static_cast<VkStencilOp>(operation) : VK_STENCIL_OP_KEEP;
}

// One level and layer of a texture as a 2D view for an attachment; null when Vulkan refuses it.
VkImageView MakeAttachmentView(MTLVulkanState& vk, const MTLTexture& texture, uint64_t level, uint64_t layer)
{
    // The caller owns the view; the render encoder hands it to the command buffer through
    // KeepView.
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture.vulkanImage();
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = MTLToVkFormat(texture.pixelFormat());
    // Each depth plane of a 3D texture counts as an array layer here. Level and layer are clamped
    // to the last existing one: level 5 of a texture with 4 levels gives level 3. The subtractions
    // need at least one level and one layer, since the unsigned counts would wrap at zero.
    const uint64_t layers = texture.textureType() == MTLTextureType3D ? texture.depth() : texture.vulkanLayerCount();
    info.subresourceRange = {MTLAspectOf(texture.pixelFormat()), static_cast<uint32_t>(std::min(level, texture.mipmapLevelCount() - 1)), 1,
                             static_cast<uint32_t>(std::min(layer, layers - 1)), 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(vk.device, &info, nullptr, &view) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return view;
}

// Picks the field that selects the layer: the depth plane for 3D textures, the slice for the rest.
// It dereferences the texture, so the caller must have checked that one is set.
uint64_t AttachmentLayer(const MTLRenderPassAttachmentDescriptor& attachment)
{
    return attachment.texture->textureType() == MTLTextureType3D ? attachment.depthPlane : attachment.slice;
}
} // namespace

// --- Command buffers ---

MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    // The buffer is returned with the reference it was created with and is not autoreleased here.
    // If recording can't start, that reference is dropped and the caller gets null.
    MTLCommandBuffer* buffer = new MTLCommandBuffer(m_Device);
    if (!buffer->Begin())
    {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

// Creates the pool, command buffer and fence that commit and the destructor use later; m_Recording
// stays false on failure.
bool MTLCommandBuffer::Begin()
{
    m_Recording = MTLBeginOneTimeCommands(m_Device.vulkan(), m_Pool, m_Commands, m_Fence);
    return m_Recording;
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    MTLVulkanState& vk = m_Device.vulkan();
    // Views are destroyed before the references on their textures are dropped, so no view outlives
    // its image through this buffer.
    for (VkImageView view : m_Views)
        vkDestroyImageView(vk.device, view, nullptr);
    for (VkDescriptorPool pool : m_DescriptorPools)
        vkDestroyDescriptorPool(vk.device, pool, nullptr);
    // Keep retained once per call, so an object listed twice is also released twice and the counts
    // balance.
    for (MTLObject* object : m_Kept)
        object->release();
    // Finish empties this list, so drawables are left here only when the buffer was never
    // finished; they are released without being presented.
    for (MTLDrawable* drawable : m_Drawables)
        drawable->release();
    MTLDestroyOneTimeCommands(vk, m_Pool, m_Fence);
}

// Three conditions must hold: recording has begun, the buffer isn't committed, and no other
// encoder is open. The status test matters even with m_Recording, because Finish sets that flag to
// true again.
bool MTLCommandBuffer::CanEncode() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Recording && m_Status < MTLCommandBufferStatusCommitted && m_OpenEncoder == nullptr;
}

// Extends the object's life to that of the command buffer. Repeated calls with the same object are
// allowed and cost one list entry and one reference each.
void MTLCommandBuffer::Keep(MTLObject* object)
{
    object->retain();
    m_Kept.push_back(object);
}

// Moves the status forward from NotEnqueued only, so a late call can't pull a committed or
// finished buffer back.
void MTLCommandBuffer::enqueue()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Status == MTLCommandBufferStatusNotEnqueued)
        m_Status = MTLCommandBufferStatusEnqueued;
}

MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

void MTLCommandBuffer::addCompletedHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(MTLDrawable* drawable)
{
    if (drawable == nullptr)
        return;
    // This reference lasts until Finish has presented the drawable, or until the destructor if
    // Finish never runs.
    drawable->retain();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drawables.push_back(drawable);
}

void MTLCommandBuffer::commit()
{
    // The open encoder must end first, because Vulkan doesn't allow a command buffer to be ended
    // inside an active rendering scope. It also happens before m_Mutex is taken.
    if (m_OpenEncoder != nullptr)
        m_OpenEncoder->endEncoding();
    bool submitted = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A second commit returns here, so the buffer is neither submitted nor queued for
        // completion twice.
        if (m_Status >= MTLCommandBufferStatusCommitted)
            return;
        m_Status = MTLCommandBufferStatusCommitted;
        MTLVulkanState& vk = m_Device.vulkan();
        // Starting from an error means that a buffer which never began recording takes the failure
        // path below instead of being submitted.
        VkResult result = VK_ERROR_INITIALIZATION_FAILED;
        if (m_Recording)
        {
            m_Recording = false;
            result = vkEndCommandBuffer(m_Commands);
        }
        // The injected fault replaces the submission: recording has ended normally, but nothing
        // reaches the queue and the result reads as a lost device.
        if (result == VK_SUCCESS && m_Device.injectedFault() == MTLInjectedFault::SubmitDeviceLost)
            result = VK_ERROR_DEVICE_LOST;
        if (result == VK_SUCCESS)
        {
            VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &m_Commands;
            // Vulkan requires access to a queue to be externally synchronized, so all submitters
            // must share this lock. It is taken while m_Mutex is held; code that needs both must
            // keep that order to avoid a deadlock.
            std::lock_guard<std::mutex> queueLock(vk.queueMutex);
            result = vkQueueSubmit(vk.queue, 1, &submit, m_Fence);
        }
        submitted = result == VK_SUCCESS;
        // Stored before completion is queued, so Finish finds a description already set and keeps
        // this more precise reason.
        if (!submitted)
            m_Error = MTLError{"Command buffer execution failed", MTLVkResultName(result)};
    }
    // A failed submission still goes through the completion thread, so its handlers run there.
    m_Device.QueueForCompletion(this, submitted);
}

// Final step of a committed buffer: sets the status, presents, runs the handlers, then wakes
// waiters. The failure text is used only if commit recorded no error.
void MTLCommandBuffer::Finish(bool succeeded, const char* failure)
{
    std::vector<Handler> handlers;
    std::vector<MTLDrawable*> drawables;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = succeeded ? MTLCommandBufferStatusCompleted : MTLCommandBufferStatusError;
        if (!succeeded && failure != nullptr && m_Error.localizedDescription.empty())
            m_Error = MTLError{"Command buffer execution failed", failure};
        // Both lists are swapped out under the lock and processed after it is released. A handler
        // that calls status() locks the same non-recursive mutex, so running it with the lock held
        // would deadlock.
        handlers.swap(m_Handlers);
        drawables.swap(m_Drawables);
    }
    for (MTLDrawable* drawable : drawables)
    {
        // After a failure the drawable is released without being presented, as its contents were
        // not successfully rendered.
        if (succeeded)
            drawable->Present();
        drawable->release();
    }
    for (Handler& handler : handlers)
        handler(this);
    {
        // The flag is set after the last handler returns, and under the lock, so a waiter can't
        // miss the change between testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Recording = true; // reused as "handlers done" once committed
    }
    m_Completed.notify_all();
}

void MTLCommandBuffer::waitUntilCompleted()
{
    // Returns at once for a buffer that isn't committed, since nothing would wake the caller.
    // Otherwise a final status alone isn't enough: Finish sets it before the handlers run, so
    // m_Recording is tested too and the wait ends after they are done.
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Completed.wait(lock, [this] {
        return m_Status == MTLCommandBufferStatusNotEnqueued || m_Status == MTLCommandBufferStatusEnqueued ||
               ((m_Status == MTLCommandBufferStatusCompleted || m_Status == MTLCommandBufferStatusError) && m_Recording);
    });
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    // Null is returned for a missing descriptor and also while another encoder is open; the caller
    // must end that one first.
    if (descriptor == nullptr || !CanEncode())
        return nullptr;
    MTLRenderCommandEncoder* encoder = new MTLRenderCommandEncoder(*this, *descriptor);
    // The constructor sets m_Commands only once its attachments are valid, so a null handle here
    // means that the pass never began. m_OpenEncoder is still unset, which leaves the buffer free
    // for another encoder.
    if (encoder->m_Commands == VK_NULL_HANDLE)
    {
        encoder->release();
        return nullptr;
    }
    m_OpenEncoder = encoder;
    return encoder;
}

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (!CanEncode())
        return nullptr;
    MTLBlitCommandEncoder* encoder = new MTLBlitCommandEncoder(*this);
    m_OpenEncoder = encoder;
    return encoder;
}

// --- Render encoders ---

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer& buffer, const MTLRenderPassDescriptor& d) : MTLCommandEncoder(buffer)
{
    MTLVulkanState& vk = buffer.m_Device.vulkan();
    VkRenderingAttachmentInfo colors[kMTLMaxColorAttachments]{};
    uint32_t colorCount = 0;
    // The render area is the smallest attachment's size. UINT32_MAX stands for no attachment so
    // far and is tested below before the pass begins.
    uint32_t width = UINT32_MAX, height = UINT32_MAX;
    bool failed = false;

    // Fills in one attachment, keeps its view and texture for the buffer's lifetime, and shrinks
    // the render area to fit. It records no Vulkan commands, so the constructor can still give up
    // afterwards.
    auto attach = [&](const MTLRenderPassAttachmentDescriptor& a, VkRenderingAttachmentInfo& info, VkResolveModeFlagBits resolveMode) {
        info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        info.imageView = MakeAttachmentView(vk, *a.texture, a.level, AttachmentLayer(a));
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = ToVkLoad(a.loadAction);
        info.storeOp = Stores(a.storeAction) ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        failed = failed || info.imageView == VK_NULL_HANDLE;
        buffer.KeepView(info.imageView);
        buffer.Keep(a.texture.get());
        // The size is that of the chosen mip level: a 1024-wide texture at level 2 gives 1024 >> 2
        // = 256. The lower limit of 1 covers narrow textures whose shifted size would reach 0.
        width = std::min<uint32_t>(width, static_cast<uint32_t>(std::max<uint64_t>(a.texture->width() >> a.level, 1)));
        height = std::min<uint32_t>(height, static_cast<uint32_t>(std::max<uint64_t>(a.texture->height() >> a.level, 1)));
        // A resolve needs a multisampled source, a target texture and a supported mode. If one is
        // missing, the resolve is left out and the pass still runs.
        if (Resolves(a.storeAction) && a.resolveTexture && a.texture->sampleCount() > 1 && resolveMode != VK_RESOLVE_MODE_NONE)
        {
            info.resolveMode = resolveMode;
            info.resolveImageView = MakeAttachmentView(vk, *a.resolveTexture, a.resolveLevel,
                                                       a.resolveTexture->textureType() == MTLTextureType3D ? a.resolveDepthPlane : a.resolveSlice);
            info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
            failed = failed || info.resolveImageView == VK_NULL_HANDLE;
            buffer.KeepView(info.resolveImageView);
            buffer.Keep(a.resolveTexture.get());
        }
    };

    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor& a = d.colorAttachments[i];
        // Empty slots need the structure type as well, because Vulkan reads every entry below
        // colorCount; their null view marks them as unused.
        colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        if (!a.texture)
            continue;
        attach(a, colors[i], VK_RESOLVE_MODE_AVERAGE_BIT);
        colors[i].clearValue.color = {{static_cast<float>(a.clearColor.red), static_cast<float>(a.clearColor.green),
                                       static_cast<float>(a.clearColor.blue), static_cast<float>(a.clearColor.alpha)}};
        // Counts up to the highest used slot, not the number of textures, so that shader output
        // indices stay in place. Textures in slots 0 and 2 give a count of 3, with slot 1 empty.
        colorCount = i + 1;
    }
    // Depth resolves take sample zero where the device supports it; otherwise the mode is NONE and
    // attach skips the resolve.
    const VkResolveModeFlagBits depthResolve =
        (vk.depthResolveModes & VK_RESOLVE_MODE_SAMPLE_ZERO_BIT) != 0 ? VK_RESOLVE_MODE_SAMPLE_ZERO_BIT : VK_RESOLVE_MODE_NONE;
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    const bool hasDepth = static_cast<bool>(d.depthAttachment.texture);
    // Vulkan requires depth and stencil to use the same view when both are present, so a stencil
    // texture that differs from the depth texture is left out of the pass.
    const bool hasStencil = d.stencilAttachment.texture && (!hasDepth || d.stencilAttachment.texture == d.depthAttachment.texture);
    if (hasDepth)
    {
        attach(d.depthAttachment, depth, depthResolve);
        depth.clearValue.depthStencil = {static_cast<float>(d.depthAttachment.clearDepth), d.stencilAttachment.clearStencil};
    }
    if (hasStencil)
    {
        if (hasDepth)
        {
            // The same image: one view, the stencil half of the actions from the stencil descriptor.
            stencil = depth;
            stencil.loadOp = ToVkLoad(d.stencilAttachment.loadAction);
            stencil.storeOp = Stores(d.stencilAttachment.storeAction) ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        }
        else
        {
            attach(d.stencilAttachment, stencil, depthResolve);
        }
        // Set for both branches: the copy from depth and the stencil-only path end up with the
        // same clear value. Vulkan takes just the stencil half for this attachment.
        stencil.clearValue.depthStencil = {static_cast<float>(d.depthAttachment.clearDepth), d.stencilAttachment.clearStencil};
    }
    if (failed || width == UINT32_MAX)
        return; // no attachment, or Vulkan refused a view: the buffer makes no encoder

    // These three members come before the default setters below, which record into m_Commands and
    // clip against the pass size.
    m_Commands = buffer.m_Commands;
    m_Width = width;
    m_Height = height;
    // Recorded before rendering begins, because Vulkan restricts barriers inside a rendering
    // scope. It orders the pass after work recorded earlier.
    MTLFullBarrier(m_Commands);
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {width, height}};
    info.layerCount = 1;
    info.colorAttachmentCount = colorCount;
    info.pColorAttachments = colors;
    info.pDepthAttachment = hasDepth ? &depth : nullptr;
    info.pStencilAttachment = hasStencil ? &stencil : nullptr;
    vkCmdBeginRendering(m_Commands, &info);

    // The platform's defaults for every pass.
    setViewport(MTLViewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height), 0.0, 1.0});
    setScissorRect(MTLScissorRect{0, 0, width, height});
    setCullMode(MTLCullModeNone);
    setFrontFacingWinding(MTLWindingClockwise);
    setDepthBias(0.0f, 0.0f, 0.0f);
    vkCmdSetPrimitiveTopology(m_Commands, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    setDepthStencilState(nullptr);
    setStencilReferenceValue(0);
    m_Record.depthStencilSets = 0; // the defaults are no caller's
}

// Nothing is bound yet: the Vulkan pipeline also depends on the primitive type and fill mode, so
// BindForDraw picks it at each draw. Setting the same state again is not counted, and null makes
// later draws skip.
void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    if (m_Ended || state == m_Pipeline.get())
        return;
    m_Pipeline = MTLRef<MTLRenderPipelineState>(state);
    m_Record.pipelineSets++;
    if (state != nullptr)
        m_Buffer.Keep(state);
}

void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    if (m_Ended)
        return;
    m_Record.depthStencilState = state;
    m_Record.depthStencilSets++;
    // Null means the descriptor defaults with the depth test off. The defaults are a local that
    // outlives every use of the reference below.
    const MTLDepthStencilDescriptor defaults;
    const MTLDepthStencilDescriptor& d = state != nullptr ? state->descriptor() : defaults;
    // The test is enabled for any given state, even one whose comparison always passes, because
    // Vulkan performs no depth writes while the test is disabled.
    vkCmdSetDepthTestEnable(m_Commands, state != nullptr ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthWriteEnable(m_Commands, d.depthWriteEnabled ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthCompareOp(m_Commands, MTLToVkCompare(d.depthCompareFunction));
    // Stencil testing is one switch for both faces. If just one face has a descriptor, the other
    // gets the default descriptor's operations and masks.
    vkCmdSetStencilTestEnable(m_Commands, d.hasFrontFaceStencil || d.hasBackFaceStencil ? VK_TRUE : VK_FALSE);
    const MTLStencilDescriptor passThrough;
    const struct
    {
        VkStencilFaceFlags face;
        const MTLStencilDescriptor& stencil;
    } faces[] = {{VK_STENCIL_FACE_FRONT_BIT, d.hasFrontFaceStencil ? d.frontFaceStencil : passThrough},
                 {VK_STENCIL_FACE_BACK_BIT, d.hasBackFaceStencil ? d.backFaceStencil : passThrough}};
    for (const auto& face : faces)
    {
        // Vulkan takes the operations in the order stencil fail, pass, depth fail, so the pass
        // operation comes before the depth failure.
        vkCmdSetStencilOp(m_Commands, face.face, ToVkStencilOp(face.stencil.stencilFailureOperation),
                          ToVkStencilOp(face.stencil.depthStencilPassOperation), ToVkStencilOp(face.stencil.depthFailureOperation),
                          MTLToVkCompare(face.stencil.stencilCompareFunction));
        vkCmdSetStencilCompareMask(m_Commands, face.face, face.stencil.readMask);
        vkCmdSetStencilWriteMask(m_Commands, face.face, face.stencil.writeMask);
    }
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    if (m_Ended)
        return;
    m_Record.stencilReference = value;
    vkCmdSetStencilReference(m_Commands, VK_STENCIL_FACE_FRONT_AND_BACK, value);
}

void MTLRenderCommandEncoder::setViewport(const MTLViewport& viewport)
{
    if (m_Ended)
        return;
    // The record keeps the caller's values, not the flipped ones. For originY 0 and height 600
    // Vulkan gets y = 600 and height -600, which covers the same rows.
    m_Record.viewport = viewport;
    // Negative height: clip-space y points up and the origin is the top-left corner, as on the platform.
    VkViewport v{static_cast<float>(viewport.originX), static_cast<float>(viewport.originY + viewport.height),
                 static_cast<float>(viewport.width), static_cast<float>(-viewport.height), static_cast<float>(viewport.znear),
                 static_cast<float>(viewport.zfar)};
    vkCmdSetViewport(m_Commands, 0, 1, &v);
}

void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    if (m_Ended)
        return;
    m_Record.scissor = rect;
    // Clipped to the pass, which Vulkan requires and the platform does on its own.
    const uint32_t x = static_cast<uint32_t>(std::min<uint64_t>(rect.x, m_Width));
    // The origin is clamped before it is subtracted, so the unsigned differences can't wrap. In a
    // pass 800 wide, x = 900 becomes 800 and leaves a width of 0, an empty scissor that draws
    // nothing.
    const uint32_t y = static_cast<uint32_t>(std::min<uint64_t>(rect.y, m_Height));
    VkRect2D r{{static_cast<int32_t>(x), static_cast<int32_t>(y)},
               {static_cast<uint32_t>(std::min<uint64_t>(rect.width, m_Width - x)), static_cast<uint32_t>(std::min<uint64_t>(rect.height, m_Height - y))}};
    vkCmdSetScissor(m_Commands, 0, 1, &r);
}

void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode)
{
    if (m_Ended)
        return;
    m_Record.cullMode = mode;
    vkCmdSetCullMode(m_Commands, mode == MTLCullModeFront ? VK_CULL_MODE_FRONT_BIT : mode == MTLCullModeBack ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE);
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding winding)
{
    if (m_Ended)
        return;
    m_Record.winding = winding;
    vkCmdSetFrontFace(m_Commands, winding == MTLWindingCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE);
}

void MTLRenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    if (m_Ended)
        return;
    m_Record.depthBias = depthBias;
    m_Record.slopeScale = slopeScale;
    // The clamp alone doesn't enable the bias, since it has nothing to limit when both factors are
    // zero.
    vkCmdSetDepthBiasEnable(m_Commands, depthBias != 0.0f || slopeScale != 0.0f ? VK_TRUE : VK_FALSE);
    // Vulkan expects the clamp before the slope factor, unlike this method's own parameters.
    vkCmdSetDepthBias(m_Commands, depthBias, clamp, slopeScale);
}

// Records no Vulkan command; the mode takes effect when BindForDraw next asks the pipeline state
// for its variant.
void MTLRenderCommandEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    m_FillMode = mode;
    m_Record.fillMode = mode;
}

void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    // A null buffer or an index past the limit is ignored, and whatever was bound at that index
    // stays bound.
    if (m_Ended || buffer == nullptr || index >= kMTLMaxBufferArguments)
        return;
    m_Buffer.Keep(buffer);
    m_Record.vertexBufferSets++;
    // Lower indices serve as both shader argument and vertex stream. From kMTLArgumentBuffers (8)
    // up, an index has no slot in the argument table and is bound as a stream only.
    if (index < kMTLArgumentBuffers)
    {
        m_Arguments.vertexBuffers[index] = {buffer, offset};
        m_Arguments.dirty = true;
    }
    const VkBuffer vulkanBuffer = buffer->vulkanBuffer();
    const VkDeviceSize vulkanOffset = offset;
    vkCmdBindVertexBuffers(m_Commands, static_cast<uint32_t>(index), 1, &vulkanBuffer, &vulkanOffset);
}

// Prepares everything a draw needs and counts it as drawn or skipped. A true result has already
// been counted, so callers make their own checks first and must record the draw afterwards.
bool MTLRenderCommandEncoder::BindForDraw(MTLPrimitiveType type)
{
    // One pipeline state can yield different Vulkan pipelines for different types and fill modes.
    // An ended encoder or a missing state gives none, and the draw is skipped.
    VkPipeline pipeline = !m_Ended && m_Pipeline ? m_Pipeline->vulkanPipeline(type, m_FillMode) : VK_NULL_HANDLE;
    if (pipeline == VK_NULL_HANDLE)
    {
        m_SkippedDraws++;
        return false;
    }
    // Consecutive draws with the same variant avoid a rebind. The member is updated even if
    // binding the arguments then fails, because the pipeline really is bound by then.
    if (pipeline != m_BoundPipeline)
    {
        vkCmdBindPipeline(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        m_BoundPipeline = pipeline;
    }
    if (!BindArguments())
    {
        m_SkippedDraws++;
        return false;
    }
    vkCmdSetPrimitiveTopology(m_Commands, ToVkTopology(type));
    m_Draws++;
    return true;
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, uint64_t vertexStart, uint64_t vertexCount, uint64_t instanceCount)
{
    // Empty draws stop before BindForDraw, so they count neither as draws nor as skipped.
    if (vertexCount > 0 && instanceCount > 0 && BindForDraw(type))
        vkCmdDraw(m_Commands, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(instanceCount), static_cast<uint32_t>(vertexStart), 0);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType,
                                                    MTLBuffer* indexBuffer, uint64_t indexBufferOffset, uint64_t instanceCount)
{
    if (indexBuffer == nullptr || indexCount == 0 || instanceCount == 0 || !BindForDraw(type))
        return;
    // Kept here because the index buffer arrives with the draw and isn't part of the encoder's
    // bound state.
    m_Buffer.Keep(indexBuffer);
    vkCmdBindIndexBuffer(m_Commands, indexBuffer->vulkanBuffer(), indexBufferOffset,
                         indexType == MTLIndexTypeUInt32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
    vkCmdDrawIndexed(m_Commands, static_cast<uint32_t>(indexCount), static_cast<uint32_t>(instanceCount), 0, 0, 0);
}

namespace
{
// Vulkan reads indirect arguments as u32 words at an aligned offset; arguments past the end would be
// read from outside the buffer.
bool ArgumentsFit(const MTLBuffer* buffer, uint64_t offset, uint64_t bytes)
{
    constexpr uint64_t kArgumentAlignment = 4;
    // Comparing against length minus offset avoids the overflow that offset + bytes could cause,
    // and the test before it keeps the subtraction from wrapping. With a length of 64, a 16-byte
    // argument fits at offset 48 but not at 52, where 12 bytes remain.
    return buffer != nullptr && offset % kArgumentAlignment == 0 && offset <= buffer->length() && bytes <= buffer->length() - offset;
}
} // namespace

void MTLRenderCommandEncoder::drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset)
{
    // The range is checked before BindForDraw, so rejected arguments leave both draw counters
    // unchanged.
    if (!ArgumentsFit(indirectBuffer, indirectBufferOffset, sizeof(VkDrawIndirectCommand)) || !BindForDraw(type))
        return;
    m_Buffer.Keep(indirectBuffer);
    vkCmdDrawIndirect(m_Commands, indirectBuffer->vulkanBuffer(), indirectBufferOffset, 1, sizeof(VkDrawIndirectCommand));
}

void MTLRenderCommandEncoder::drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType, MTLBuffer* indexBuffer,
                                                    uint64_t indexBufferOffset, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset)
{
    if (indexBuffer == nullptr || !ArgumentsFit(indirectBuffer, indirectBufferOffset, sizeof(VkDrawIndexedIndirectCommand)) ||
        !BindForDraw(type))
        return;
    // Both buffers are read when the GPU executes the draw, so each needs its own reference.
    m_Buffer.Keep(indexBuffer);
    m_Buffer.Keep(indirectBuffer);
    vkCmdBindIndexBuffer(m_Commands, indexBuffer->vulkanBuffer(), indexBufferOffset,
                         indexType == MTLIndexTypeUInt32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
    vkCmdDrawIndexedIndirect(m_Commands, indirectBuffer->vulkanBuffer(), indirectBufferOffset, 1, sizeof(VkDrawIndexedIndirectCommand));
}

// Repeated calls do nothing, which lets commit end an encoder that its owner may end again later.
// Clearing m_OpenEncoder is what allows the command buffer to create the next encoder.
void MTLRenderCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    vkCmdEndRendering(m_Commands);
    m_Pipeline.reset();
    if (m_Buffer.m_OpenEncoder == this)
        m_Buffer.m_OpenEncoder = nullptr;
}

// --- Blit encoders ---

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer& buffer) : MTLCommandEncoder(buffer), m_Commands(buffer.m_Commands)
{
    // Orders the copies after work recorded earlier in the command buffer. Each copy adds a
    // barrier of its own behind it, so later commands can read its result.
    MTLFullBarrier(m_Commands);
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, uint64_t sourceSlice, uint64_t sourceLevel, MTLOrigin sourceOrigin,
                                            MTLSize size, MTLTexture* destination, uint64_t destinationSlice,
                                            uint64_t destinationLevel, MTLOrigin destinationOrigin)
{
    // Formats must be equal, not merely compatible, and both levels must exist; otherwise nothing
    // is recorded.
    if (m_Ended || source == nullptr || destination == nullptr || source->pixelFormat() != destination->pixelFormat() ||
        sourceLevel >= source->mipmapLevelCount() || destinationLevel >= destination->mipmapLevelCount())
        return;
    m_Buffer.Keep(source);
    m_Buffer.Keep(destination);
    VkImageCopy copy{};
    copy.srcSubresource = {MTLAspectOf(source->pixelFormat()), static_cast<uint32_t>(sourceLevel), static_cast<uint32_t>(sourceSlice), 1};
    copy.dstSubresource = {MTLAspectOf(destination->pixelFormat()), static_cast<uint32_t>(destinationLevel),
                           static_cast<uint32_t>(destinationSlice), 1};
    copy.srcOffset = {static_cast<int32_t>(sourceOrigin.x), static_cast<int32_t>(sourceOrigin.y), static_cast<int32_t>(sourceOrigin.z)};
    copy.dstOffset = {static_cast<int32_t>(destinationOrigin.x), static_cast<int32_t>(destinationOrigin.y),
                      static_cast<int32_t>(destinationOrigin.z)};
    // A depth of 0 is raised to 1, because Vulkan doesn't accept an empty copy extent.
    copy.extent = {static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), static_cast<uint32_t>(std::max<uint64_t>(size.depth, 1))};
    vkCmdCopyImage(m_Commands, source->vulkanImage(), VK_IMAGE_LAYOUT_GENERAL, destination->vulkanImage(), VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    MTLFullBarrier(m_Commands);
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    // Linear blits average colour, so depth and stencil formats are refused, and Vulkan can't blit
    // multisampled images.
    if (m_Ended || texture == nullptr || texture->sampleCount() != 1 || MTLAspectOf(texture->pixelFormat()) != VK_IMAGE_ASPECT_COLOR_BIT)
        return;
    m_Buffer.Keep(texture);
    const uint32_t layers = texture->vulkanLayerCount();
    // Each level is made from the one above it, for all layers at once: a width of 300 gives 150,
    // 75, 37 and so on, never below 1. A texture with a single level records nothing.
    for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
    {
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, layers};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, layers};
        blit.srcOffsets[1] = {static_cast<int32_t>(std::max<uint64_t>(texture->width() >> (level - 1), 1)),
                              static_cast<int32_t>(std::max<uint64_t>(texture->height() >> (level - 1), 1)), 1};
        blit.dstOffsets[1] = {static_cast<int32_t>(std::max<uint64_t>(texture->width() >> level, 1)),
                              static_cast<int32_t>(std::max<uint64_t>(texture->height() >> level, 1)), 1};
        vkCmdBlitImage(m_Commands, texture->vulkanImage(), VK_IMAGE_LAYOUT_GENERAL, texture->vulkanImage(), VK_IMAGE_LAYOUT_GENERAL, 1,
                       &blit, VK_FILTER_LINEAR);
        // Needed inside the loop: the next pass reads the level just written.
        MTLFullBarrier(m_Commands);
    }
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination, uint64_t destinationOffset,
                                           uint64_t size)
{
    // Written as a subtraction so that a huge offset or size can't overflow and pass. It
    // dereferences the buffer, so the null checks below must come first in the condition.
    auto fits = [size](const MTLBuffer* buffer, uint64_t offset) { return offset <= buffer->length() && size <= buffer->length() - offset; };
    if (m_Ended || source == nullptr || destination == nullptr || size == 0 || !fits(source, sourceOffset) ||
        !fits(destination, destinationOffset))
        return;
    m_Buffer.Keep(source);
    m_Buffer.Keep(destination);
    const VkBufferCopy copy{sourceOffset, destinationOffset, size};
    vkCmdCopyBuffer(m_Commands, source->vulkanBuffer(), destination->vulkanBuffer(), 1, &copy);
    MTLFullBarrier(m_Commands);
}

// There is no Vulkan scope to close for copies; ending just blocks further calls and frees the
// command buffer for its next encoder.
void MTLBlitCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    if (m_Buffer.m_OpenEncoder == this)
        m_Buffer.m_OpenEncoder = nullptr;
}
