#pragma once

#include <cstdint>
#include <string>

#include <pthread.h>

#include "Runtime/GfxDevice/opengles/GLESEntryPoints.h"

struct GfxStencilState;
class GLEnumTranslator;
class ContextRegistryGLES;

// Which OpenGL ES or desktop GL version a device runs; compared by number (1-4 ES, 2-4 ES 3, 5-12 desktop).
enum GLESContextLevel : int32_t
{
    kGLESContextNone = 0,
    kGLESContextES20 = 1,
    kGLESContextES30 = 2,
    kGLESContextES31 = 3,
    kGLESContextES31AEP = 4,
    kGLESContextGL32 = 5,
    kGLESContextGL33 = 6,
    kGLESContextGL40 = 7,
    kGLESContextGL41 = 8,
    kGLESContextGL42 = 9,
    kGLESContextGL43 = 10,
    kGLESContextGL44 = 11,
    kGLESContextGL45 = 12,
};

constexpr bool IsGLESLevel(int level) { return level >= 1 && level <= 4; }
constexpr bool IsGLES3Level(int level) { return level >= 2 && level <= 4; }
constexpr bool IsDesktopGLLevel(int level) { return level >= 5 && level <= 12; }

// " <OpenGL ES 3.0>" and so on; the "(no extensions)" forms under "force-clamped".
const char* GetContextLevelName(int level);

using GLContextID = uint64_t;
constexpr GLContextID kGLNoContext = 0xdeaddeaddeaddeadull;
constexpr GLContextID kGLMainContext = 1;

// A GL object that lives in one context only (vertex arrays, framebuffers).
struct GLContextObject
{
    uint32_t name = 0;
    GLContextID context = kGLNoContext;
    bool operator==(const GLContextObject&) const = default;
};

// A framebuffer object: a GL name with the context it belongs to. Name 0 is the context's window
// framebuffer; kGLNoFramebuffer is none.
using FramebufferHandleGLES = GLContextObject;
constexpr FramebufferHandleGLES kGLNoFramebuffer{0xFFFFFFFFu, kGLNoContext};

// What the bound framebuffer holds (0 for what was not asked).
struct FramebufferBitsGLES
{
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    int samples = 0, sampleBuffers = 0, coverageSamples = 0, coverageBuffers = 0;
};

// Capability indices of Enable and Disable (the GL enums are GetGLCapability's).
enum GLCapability : int
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSynchronous = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapSeamlessCubemap = 15,
    kGLCapProgramPointSize = 16,
    kGLCapCount = 17,
};

// The entry point of a GL name in this process's symbols, or null. Never logs.
void* ResolveGLFunction(const char* name);

// Offsets into the cached buffer bindings.
constexpr int kGLBoundBufferTargets = 6;
constexpr int kGLUniformBindingBase = 6, kGLMaxUniformBindings = 64;
constexpr int kGLTransformFeedbackBindingBase = 70, kGLMaxTransformFeedbackBindings = 4;
constexpr int kGLStorageBindingBase = 74, kGLMaxStorageBindings = 24;
constexpr int kGLAtomicBindingBase = 98, kGLMaxAtomicBindings = 8;
constexpr int kGLBoundBufferCount = 106;
constexpr int kGLMaxVertexAttribs = 15;
constexpr int kGLMaxTextureUnits = 32;
constexpr uint32_t kGLInvalidBinding = 0xFFFFFFFFu;

// Every GL call of the back-end goes through one of these: the entry points resolved by name for the
// device's context level, the cached GL state that lets a setter skip a call whose effect is in place,
// and the wrappers for draws and clears. Used only by the thread that holds its context.
class GLESApiLayer
{
public:
    GLESApiLayer();
    ~GLESApiLayer();
    GLESApiLayer(const GLESApiLayer&) = delete;
    GLESApiLayer& operator=(const GLESApiLayer&) = delete;

