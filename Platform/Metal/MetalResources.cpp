/*
 * Creates, fills, reads back and frees the Vulkan buffers and images that stand behind Metal-style
 * buffers and textures. One format table decides the Vulkan format, the row sizes and whether a
 * format is block-compressed, and both texture creation and texture copies depend on it. A new
 * image is moved to the general layout once, at creation, and the copy commands later name that
 * layout without a further transition. Texel data travels through a temporary host-visible buffer
 * from the same factory that serves callers, with the GPU copy recorded through RunImmediate.
 * Factories report failure with null and transfers with false.
 */
#include "Platform/Metal/MetalResources.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalVulkan.h"

namespace
{
// Exactly one of bytes and blockBytes is nonzero in each row; the copy code picks its unit size by
// testing blockBytes first.
struct FormatRow
{
    MTLPixelFormat format;
    VkFormat vulkan;
    uint32_t bytes;
    uint32_t blockBytes = 0; // per 4 x 4 block, for the block-compressed formats (bytes 0)
};
// The mapping only works from Metal to Vulkan: A8Unorm and R8Unorm share VK_FORMAT_R8_UNORM, so a
// Vulkan format does not identify its row. A format without a row here cannot be made into a
// texture.
constexpr FormatRow kFormats[] = {
    {MTLPixelFormatA8Unorm, VK_FORMAT_R8_UNORM, 1},
    {MTLPixelFormatR8Unorm, VK_FORMAT_R8_UNORM, 1},
    {MTLPixelFormatR16Float, VK_FORMAT_R16_SFLOAT, 2},
    {MTLPixelFormatRG8Unorm, VK_FORMAT_R8G8_UNORM, 2},
    {MTLPixelFormatB5G6R5Unorm, VK_FORMAT_R5G6B5_UNORM_PACK16, 2},
    {MTLPixelFormatA1BGR5Unorm, VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2},
    {MTLPixelFormatABGR4Unorm, VK_FORMAT_R4G4B4A4_UNORM_PACK16, 2},
    {MTLPixelFormatBGR5A1Unorm, VK_FORMAT_B5G5R5A1_UNORM_PACK16, 2},
    {MTLPixelFormatR32Uint, VK_FORMAT_R32_UINT, 4},
    {MTLPixelFormatR32Float, VK_FORMAT_R32_SFLOAT, 4},
    {MTLPixelFormatRG16Float, VK_FORMAT_R16G16_SFLOAT, 4},
    {MTLPixelFormatRGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM, 4},
    {MTLPixelFormatRGBA8Unorm_sRGB, VK_FORMAT_R8G8B8A8_SRGB, 4},
    {MTLPixelFormatBGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM, 4},
    {MTLPixelFormatBGRA8Unorm_sRGB, VK_FORMAT_B8G8R8A8_SRGB, 4},
    {MTLPixelFormatRGB10A2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4},
    {MTLPixelFormatRG11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4},
    {MTLPixelFormatRG32Float, VK_FORMAT_R32G32_SFLOAT, 8},
    {MTLPixelFormatRGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT, 8},
    {MTLPixelFormatRGBA32Float, VK_FORMAT_R32G32B32A32_SFLOAT, 16},
    {MTLPixelFormatDepth32Float, VK_FORMAT_D32_SFLOAT, 4},
    {MTLPixelFormatStencil8, VK_FORMAT_S8_UINT, 1},
    {MTLPixelFormatDepth32Float_Stencil8, VK_FORMAT_D32_SFLOAT_S8_UINT, 4}, // read back: the depth plane
    {MTLPixelFormatBC1_RGBA, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 0, 8},
    {MTLPixelFormatBC1_RGBA_sRGB, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 0, 8},
    {MTLPixelFormatBC2_RGBA, VK_FORMAT_BC2_UNORM_BLOCK, 0, 16},
    {MTLPixelFormatBC2_RGBA_sRGB, VK_FORMAT_BC2_SRGB_BLOCK, 0, 16},
    {MTLPixelFormatBC3_RGBA, VK_FORMAT_BC3_UNORM_BLOCK, 0, 16},
    {MTLPixelFormatBC3_RGBA_sRGB, VK_FORMAT_BC3_SRGB_BLOCK, 0, 16},
};
constexpr uint64_t kBlockSide = 4;

// Linear search; the result points into the constant table, so it stays valid and must not be
// freed. Null means the format has no row.
const FormatRow* FindFormat(MTLPixelFormat format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return &row;
    return nullptr;
}

// Only allocates: both callers bind the memory themselves, at offset 0. False means that no memory
// type has the wanted flags or that Vulkan refused the allocation.
bool AllocateAndBind(MTLVulkanState& vk, const VkMemoryRequirements& requirements, VkMemoryPropertyFlags flags, VkDeviceMemory& memory)
{
    const uint32_t type = MTLFindMemoryType(vk, requirements.memoryTypeBits, flags);
    if (type == UINT32_MAX)
        return false;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = type;
    return vkAllocateMemory(vk.device, &info, nullptr, &memory) == VK_SUCCESS;
}
} // namespace

