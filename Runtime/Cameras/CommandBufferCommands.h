#pragma once

// The command stream's format: the command ids and the payload of each, little-endian, as the
// recorder writes them and the three passes of RenderingCommandBuffer read them. A payload starts
// after its id at the command's alignment (8 or 4); pointer slots are 8 bytes a recorder leaves 0.
#include <cstddef>
#include <cstdint>

enum CommandBufferCommand : uint32_t
{
    kCommandDrawRenderer = 0,
    kCommandDrawMesh = 1,
    kCommandDrawProcedural = 2,
    kCommandDrawProceduralIndirect = 3,
    kCommandDrawMeshInstanced = 4,
    kCommandSetRenderTarget = 5,
    kCommandSetMultipleRenderTargets = 6,
    kCommandBlit = 7,
    kCommandClearRenderTarget = 8,
    kCommandGetTemporaryRenderTarget = 9,
    kCommandReleaseTemporaryRenderTarget = 10,
    kCommandSetGlobalFloat = 11,
    kCommandSetGlobalVector = 12,
    kCommandSetGlobalMatrix = 13,
    kCommandSetGlobalTexture = 14,
    kCommandSetGlobalBuffer = 15,
    kCommandSetGlobalFloatArray = 16,
    kCommandSetGlobalVectorArray = 17,
    kCommandSetGlobalMatrixArray = 18,
    kCommandSetShadowmapSamplingMode = 19,
    kCommandIssuePluginEvent = 20,
    kCommandCount = 21,
};

// The "previous command" of the first one in the unknown-command message.
constexpr uint32_t kCommandNone = kCommandCount;
// Built-in target type 1: the render texture bound as colour target 0.
constexpr int32_t kCommandTargetCurrent = 1;
constexpr int32_t kCommandTargetFirstSlot = 2;
constexpr int32_t kCommandTargetLastSlot = 15;
// Built-in type 2 is the camera's target, null standing for the back buffer.
constexpr int32_t kCommandTargetCameraTarget = 2;
// Neither built-in nor temporary: the object reference names the target.
constexpr int32_t kCommandTargetNoName = -1;
// SetGlobalTexture's built-in type that uses the texture reference.
constexpr int32_t kCommandTextureReference = -1;
constexpr int kCommandMaxRenderTargets = 8;
// Every pass of the shader's active sub-shader.
constexpr int kCommandAllPasses = -1;
constexpr int32_t kCommandNoSheet = -1;
constexpr int32_t kCommandNoNode = -1;

// A target: render texture, built-in type, temporary name id.
struct CommandTargetRef
{
    int32_t object;
    int32_t builtin;
    int32_t temporary;
};

struct DrawRendererCommand
{
    int32_t renderer;
    int32_t material;
    int32_t submeshAndPass; // submesh in the low 16 bits, pass in the high 16 (both signed)
    int32_t unused;
    uint64_t shader;
    uint64_t materialData;
    int32_t nodeIndex;
    int32_t unused2;
};

struct DrawMeshCommand
{
    float matrix[16];
    int32_t mesh;
    int32_t material;
    int16_t submesh;
    int16_t pass;
    int32_t sheet;
    uint64_t shader;
    uint64_t materialData;
    int32_t nodeIndex;
    int32_t unused;
};

// Ids 2 and 3: the indirect form keeps its buffer handle and byte offset where the counts are.
struct DrawProceduralCommand
{
    float matrix[16];
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCountOrBuffer;
    int32_t instanceCountOrOffset;
    int32_t sheet;
    uint64_t shader;
    uint64_t materialData;
};

struct DrawMeshInstancedCommand
{
    int32_t mesh;
    int32_t material;
    int16_t submesh;
    int16_t pass;
    int32_t sheet; // the sheet with the per-instance data
    uint64_t shader;
    uint64_t materialData;
    int32_t nodeIndex;
    int32_t unused;
};

struct SetRenderTargetCommand
{
    CommandTargetRef target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint64_t texture;
};

struct SetMultipleRenderTargetsCommand
{
    int32_t count;
    int32_t colors[kCommandMaxRenderTargets];
    int32_t colorBuiltins[kCommandMaxRenderTargets];
    int32_t colorTemporaries[kCommandMaxRenderTargets];
    CommandTargetRef depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    int32_t unused;
    uint64_t colorTextures[kCommandMaxRenderTargets];
    uint64_t depthTexture;
    uint64_t colorSurfaces[kCommandMaxRenderTargets];
    uint64_t depthSurface;
};

struct BlitCommand
{
    CommandTargetRef source;
    CommandTargetRef destination;
    int32_t material;
    int16_t pass;
    int16_t unused;
    uint64_t sourceTexture;
    uint64_t destinationTexture;
    uint64_t shader;
    uint64_t materialData;
    int32_t flags;
    int32_t unused2;
};

struct ClearRenderTargetCommand
{
    float color[4];
    int32_t flags;
    float depth;
    int32_t stencil;
};

struct GetTemporaryRenderTargetCommand
{
    int32_t nameId;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t depthBits;
    int32_t filterMode;
    int32_t readWrite;
    int32_t antiAliasing;
    uint64_t unused;
};

struct NameCommand
{
    int32_t nameId;
};

struct SetGlobalFloatCommand
{
    int32_t nameId;
    float value;
};