    // Start-up on the context's thread: entry points, capability detection (may lower the level), enum
    // translator, render-texture probe. False when the context cannot run the device (no current
    // context, or one that reports no version); the caps are then not to be used.
    bool Init(GLESContextLevel& level);

    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    // glGetString of GL_VENDOR + index: 0 vendor, 1 renderer, 2 version, 3 extensions; "" for null.
    const char* GetDriverString(int index) const;

    // --- cached state ---
    void Enable(int capability);
    void Disable(int capability);
    int GetInteger(GLenum name) const;
    void UseProgram(uint32_t program, bool isTessellation);
    GLenum BindBuffer(uint32_t buffer, int targetKind);
    void UnbindBuffer(int targetKind);
    void BindElementArrayBuffer(uint32_t buffer);
    void BindUniformBuffer(int index, uint32_t buffer);
    void BindTransformFeedbackBuffer(int index, uint32_t buffer);
    void BindShaderStorageBuffer(int index, uint32_t buffer);
    void BindAtomicCounterBuffer(int index, uint32_t buffer);
    GLContextObject GenVertexArray();
    void BindVertexArray(GLContextObject vertexArray);
    bool IsVertexArray(GLContextObject vertexArray);
    // kind: 0 float, 1 normalised, 2 integer, 3 no entry point (cached only).
    void VertexAttribPointer(int index, uint32_t buffer, int kind, int componentCount, int componentFormat,
                             int stride, uintptr_t offset);
    void DisableVertexAttrib(int index);
    void SetCullMode(int mode); // 0 off, 1 front, 2 back
    void SetWireframe(bool wireframe);
    void SetPatchVertices(int count);
    void SetStencilState(const GfxStencilState* state, int reference);
    void ActiveTexture(int unit);
    void BindTexture(uint32_t name, int dimension);
    void BindTextureOnUnit(int unit, uint32_t name, int dimension);
    void BindSampler(int unit, uint32_t sampler);
    void SetDrawBuffers(int count, const GLenum* attachments);

    // --- draws, dispatch, clears ---
    void DrawArrays(int topology, int first, int count, int instanceCount);
    void DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instanceCount);
    void DrawArraysIndirect(int topology, uint32_t buffer, uintptr_t byteOffset);
    void DrawElementsIndirect(int topology, uint32_t buffer, uintptr_t byteOffset);
    void DrawTransformFeedback(int topology, int vertexCount);
    void DispatchComputeIndirect(uint32_t buffer, uintptr_t byteOffset);
    void Clear(GLbitfield bits, const float color[4], float depth, int stencil, bool alphaOnly);
    void Submit(int kind); // 0 flush, 1 finish

    // --- buffers (ApiGLESBuffers.cpp); target kinds as the translator's buffer targets ---
    uint32_t CreateBuffer(int targetKind, size_t size, const void* data, GLenum usage);
    // Unbinds the buffer wherever the cache holds it, then deletes it; the name becomes 0xFFFFFFFF.
    void DeleteBuffer(uint32_t& buffer);
    void BufferData(uint32_t buffer, int targetKind, size_t size, const void* data, GLenum usage);
    void BufferSubData(uint32_t buffer, int targetKind, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t buffer, int targetKind, size_t offset, size_t length, GLbitfield access);
    void UnmapBuffer(uint32_t buffer, int targetKind);
    void FlushMappedBufferRange(uint32_t buffer, int targetKind, size_t offset, size_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    // Zeroes (length - offset) bytes rounded down to whole words; callers pass offset 0.
    void ClearBuffer(uint32_t buffer, int targetKind, size_t offset, size_t length);

    // --- framebuffers and renderbuffers (ApiGLESFramebuffers.cpp); binding 0 draw, 1 read ---
    FramebufferHandleGLES GenFramebuffer();
    void BindFramebuffer(int binding, FramebufferHandleGLES framebuffer);
    FramebufferHandleGLES GetBoundFramebuffer(int binding) const { return binding == 1 ? readFramebuffer : drawFramebuffer; }
    GLContextID GetContext() const { return context; }
    // A bound framebuffer being deleted is replaced by replacement ((0, none) when it is the handle itself).
    void DeleteFramebuffer(FramebufferHandleGLES& framebuffer, FramebufferHandleGLES replacement);
    // Whether the framebuffer is complete; with description, an incomplete one is described there.
    bool CheckFramebufferStatus(FramebufferHandleGLES framebuffer, std::string* description = nullptr);
    // maskKind: 0 colour, 1 depth, 2 stencil, 3 colour and depth. readBuffer: the read-buffer index (1 keeps
    // GL's read buffer). intermediate serves a scaled multisample resolve without the scaled-blit extension.
    void BlitFramebuffer(FramebufferHandleGLES source, int readBuffer, FramebufferHandleGLES destination,
                         FramebufferHandleGLES intermediate, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                         int dh, int maskKind);
    void BlitFramebufferSimple(FramebufferHandleGLES source, int readBuffer, FramebufferHandleGLES destination,
                               int width, int height, int maskKind);
    FramebufferBitsGLES GetFramebufferBits();
    uint32_t CreateRenderbuffer(int samples, uint32_t formatRow, int width, int height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);

    // --- shaders and programs (ApiGLESShaders.cpp); stages 0 vertex, 1 tessellation control, 2 tessellation
    // evaluation, 3 geometry, 4 fragment, 5 compute ---
    // Compiles; the result is not checked here.
    uint32_t CreateShader(int stage, const char* source);
    // False after reporting a failed compile (console dump and log); the shader is deleted and the name
    // becomes 0xFFFFFFFF.
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    // Attaches the non-zero shaders in stage order; does not link.
    uint32_t CreateProgram(uint32_t vertex, uint32_t control, uint32_t evaluation, uint32_t geometry, uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);
    // False after logging a failed link; the program is deleted (unbound first when current).
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);

    // Puts GL and the cache into the start state for the current context of the registry (null: the
    // main context's default framebuffer 0 and no vertex array object of its own).
    void ResetState(ContextRegistryGLES* registry);
    bool SetContext(GLContextID handle);

    // --- entry points ---
