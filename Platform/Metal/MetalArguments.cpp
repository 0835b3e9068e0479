/*
 * Maps Metal-style argument slots onto Vulkan descriptor sets. The encoder's setters only record
 * an object in the argument table and mark it dirty. BindArguments then writes the whole table
 * into a new descriptor set, taken from the command buffer's pools, and binds it. The shared set
 * layout and the device's default buffer, texture and sampler must exist before that, because
 * empty slots are filled from the defaults. Samplers and the texture views used for sampling are
 * made here as well.
 */
#include "Platform/Metal/MetalArguments.h"

#include <algorithm>
#include <iterator>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalCompute.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalVulkan.h"

namespace
{
// Sets one pool can give out; the descriptor counts of a pool are multiples of it.
constexpr uint32_t kSetsPerPool = 128;

VkFilter ToVkFilter(MTLSamplerMinMagFilter filter)
{
    return filter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

// Modes other than repeat all become clamp to edge.
VkSamplerAddressMode ToVkAddress(MTLSamplerAddressMode mode)
{
    return mode == MTLSamplerAddressModeRepeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

// The view type must agree with the shader's sampler type, so arrays and cubes keep their own;
// types not listed are viewed as plain 2D.
VkImageViewType SampledViewType(MTLTextureType type)
{
    switch (type)
    {
    case MTLTextureType1D: return VK_IMAGE_VIEW_TYPE_1D;
    case MTLTextureType1DArray: return VK_IMAGE_VIEW_TYPE_1D_ARRAY;
    case MTLTextureType2DArray: return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case MTLTextureTypeCube: return VK_IMAGE_VIEW_TYPE_CUBE;
    case MTLTextureTypeCubeArray: return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    case MTLTextureType3D: return VK_IMAGE_VIEW_TYPE_3D;
    default: return VK_IMAGE_VIEW_TYPE_2D;
    }
}
} // namespace

// --- Samplers ---

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor)
{
    MTLSamplerState* state = new MTLSamplerState(*this, descriptor);
    state->setLabel(descriptor.label);
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = ToVkFilter(descriptor.magFilter);
    info.minFilter = ToVkFilter(descriptor.minFilter);
    info.mipmapMode = descriptor.mipFilter == MTLSamplerMipFilterLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = ToVkAddress(descriptor.sAddressMode);
    info.addressModeV = ToVkAddress(descriptor.tAddressMode);
    info.addressModeW = ToVkAddress(descriptor.rAddressMode);
    const float deviceMax = m_Vulkan->properties.limits.maxSamplerAnisotropy;
    // Vulkan allows anisotropy only when the device feature is on, so without it the sampler falls
    // back to plain filtering.
    info.anisotropyEnable = descriptor.maxAnisotropy > 1 && m_Vulkan->samplerAnisotropy ? VK_TRUE : VK_FALSE;
    // Vulkan refuses values over the device's limit: 16 asked on a device with a limit of 8 gives
    // 8.
    info.maxAnisotropy = std::min(static_cast<float>(descriptor.maxAnisotropy), deviceMax);
    // Not mipmapped: level 0 only.
    info.maxLod = descriptor.mipFilter == MTLSamplerMipFilterNotMipmapped ? 0.0f : VK_LOD_CLAMP_NONE;
    if (vkCreateSampler(m_Vulkan->device, &info, nullptr, &state->m_Sampler) != VK_SUCCESS)
    {
        // Gives up the only reference, so the caller gets null and no half-made object.
        state->release();
        return nullptr;
    }
    return state;
}

MTLSamplerState::~MTLSamplerState()
{
    if (m_Sampler != VK_NULL_HANDLE)
        vkDestroySampler(m_Device.vulkan().device, m_Sampler, nullptr);
}

// --- The shared set layout and its defaults ---

bool MTLCreateArgumentLayout(MTLVulkanState& vk)
{
    // Binding numbers run through vertex buffers, fragment buffers, fragment textures and vertex
    // textures, in that order. The tests below depend on it, and so do the array offsets in
    // BindArguments.
    VkDescriptorSetLayoutBinding bindings[kMTLArgumentBindingCount]{};
    for (uint32_t b = 0; b < kMTLArgumentBindingCount; ++b)
    {
        bindings[b].binding = b;
        bindings[b].descriptorCount = 1;
        // Bindings below the first fragment texture are buffers; the rest pair a texture with its
        // sampler in one descriptor.
        bindings[b].descriptorType = b < kMTLFragmentTextureBinding ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        // Each binding belongs to one stage: visible to both, the sixteen buffers would pass the per-stage
        // uniform-buffer limit (15 on lavapipe), and the last one would read zeros.
        const bool vertex = b < kMTLFragmentBufferBinding || b >= kMTLVertexTextureBinding;
        bindings[b].stageFlags = vertex ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    setInfo.bindingCount = kMTLArgumentBindingCount;
    setInfo.pBindings = bindings;
    if (vkCreateDescriptorSetLayout(vk.device, &setInfo, nullptr, &vk.argumentSetLayout) != VK_SUCCESS)
        return false;
    // The pipeline layout holds just this one set, as set 0, which is where BindArguments binds
    // it.
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &vk.argumentSetLayout;
    return vkCreatePipelineLayout(vk.device, &layoutInfo, nullptr, &vk.pipelineLayout) == VK_SUCCESS;
}

bool MTLDevice::CreateArgumentDefaults()
{
    // Slots a shader reads without anything bound read zeros, never an invalid descriptor.
    constexpr uint64_t kDefaultBufferBytes = 4096;
    m_DefaultArgumentBuffer = MTLRef<MTLBuffer>::adopt(newBufferWithLength(kDefaultBufferBytes));
    MTLTextureDescriptor texture = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 1, 1, false);
    m_DefaultArgumentTexture = MTLRef<MTLTexture>::adopt(newTextureWithDescriptor(texture));
    m_DefaultArgumentSampler = MTLRef<MTLSamplerState>::adopt(newSamplerStateWithDescriptor(MTLSamplerDescriptor{}));
    // Without all three, BindArguments would have nothing to put into an empty slot.
    if (!m_DefaultArgumentBuffer || !m_DefaultArgumentTexture || !m_DefaultArgumentSampler)
        return false;
    std::fill_n(static_cast<uint8_t*>(m_DefaultArgumentBuffer->contents()), kDefaultBufferBytes, uint8_t{0});
    const uint8_t zero[4] = {};
    // One RGBA8 texel is 4 bytes, which is also the row length.
    return m_DefaultArgumentTexture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, 0, zero, 4);
}

