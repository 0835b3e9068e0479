// A clear inside an open pass: the pass keeps what was drawn before, so the clear is a quad over the
// viewport drawn with the built-in clear programs. A clear first in a pass is the pass's load
// actions (RenderPassesMetal.cpp) and costs nothing.
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// The layer's dialect: both stages in one text, the vertex stage's constant buffer at buffer index 0.
// The position's w is not read: the quad's corners come as points.
constexpr const char kClearShaderSource[] = R"(#version 450
#ifdef VERTEX
layout(set = 0, binding = 0, std140) uniform Globals
{
    mat4 glstate_matrix_mvp;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 0) out mediump vec4 vs_COLOR0;
void main()
{
    gl_Position = glstate_matrix_mvp[0] * in_POSITION0.x + glstate_matrix_mvp[1] * in_POSITION0.y +
                  glstate_matrix_mvp[2] * in_POSITION0.z + glstate_matrix_mvp[3];
    vs_COLOR0 = in_COLOR0;
}
#endif
#ifdef FRAGMENT
layout(location = 0) in mediump vec4 vs_COLOR0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
}
#endif
)";
constexpr const char* kClearProgramName = "Hidden/InternalClearMetal";
constexpr const char* kClearVertexEntry = "vertex";
constexpr const char* kClearFragmentEntry = "fragment";
constexpr const char* kGlobalsBlock = "Globals";
constexpr const char* kMvpName = "glstate_matrix_mvp";
constexpr int kGlobalsSize = 64;
constexpr int kGlobalsBindIndex = 0;
constexpr int kMatrixSide = 4;
constexpr int kFloatType = 0;
constexpr int kChannelPosition = 0;
constexpr int kChannelColor = 2;
constexpr uint32_t kClearChannelMask = (1u << kChannelPosition) | (1u << kChannelColor);
constexpr int kFirstGraphicsStage = 1;
constexpr int kStageCount = ConstantBufferRing::kStageCount;
// The quad lies on the unit square at the far end of the unit projection.
constexpr float kUnitNear = -1.0f;
constexpr float kUnitFar = 100.0f;
constexpr float kQuadDepth = -100.0f;
constexpr uint8_t kAllStencilBits = 0xFF;

// One stage of the clear text, compiled as the content's programs are (errors logged the same way),
// with the clear's channel-to-attribute table; unsupported when it does not compile.
std::unique_ptr<GpuProgramMetal> MakeClearProgram(MTLDevice& device, int stage, const char* entry, const int8_t (&attributes)[kMetalVertexChannels])
{
    GpuProgramMetal compiled(stage);
    if (!compiled.CreateFromShadeFormSource(device, entry, kClearShaderSource, sizeof(kClearShaderSource) - 1))
        return std::make_unique<GpuProgramMetal>(stage);
    return std::make_unique<GpuProgramMetal>(compiled.GetFunction(), kClearProgramName, attributes, kMetalChunkVertexBufferBase);
}
} // namespace

void GfxDeviceMetal::EnsureClearShader()
{
    MetalClearResources& clear = m_ClearResources;
    if (clear.made)
        return;
    clear.made = true;
    int8_t attributes[kMetalVertexChannels];
    std::memset(attributes, -1, sizeof(attributes));
    attributes[kChannelPosition] = 0;
    attributes[kChannelColor] = 1;
    clear.vertexProgram = MakeClearProgram(*m_Device, kMetalStageVertex, kClearVertexEntry, attributes);
    clear.fragmentProgram = MakeClearProgram(*m_Device, kMetalStageFragment, kClearFragmentEntry, attributes);

    const int globals = clear.vertexLayout.AddConstantBuffer(kGlobalsBlock, kGlobalsSize, kGlobalsBindIndex, 0);
    clear.vertexLayout.AddMatrixParam(kMvpName, 0, 0, kFloatType, kMatrixSide, kMatrixSide, globals, nullptr);
    clear.vertexLayout.ComputeValueBufferSize();
    clear.fragmentLayout.ComputeValueBufferSize();
}

