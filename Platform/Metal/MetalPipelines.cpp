/*
 * Turns shader source into Vulkan shader modules and render descriptors into Vulkan pipelines. A
 * library compiles each stage section of its source through shaderc and keeps one function per
 * section; a render pipeline state takes such functions in its descriptor and builds a pipeline
 * per primitive class and fill mode. The triangle, filled variant is built at creation so that a
 * bad descriptor is reported there, and the others are built when a draw first asks for them.
 * Objects are reference counted: a library holds one reference to each function, and lookups add
 * one for the caller.
 */
#include "Platform/Metal/MetalPipelines.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalVulkan.h"

namespace
{
// One shader stage: the macro that opens its section in the source, the name its function is
// looked up by, and its kind for this layer and for shaderc. functionName also serves as the file
// name in compile messages; the entry point in the source is "main" for every stage.
struct StageRow
{
    const char* define;
    const char* functionName;
    MTLFunctionType type;
    shaderc_shader_kind kind;
};
// The order here is the order in which sections are compiled, and so the order of functionNames().
constexpr StageRow kStages[] = {
    {"VERTEX", "vertex", MTLFunctionType::Vertex, shaderc_vertex_shader},
    {"FRAGMENT", "fragment", MTLFunctionType::Fragment, shaderc_fragment_shader},
    {"COMPUTE", "computeMain", MTLFunctionType::Kernel, shaderc_compute_shader},
};

// A format without a row gives VK_FORMAT_UNDEFINED, which Build reports as an invalid attribute.
VkFormat ToVkVertexFormat(MTLVertexFormat format)
{
    switch (format)
    {
    case MTLVertexFormatUChar2: return VK_FORMAT_R8G8_UINT;
    case MTLVertexFormatUChar3: return VK_FORMAT_R8G8B8_UINT;
    case MTLVertexFormatUChar4: return VK_FORMAT_R8G8B8A8_UINT;
    case MTLVertexFormatUChar4Normalized: return VK_FORMAT_R8G8B8A8_UNORM;
    case MTLVertexFormatHalf2: return VK_FORMAT_R16G16_SFLOAT;
    case MTLVertexFormatHalf3: return VK_FORMAT_R16G16B16_SFLOAT;
    case MTLVertexFormatHalf4: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case MTLVertexFormatFloat: return VK_FORMAT_R32_SFLOAT;
    case MTLVertexFormatFloat2: return VK_FORMAT_R32G32_SFLOAT;
    case MTLVertexFormatFloat3: return VK_FORMAT_R32G32B32_SFLOAT;
    case MTLVertexFormatFloat4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    default: return VK_FORMAT_UNDEFINED;
    }
}

// The table is indexed by the factor's own value, so its order must follow MTLBlendFactor: value 4
// reads VK_BLEND_FACTOR_SRC_ALPHA. Values of 11 and up lie past the table and become ONE.
VkBlendFactor ToVkBlendFactor(MTLBlendFactor factor)
{
    static constexpr VkBlendFactor kTable[] = {
        VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
        VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
    };
    return factor < std::size(kTable) ? kTable[factor] : VK_BLEND_FACTOR_ONE;
}

// Indexed by the operation's value like the factors above: 1 is SUBTRACT, and 5 or more falls back
// to ADD.
VkBlendOp ToVkBlendOp(MTLBlendOperation operation)
{
    static constexpr VkBlendOp kTable[] = {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT, VK_BLEND_OP_MIN,
                                           VK_BLEND_OP_MAX};
    return operation < std::size(kTable) ? kTable[operation] : VK_BLEND_OP_ADD;
}

// Translated channel by channel, so the two APIs need not agree on which bit stands for which
// channel. Bits outside the four channels are dropped, and a mask of 0 writes nothing.
VkColorComponentFlags ToVkWriteMask(uint64_t mask)
{
    VkColorComponentFlags flags = 0;
    flags |= (mask & MTLColorWriteMaskRed) != 0 ? VK_COLOR_COMPONENT_R_BIT : 0;
    flags |= (mask & MTLColorWriteMaskGreen) != 0 ? VK_COLOR_COMPONENT_G_BIT : 0;
    flags |= (mask & MTLColorWriteMaskBlue) != 0 ? VK_COLOR_COMPONENT_B_BIT : 0;
    flags |= (mask & MTLColorWriteMaskAlpha) != 0 ? VK_COLOR_COMPONENT_A_BIT : 0;
    return flags;
}

// Primitive classes of the pipeline variants: points, lines, triangles.
int PrimitiveClass(MTLPrimitiveType type)
{
    // The exact topology is dynamic state, but Vulkan ties a pipeline to a topology class unless
    // the device lifts that limit. A list and its strip can therefore share one pipeline, while
    // points, lines and triangles each need their own.
    switch (type)
    {
    case MTLPrimitiveTypePoint: return 0;
    case MTLPrimitiveTypeLine:
    case MTLPrimitiveTypeLineStrip: return 1;
    default: return 2;
    }
}
// Indexed by the result of PrimitiveClass. The list form stands for its whole class; the draw sets
// the real topology dynamically.
constexpr VkPrimitiveTopology kClassTopology[3] = {VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
                                                   VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};

// Callers may pass a null error when they don't want the reason, as vulkanPipeline does through
// Build.
void SetError(MTLError* error, const std::string& description, const std::string& reason)
{
    if (error != nullptr)
        *error = MTLError{description, reason};
}
} // namespace