#define TAVIX_GLES_DECLARE_SLOT(slot, member, prototype, coreName) decltype(&prototype) member = nullptr;
    TAVIX_GLES_ENTRY_POINTS(TAVIX_GLES_DECLARE_SLOT)
#undef TAVIX_GLES_DECLARE_SLOT

    GLEnumTranslator* translator = nullptr;

    // --- the cached state ---
    uint32_t currentProgram = 0;
    uint32_t currentProgramIsTessellation = 0;
    GLContextObject drawFramebuffer;
    GLContextObject readFramebuffer;
    uint32_t boundBuffers[kGLBoundBufferCount] = {};
    GLContextObject boundVertexArray;
    struct VertexAttrib
    {
        uint64_t offset = 0;
        uint64_t bufferAndStride = 0; // buffer in the low half, stride in the high
        uint64_t format = 0;          // packed kind, component count and format
    };
    VertexAttrib vertexAttribs[kGLMaxVertexAttribs];
    GLContextObject defaultVertexArray;
    uint32_t enabledVertexAttribs = 0;
    uint32_t cullMode = 0;
    uint32_t patchVertices = kGLInvalidBinding;
    const GfxStencilState* stencilState = nullptr;
    int32_t stencilRef = -1;
    uint32_t enabledCaps = 0;
    bool wireframe = false;
    uint32_t activeTextureUnit = kGLInvalidBinding;
    uint32_t textureNames[kGLMaxTextureUnits] = {};
    uint32_t textureDims[kGLMaxTextureUnits] = {};
    uint32_t samplerBindings[kGLMaxTextureUnits] = {};

    GLContextID context = kGLNoContext;
    pthread_t ownerThread{};
    bool stateCacheValid = false;

private:
    struct BackRecord
    {
        GLESApiLayer* layer;
    };
    BackRecord* m_BackRecord = nullptr;

    void ClearCachedState();
    void BindFramebufferRaw(GLenum target, GLContextObject framebuffer);
    friend void FillGLFunctionTable(GLESApiLayer& layer, int level);
};

void FillGLFunctionTable(GLESApiLayer& layer, int level);

// The layer of the device that is current.
extern GLESApiLayer* gGLESApi;