void GfxDeviceMetal::ClearWithShader(uint32_t flags, const ColorRGBAf& color)
{
    MetalClearResources& clear = m_ClearResources;
    if (clear.vertexProgram == nullptr || !clear.vertexProgram->IsSupported() || !clear.fragmentProgram->IsSupported())
        return;

    // 1. What the caller had.
    const DeviceBlendState* blend = m_BlendState;
    const DeviceRasterState* raster = m_RasterState;
    const DeviceDepthState* depth = m_DepthState;
    const DeviceStencilState* stencil = m_StencilState;
    const int stencilRef = m_StencilRef;
    GpuProgram* programs[kStageCount] = {};
    const GpuProgramParamLayout* layouts[kStageCount] = {};
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
    {
        programs[stage] = const_cast<GpuProgramMetal*>(m_Programs[stage]);
        layouts[stage] = m_Layouts[stage];
    }

    // 2. The clear programs. Their one parameter is the built-in matrix the draw writes.
    GpuProgram* clearPrograms[kStageCount] = {};
    const GpuProgramParamLayout* clearLayouts[kStageCount] = {};
    clearPrograms[kMetalStageVertex] = clear.vertexProgram.get();
    clearPrograms[kMetalStageFragment] = clear.fragmentProgram.get();
    clearLayouts[kMetalStageVertex] = &clear.vertexLayout;
    clearLayouts[kMetalStageFragment] = &clear.fragmentLayout;
    SetShadersOnRenderThread(clearPrograms, clearLayouts, nullptr);

    // 3. Only the cleared parts are written.
    GfxBlendState blendState;
    blendState.renderTargets[0].writeMask = (flags & kGfxClearColor) != 0 ? kColorWriteAll : 0;
    GfxDepthState depthState;
    depthState.depthWrite = (flags & kGfxClearDepth) != 0 ? 1 : 0;
    depthState.depthFunc = kFuncAlways;
    GfxStencilState stencilState;
    stencilState.readMask = stencilState.writeMask = kAllStencilBits;
    if ((flags & kGfxClearStencil) != 0)
    {
        stencilState.stencilEnable = 1;
        stencilState.stencilPassOpFront = stencilState.stencilPassOpBack = kStencilOpZero;
    }
    GfxRasterState rasterState;
    rasterState.cullMode = kCullOff;
    SetBlendState(CreateBlendState(blendState));
    SetDepthState(CreateDepthState(depthState));
    SetStencilState(CreateStencilState(stencilState), 0);
    SetRasterState(CreateRasterState(rasterState));

    // 4. The unit square over the viewport, filled.
    const bool wireframe = m_Wireframe;
    SetWireframe(false);
    const Matrix4x4f world = GetWorldMatrix(), view = GetViewMatrix(), projection = GetProjectionMatrix();
    Matrix4x4f unit;
    unit.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, kUnitNear, kUnitFar);
    SetProjectionMatrix(unit);
    SetViewMatrix(Matrix4x4f::identity);

    // 5. The quad.
    ChannelAssigns channels;
    channels.channelMask = kClearChannelMask;
    ImmediateBegin(kPrimitiveQuads, &channels);
    ImmediateColor(color.r, color.g, color.b, color.a);
    ImmediateVertex(0.0f, 0.0f, kQuadDepth);
    ImmediateVertex(0.0f, 1.0f, kQuadDepth);
    ImmediateVertex(1.0f, 1.0f, kQuadDepth);
    ImmediateVertex(1.0f, 0.0f, kQuadDepth);
    ImmediateEnd();

    // 6. Back as it was (the view first: setting it resets the world matrix).
    SetWireframe(wireframe);
    SetViewMatrix(view);
    SetWorldMatrix(world);
    SetProjectionMatrix(projection);
    SetViewport(GetViewport());
    SetShadersOnRenderThread(programs, layouts, nullptr);
    SetBlendState(blend);
    SetDepthState(depth);
    SetStencilState(stencil, stencilRef);
    SetRasterState(raster);
    InvalidateState();
}