// The table order must follow MTLCompareFunction, whose value is the index: 3 reads LESS_OR_EQUAL.
// A value of 8 or more compares as ALWAYS, so the test passes rather than hiding everything.
VkCompareOp MTLToVkCompare(MTLCompareFunction function)
{
    static constexpr VkCompareOp kTable[] = {VK_COMPARE_OP_NEVER, VK_COMPARE_OP_LESS, VK_COMPARE_OP_EQUAL,
                                             VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER, VK_COMPARE_OP_NOT_EQUAL,
                                             VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS};
    return function < std::size(kTable) ? kTable[function] : VK_COMPARE_OP_ALWAYS;
}

// --- Libraries ---

MTLLibrary* MTLDevice::newLibraryWithSource(const std::string& source, MTLError* error)
{
    MTLLibrary* library = new MTLLibrary(*this);
    if (!library->Compile(source, error))
    {
        // Drops the reference made by new; the destructor then releases the functions of any
        // stages compiled before the failure.
        library->release();
        return nullptr;
    }
    return library;
}

namespace
{
// Whether the source holds an "#ifdef NAME" line for the stage; a longer name that starts with it (a
// keyword such as VERTEXLIGHT_ON) is no section.
bool HasSection(const std::string& source, const char* define)
{
    // A plain text search with exactly one space after #ifdef: a section opened as "#if
    // defined(VERTEX)" is not found.
    const std::string opening = std::string("#ifdef ") + define;
    for (size_t at = source.find(opening); at != std::string::npos; at = source.find(opening, at + 1))
    {
        const size_t end = at + opening.size();
        // The character after the name decides. For VERTEX, "#ifdef VERTEXLIGHT_ON" has an L there
        // and the search moves on, while a line break, blank, tab or the end of the source makes a
        // match.
        if (end == source.size() || source[end] == '\n' || source[end] == '\r' || source[end] == ' ' || source[end] == '\t')
            return true;
    }
    return false;
}

// Compiles each stage section the source names to SPIR-V and hands it to take (which may refuse it with
// a reason); false with the first failure's reason, or when the source names no section.
// One compiler for the process: releasing the last compiler drops the compiler's tables of built-in
// functions, which each new one then parses again, many times the cost of compiling a program. The
// compiler may be used from several threads at once.
shaderc_compiler_t SharedCompiler()
{
    // A local static is initialised once even when several threads arrive together, and released
    // at process exit. If the compiler cannot start, the null stays for the life of the process
    // and each compile reports it.
    static const std::unique_ptr<std::remove_pointer_t<shaderc_compiler_t>, void (*)(shaderc_compiler_t)> compiler(
        shaderc_compiler_initialize(), shaderc_compiler_release);
    return compiler.get();
}

// Compiles the same source once per stage, each time with that stage's macro set to 1, so the
// #ifdef sections pick the code. After a failure ok is false and the remaining stages are skipped,
// which keeps the first reason. The code passed to take belongs to the compile result and is gone
// once take has returned.
template <class Take>
bool CompileSections(const std::string& source, std::string& reason, Take&& take)
{
    shaderc_compiler_t compiler = SharedCompiler();
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    bool ok = compiler != nullptr && options != nullptr;
    if (!ok)
        reason = "the shader compiler cannot start";
    else
        shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    bool any = false;
    for (const StageRow& stage : kStages)
    {
        if (!ok || !HasSection(source, stage.define))
            continue;
        any = true;
        // A fresh clone for each stage: a macro added to the shared options would remain defined
        // for the later stages and open two sections at once.
        shaderc_compile_options_t stageOptions = shaderc_compile_options_clone(options);
        shaderc_compile_options_add_macro_definition(stageOptions, stage.define, std::strlen(stage.define), "1", 1);
        shaderc_compilation_result_t result = shaderc_compile_into_spv(compiler, source.data(), source.size(), stage.kind,
                                                                       stage.functionName, "main", stageOptions);
        if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success)
        {
            // Copied into the string here, because the message is owned by the result released
            // below.
            reason = shaderc_result_get_error_message(result);
            ok = false;
        }
        else
        {
            // The length is in bytes, not in 32-bit words.
            ok = take(stage, reinterpret_cast<const uint32_t*>(shaderc_result_get_bytes(result)),
                      shaderc_result_get_length(result), reason);
        }
        shaderc_result_release(result);
        shaderc_compile_options_release(stageOptions);
    }
    // Reached with ok still true when no stage matched; an earlier failure keeps its own reason.
    if (ok && !any)
    {
        reason = "the source has no VERTEX, FRAGMENT or COMPUTE section";
        ok = false;
    }
    if (options != nullptr)
        shaderc_compile_options_release(options);
    return ok;
}
} // namespace

