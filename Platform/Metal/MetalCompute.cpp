/*
 * Turns kernel functions into Vulkan compute pipelines and records their dispatches. One
 * descriptor set layout and one pipeline layout, made at device start-up, serve the pipelines
 * built here, so bound arguments outlive a change of pipeline. An encoder's setters only store
 * what they receive; dispatchThreadgroups then asks the state for a pipeline of the wanted group
 * size, binds it, writes a descriptor set if an argument changed, and records the dispatch with a
 * barrier behind it. Objects given to the encoder are also kept by the command buffer, because the
 * GPU reads them after encoding has ended.
 */
#include "Platform/Metal/MetalCompute.h"

#include <algorithm>
#include <cstdint>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalVulkan.h"

// --- The compute argument layout ---

static_assert(kMTLComputeArgumentBindingCount <= kMTLArgumentBindingCount, "a set is written from one array of the largest layout");

// On failure whatever was already created stays in the state, where the device's destructor finds
// and destroys it.
bool MTLCreateComputeArgumentLayout(MTLVulkanState& vk)
{
    VkDescriptorSetLayoutBinding bindings[kMTLComputeArgumentBindingCount]{};
    for (uint32_t b = 0; b < kMTLComputeArgumentBindingCount; ++b)
    {
        bindings[b].binding = b;
        bindings[b].descriptorCount = 1;
        // b = 3 becomes the storage buffer of slot 3, b = 18 the image and sampler of slot 18 - 16
        // = 2.
        bindings[b].descriptorType = b < kMTLComputeTextureBinding ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        bindings[b].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    }
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    setInfo.bindingCount = kMTLComputeArgumentBindingCount;
    setInfo.pBindings = bindings;
    if (vkCreateDescriptorSetLayout(vk.device, &setInfo, nullptr, &vk.computeSetLayout) != VK_SUCCESS)
        return false;
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &vk.computeSetLayout;
    return vkCreatePipelineLayout(vk.device, &layoutInfo, nullptr, &vk.computePipelineLayout) == VK_SUCCESS;
}

// --- Pipeline states ---

MTLComputePipelineState* MTLDevice::newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor& descriptor, MTLError* error)
{
    if (!descriptor.computeFunction || descriptor.computeFunction->functionType() != MTLFunctionType::Kernel)
    {
        if (error != nullptr)
            *error = MTLError{"Compute pipeline creation failed", "no kernel function"};
        return nullptr;
    }
    MTLComputePipelineState* state =
        new MTLComputePipelineState(*this, descriptor, m_Vulkan->properties.limits.maxComputeWorkGroupInvocations);
    state->setLabel(descriptor.label);
    // Building one size now brings a kernel Vulkan rejects to light while there is an error to
    // fill; vulkanPipeline builds the later sizes without one. The result also enters the size
    // map, ready for a 1 x 1 x 1 dispatch.
    if (state->Build(MTLSize{1, 1, 1}, error) == VK_NULL_HANDLE)
    {
        state->release();
        return nullptr;
    }
    return state;
}

VkPipeline MTLComputePipelineState::Build(const MTLSize& size, MTLError* error)
{
    MTLVulkanState& vk = m_Device.vulkan();
    // The thread-group size through the specialisation constants 0, 1 and 2.
    const uint32_t values[3] = {static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), static_cast<uint32_t>(size.depth)};
    // Each entry is constant id, byte offset into values and byte size: for a group of 8 x 4 x 1,
    // constant 1 reads the 4 at offset 4.
    const VkSpecializationMapEntry entries[3] = {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}};
    VkSpecializationInfo specialization{3, entries, sizeof(values), values};
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = m_Descriptor.computeFunction->vulkanModule();
    info.stage.pName = "main";
    info.stage.pSpecializationInfo = &specialization;
    info.layout = vk.computePipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateComputePipelines(vk.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
    {
        if (error != nullptr)
            *error = MTLError{"Compute pipeline creation failed", MTLVkResultName(result)};
        pipeline = VK_NULL_HANDLE;
    }
    else
    {
        // Only successes count, matching the destructor, which subtracts one per non-null
        // pipeline.
        vk.livePipelines.fetch_add(1);
    }
    // A refusal is stored as null too, so the same size is not compiled again. The mutex is not
    // recursive: callers must have let go of it, as vulkanPipeline does by closing its scope
    // first.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pipelines[SizeKey{size.width, size.height, size.depth}] = pipeline;
    return pipeline;
}

VkPipeline MTLComputePipelineState::vulkanPipeline(const MTLSize& size)
{
    // With a limit of 128, 8 x 8 x 2 = 128 passes and 8 x 8 x 3 = 192 is refused. Sizes turned
    // down here reach neither Vulkan nor the map.
    if (size.width == 0 || size.height == 0 || size.depth == 0 || size.width * size.height * size.depth > m_MaxThreads)
        return VK_NULL_HANDLE;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (auto found = m_Pipelines.find(SizeKey{size.width, size.height, size.depth}); found != m_Pipelines.end())
            return found->second;
    }
    return Build(size, nullptr);
}

MTLComputePipelineState::~MTLComputePipelineState()
{
    MTLVulkanState& vk = m_Device.vulkan();
    for (const auto& [size, pipeline] : m_Pipelines)
        if (pipeline != VK_NULL_HANDLE)
        {
            vkDestroyPipeline(vk.device, pipeline, nullptr);
            vk.livePipelines.fetch_sub(1);
        }
}

// --- Compute encoders ---

MTLComputeCommandEncoder* MTLCommandBuffer::computeCommandEncoder()
{
    if (!CanEncode())
        return nullptr;
    MTLComputeCommandEncoder* encoder = new MTLComputeCommandEncoder(*this);
    m_OpenEncoder = encoder;
    return encoder;
}