// Makes the view on first use and keeps it for later calls. The lock stops two threads that encode
// with the same texture from each making one.
VkImageView MTLTexture::vulkanSampledView() const
{
    std::lock_guard<std::mutex> lock(m_ViewMutex);
    if (m_SampledView != VK_NULL_HANDLE)
        return m_SampledView;
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = m_Image;
    info.viewType = SampledViewType(m_Descriptor.textureType);
    info.format = MTLToVkFormat(m_Descriptor.pixelFormat);
    // An alpha-only texture is stored in one red channel; it samples as (0, 0, 0, alpha).
    if (m_Descriptor.pixelFormat == MTLPixelFormatA8Unorm)
        info.components = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_R};
    // Depth-stencil images are sampled for their depth.
    const VkImageAspectFlags aspect = MTLAspectOf(m_Descriptor.pixelFormat);
    // A sampled view may name only one of depth and stencil. The range covers all mip levels and
    // layers from 0 on.
    info.subresourceRange = {(aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0 ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT} : aspect, 0,
                             VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    // A failure is not remembered: the next call tries again, and BindArguments uses the default
    // texture meanwhile.
    if (vkCreateImageView(m_Device.vulkan().device, &info, nullptr, &m_SampledView) != VK_SUCCESS)
        m_SampledView = VK_NULL_HANDLE;
    return m_SampledView;
}

// --- Binding a table for a draw ---

void MTLWriteArgumentSet(MTLVulkanState& vk, VkDescriptorSet set, VkDescriptorType bufferType, const VkDescriptorBufferInfo* buffers,
                         uint32_t bufferCount, const VkDescriptorImageInfo* images, uint32_t imageCount)
{
    // On the stack: this runs for every draw whose arguments changed. No layout has more bindings.
    VkWriteDescriptorSet writes[kMTLArgumentBindingCount]{};
    // The cap keeps the loop inside the fixed array.
    const uint32_t count = std::min(bufferCount + imageCount, kMTLArgumentBindingCount);
    for (uint32_t b = 0; b < count; ++b)
    {
        // Buffers take the first bindings and images follow directly. With a bufferCount of 16,
        // binding 3 reads buffers[3] and binding 18 reads images[2].
        VkWriteDescriptorSet& write = writes[b];
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = b;
        write.descriptorCount = 1;
        write.descriptorType = b < bufferCount ? bufferType : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        if (b < bufferCount)
            write.pBufferInfo = &buffers[b];
        else
            write.pImageInfo = &images[b - bufferCount];
    }
    // Vulkan reads the infos during this call, so the caller's arrays may be on the stack too.
    vkUpdateDescriptorSets(vk.device, count, writes, 0, nullptr);
}