// Runs the same compile as a library but accepts the SPIR-V without making modules, so no device
// is needed. Errors that vkCreateShaderModule would report do not show up here.
bool MTLCheckLibrarySource(const std::string& source, std::string& reason)
{
    return CompileSections(source, reason, [](const StageRow&, const uint32_t*, size_t, std::string&) { return true; });
}

// Appends one function per compiled section to m_Functions. When a later stage fails, the earlier
// functions stay in the list and go when the library is released.
bool MTLLibrary::Compile(const std::string& source, MTLError* error)
{
    std::string reason;
    const bool ok = CompileSections(source, reason, [this](const StageRow& stage, const uint32_t* code, size_t size, std::string& why) {
        MTLFunction* function = new MTLFunction(m_Device, stage.functionName, stage.type);
        VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        // Vulkan also wants this size in bytes, so shaderc's length passes through unchanged. The
        // module keeps its own copy of the code, which lets the compile result be released
        // straight after.
        info.codeSize = size;
        info.pCode = code;
        const VkResult created = vkCreateShaderModule(m_Device.vulkan().device, &info, nullptr, &function->m_Module);
        if (created != VK_SUCCESS)
        {
            why = MTLVkResultName(created);
            function->release();
            return false;
        }
        // The list takes over the reference made by new, so no retain is needed; the destructor
        // gives it back.
        m_Functions.push_back(function);
        return true;
    });
    if (!ok)
        SetError(error, "Compilation failed", reason);
    return ok;
}

// Drops just the library's own references: a function that a caller or a pipeline descriptor still
// holds outlives the library.
MTLLibrary::~MTLLibrary()
{
    for (MTLFunction* function : m_Functions)
        function->release();
}

// Looks for the fixed names of the stage table, such as "vertex" or "computeMain", not for names
// written in the shader source. The result is retained for the caller; a stage without a section
// in the source gives null.
MTLFunction* MTLLibrary::newFunctionWithName(const std::string& name) const
{
    for (MTLFunction* function : m_Functions)
    {
        if (function->name() == name)
        {
            function->retain();
            return function;
        }
    }
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (MTLFunction* function : m_Functions)
        names.push_back(function->name());
    return names;
}