VkFormat MTLToVkFormat(MTLPixelFormat format)
{
    const FormatRow* row = FindFormat(format);
    return row != nullptr ? row->vulkan : VK_FORMAT_UNDEFINED;
}

// Zero has two meanings, an unlisted format or a block-compressed one; MTLPixelFormatBlockBytes
// tells them apart.
uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format)
{
    const FormatRow* row = FindFormat(format);
    return row != nullptr ? row->bytes : 0;
}

// Nonzero only for block-compressed formats, so callers also use it as the test for compression.
uint32_t MTLPixelFormatBlockBytes(MTLPixelFormat format)
{
    const FormatRow* row = FindFormat(format);
    return row != nullptr ? row->blockBytes : 0;
}

bool MTLPixelFormatIsDepth(MTLPixelFormat format)
{
    return format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8;
}

bool MTLPixelFormatHasStencil(MTLPixelFormat format)
{
    return format == MTLPixelFormatStencil8 || format == MTLPixelFormatDepth32Float_Stencil8;
}

// A combined depth and stencil format yields both bits, which suits a layout barrier but not a
// buffer copy. Anything that is neither depth nor stencil counts as colour, including an unlisted
// format.
VkImageAspectFlags MTLAspectOf(MTLPixelFormat format)
{
    VkImageAspectFlags aspect = 0;
    if (MTLPixelFormatIsDepth(format))
        aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if (MTLPixelFormatHasStencil(format))
        aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    return aspect != 0 ? aspect : static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_COLOR_BIT);
}

// --- Buffers ---

MTLBuffer* MTLDevice::newBufferWithLength(uint64_t length)
{
    MTLVulkanState& vk = *m_Vulkan;
    // Vulkan forbids zero-sized buffers, so that case ends here. The injected fault also makes
    // texture transfers fail, since their staging buffer comes from this method.
    if (length == 0 || m_Fault == MTLInjectedFault::OutOfDeviceMemory)
        return nullptr;
    MTLBuffer* buffer = new MTLBuffer(*this);
    buffer->m_Length = length;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = length;
    // The buffer is created without knowing its later role, so it asks for every usage a caller
    // may bind it to, indirect arguments and both copy directions included.
    info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                 VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                 VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(vk.device, &info, nullptr, &buffer->m_Buffer) != VK_SUCCESS)
    {
        buffer->release();
        return nullptr;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(vk.device, buffer->m_Buffer, &requirements);
    // The steps must run in this order: memory is bound before it is mapped, and the mapping then
    // lasts for the buffer's lifetime. Coherent memory lets the CPU and GPU see each other's
    // writes without explicit flush or invalidate calls.
    if (!AllocateAndBind(vk, requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer->m_Memory) ||
        vkBindBufferMemory(vk.device, buffer->m_Buffer, buffer->m_Memory, 0) != VK_SUCCESS ||
        vkMapMemory(vk.device, buffer->m_Memory, 0, VK_WHOLE_SIZE, 0, &buffer->m_Contents) != VK_SUCCESS)
    {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, uint64_t length)
{
    // The caller must supply at least length readable bytes. A length of zero gives null and
    // copies nothing.
    MTLBuffer* buffer = newBufferWithLength(length);
    if (buffer != nullptr)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

MTLBuffer::~MTLBuffer()
{
    // A buffer given up halfway through creation also ends here, hence the null tests. Freeing the
    // memory ends its mapping, so no unmap call is needed.
    MTLVulkanState& vk = m_Device.vulkan();
    if (m_Buffer != VK_NULL_HANDLE)
        vkDestroyBuffer(vk.device, m_Buffer, nullptr);
    if (m_Memory != VK_NULL_HANDLE)
        vkFreeMemory(vk.device, m_Memory, nullptr);
}

// --- Textures ---

MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormat format, uint64_t width, uint64_t height, bool mipmapped)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    if (mipmapped)
    {
        // Counts the levels down to 1 x 1 by halving the longer side: 256 x 64 passes through 128,
        // 64, 32, 16, 8, 4, 2 and 1, giving 9 levels.
        uint64_t size = std::max(width, height);
        descriptor.mipmapLevelCount = 1;
        while (size > 1)
        {
            size >>= 1;
            descriptor.mipmapLevelCount++;
        }
    }
    return descriptor;
}