struct SetGlobalVectorCommand
{
    int32_t nameId;
    float value[4];
};

struct SetGlobalMatrixCommand
{
    int32_t nameId;
    float value[16];
};

struct SetGlobalTextureCommand
{
    int32_t nameId;
    int32_t texture;
    int32_t builtin;
    int32_t temporary;
    uint64_t resolved;
};

struct SetGlobalBufferCommand
{
    int32_t nameId;
    int32_t buffer;
};

// Ids 16-18: the header; count elements of 4, 16 or 64 bytes follow.
struct SetGlobalArrayCommand
{
    int32_t nameId;
    int32_t count;
};

struct SetShadowmapSamplingModeCommand
{
    CommandTargetRef target;
    int32_t mode;
    uint64_t texture;
};

struct IssuePluginEventCommand
{
    uint64_t callback;
    int32_t eventId;
    int32_t unused;
};

// The alignment of a payload (8 or 4) and its fixed size; arrays add their elements to it.
struct CommandLayout
{
    uint32_t alignment;
    uint32_t size;
    uint32_t elementSize; // 0 for fixed-size payloads
};

inline constexpr CommandLayout kCommandLayouts[kCommandCount] = {
    {8, sizeof(DrawRendererCommand), 0},
    {8, sizeof(DrawMeshCommand), 0},
    {8, sizeof(DrawProceduralCommand), 0},
    {8, sizeof(DrawProceduralCommand), 0},
    {8, sizeof(DrawMeshInstancedCommand), 0},
    {8, sizeof(SetRenderTargetCommand), 0},
    {8, sizeof(SetMultipleRenderTargetsCommand), 0},
    {8, sizeof(BlitCommand), 0},
    {4, sizeof(ClearRenderTargetCommand), 0},
    {8, sizeof(GetTemporaryRenderTargetCommand), 0},
    {4, sizeof(NameCommand), 0},
    {4, sizeof(SetGlobalFloatCommand), 0},
    {4, sizeof(SetGlobalVectorCommand), 0},
    {4, sizeof(SetGlobalMatrixCommand), 0},
    {8, sizeof(SetGlobalTextureCommand), 0},
    {4, sizeof(SetGlobalBufferCommand), 0},
    {4, sizeof(SetGlobalArrayCommand), 4},
    {4, sizeof(SetGlobalArrayCommand), 16},
    {4, sizeof(SetGlobalArrayCommand), 64},
    {8, sizeof(SetShadowmapSamplingModeCommand), 0},
    {8, sizeof(IssuePluginEventCommand), 0},
};

static_assert(sizeof(DrawRendererCommand) == 40 && offsetof(DrawRendererCommand, shader) == 16 &&
              offsetof(DrawRendererCommand, nodeIndex) == 32);
static_assert(sizeof(DrawMeshCommand) == 104 && offsetof(DrawMeshCommand, submesh) == 72 && offsetof(DrawMeshCommand, sheet) == 76 &&
              offsetof(DrawMeshCommand, shader) == 80 && offsetof(DrawMeshCommand, nodeIndex) == 96);
static_assert(sizeof(DrawProceduralCommand) == 104 && offsetof(DrawProceduralCommand, sheet) == 84 &&
              offsetof(DrawProceduralCommand, shader) == 88);
static_assert(sizeof(DrawMeshInstancedCommand) == 40 && offsetof(DrawMeshInstancedCommand, sheet) == 12 &&
              offsetof(DrawMeshInstancedCommand, nodeIndex) == 32);
static_assert(sizeof(SetRenderTargetCommand) == 32 && offsetof(SetRenderTargetCommand, texture) == 24);
static_assert(sizeof(SetMultipleRenderTargetsCommand) == 272 && offsetof(SetMultipleRenderTargetsCommand, depth) == 100 &&
              offsetof(SetMultipleRenderTargetsCommand, mipLevel) == 112 &&
              offsetof(SetMultipleRenderTargetsCommand, colorTextures) == 128 &&
              offsetof(SetMultipleRenderTargetsCommand, depthTexture) == 192 &&
              offsetof(SetMultipleRenderTargetsCommand, colorSurfaces) == 200 &&
              offsetof(SetMultipleRenderTargetsCommand, depthSurface) == 264);
static_assert(sizeof(BlitCommand) == 72 && offsetof(BlitCommand, material) == 24 && offsetof(BlitCommand, sourceTexture) == 32 &&
              offsetof(BlitCommand, flags) == 64);
static_assert(sizeof(ClearRenderTargetCommand) == 28);
static_assert(sizeof(GetTemporaryRenderTargetCommand) == 40);
static_assert(sizeof(SetGlobalVectorCommand) == 20 && sizeof(SetGlobalMatrixCommand) == 68);
static_assert(sizeof(SetGlobalTextureCommand) == 24 && offsetof(SetGlobalTextureCommand, resolved) == 16);
static_assert(sizeof(SetShadowmapSamplingModeCommand) == 24 && offsetof(SetShadowmapSamplingModeCommand, texture) == 16);
static_assert(sizeof(IssuePluginEventCommand) == 16);

constexpr size_t AlignCommandOffset(size_t offset, size_t alignment) { return (offset + alignment - 1) & ~(alignment - 1); }