MTLFunction::~MTLFunction()
{
    // The handle is null when module creation failed in Compile and the function was released at
    // once.
    if (m_Module != VK_NULL_HANDLE)
        vkDestroyShaderModule(m_Device.vulkan().device, m_Module, nullptr);
}

// --- Render pipelines ---

MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor, MTLError* error)
{
    // The vertex function is required, the fragment function optional: a pipeline without one can
    // still write depth.
    if (!descriptor.vertexFunction || descriptor.vertexFunction->functionType() != MTLFunctionType::Vertex)
    {
        SetError(error, "Render pipeline creation failed", "no vertex function");
        return nullptr;
    }
    if (descriptor.fragmentFunction && descriptor.fragmentFunction->functionType() != MTLFunctionType::Fragment)
    {
        SetError(error, "Render pipeline creation failed", "the fragment function is not a fragment function");
        return nullptr;
    }
    // Must come before Build, which casts the count straight to a Vulkan flag bit.
    if (!supportsTextureSampleCount(descriptor.sampleCount))
    {
        SetError(error, "Render pipeline creation failed", "unsupported sample count");
        return nullptr;
    }
    MTLRenderPipelineState* state = new MTLRenderPipelineState(*this, descriptor);
    state->setLabel(descriptor.label);
    // Building the most common variant now reports descriptor errors to the caller; variants built
    // later have no error to write to. No lock is needed, as no other thread can have the new
    // state yet.
    if (!state->Build(PrimitiveClass(MTLPrimitiveTypeTriangle), MTLTriangleFillModeFill, error))
    {
        state->release();
        return nullptr;
    }
    return state;
}

// Finds or builds the variant for a draw. The lock is held through the build, so two threads
// asking for the same variant build it once. Returns VK_NULL_HANDLE when the variant could not be
// built.
VkPipeline MTLRenderPipelineState::vulkanPipeline(MTLPrimitiveType primitive, MTLTriangleFillMode fill)
{
    const int primitiveClass = PrimitiveClass(primitive);
    // Fill mode matters to triangles alone, so points and lines use index 0 whatever the mode: a
    // line strip in Lines mode gives [1][0], a triangle strip [2][1].
    const int fillIndex = fill == MTLTriangleFillModeLines && primitiveClass == 2 ? 1 : 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A failure is remembered, so a variant that cannot be built is tried once and not again on
    // every draw. The cast back from the index relies on Fill being 0 and Lines being 1.
    if (m_Pipelines[primitiveClass][fillIndex] == VK_NULL_HANDLE && !m_Failed[primitiveClass][fillIndex])
        m_Failed[primitiveClass][fillIndex] = !Build(primitiveClass, static_cast<MTLTriangleFillMode>(fillIndex), nullptr);
    return m_Pipelines[primitiveClass][fillIndex];
}

