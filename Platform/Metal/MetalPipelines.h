#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Metal/MetalTypes.h"

class MTLDevice;

enum class MTLFunctionType
{
    Vertex,
    Fragment,
    Kernel,
};

// One stage compiled to SPIR-V from the library's source.
class MTLFunction : public MTLObject
{
public:
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }
    VkShaderModule vulkanModule() const { return m_Module; }

private:
    friend class MTLLibrary;
    MTLFunction(MTLDevice& device, std::string name, MTLFunctionType type) : m_Device(device), m_Name(std::move(name)), m_Type(type) {}
    ~MTLFunction() override;

    MTLDevice& m_Device;
    std::string m_Name;
    MTLFunctionType m_Type;
    VkShaderModule m_Module = nullptr;
};

// Compiles every section of library source as newLibraryWithSource would, without a device (the
// content builder proves its shader text with it); false with the compiler's message in reason.
bool MTLCheckLibrarySource(const std::string& source, std::string& reason);

// Made from GLSL 450 text with "#ifdef VERTEX", "#ifdef FRAGMENT" and "#ifdef COMPUTE" sections: each
// section the text names is compiled at load (its name defined) into the function "vertex",
// "fragment" or the kernel "computeMain", whose entry point is main.
class MTLLibrary : public MTLObject
{
public:
    // The function of that name, retained for the caller; null when the library has none.
    MTLFunction* newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;

private:
    friend class MTLDevice;
    explicit MTLLibrary(MTLDevice& device) : m_Device(device) {}
    ~MTLLibrary() override;
    bool Compile(const std::string& source, MTLError* error);

    MTLDevice& m_Device;
    std::vector<MTLFunction*> m_Functions;
};

struct MTLVertexAttributeDescriptor
{
    MTLVertexFormat format = MTLVertexFormatInvalid;
    uint64_t offset = 0;
    uint64_t bufferIndex = 0;
};
struct MTLVertexBufferLayoutDescriptor
{
    uint64_t stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    uint64_t stepRate = 1;
};
constexpr int kMTLMaxVertexAttributes = 31;
constexpr int kMTLMaxBufferArguments = 31;
struct MTLVertexDescriptor
{
    MTLVertexAttributeDescriptor attributes[kMTLMaxVertexAttributes];
    MTLVertexBufferLayoutDescriptor layouts[kMTLMaxBufferArguments];
};

constexpr int kMTLMaxColorAttachments = 8;
struct MTLRenderPipelineColorAttachmentDescriptor
{
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    uint64_t writeMask = MTLColorWriteMaskAll;
};

struct MTLRenderPipelineDescriptor
{
    std::string label;
    MTLRef<MTLFunction> vertexFunction;
    MTLRef<MTLFunction> fragmentFunction;
    MTLVertexDescriptor vertexDescriptor;
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[kMTLMaxColorAttachments];
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint64_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
};

// A Vulkan pipeline per primitive class and fill mode; the triangle fill form is made with the
// state (so that creation errors reach its maker), the others on first use.
class MTLRenderPipelineState : public MTLObject
{
public:
    const MTLRenderPipelineDescriptor& descriptor() const { return m_Descriptor; }
    // Null when Vulkan refuses the variant.
    VkPipeline vulkanPipeline(MTLPrimitiveType primitive, MTLTriangleFillMode fill);

private:
    friend class MTLDevice;
    MTLRenderPipelineState(MTLDevice& device, const MTLRenderPipelineDescriptor& descriptor)
        : m_Device(device), m_Descriptor(descriptor) {}
    ~MTLRenderPipelineState() override;
    bool Build(int primitiveClass, MTLTriangleFillMode fill, MTLError* error);

    MTLDevice& m_Device;
    MTLRenderPipelineDescriptor m_Descriptor;
    std::mutex m_Mutex;
    VkPipeline m_Pipelines[3][2] = {};
    bool m_Failed[3][2] = {};
};

struct MTLStencilDescriptor
{
    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFF;
    uint32_t writeMask = 0xFF;
};

struct MTLDepthStencilDescriptor
{
    std::string label;
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Absent faces do no stencil test.
    bool hasFrontFaceStencil = false;
    MTLStencilDescriptor frontFaceStencil;
    bool hasBackFaceStencil = false;
    MTLStencilDescriptor backFaceStencil;
};

// Vulkan keeps depth and stencil state dynamic: the state is the descriptor the encoder applies.
class MTLDepthStencilState : public MTLObject
{
public:
    const MTLDepthStencilDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class MTLDevice;
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor) : m_Descriptor(descriptor) {}
    MTLDepthStencilDescriptor m_Descriptor;
};