// Vulkan counts each cube face as a layer, so a cube array with arrayLength 3 has 18 layers. Types
// outside the switch cases ignore arrayLength, and a 3D texture has one layer whatever its depth.
uint32_t MTLTexture::vulkanLayerCount() const
{
    switch (m_Descriptor.textureType)
    {
    case MTLTextureTypeCube: return 6;
    case MTLTextureTypeCubeArray: return static_cast<uint32_t>(6 * m_Descriptor.arrayLength);
    case MTLTextureType1DArray:
    case MTLTextureType2DArray: return static_cast<uint32_t>(m_Descriptor.arrayLength);
    default: return 1;
    }
}

MTLTexture* MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& descriptor)
{
    MTLVulkanState& vk = *m_Vulkan;
    const VkFormat format = MTLToVkFormat(descriptor.pixelFormat);
    const uint64_t maxSize = maxTextureSize();
    const bool compressed = MTLPixelFormatBlockBytes(descriptor.pixelFormat) != 0;
    // All of these tests come before anything is allocated. Depth and arrayLength must be nonzero
    // even for texture types that do not use them.
    if (format == VK_FORMAT_UNDEFINED || (compressed && !supportsBCTextureCompression()) || descriptor.width == 0 || descriptor.height == 0 || descriptor.depth == 0 ||
        descriptor.width > maxSize || descriptor.height > maxSize || descriptor.mipmapLevelCount == 0 ||
        descriptor.arrayLength == 0 || !supportsTextureSampleCount(descriptor.sampleCount) ||
        m_Fault == MTLInjectedFault::OutOfDeviceMemory)
        return nullptr;

    MTLTexture* texture = new MTLTexture(*this, descriptor);
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {static_cast<uint32_t>(descriptor.width), static_cast<uint32_t>(descriptor.height), 1};
    info.mipLevels = static_cast<uint32_t>(descriptor.mipmapLevelCount);
    info.arrayLayers = texture->vulkanLayerCount();
    // The cast works because Vulkan's sample count bits equal the counts themselves: 4 samples is
    // the bit with value 4.
    info.samples = static_cast<VkSampleCountFlagBits>(descriptor.sampleCount);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    switch (descriptor.textureType)
    {
    case MTLTextureType1D:
    case MTLTextureType1DArray: info.imageType = VK_IMAGE_TYPE_1D; break;
    case MTLTextureTypeCube:
    case MTLTextureTypeCubeArray: info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT; break;
    case MTLTextureType3D:
        info.imageType = VK_IMAGE_TYPE_3D;
        // The extent above was set with depth 1, so the descriptor's depth matters to Vulkan only
        // for 3D textures.
        info.extent.depth = static_cast<uint32_t>(descriptor.depth);
        info.flags |= VK_IMAGE_CREATE_2D_ARRAY_COMPATIBLE_BIT; // attachments address one depth plane
        break;
    default: break;
    }
    // MTLAspectOf returns exactly the colour bit only when the format has neither depth nor
    // stencil. Vulkan rejects a colour attachment usage on depth formats and the reverse, so one
    // of the two is chosen.
    const bool depthStencil = MTLAspectOf(descriptor.pixelFormat) != VK_IMAGE_ASPECT_COLOR_BIT;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (!compressed) // compressed images are sampled and copied only
        info.usage |= depthStencil ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (vkCreateImage(vk.device, &info, nullptr, &texture->m_Image) != VK_SUCCESS)
    {
        texture->release();
        return nullptr;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(vk.device, texture->m_Image, &requirements);
    // Device-local memory is not asked to be host visible, which is why texel data has to go
    // through a staging buffer.
    if (!AllocateAndBind(vk, requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, texture->m_Memory) ||
        vkBindImageMemory(vk.device, texture->m_Image, texture->m_Memory, 0) != VK_SUCCESS)
    {
        texture->release();
        return nullptr;
    }
    // Every image lives in the general layout from here on.
    const bool moved = RunImmediate([&](VkCommandBuffer commands) {
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        // Leaving the undefined layout discards the image's contents, which is harmless only
        // because nothing has been written yet. The same barrier on a filled texture could lose
        // its data.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->m_Image;
        // Covers every mip level and layer, and both planes of a combined depth and stencil
        // format, so that no subresource is left in the undefined layout.
        barrier.subresourceRange = {MTLAspectOf(descriptor.pixelFormat), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &barrier);
    });
    if (!moved)
    {
        texture->release();
        return nullptr;
    }
    return texture;
}

MTLTexture::~MTLTexture()
{
    MTLVulkanState& vk = m_Device.vulkan();
    // The view goes before the image it refers to, and the image before the memory it is bound to.
    // Null tests cover textures whose creation stopped early.
    if (m_SampledView != VK_NULL_HANDLE)
        vkDestroyImageView(vk.device, m_SampledView, nullptr);
    if (m_Image != VK_NULL_HANDLE)
        vkDestroyImage(vk.device, m_Image, nullptr);
    if (m_Memory != VK_NULL_HANDLE)
        vkFreeMemory(vk.device, m_Memory, nullptr);
}

bool MTLTexture::replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow)
{
    // Casting away const is sound because Transfer only reads from bytes when upload is true.
    return Transfer(region, level, slice, const_cast<void*>(bytes), bytesPerRow, true);
}