// Fills in the Vulkan create structures from the descriptor and stores the new pipeline in its
// slot. On failure the slot is left as it was. Callers must either hold m_Mutex or own the state
// alone, because the slot is written without a lock here. The create structures point at locals,
// so these must live until vkCreateGraphicsPipelines returns.
bool MTLRenderPipelineState::Build(int primitiveClass, MTLTriangleFillMode fill, MTLError* error)
{
    MTLVulkanState& vk = m_Device.vulkan();
    const MTLRenderPipelineDescriptor& d = m_Descriptor;

    VkPipelineShaderStageCreateInfo stages[2]{};
    uint32_t stageCount = 0;
    for (const MTLRef<MTLFunction>* function : {&d.vertexFunction, &d.fragmentFunction})
    {
        // Without a fragment function stageCount stays at 1 and the second entry is not read.
        if (!*function)
            continue;
        VkPipelineShaderStageCreateInfo& stage = stages[stageCount++];
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = (*function)->functionType() == MTLFunctionType::Vertex ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        stage.module = (*function)->vulkanModule();
        // Every module is compiled with the entry point "main"; the function's own name is just
        // for lookup.
        stage.pName = "main";
    }

    // Vertex input: the descriptor's buffer indices are the Vulkan bindings.
    std::vector<VkVertexInputAttributeDescription> attributes;
    // Several attributes may read one buffer, but Vulkan wants each binding described once.
    // Attributes 0 and 1 both in buffer 2 give two attribute entries and a single binding 2.
    bool bindingUsed[kMTLMaxBufferArguments] = {};
    for (uint32_t i = 0; i < kMTLMaxVertexAttributes; ++i)
    {
        const MTLVertexAttributeDescriptor& attribute = d.vertexDescriptor.attributes[i];
        if (attribute.format == MTLVertexFormatInvalid)
            continue;
        const VkFormat format = ToVkVertexFormat(attribute.format);
        // The index is checked before it is used, since it addresses bindingUsed here and the
        // layouts below.
        if (format == VK_FORMAT_UNDEFINED || attribute.bufferIndex >= kMTLMaxBufferArguments)
        {
            SetError(error, "Render pipeline creation failed", "vertex attribute " + std::to_string(i) + " is invalid");
            return false;
        }
        attributes.push_back({i, static_cast<uint32_t>(attribute.bufferIndex), format, static_cast<uint32_t>(attribute.offset)});
        bindingUsed[attribute.bufferIndex] = true;
    }
    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputBindingDivisorDescriptionEXT> divisors;
    for (uint32_t b = 0; b < kMTLMaxBufferArguments; ++b)
    {
        // Layouts of buffers that no attribute reads are ignored, whatever they contain.
        if (!bindingUsed[b])
            continue;
        const MTLVertexBufferLayoutDescriptor& layout = d.vertexDescriptor.layouts[b];
        // A constant step reads the same element for every vertex: stride 0 per vertex.
        const bool constant = layout.stepFunction == MTLVertexStepFunctionConstant;
        bindings.push_back({b, constant ? 0u : static_cast<uint32_t>(layout.stride),
                            layout.stepFunction == MTLVertexStepFunctionPerInstance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                                     : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = kClassTopology[primitiveClass];
    // Just the counts are fixed here; the rectangles themselves are dynamic state.
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Line polygons need the fillModeNonSolid feature. Without it the Lines variant is still
    // built, but draws filled triangles.
    raster.polygonMode = fill == MTLTriangleFillModeLines && vk.fillModeNonSolid ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // Vulkan's sample bits have the value of the count itself, 4 being VK_SAMPLE_COUNT_4_BIT, so a
    // supported count can be cast.
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(d.sampleCount);
    multisample.alphaToCoverageEnable = d.alphaToCoverageEnabled ? VK_TRUE : VK_FALSE;
    // Left at zero: the depth and stencil tests, operations, masks and reference are all set
    // dynamically.
    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};

    // Colour attachments up to the last one with a format; those without one are left unused.
    VkFormat colorFormats[kMTLMaxColorAttachments]{};
    // Zeroed, so a skipped slot has blending off and a write mask of 0.
    VkPipelineColorBlendAttachmentState blends[kMTLMaxColorAttachments]{};
    uint32_t colorCount = 0;
    for (uint32_t i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& attachment = d.colorAttachments[i];
        if (attachment.pixelFormat == MTLPixelFormatInvalid)
            continue;
        colorFormats[i] = MTLToVkFormat(attachment.pixelFormat);
        // Depth and stencil formats have a Vulkan format too, so the aspect is checked as well.
        if (colorFormats[i] == VK_FORMAT_UNDEFINED || MTLAspectOf(attachment.pixelFormat) != VK_IMAGE_ASPECT_COLOR_BIT)
        {
            SetError(error, "Render pipeline creation failed", "colour attachment " + std::to_string(i) + " has no colour format");
            return false;
        }
        // Counts up to the highest slot in use, not the number of slots used. With formats in
        // slots 0 and 2 the count is 3, and slot 1 stays at VK_FORMAT_UNDEFINED; this keeps shader
        // output 2 on attachment 2.
        colorCount = i + 1;
        VkPipelineColorBlendAttachmentState& blend = blends[i];
        blend.blendEnable = attachment.blendingEnabled ? VK_TRUE : VK_FALSE;
        blend.srcColorBlendFactor = ToVkBlendFactor(attachment.sourceRGBBlendFactor);
        blend.dstColorBlendFactor = ToVkBlendFactor(attachment.destinationRGBBlendFactor);
        blend.colorBlendOp = ToVkBlendOp(attachment.rgbBlendOperation);
        blend.srcAlphaBlendFactor = ToVkBlendFactor(attachment.sourceAlphaBlendFactor);
        blend.dstAlphaBlendFactor = ToVkBlendFactor(attachment.destinationAlphaBlendFactor);
        blend.alphaBlendOp = ToVkBlendOp(attachment.alphaBlendOperation);
        blend.colorWriteMask = ToVkWriteMask(attachment.writeMask);
    }
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // Has to equal the colour count in the rendering info below; both take colorCount.
    colorBlend.attachmentCount = colorCount;
    colorBlend.pAttachments = blends;

    // State that Metal sets on the encoder or in a separate depth-stencil object, kept out of the
    // pipeline so that changing it needs no new variant. Whatever is listed here has to be set on
    // the command buffer before a draw, as the pipeline's own values for it are ignored.
    static constexpr VkDynamicState kDynamic[] = {
        VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_CULL_MODE, VK_DYNAMIC_STATE_FRONT_FACE,
        VK_DYNAMIC_STATE_DEPTH_BIAS, VK_DYNAMIC_STATE_DEPTH_BIAS_ENABLE, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
        VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE, VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE, VK_DYNAMIC_STATE_DEPTH_COMPARE_OP,
        VK_DYNAMIC_STATE_STENCIL_TEST_ENABLE, VK_DYNAMIC_STATE_STENCIL_OP, VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK,
        VK_DYNAMIC_STATE_STENCIL_WRITE_MASK, VK_DYNAMIC_STATE_STENCIL_REFERENCE,
    };
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<uint32_t>(std::size(kDynamic));
    dynamic.pDynamicStates = kDynamic;

    // The pipeline is made for dynamic rendering: there is no render pass object, and these
    // formats, chained through pNext, tell Vulkan what the attachments will be.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = colorCount;
    rendering.pColorAttachmentFormats = colorFormats;
    rendering.depthAttachmentFormat = MTLToVkFormat(d.depthAttachmentPixelFormat);
    // One image carries depth and stencil in Vulkan: a separate stencil format counts only alone.
    const bool stencilAttached = d.stencilAttachmentPixelFormat != MTLPixelFormatInvalid &&
                                 (d.depthAttachmentPixelFormat == MTLPixelFormatInvalid ||
                                  d.depthAttachmentPixelFormat == d.stencilAttachmentPixelFormat);
    // Stencil alone, or the same combined format in both places, keeps its format. A depth format
    // paired with a different stencil format gives VK_FORMAT_UNDEFINED, and the pipeline then has
    // no stencil attachment.
    rendering.stencilAttachmentFormat = stencilAttached ? MTLToVkFormat(d.stencilAttachmentPixelFormat) : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    // The device's one layout is shared by these pipelines, so switching between them leaves bound
    // descriptor sets compatible.
    info.layout = vk.pipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateGraphicsPipelines(vk.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
    {
        SetError(error, "Render pipeline creation failed", MTLVkResultName(result));
        return false;
    }
    // The slot must be the one vulkanPipeline looks in, with class first and fill second.
    m_Pipelines[primitiveClass][fill == MTLTriangleFillModeLines ? 1 : 0] = pipeline;
    // Counted once the pipeline exists, and matched by the subtraction in the destructor;
    // livePipelines would drift if either were changed alone.
    vk.livePipelines.fetch_add(1);
    return true;
}

// Destroys the variants that were built; slots never asked for, or whose build failed, are still
// null. Vulkan requires that no submitted work still uses a pipeline when it is destroyed, so the
// last reference must be held until then.
MTLRenderPipelineState::~MTLRenderPipelineState()
{
    MTLVulkanState& vk = m_Device.vulkan();
    for (auto& row : m_Pipelines)
        for (VkPipeline pipeline : row)
            if (pipeline != VK_NULL_HANDLE)
            {
                vkDestroyPipeline(vk.device, pipeline, nullptr);
                vk.livePipelines.fetch_sub(1);
            }
}