VkDescriptorSet MTLCommandBuffer::AllocateArgumentSet(bool compute)
{
    MTLVulkanState& vk = m_Device.vulkan();
    // The first round tries the newest pool. If there is none or it is full, a new pool is added
    // and the second round allocates from that, so a call adds no second pool unless the fresh one
    // fails as well.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (!m_DescriptorPools.empty())
        {
            VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
            // Only the last pool is tried, as the ones before it were left when an allocation from
            // them failed.
            info.descriptorPool = m_DescriptorPools.back();
            info.descriptorSetCount = 1;
            info.pSetLayouts = compute ? &vk.computeSetLayout : &vk.argumentSetLayout;
            VkDescriptorSet set = VK_NULL_HANDLE;
            if (vkAllocateDescriptorSets(vk.device, &info, &set) == VK_SUCCESS)
                return set;
        }
        // Sized for a full pool of graphics sets: at sixteen uniform buffers a set, 128 sets need
        // 2048 of them. Storage buffers are added because compute sets come from the same pools.
        const VkDescriptorPoolSize sizes[] = {
            {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kSetsPerPool * kMTLFragmentTextureBinding},
            {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSetsPerPool * (kMTLArgumentBindingCount - kMTLFragmentTextureBinding)},
            {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kSetsPerPool * kMTLComputeArgumentBuffers},
        };
        VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        poolInfo.maxSets = kSetsPerPool;
        poolInfo.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
        poolInfo.pPoolSizes = sizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        if (vkCreateDescriptorPool(vk.device, &poolInfo, nullptr, &pool) != VK_SUCCESS)
            return VK_NULL_HANDLE;
        // Pools stay in the command buffer's list, since the sets taken from them must outlive the
        // draws recorded with them.
        m_DescriptorPools.push_back(pool);
    }
    return VK_NULL_HANDLE;
}