bool MTLTexture::getBytes(void* bytes, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level, uint64_t slice) const
{
    return Transfer(region, level, slice, bytes, bytesPerRow, false);
}

bool MTLTexture::Transfer(const MTLRegion& region, uint64_t level, uint64_t slice, void* bytes, uint64_t bytesPerRow, bool upload) const
{
    // Each level halves the size, rounding down but never below 1: a width of 5 gives 5, 2, 1 and
    // stays at 1.
    const uint64_t levelWidth = std::max<uint64_t>(m_Descriptor.width >> level, 1);
    const uint64_t levelHeight = std::max<uint64_t>(m_Descriptor.height >> level, 1);
    // Only 3D textures lose depth with each level; array layers and cube faces are chosen by slice
    // instead.
    const uint64_t levelDepth = m_Descriptor.textureType == MTLTextureType3D ? std::max<uint64_t>(m_Descriptor.depth >> level, 1) : 1;
    // A block-compressed format moves whole 4 x 4 blocks: a row is a row of blocks, and a region starts on
    // a block and ends on one or at the level's edge.
    const uint32_t blockBytes = MTLPixelFormatBlockBytes(m_Descriptor.pixelFormat);
    const uint64_t side = blockBytes != 0 ? kBlockSide : 1;
    const uint32_t unitBytes = blockBytes != 0 ? blockBytes : MTLPixelFormatBytesPerPixel(m_Descriptor.pixelFormat);
    const auto onBlocks = [side](uint64_t origin, uint64_t size, uint64_t levelSize) {
        // With 4 x 4 blocks and a level 10 texels wide, origin 8 with size 2 passes because it
        // ends at the edge, while origin 4 with size 2 fails. For uncompressed formats side is 1
        // and the test always passes.
        return origin % side == 0 && (size % side == 0 || origin + size == levelSize);
    };
    // Multisampled textures are refused because Vulkan's buffer and image copies need
    // single-sampled images. An empty region is a failure, not a successful copy of nothing.
    if (unitBytes == 0 || m_Descriptor.sampleCount != 1 || level >= m_Descriptor.mipmapLevelCount || slice >= vulkanLayerCount() ||
        region.size.width == 0 || region.size.height == 0 || region.size.depth == 0 ||
        region.origin.x + region.size.width > levelWidth || region.origin.y + region.size.height > levelHeight ||
        region.origin.z + region.size.depth > levelDepth || !onBlocks(region.origin.x, region.size.width, levelWidth) ||
        !onBlocks(region.origin.y, region.size.height, levelHeight))
        return false;
    // Rounds up to whole blocks: 10 texels of BC1 take 3 blocks of 8 bytes, so 24 bytes, while 10
    // texels of RGBA8 take 40.
    const uint64_t rowBytes = (region.size.width + side - 1) / side * unitBytes;
    if (bytesPerRow < rowBytes)
        return false;
    // Rows of all depth planes form one run, so in the caller's memory each plane must follow the
    // previous one directly, with no separate plane stride.
    const uint64_t rows = (region.size.height + side - 1) / side * region.size.depth;
    const uint64_t total = rowBytes * rows;
    MTLRef<MTLBuffer> staging = MTLRef<MTLBuffer>::adopt(m_Device.newBufferWithLength(total));
    if (!staging)
        return false;
    uint8_t* stagingBytes = static_cast<uint8_t*>(staging->contents());
    uint8_t* userBytes = static_cast<uint8_t*>(bytes);
    // The caller's rows may be padded up to bytesPerRow, but the staging rows are packed, so they
    // are copied one at a time and the padding is never read.
    if (upload)
        for (uint64_t row = 0; row < rows; ++row)
            std::memcpy(stagingBytes + row * rowBytes, userBytes + row * bytesPerRow, rowBytes);

    VkImageAspectFlags aspect = MTLAspectOf(m_Descriptor.pixelFormat);
    // A buffer copy may name only one of the two planes. Depth is chosen, matching the 4 bytes per
    // pixel in the table, so the stencil plane of a combined format is not reached here.
    if (aspect == (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT))
        aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    // The zeroed buffer offset, row length and image height tell Vulkan that the data starts at 0
    // and is tightly packed, which is how the staging rows are laid out.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {aspect, static_cast<uint32_t>(level), static_cast<uint32_t>(slice), 1};
    copy.imageOffset = {static_cast<int32_t>(region.origin.x), static_cast<int32_t>(region.origin.y), static_cast<int32_t>(region.origin.z)};
    copy.imageExtent = {static_cast<uint32_t>(region.size.width), static_cast<uint32_t>(region.size.height),
                        static_cast<uint32_t>(region.size.depth)};
    const VkBuffer buffer = staging->vulkanBuffer();
    // Reading the staging bytes and dropping the buffer afterwards both rely on the GPU copy
    // having finished when this call returns.
    const bool ok = m_Device.RunImmediate([&](VkCommandBuffer commands) {
        if (upload)
            vkCmdCopyBufferToImage(commands, buffer, m_Image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        else
            vkCmdCopyImageToBuffer(commands, m_Image, VK_IMAGE_LAYOUT_GENERAL, buffer, 1, &copy);
    });
    // The caller's memory is written only after a successful copy, so a failed read leaves it
    // unchanged, as are the padding bytes between rows.
    if (ok && !upload)
        for (uint64_t row = 0; row < rows; ++row)
            std::memcpy(userBytes + row * bytesPerRow, stagingBytes + row * rowBytes, rowBytes);
    return ok;
}