MTLComputeCommandEncoder::MTLComputeCommandEncoder(MTLCommandBuffer& buffer) : MTLCommandEncoder(buffer), m_Commands(buffer.m_Commands)
{
    // Covers the work recorded before this encoder; each dispatch adds a barrier after itself, so
    // endEncoding needs none.
    MTLFullBarrier(m_Commands);
}

void MTLComputeCommandEncoder::setComputePipelineState(MTLComputePipelineState* state)
{
    if (m_Ended || state == m_Pipeline.get())
        return;
    m_Pipeline = MTLRef<MTLComputePipelineState>(state);
    // endEncoding drops m_Pipeline while the GPU may still have to run the dispatches; the
    // buffer's own hold carries the state past that.
    if (state != nullptr)
        m_Buffer.Keep(state);
}

void MTLComputeCommandEncoder::setBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    if (m_Ended || index >= kMTLComputeArgumentBuffers)
        return;
    if (buffer != nullptr)
        m_Buffer.Keep(buffer);
    // The table holds plain pointers, valid only because of the Keep above. Null empties the slot,
    // and BindArguments then fills it with the default buffer.
    m_Arguments.buffers[index] = {buffer, offset};
    m_Arguments.dirty = true;
}

void MTLComputeCommandEncoder::setTexture(MTLTexture* texture, uint64_t index)
{
    if (m_Ended || index >= kMTLComputeArgumentTextures)
        return;
    if (texture != nullptr)
        m_Buffer.Keep(texture);
    m_Arguments.textures[index] = texture;
    m_Arguments.dirty = true;
}

void MTLComputeCommandEncoder::setSamplerState(MTLSamplerState* sampler, uint64_t index)
{
    if (m_Ended || index >= kMTLComputeArgumentTextures)
        return;
    if (sampler != nullptr)
        m_Buffer.Keep(sampler);
    m_Arguments.samplers[index] = sampler;
    m_Arguments.dirty = true;
}

bool MTLComputeCommandEncoder::BindArguments()
{
    // The flag starts true, so the first dispatch binds a full set even if no setter ran.
    if (!m_Arguments.dirty)
        return true;
    MTLDevice& device = m_Buffer.device();
    MTLVulkanState& vk = device.vulkan();
    // Each change takes a new set, since dispatches already recorded still refer to the old one.
    // On failure the flag stays true and the next dispatch tries again.
    const VkDescriptorSet set = m_Buffer.AllocateArgumentSet(true);
    if (set == VK_NULL_HANDLE)
        return false;
    VkDescriptorBufferInfo buffers[kMTLComputeArgumentBuffers]{};
    VkDescriptorImageInfo images[kMTLComputeArgumentTextures]{};
    for (int i = 0; i < kMTLComputeArgumentBuffers; ++i)
    {
        const MTLArgumentTable::BufferSlot& slot = m_Arguments.buffers[i];
        // An offset at or past the end counts as no buffer: length 256 with offset 256 selects the
        // default buffer, read from 0.
        MTLBuffer* buffer = slot.buffer != nullptr && slot.offset < slot.buffer->length() ? slot.buffer : device.defaultArgumentBuffer();
        buffers[i] = {buffer->vulkanBuffer(), buffer == slot.buffer ? slot.offset : 0, VK_WHOLE_SIZE};
    }
    for (int t = 0; t < kMTLComputeArgumentTextures; ++t)
    {
        VkImageView view = m_Arguments.textures[t] != nullptr ? m_Arguments.textures[t]->vulkanSampledView() : VK_NULL_HANDLE;
        // Every binding gets a valid descriptor, because a kernel may declare a slot that nobody
        // set.
        if (view == VK_NULL_HANDLE)
            view = device.defaultArgumentTexture()->vulkanSampledView();
        MTLSamplerState* sampler = m_Arguments.samplers[t] != nullptr ? m_Arguments.samplers[t] : device.defaultArgumentSampler();
        images[t] = {sampler->vulkanSampler(), view, VK_IMAGE_LAYOUT_GENERAL};
    }
    MTLWriteArgumentSet(vk, set, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, buffers, kMTLComputeArgumentBuffers, images, kMTLComputeArgumentTextures);
    vkCmdBindDescriptorSets(m_Commands, VK_PIPELINE_BIND_POINT_COMPUTE, vk.computePipelineLayout, 0, 1, &set, 0, nullptr);
    m_Arguments.dirty = false;
    return true;
}

void MTLComputeCommandEncoder::dispatchThreadgroups(const MTLSize& groups, const MTLSize& threads)
{
    // An empty grid is ignored without counting as a skipped dispatch.
    if (m_Ended || groups.width == 0 || groups.height == 0 || groups.depth == 0)
        return;
    // The first use of a group size compiles its pipeline here, in the middle of recording.
    const VkPipeline pipeline = m_Pipeline ? m_Pipeline->vulkanPipeline(threads) : VK_NULL_HANDLE;
    if (pipeline == VK_NULL_HANDLE)
    {
        m_SkippedDispatches++;
        return;
    }
    vkCmdBindPipeline(m_Commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    if (!BindArguments())
    {
        m_SkippedDispatches++;
        return;
    }
    vkCmdDispatch(m_Commands, static_cast<uint32_t>(groups.width), static_cast<uint32_t>(groups.height), static_cast<uint32_t>(groups.depth));
    MTLFullBarrier(m_Commands);
    m_Dispatches++;
}

void MTLComputeCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    m_Pipeline.reset();
    if (m_Buffer.m_OpenEncoder == this)
        m_Buffer.m_OpenEncoder = nullptr;
}
