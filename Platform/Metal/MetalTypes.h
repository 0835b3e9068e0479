/*
 * Supplies the base that the layer's reference-counted objects share, a smart pointer for them,
 * and the plain enumerations and records that pass between the layer and its callers. An object
 * starts with a count of one; MTLRef either takes that reference over through adopt or adds its
 * own, and the last release deletes the object. The enumerations fix their numbers and a 64-bit
 * underlying type, but several differ from Vulkan's numbering and have to be translated before
 * they reach a Vulkan structure. The records hold plain values and own no GPU resource.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The values and small records of our Metal-shaped layer. Enumerations keep the numbering the
// back-end expects of the platform, so its translation tables read like the platform's.

// Vulkan handles, declared as the Vulkan header does on 64-bit hosts, so that only the layer's own
// sources include that header.
typedef struct VkImage_T* VkImage;
// C++ allows the same typedef twice, so a source may include both this header and Vulkan's. On a
// 32-bit host Vulkan makes most of these handles 64-bit integers, and the two declarations would
// clash.
typedef struct VkImageView_T* VkImageView;
typedef struct VkBuffer_T* VkBuffer;
typedef struct VkDeviceMemory_T* VkDeviceMemory;
typedef struct VkPipeline_T* VkPipeline;
typedef struct VkShaderModule_T* VkShaderModule;
typedef struct VkCommandBuffer_T* VkCommandBuffer;
typedef struct VkCommandPool_T* VkCommandPool;
typedef struct VkFence_T* VkFence;
typedef struct VkSampler_T* VkSampler;
typedef struct VkDescriptorSet_T* VkDescriptorSet;
typedef struct VkDescriptorPool_T* VkDescriptorPool;

// Reference counting as the platform's objects do it: a new object holds one reference for its maker.
class MTLObject
{
public:
    MTLObject() = default;
    // A copy would duplicate the count along with the object, so objects are shared by pointer and
    // counted instead.
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    // Relaxed order is enough here: the caller already holds a reference, so the object cannot
    // vanish during the call, and nothing else is published by the increment.
    void retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        // fetch_sub returns the count before the decrement, so 1 means this was the last
        // reference. The acquire-release order makes writes by other owners visible to the thread
        // that runs the destructor.
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // A snapshot that other threads may change at once; do not base ownership decisions on it.
    int retainCount() const { return m_References.load(std::memory_order_relaxed); }
    // Hands one reference to the calling thread's innermost autorelease pool (MetalAutoreleasePool.h).
    void autorelease();

    const std::string& label() const { return m_Label; }
    // The label is a plain string without a lock, unlike the count, so it must not be set while
    // another thread reads it.
    void setLabel(const std::string& label) { m_Label = label; }

protected:
    // Protected, so outside code cannot delete an object directly and has to go through release();
    // virtual, so that release() reaches the derived destructor.
    virtual ~MTLObject() = default;

private:
    std::atomic<int> m_References{1};
    std::string m_Label;
};

// A strong reference; adopt() takes over the maker's reference of a new object.
template <class T>
class MTLRef
{
public:
    MTLRef() = default;
    // Adds a reference of its own. Wrapping a newly made object this way leaves the count at 2,
    // and the maker still owes a release; adopt leaves it at 1.
    MTLRef(T* object) : m_Object(object) { if (m_Object != nullptr) m_Object->retain(); }
    MTLRef(const MTLRef& other) : MTLRef(other.m_Object) {}
    // The reference moves with the pointer, so the count does not change and the source ends up
    // null.
    MTLRef(MTLRef&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    ~MTLRef() { reset(); }
    // Taking the argument by value retains the new object before the old one is let go, which
    // keeps self-assignment harmless. After the swap the parameter holds the previous object and
    // releases it on return.
    MTLRef& operator=(MTLRef other) noexcept
    {
        T* previous = m_Object;
        m_Object = other.m_Object;
        other.m_Object = previous;
        return *this;
    }
    static MTLRef adopt(T* object)
    {
        MTLRef ref;
        ref.m_Object = object;
        return ref;
    }
    void reset()
    {
        if (m_Object != nullptr)
            m_Object->release();
        m_Object = nullptr;
    }
    T* get() const { return m_Object; }
    // Neither dereference checks for null; test the reference first where it may be empty.
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool operator==(const MTLRef& other) const { return m_Object == other.m_Object; }

private:
    T* m_Object = nullptr;
};

// What a failed call reports, as the platform's error objects do.
struct MTLError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// The numbers have gaps, so they do not suit a dense array index. An sRGB variant is its linear
// format plus one, as in 70 and 71.
enum MTLPixelFormat : uint64_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatBGR5A1Unorm = 43,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatBC1_RGBA = 130,
    MTLPixelFormatBC1_RGBA_sRGB = 131,
    MTLPixelFormatBC2_RGBA = 132,
    MTLPixelFormatBC2_RGBA_sRGB = 133,
    MTLPixelFormatBC3_RGBA = 134,
    MTLPixelFormatBC3_RGBA_sRGB = 135,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
};

enum MTLTextureType : uint64_t
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

// Bits to be combined: a render target that shaders also read is 1 | 4 = 5. The combination is an
// integer and not an enumerator, which is why the texture descriptor stores usage as uint64_t.
enum MTLTextureUsage : uint64_t
{
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
};

// Numbered differently from Vulkan, where 0 is load, 1 is clear and 2 is don't care; a plain cast
// would turn a clear into a discard.
enum MTLLoadAction : uint64_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : uint64_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
};

// These values coincide with VkCompareOp, from never at 0 to always at 7.
enum MTLCompareFunction : uint64_t
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

enum MTLStencilOperation : uint64_t
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

// Agrees with Vulkan up to 3 and then parts: 4 is source alpha here but destination colour there.
enum MTLBlendFactor : uint64_t
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
};

enum MTLBlendOperation : uint64_t
{
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

// The bits run opposite to Vulkan's, where red is 1 and alpha is 8. Red with green is 12 here and
// 3 there.
enum MTLColorWriteMask : uint64_t
{
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAlpha = 1,
    MTLColorWriteMaskBlue = 2,
    MTLColorWriteMaskGreen = 4,
    MTLColorWriteMaskRed = 8,
    MTLColorWriteMaskAll = 15,
};

enum MTLCullMode : uint64_t
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};

// Vulkan numbers these two the other way round, so a cast would flip which faces are culled.
enum MTLWinding : uint64_t
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};

enum MTLTriangleFillMode : uint64_t
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};

enum MTLVertexFormat : uint64_t
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
};

// Vulkan's input rates have no constant step, and count per vertex as 0 and per instance as 1.
enum MTLVertexStepFunction : uint64_t
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
    MTLVertexStepFunctionPerInstance = 2,
};

enum MTLPrimitiveType : uint64_t
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

enum MTLIndexType : uint64_t
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

// The values rise through a command buffer's life, so a status of at least Completed covers both
// ways of ending, success and error.
enum MTLCommandBufferStatus : uint64_t
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

// The feature sets the back-end asks about (`supportsFeatureSet:`).
enum MTLFeatureSet : uint64_t
{
    MTLFeatureSet_iOS_GPUFamily1_v1 = 0,
    MTLFeatureSet_iOS_GPUFamily2_v1 = 1, // compressed ASTC textures
    MTLFeatureSet_iOS_GPUFamily3_v1 = 4, // multisample depth resolve
};

struct MTLOrigin
{
    uint64_t x = 0, y = 0, z = 0;
};
struct MTLSize
{
    uint64_t width = 0, height = 0, depth = 0;
};
// A default region has a size of zero in every direction and so covers no texels.
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
inline MTLRegion MTLRegionMake2D(uint64_t x, uint64_t y, uint64_t width, uint64_t height)
{
    // Depth is 1 because a 2D region is one slice thick; 0 would make it empty. MTLRegionMake2D(8,
    // 4, 16, 32) covers x from 8 to 23 and y from 4 to 35.
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

struct MTLClearColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

struct MTLViewport
{
    double originX = 0.0, originY = 0.0, width = 0.0, height = 0.0, znear = 0.0, zfar = 1.0;
};

struct MTLScissorRect
{
    uint64_t x = 0, y = 0, width = 0, height = 0;
};