bool MTLRenderCommandEncoder::BindArguments()
{
    // Nothing changed since the last bind, so the set bound then still serves this draw.
    if (!m_Arguments.dirty)
        return true;
    MTLDevice& device = m_Buffer.device();
    MTLVulkanState& vk = device.vulkan();
    // A new set each time: draws already recorded still refer to the previous one, and Vulkan does
    // not allow rewriting a set that recorded commands use.
    const VkDescriptorSet set = m_Buffer.AllocateArgumentSet();
    if (set == VK_NULL_HANDLE)
        return false;
    const uint64_t maxRange = vk.properties.limits.maxUniformBufferRange;
    const uint64_t alignment = device.minimumBufferOffsetAlignment();
    // Indexed by binding number, as the buffers come first in the layout.
    VkDescriptorBufferInfo buffers[kMTLFragmentTextureBinding]{};
    // Indexed from the first texture binding, so the loops below subtract that number.
    VkDescriptorImageInfo images[kMTLArgumentBindingCount - kMTLFragmentTextureBinding]{};
    auto bufferInfo = [&](const MTLArgumentTable::BufferSlot& slot, VkDescriptorBufferInfo& info) {
        // A slot that is empty or whose offset is at or past the buffer's end reads the default.
        // This also keeps the length minus the offset above zero, as Vulkan wants no empty range.
        MTLBuffer* buffer = slot.buffer != nullptr && slot.offset < slot.buffer->length() ? slot.buffer : device.defaultArgumentBuffer();
        // Vulkan takes a uniform block only at an aligned offset (a vertex stream's slot is one too).
        const uint64_t offset = buffer == slot.buffer ? slot.offset - slot.offset % alignment : 0;
        // The offset is rounded down: with an alignment of 256, an offset of 300 in a 1000-byte
        // buffer binds from 256 with a range of 744, or maxRange if that is smaller.
        info = {buffer->vulkanBuffer(), offset, std::min(buffer->length() - offset, maxRange)};
    };
    auto imageInfo = [&](MTLTexture* texture, MTLSamplerState* sampler, VkDescriptorImageInfo& info) {
        VkImageView view = texture != nullptr ? texture->vulkanSampledView() : VK_NULL_HANDLE;
        // Covers both an empty slot and a texture whose view could not be made.
        if (view == VK_NULL_HANDLE)
            view = device.defaultArgumentTexture()->vulkanSampledView();
        // The texture and the sampler fall back separately, so a texture without a sampler is
        // still read. The layout named here must be the one the image is in when the draw runs.
        info = {(sampler != nullptr ? sampler : device.defaultArgumentSampler())->vulkanSampler(), view, VK_IMAGE_LAYOUT_GENERAL};
    };
    // One index fills a vertex and a fragment slot, as both stages have the same number of
    // buffers.
    for (int i = 0; i < kMTLArgumentBuffers; ++i)
    {
        bufferInfo(m_Arguments.vertexBuffers[i], buffers[kMTLVertexBufferBinding + i]);
        bufferInfo(m_Arguments.fragmentBuffers[i], buffers[kMTLFragmentBufferBinding + i]);
    }
    for (int t = 0; t < kMTLFragmentArgumentTextures; ++t)
        imageInfo(m_Arguments.fragmentTextures[t], m_Arguments.fragmentSamplers[t], images[kMTLFragmentTextureBinding - kMTLFragmentTextureBinding + t]);
    // Vertex textures come after the fragment ones, so their place in the array is the distance
    // between the two first bindings.
    for (int t = 0; t < kMTLVertexArgumentTextures; ++t)
        imageInfo(m_Arguments.vertexTextures[t], m_Arguments.vertexSamplers[t], images[kMTLVertexTextureBinding - kMTLFragmentTextureBinding + t]);
    MTLWriteArgumentSet(vk, set, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, buffers, kMTLFragmentTextureBinding, images,
                        kMTLArgumentBindingCount - kMTLFragmentTextureBinding);
    vkCmdBindDescriptorSets(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, vk.pipelineLayout, 0, 1, &set, 0, nullptr);
    // Cleared only after the bind, so a failed allocation leaves the table dirty and the next draw
    // tries again.
    m_Arguments.dirty = false;
    return true;
}

void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    // Calls after the encoder has ended, or with an index outside the table, are ignored without a
    // report.
    if (m_Ended || index >= kMTLArgumentBuffers)
        return;
    // The table stores a plain pointer, so the object is also handed to the command buffer's Keep.
    if (buffer != nullptr)
        m_Buffer.Keep(buffer);
    // Null empties the slot, which then reads the zero-filled default buffer. The offset is stored
    // as given and is checked and aligned only in BindArguments.
    m_Arguments.fragmentBuffers[index] = {buffer, offset};
    m_Arguments.dirty = true;
}

void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, uint64_t index)
{
    if (m_Ended || index >= kMTLFragmentArgumentTextures)
        return;
    if (texture != nullptr)
        m_Buffer.Keep(texture);
    // Changing the texture leaves the sampler at the same index in place; the two are joined into
    // one descriptor at bind time.
    m_Arguments.fragmentTextures[index] = texture;
    m_Arguments.dirty = true;
}

void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* sampler, uint64_t index)
{
    // Samplers share the texture range, because each one is paired with the texture of its index.
    if (m_Ended || index >= kMTLFragmentArgumentTextures)
        return;
    if (sampler != nullptr)
        m_Buffer.Keep(sampler);
    m_Arguments.fragmentSamplers[index] = sampler;
    m_Arguments.dirty = true;
}

void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, uint64_t index)
{
    // Vertex textures have their own numbering and limit: index 0 here and index 0 of the fragment
    // stage are different bindings.
    if (m_Ended || index >= kMTLVertexArgumentTextures)
        return;
    if (texture != nullptr)
        m_Buffer.Keep(texture);
    m_Arguments.vertexTextures[index] = texture;
    m_Arguments.dirty = true;
}

void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* sampler, uint64_t index)
{
    if (m_Ended || index >= kMTLVertexArgumentTextures)
        return;
    if (sampler != nullptr)
        m_Buffer.Keep(sampler);
    // A null sampler makes the slot use the device's default one.
    m_Arguments.vertexSamplers[index] = sampler;
    // Several setters before a draw cost one new set, since the table is written only when
    // BindArguments runs.
    m_Arguments.dirty = true;
}
