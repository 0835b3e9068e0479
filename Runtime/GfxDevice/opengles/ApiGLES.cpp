/*
 * Loads the OpenGL entry points into a per-layer table and wraps them in setters that remember the
 * last value sent, so repeated state changes cost no driver call. Init has to run first: it notes
 * the context level, fills the table, detects capabilities and builds the enum translator. Most
 * records are compared only while stateCacheValid is true, which ResetState sets after forcing GL
 * and the records into one known state. A few are compared regardless of that flag, so ResetState
 * clears them by hand. Draws and clears pass through, choosing entry points by capability.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <dlfcn.h>

#include <cstring>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/GLESCaps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The layer in use, not owned. Init points it at its own object and that object's destructor
// clears it.
GLESApiLayer* gGLESApi = nullptr;

namespace
{
// Indexed by context level minus 1, so level 5 is " <OpenGL 3.2>". The clamped table below has to
// keep the same order.
constexpr const char* kLevelNames[12] = {
    " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>", " <OpenGL 3.2>", " <OpenGL 3.3>",
    " <OpenGL 4.0>", " <OpenGL 4.1>", " <OpenGL 4.2>", " <OpenGL 4.3>", " <OpenGL 4.4>", " <OpenGL 4.5>",
};
constexpr const char* kClampedLevelNames[12] = {
    " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>",
    " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 3.2 (no extensions)>", " <OpenGL 3.3 (no extensions)>",
    " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>", " <OpenGL 4.2 (no extensions)>",
    " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>", " <OpenGL 4.5 (no extensions)>",
};

// Overwrites the slot even with null, so it suits the first pass only. Later passes go through
// ResolveIfEmpty to keep what was found.
template <typename T>
void Resolve(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(ResolveGLFunction(name));
}

// An extension entry point: from the process's symbols, else from the driver, but from the driver only
// when the context advertises the extension (the driver answers any name, so a null check proves
// nothing there).
void* ResolveExtensionFunction(const GLESApiLayer& layer, const char* name, const char* extension)
{
    // A symbol exported by the process is accepted without asking for the extension. Callers that
    // need the extension to vouch for this case too test it themselves before calling.
    if (void* entry = ResolveGLFunction(name))
        return entry;
    return extension != nullptr && layer.QueryExtension(extension) ? GLContextGetProcAddress(name) : nullptr;
}

// The first name that resolves keeps the slot, so the order of calls for one slot is its order of
// preference.
template <typename T>
void ResolveIfEmpty(const GLESApiLayer& layer, T& slot, const char* name, const char* extension)
{
    if (slot == nullptr)
        slot = reinterpret_cast<T>(ResolveExtensionFunction(layer, name, extension));
}

const GraphicsCapsGLES& GLCaps()
{
    return GetGraphicsCaps().gles;
}

// Capabilities that are not valid on OpenGL ES: enabling them there only raises GL_INVALID_ENUM.
constexpr uint32_t kDesktopOnlyCaps = (1u << kGLCapLineSmooth) | (1u << kGLCapMultisample) |
                                      (1u << kGLCapPolygonOffsetLine) | (1u << kGLCapSeamlessCubemap) |
                                      (1u << kGLCapProgramPointSize);

// Packs the layout into one comparable number: kind in bits 0 to 1, component count in bits 2 to
// 4, component format in bits 5 to 7. Bit 8 is set in each result, so a packed value is never 0.
// Kind 1 with 4 components of format 2 gives 1 + 16 + 64 + 256 = 337.
uint64_t PackAttribFormat(int kind, int componentCount, int componentFormat)
{
    return static_cast<uint64_t>((kind & 3) | ((componentCount & 7) << 2) | ((componentFormat & 7) << 5)) | (1ull << 8);
}
} // namespace

const char* GetContextLevelName(int level)
{
    // Level 0, negative levels and those past the tables get a general name, which also keeps the
    // index below in range.
    if (level <= 0 || level > 12)
        return " <OpenGL>";
    return HasCommandLineArgument("force-clamped") ? kClampedLevelNames[level - 1] : kLevelNames[level - 1];
}

void* ResolveGLFunction(const char* name)
{
    // A null path opens the running program itself, so dlsym searches it and the libraries loaded
    // with it. The handle is opened once, on the first call, and kept for the life of the process.
    static void* const s_Self = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    return s_Self != nullptr ? dlsym(s_Self, name) : nullptr;
}

// The steps depend on their order. QueryExtension works through entry points of this same table
// and reads the context level from the capabilities, so the level must be stored before this call
// and the core pass must come before the extension passes.
void FillGLFunctionTable(GLESApiLayer& layer, int level)
{
    // 1. Every core name, whatever the level.
#define TAVIX_GLES_RESOLVE_CORE(slot, member, prototype, coreName) \
    if (coreName[0] != '\0')                                       \
        Resolve(layer.member, coreName);
    // Until this pass has run, QueryExtension finds its own entry points empty and answers false
    // to everything.
    TAVIX_GLES_ENTRY_POINTS(TAVIX_GLES_RESOLVE_CORE)
#undef TAVIX_GLES_RESOLVE_CORE

    // 2. Indexed blending on desktop drivers that only have the ARB form.
    if (layer.QueryExtension("GL_ARB_draw_buffers_blend"))
    {
        // The outer test matters although the extension is passed again: without it a symbol
        // exported by the process would be taken even when the context does not advertise the
        // extension.
        ResolveIfEmpty(layer, layer.glBlendFuncSeparatei, "glBlendFuncSeparateiARB", "GL_ARB_draw_buffers_blend");
        ResolveIfEmpty(layer, layer.glBlendEquationi, "glBlendEquationiARB", "GL_ARB_draw_buffers_blend");
        ResolveIfEmpty(layer, layer.glBlendEquationSeparatei, "glBlendEquationSeparateiARB", "GL_ARB_draw_buffers_blend");
    }
    // 3. Multisampling: the EXT renderbuffer entry wins over the core one.
    if (auto ext = reinterpret_cast<decltype(layer.glRenderbufferStorageMultisample)>(ResolveExtensionFunction(
            layer, "glRenderbufferStorageMultisampleEXT", "GL_EXT_multisampled_render_to_texture")))
        layer.glRenderbufferStorageMultisample = ext;
    // From here on the slots are only filled when empty, in the order EXT, IMG, APPLE, NV. A core
    // or EXT renderbuffer entry found earlier therefore keeps the later vendor forms out.
    ResolveIfEmpty(layer, layer.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT", "GL_EXT_multisampled_render_to_texture");
    ResolveIfEmpty(layer, layer.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture");
    ResolveIfEmpty(layer, layer.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG", "GL_IMG_multisampled_render_to_texture");
    ResolveIfEmpty(layer, layer.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", "GL_APPLE_framebuffer_multisample");
    ResolveIfEmpty(layer, layer.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample");
    ResolveIfEmpty(layer, layer.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample");
    // 4. Debug output.
    if (IsGLESLevel(level) || IsDesktopGLLevel(level))
    {
        // The extension names its functions with a KHR suffix on OpenGL ES and without one on
        // desktop OpenGL.
        const char* suffix = IsGLESLevel(level) ? "KHR" : "";
        const char* debugExtension = "GL_KHR_debug";
        char name[64];
        // Each call overwrites the one shared buffer. That works because every lookup below has
        // finished with the name before the next one is built.
        const auto named = [&](const char* base) {
            std::snprintf(name, sizeof(name), "%s%s", base, suffix);
            return name;
        };
        ResolveIfEmpty(layer, layer.glDebugMessageControl, named("glDebugMessageControl"), debugExtension);
        ResolveIfEmpty(layer, layer.glDebugMessageCallback, named("glDebugMessageCallback"), debugExtension);
        ResolveIfEmpty(layer, layer.glDebugMessageInsert, named("glDebugMessageInsert"), debugExtension);
        ResolveIfEmpty(layer, layer.glObjectLabel, named("glObjectLabel"), debugExtension);
        ResolveIfEmpty(layer, layer.glGetObjectLabel, named("glGetObjectLabel"), debugExtension);
        ResolveIfEmpty(layer, layer.glPushDebugGroup, named("glPushDebugGroup"), debugExtension);
        ResolveIfEmpty(layer, layer.glPopDebugGroup, named("glPopDebugGroup"), debugExtension);
    }
    // 5. Markers, labels and queries (from the driver only with their extension).
    ResolveIfEmpty(layer, layer.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", "GL_EXT_debug_marker");
    ResolveIfEmpty(layer, layer.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", "GL_EXT_debug_marker");
    ResolveIfEmpty(layer, layer.glLabelObjectEXT, "glLabelObjectEXT", "GL_EXT_debug_label");
    ResolveIfEmpty(layer, layer.glGetObjectLabelEXT, "glGetObjectLabelEXT", "GL_EXT_debug_label");
    ResolveIfEmpty(layer, layer.glGenQueries, "glGenQueriesEXT", "GL_EXT_disjoint_timer_query");
    ResolveIfEmpty(layer, layer.glDeleteQueries, "glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query");
    ResolveIfEmpty(layer, layer.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query");
    ResolveIfEmpty(layer, layer.glBeginQuery, "glBeginQueryEXT", "GL_EXT_disjoint_timer_query");
    ResolveIfEmpty(layer, layer.glEndQuery, "glEndQueryEXT", "GL_EXT_disjoint_timer_query");
    // Comes after the EXT form of the same slot, so it is used only where neither the core nor the
    // EXT name was found.
    ResolveIfEmpty(layer, layer.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", "GL_NV_timer_query");
    // 6. Alternatives an advertised extension vouches for.
    const auto ext = [&](const char* name) { return layer.QueryExtension(name); };
    // As the core pass has already run, these blocks change something only where the core name did
    // not resolve.
    if (ext("GL_OES_texture_3D"))
    {
        ResolveIfEmpty(layer, layer.glTexImage3D, "glTexImage3DOES", "GL_OES_texture_3D");
        ResolveIfEmpty(layer, layer.glTexSubImage3D, "glTexSubImage3DOES", "GL_OES_texture_3D");
    }
    if (ext("GL_OES_vertex_array_object"))
    {
        ResolveIfEmpty(layer, layer.glBindVertexArray, "glBindVertexArrayOES", "GL_OES_vertex_array_object");
        ResolveIfEmpty(layer, layer.glDeleteVertexArrays, "glDeleteVertexArraysOES", "GL_OES_vertex_array_object");
        ResolveIfEmpty(layer, layer.glGenVertexArrays, "glGenVertexArraysOES", "GL_OES_vertex_array_object");
    }
    // The choice is made by the advertised extension and not by the lookup: when the EXT one is
    // present, the NV name is not tried even if the EXT symbol cannot be found. The other else-if
    // pairs below work the same way.
    if (ext("GL_EXT_draw_buffers"))
        ResolveIfEmpty(layer, layer.glDrawBuffers, "glDrawBuffersEXT", "GL_EXT_draw_buffers");
    else if (ext("GL_NV_draw_buffers"))
        ResolveIfEmpty(layer, layer.glDrawBuffers, "glDrawBuffersNV", "GL_NV_draw_buffers");
    if (ext("GL_NV_read_buffer"))
        ResolveIfEmpty(layer, layer.glReadBuffer, "glReadBufferNV", "GL_NV_read_buffer");
    if (ext("GL_NV_framebuffer_blit"))
        ResolveIfEmpty(layer, layer.glBlitFramebuffer, "glBlitFramebufferNV", "GL_NV_framebuffer_blit");
    // The discard function takes the same parameters as glInvalidateFramebuffer, a target, a count
    // and an attachment list, so it can stand in the same slot.
    if (ext("GL_EXT_discard_framebuffer"))
        ResolveIfEmpty(layer, layer.glInvalidateFramebuffer, "glDiscardFramebufferEXT", "GL_EXT_discard_framebuffer");
    if (ext("GL_EXT_map_buffer_range"))
    {
        ResolveIfEmpty(layer, layer.glMapBufferRange, "glMapBufferRangeEXT", "GL_EXT_map_buffer_range");
        ResolveIfEmpty(layer, layer.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range");
        ResolveIfEmpty(layer, layer.glUnmapBuffer, "glUnmapBufferOES", "GL_EXT_map_buffer_range");
        ResolveIfEmpty(layer, layer.glUnmapBuffer, "glUnmapBufferEXT", "GL_EXT_map_buffer_range");
    }
    if (ext("GL_OES_mapbuffer"))
    {
        // Has a slot of its own because glMapBufferOES maps a whole buffer and takes no range,
        // unlike glMapBufferRange. The unmap call is shared by both ways of mapping.
        ResolveIfEmpty(layer, layer.glMapBufferOES, "glMapBufferOES", "GL_OES_mapbuffer");
        ResolveIfEmpty(layer, layer.glUnmapBuffer, "glUnmapBufferOES", "GL_OES_mapbuffer");
    }
    if (ext("GL_OES_get_program_binary"))
    {
        ResolveIfEmpty(layer, layer.glGetProgramBinary, "glGetProgramBinaryOES", "GL_OES_get_program_binary");
        ResolveIfEmpty(layer, layer.glProgramBinary, "glProgramBinaryOES", "GL_OES_get_program_binary");
    }
    if (ext("GL_OES_copy_image"))
        ResolveIfEmpty(layer, layer.glCopyImageSubData, "glCopyImageSubDataOES", "GL_OES_copy_image");
    else if (ext("GL_EXT_copy_image"))
        ResolveIfEmpty(layer, layer.glCopyImageSubData, "glCopyImageSubDataEXT", "GL_EXT_copy_image");
    if (ext("GL_OES_tessellation_shader"))
        ResolveIfEmpty(layer, layer.glPatchParameteri, "glPatchParameteriOES", "GL_OES_tessellation_shader");
    else if (ext("GL_EXT_tessellation_shader"))
        ResolveIfEmpty(layer, layer.glPatchParameteri, "glPatchParameteriEXT", "GL_EXT_tessellation_shader");
    if (ext("GL_OES_draw_elements_base_vertex"))
    {
        ResolveIfEmpty(layer, layer.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", "GL_OES_draw_elements_base_vertex");
        ResolveIfEmpty(layer, layer.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", "GL_OES_draw_elements_base_vertex");
    }
    else if (ext("GL_EXT_draw_elements_base_vertex"))
    {
        ResolveIfEmpty(layer, layer.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", "GL_EXT_draw_elements_base_vertex");
        ResolveIfEmpty(layer, layer.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", "GL_EXT_draw_elements_base_vertex");
    }
    if (ext("GL_ARB_sparse_texture"))
        ResolveIfEmpty(layer, layer.glTexPageCommitmentARB, "glTexPageCommitmentARB", "GL_ARB_sparse_texture");
    else if (ext("GL_EXT_sparse_texture"))
        ResolveIfEmpty(layer, layer.glTexPageCommitmentARB, "glTexPageCommitmentEXT", "GL_EXT_sparse_texture");
    if (ext("GL_EXT_texture_storage"))
    {
        ResolveIfEmpty(layer, layer.glTexStorage2D, "glTexStorage2DEXT", "GL_EXT_texture_storage");
        ResolveIfEmpty(layer, layer.glTexStorage3D, "glTexStorage3DEXT", "GL_EXT_texture_storage");
    }
    if (ext("GL_KHR_blend_equation_advanced"))
        ResolveIfEmpty(layer, layer.glBlendBarrierKHR, "glBlendBarrierKHR", "GL_KHR_blend_equation_advanced");
    else if (ext("GL_NV_blend_equation_advanced"))
        ResolveIfEmpty(layer, layer.glBlendBarrierKHR, "glBlendBarrierNV", "GL_NV_blend_equation_advanced");
}

// --- construction and start-up ---

GLESApiLayer::GLESApiLayer()
{
    // Zeroed here and filled by Build in Init, once the capabilities are known. Setters that
    // translate enums through it give no useful target before then.
    translator = new GLEnumTranslator();
    std::memset(translator, 0, sizeof(GLEnumTranslator));
    m_BackRecord = new BackRecord{this};
    ClearCachedState();
    context = kGLNoContext;
    ownerThread = pthread_self();
    // The records cleared above describe no real GL state yet. While this is false, the setters
    // that honour it send their value whatever the record says.
    stateCacheValid = false;
}

GLESApiLayer::~GLESApiLayer()
{
    // Another layer may have been installed since, and its pointer must survive the destruction of
    // this one.
    if (gGLESApi == this)
        gGLESApi = nullptr;
    delete translator;
    delete m_BackRecord;
}

// Resets the records only and makes no GL call, so afterwards they need not agree with the driver.
// It leaves stateCacheValid alone; ResetState is what brings both sides together.
void GLESApiLayer::ClearCachedState()
{
    currentProgram = currentProgramIsTessellation = 0;
    drawFramebuffer = readFramebuffer = GLContextObject{};
    std::memset(boundBuffers, 0, sizeof(boundBuffers));
    boundVertexArray = defaultVertexArray = GLContextObject{};
    for (VertexAttrib& attrib : vertexAttribs)
        attrib = VertexAttrib{};
    enabledVertexAttribs = 0;
    cullMode = 0;
    // Zero could be a value someone asks for, so "unknown" is written as kGLInvalidBinding here
    // and for the active texture unit.
    patchVertices = kGLInvalidBinding;
    stencilState = nullptr;
    stencilRef = -1;
    enabledCaps = 0;
    wireframe = false;
    activeTextureUnit = kGLInvalidBinding;
    std::memset(textureNames, 0, sizeof(textureNames));
    std::memset(textureDims, 0, sizeof(textureDims));
    std::memset(samplerBindings, 0, sizeof(samplerBindings));
}

// The level goes into the capabilities before the table is filled, because QueryExtension chooses
// its query by it. Detection then needs the filled table, and the translator needs the detected
// capabilities. The state cache is still invalid on return, until ResetState runs.
bool GLESApiLayer::Init(GLESContextLevel& level)
{
    SetContext(GetCurrentGLESContextOrSentinel());
    gGLESApi = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.glesContextLevel = level;
    FillGLFunctionTable(*this, level);
    if (!DetectGLESCaps(*this, caps, level))
        return false;
    translator->Build(caps);
    ProbeRenderTextureFormats(*this, caps);
    return true;
}

// --- extensions and driver strings ---

bool GLESApiLayer::QueryExtension(const char* name) const
{
    // The no-extensions argument makes each query answer false, which also keeps
    // FillGLFunctionTable from asking the driver for extension entry points.
    if (HasCommandLineArgument("no-extensions") || name == nullptr)
        return false;
    // OpenGL ES 2.0 has no glGetStringi and returns the whole list as one string. The other levels
    // are read name by name, as core profiles no longer offer the single string.
    if (GetGraphicsCaps().glesContextLevel == kGLESContextES20)
    {
        if (glGetString == nullptr)
            return false;
        return ExtensionListHasName(reinterpret_cast<const char*>(TAVIX_GL_CHECK(glGetString(GL_EXTENSIONS))), name);
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return false;
    // Starts at 0 so that a failed glGetIntegerv leaves the loop with nothing to read.
    GLint count = 0;
    TAVIX_GL_CHECK(glGetIntegerv(GL_NUM_EXTENSIONS, &count));
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(TAVIX_GL_CHECK(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        // Compares whole names, so GL_EXT_texture does not match GL_EXT_texture_storage. The list
        // is walked again on each query, which is fine at start-up but costly per frame.
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// Outside ES 2.0 each name is preceded by a space, so two extensions A and B give " A B". Unlike
// QueryExtension, this does not look at the no-extensions argument.
std::string GLESApiLayer::GetExtensionString() const
{
    if (GetGraphicsCaps().glesContextLevel == kGLESContextES20)
        return GetDriverString(3);
    std::string result;
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return result;
    GLint count = 0;
    TAVIX_GL_CHECK(glGetIntegerv(GL_NUM_EXTENSIONS, &count));
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(TAVIX_GL_CHECK(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        result += ' ';
        result += extension != nullptr ? extension : "";
    }
    return result;
}

const char* GLESApiLayer::GetDriverString(int index) const
{
    if (glGetString == nullptr || index < 0 || index > 3)
        return "";
    // The four enums are consecutive: 0 is the vendor, 1 the renderer, 2 the version and 3 the
    // extension list. GetExtensionString relies on 3.
    const GLubyte* text = TAVIX_GL_CHECK(glGetString(GL_VENDOR + static_cast<GLenum>(index)));
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// --- cached setters ---

void GLESApiLayer::Enable(int capability)
{
    // Besides refusing unknown capabilities, the range check keeps the shift below within what the
    // record can hold.
    if (capability < 0 || capability >= kGLCapCount)
        return;
    const uint32_t bit = 1u << capability;
    if (stateCacheValid && (enabledCaps & bit) != 0)
        return;
    // Recorded before the desktop-only test, so on OpenGL ES the record says enabled though no
    // call was made. Repeated requests then end at the cache check.
    enabledCaps |= bit;
    if ((kDesktopOnlyCaps & bit) != 0 && !IsDesktopGLLevel(GetGraphicsCaps().glesContextLevel))
        return;
    TAVIX_GL_CHECK(glEnable(GetGLCapability(capability)));
}

// Mirrors Enable, including the record that is kept for capabilities an ES context does not have.
void GLESApiLayer::Disable(int capability)
{
    if (capability < 0 || capability >= kGLCapCount)
        return;
    const uint32_t bit = 1u << capability;
    if (stateCacheValid && (enabledCaps & bit) == 0)
        return;
    enabledCaps &= ~bit;
    if ((kDesktopOnlyCaps & bit) != 0 && !IsDesktopGLLevel(GetGraphicsCaps().glesContextLevel))
        return;
    TAVIX_GL_CHECK(glDisable(GetGLCapability(capability)));
}

// Gives 0 when the entry point is missing or the query leaves the value untouched, so callers
// cannot tell that from a true 0.
int GLESApiLayer::GetInteger(GLenum name) const
{
    GLint value = 0;
    if (glGetIntegerv != nullptr)
        TAVIX_GL_CHECK(glGetIntegerv(name, &value));
    return value;
}

void GLESApiLayer::UseProgram(uint32_t program, bool isTessellation)
{
    // The flag is compared along with the name because Primitive reads it to choose the draw mode.
    // A change of the flag alone must not be skipped.
    if (stateCacheValid && currentProgram == program && currentProgramIsTessellation == static_cast<uint32_t>(isTessellation))
        return;
    currentProgram = program;
    currentProgramIsTessellation = isTessellation ? 1u : 0u;
    TAVIX_GL_CHECK(glUseProgram(program));
}

// Returns the target the buffer is really bound to, which callers need for the GL calls that
// follow. It can differ from the kind they asked for, and it is kGLInvalidEnum when the kind is
// out of range.
GLenum GLESApiLayer::BindBuffer(uint32_t buffer, int targetKind)
{
    // Where buffers cannot be bound to a target of their own, all of them go through the single
    // upload target, and its record is the one compared and updated.
    if (!GLCaps().bindBuffersToOwnTarget)
        targetKind = GLCaps().uploadBufferTarget;
    if (targetKind < 0 || targetKind >= kGLBoundBufferTargets)
        return kGLInvalidEnum;
    const GLenum target = translator->GetBufferTarget(targetKind);
    if (stateCacheValid && boundBuffers[targetKind] == buffer)
        return target;
    boundBuffers[targetKind] = buffer;
    TAVIX_GL_CHECK(glBindBuffer(target, buffer));
    return target;
}

void GLESApiLayer::UnbindBuffer(int targetKind)
{
    if (!GLCaps().bindBuffersToOwnTarget)
        targetKind = GLCaps().uploadBufferTarget;
    if (targetKind < 0 || targetKind >= kGLBoundBufferTargets)
        return;
    // No cache check: the target is cleared in GL on each call, even if the record already says 0.
    // The same redirection as in BindBuffer applies, so both touch the same record.
    boundBuffers[targetKind] = 0;
    TAVIX_GL_CHECK(glBindBuffer(translator->GetBufferTarget(targetKind), 0));
}

void GLESApiLayer::BindElementArrayBuffer(uint32_t buffer)
{
    // Index 0 of boundBuffers stands for GL_ELEMENT_ARRAY_BUFFER. Further down, 1 is the array
    // buffer, 4 the dispatch indirect buffer and 5 the draw indirect buffer; code that binds these
    // targets directly has to keep the matching record.
    if (stateCacheValid && boundBuffers[0] == buffer)
        return;
    boundBuffers[0] = buffer;
    TAVIX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer));
    if (gDeviceStateGLES != nullptr && gDeviceStateGLES->api == this)
        gDeviceStateGLES->dirtyMatrices = 7; // the device's vertex-input state changed
}

namespace
{
// The indexed targets share the boundBuffers array, each with its own base and count. An index
// outside the count is dropped, as it would otherwise land in the next target's range.
void BindIndexed(GLESApiLayer& layer, int base, int count, GLenum target, int index, uint32_t buffer)
{
    if (index < 0 || index >= count)
        return;
    uint32_t& entry = layer.boundBuffers[base + index];
    if (layer.stateCacheValid && entry == buffer)
        return;
    entry = buffer;
    TAVIX_GL_CHECK(layer.glBindBufferBase(target, static_cast<GLuint>(index), buffer));
}
} // namespace

void GLESApiLayer::BindUniformBuffer(int index, uint32_t buffer)
{
    BindIndexed(*this, kGLUniformBindingBase, kGLMaxUniformBindings, GL_UNIFORM_BUFFER, index, buffer);
}

void GLESApiLayer::BindTransformFeedbackBuffer(int index, uint32_t buffer)
{
    BindIndexed(*this, kGLTransformFeedbackBindingBase, kGLMaxTransformFeedbackBindings, GL_TRANSFORM_FEEDBACK_BUFFER, index, buffer);
}

void GLESApiLayer::BindShaderStorageBuffer(int index, uint32_t buffer)
{
    BindIndexed(*this, kGLStorageBindingBase, kGLMaxStorageBindings, GL_SHADER_STORAGE_BUFFER, index, buffer);
}

void GLESApiLayer::BindAtomicCounterBuffer(int index, uint32_t buffer)
{
    BindIndexed(*this, kGLAtomicBindingBase, kGLMaxAtomicBindings, GL_ATOMIC_COUNTER_BUFFER, index, buffer);
}

GLContextObject GLESApiLayer::GenVertexArray()
{
    // Vertex array objects are not shared between contexts, so the name is stored with the context
    // it was made in. The name stays 0 where the entry point is missing.
    GLContextObject result{0, context};
    if (glGenVertexArrays != nullptr)
        TAVIX_GL_CHECK(glGenVertexArrays(1, &result.name));
    return result;
}

void GLESApiLayer::BindVertexArray(GLContextObject vertexArray)
{
    // Name 0 means "none" in any context, so two zero names count as equal even if their contexts
    // differ. Other objects must match as a whole.
    if (stateCacheValid && ((vertexArray.name == 0 && boundVertexArray.name == 0) || vertexArray == boundVertexArray))
        return;
    boundVertexArray = vertexArray;
    // A vertex array object of another context must never be bound here.
    const GLuint name = vertexArray.name != 0 && vertexArray.context != context ? kGLInvalidBinding : vertexArray.name;
    // For a foreign object the name sent is kGLInvalidBinding, so an unrelated array of this
    // context that happens to have the same number is not bound.
    TAVIX_GL_CHECK(glBindVertexArray(name));
}

bool GLESApiLayer::IsVertexArray(GLContextObject vertexArray)
{
    if (glIsVertexArray == nullptr)
        return false;
    // Names are only unique within a context. The swap keeps a foreign object from being reported
    // as present because this context uses the same number.
    const GLuint name = vertexArray.name != 0 && vertexArray.context != context ? kGLInvalidBinding : vertexArray.name;
    return TAVIX_GL_CHECK(glIsVertexArray(name)) == GL_TRUE;
}

void GLESApiLayer::VertexAttribPointer(int index, uint32_t buffer, int kind, int componentCount, int componentFormat,
                                       int stride, uintptr_t offset)
{
    if (index < 0 || index >= kGLMaxVertexAttribs)
        return;
    const uint32_t bit = 1u << index;
    // Neither this bit nor the layout comparison below looks at stateCacheValid. Whatever changes
    // GL's attribute state elsewhere has to clear both records, as ResetState does.
    if ((enabledVertexAttribs & bit) == 0)
    {
        enabledVertexAttribs |= bit;
        TAVIX_GL_CHECK(glEnableVertexAttribArray(static_cast<GLuint>(index)));
    }
    VertexAttrib& record = vertexAttribs[index];
    // Buffer name in the low 32 bits, stride in the high ones: buffer 5 with stride 16 gives
    // 0x1000000005. Going through uint32_t first keeps a negative stride from spreading its sign
    // bits over the upper half.
    const uint64_t bufferAndStride = buffer | (static_cast<uint64_t>(static_cast<uint32_t>(stride)) << 32);
    const uint64_t format = PackAttribFormat(kind, componentCount, componentFormat);
    if (record.offset == offset && record.bufferAndStride == bufferAndStride && record.format == format)
        return;
    record.offset = offset;
    record.bufferAndStride = bufferAndStride;
    record.format = format;
    if (kind < 0 || kind > 2)
        return; // no entry point for the other kinds
    // GL takes the buffer of an attribute from the GL_ARRAY_BUFFER binding at the moment of the
    // pointer call, so the right buffer has to be bound before it.
    if (!stateCacheValid || boundBuffers[1] != buffer)
    {
        boundBuffers[1] = buffer;
        TAVIX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, buffer));
    }
    const GLenum type = translator->GetVertexType(componentFormat);
    const void* pointer = reinterpret_cast<const void*>(offset);
    // Kind 2 keeps integers as integers in the shader. Kinds 0 and 1 are converted to float, and
    // kind 1 is also normalized, so an unsigned byte of 255 arrives as 1.0.
    if (kind == 2)
        TAVIX_GL_CHECK(glVertexAttribIPointer(static_cast<GLuint>(index), componentCount, type, stride, pointer));
    else
        TAVIX_GL_CHECK(glVertexAttribPointer(static_cast<GLuint>(index), componentCount, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer));
}

void GLESApiLayer::DisableVertexAttrib(int index)
{
    if (index < 0 || index >= kGLMaxVertexAttribs)
        return;
    // The layout record is kept on purpose, as GL keeps a disabled attribute's pointer too.
    // Enabling it again with the same layout then needs only the enable call.
    enabledVertexAttribs &= ~(1u << index);
    TAVIX_GL_CHECK(glDisableVertexAttribArray(static_cast<GLuint>(index)));
}

void GLESApiLayer::SetCullMode(int mode)
{
    if (stateCacheValid && cullMode == static_cast<uint32_t>(mode))
        return;
    // Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. The capability is
    // switched through Enable and Disable, so its own record stays right as well.
    cullMode = static_cast<uint32_t>(mode);
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        TAVIX_GL_CHECK(glCullFace(mode == 1 ? GL_FRONT : GL_BACK));
        Enable(kGLCapCullFace);
    }
}

void GLESApiLayer::SetWireframe(bool on)
{
    // OpenGL ES has no glPolygonMode in its core, so there the request is ignored and the
    // wireframe record stays as it was.
    if (!GLCaps().hasPolygonMode || glPolygonMode == nullptr)
        return;
    if (stateCacheValid && wireframe == on)
        return;
    wireframe = on;
    // Line polygons use their own offset capability, separate from the fill one, so it is switched
    // together with the mode.
    if (on)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    TAVIX_GL_CHECK(glPolygonMode(GL_FRONT_AND_BACK, on ? 0x1B01 /* GL_LINE */ : 0x1B02 /* GL_FILL */));
}

void GLESApiLayer::SetPatchVertices(int count)
{
    if (stateCacheValid && patchVertices == static_cast<uint32_t>(count))
        return;
    // Recorded even where the entry point is missing, so later calls with the same count return
    // early.
    patchVertices = static_cast<uint32_t>(count);
    if (glPatchParameteri != nullptr)
        TAVIX_GL_CHECK(glPatchParameteri(GL_PATCH_VERTICES, count));
}

void GLESApiLayer::SetStencilState(const GfxStencilState* state, int reference)
{
    // Compared even while the cache is invalid; ResetState forgets the record so this still reaches GL.
    if (state == nullptr || (stencilState == state && stencilRef == reference))
        return;
    // The state is recognised by its address and not by its contents. A state object must
    // therefore not be changed in place and set again with the same reference, since that call
    // would be skipped.
    stencilState = state;
    stencilRef = reference;
    if (state->stencilEnable != 0)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    TAVIX_GL_CHECK(glStencilFuncSeparate(GL_FRONT, GetGLCompareFunction(state->stencilFuncFront), reference, state->readMask));
    TAVIX_GL_CHECK(glStencilOpSeparate(GL_FRONT, GetGLStencilOp(state->stencilFailOpFront), GetGLStencilOp(state->stencilZFailOpFront),
                        GetGLStencilOp(state->stencilPassOpFront)));
    TAVIX_GL_CHECK(glStencilFuncSeparate(GL_BACK, GetGLCompareFunction(state->stencilFuncBack), reference, state->readMask));
    TAVIX_GL_CHECK(glStencilOpSeparate(GL_BACK, GetGLStencilOp(state->stencilFailOpBack), GetGLStencilOp(state->stencilZFailOpBack),
                        GetGLStencilOp(state->stencilPassOpBack)));
    // The write mask, like the read mask above, is one value for both faces.
    TAVIX_GL_CHECK(glStencilMask(state->writeMask));
}

void GLESApiLayer::ActiveTexture(int unit)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    if (stateCacheValid && activeTextureUnit == static_cast<uint32_t>(unit))
        return;
    // BindTexture files its record under this unit, so code that changes the active unit has to
    // come through here.
    activeTextureUnit = static_cast<uint32_t>(unit);
    TAVIX_GL_CHECK(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
}

void GLESApiLayer::BindTexture(uint32_t name, int dimension)
{
    // After a reset no unit is known yet and the record holds kGLInvalidBinding, which would index
    // far outside the arrays. Unit 0 is used then, the unit GL starts with.
    const uint32_t unit = activeTextureUnit < kGLMaxTextureUnits ? activeTextureUnit : 0;
    if (stateCacheValid && textureNames[unit] == name)
        return;
    textureNames[unit] = name;
    textureDims[unit] = static_cast<uint32_t>(dimension);
    TAVIX_GL_CHECK(glBindTexture(translator->GetTextureTarget(dimension), name));
}

void GLESApiLayer::BindTextureOnUnit(int unit, uint32_t name, int dimension)
{
    // The order matters, because glBindTexture acts on whichever unit is active.
    ActiveTexture(unit);
    BindTexture(name, dimension);
}

void GLESApiLayer::BindSampler(int unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits || glBindSampler == nullptr)
        return;
    if (stateCacheValid && samplerBindings[unit] == sampler)
        return;
    // glBindSampler names its unit directly, so the active texture unit plays no part here and is
    // not changed.
    samplerBindings[unit] = sampler;
    TAVIX_GL_CHECK(glBindSampler(static_cast<GLuint>(unit), sampler));
}

void GLESApiLayer::SetDrawBuffers(int count, const GLenum* attachments)
{
    // OpenGL ES has no glDrawBuffer, so even a single attachment goes through the list form there.
    // On desktop the list form is used from two attachments up, and a count of 0 makes no call.
    if (count > 1 || IsGLESLevel(GetGraphicsCaps().glesContextLevel))
    {
        if (glDrawBuffers != nullptr)
            TAVIX_GL_CHECK(glDrawBuffers(count, attachments));
    }
    else if (glDrawBuffer != nullptr && count == 1)
        TAVIX_GL_CHECK(glDrawBuffer(attachments[0]));
}

// --- draws ---

namespace
{
// A program with tessellation stages accepts only patches, so the requested topology is ignored
// while one is in use. This is why UseProgram has to be told about tessellation before a draw.
GLenum Primitive(const GLESApiLayer& layer, int topology)
{
    return layer.currentProgramIsTessellation != 0 ? GL_PATCHES : GetGLTopology(topology);
}
} // namespace

void GLESApiLayer::DrawArrays(int topology, int first, int count, int instanceCount)
{
    const GLenum primitive = Primitive(*this, topology);
    // Without instancing support a request for several instances draws the geometry once. A count
    // of 0 or 1 also takes the plain call.
    if (instanceCount > 1 && GetGraphicsCaps().hasInstancing)
        TAVIX_GL_CHECK(glDrawArraysInstanced(primitive, first, count, instanceCount));
    else
        TAVIX_GL_CHECK(glDrawArrays(primitive, first, count));
}

void GLESApiLayer::DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instanceCount)
{
    const GLenum primitive = Primitive(*this, topology);
    // With an element buffer bound, GL reads this pointer as a byte offset into that buffer.
    // Indices are 16 bits wide, so drawing from index 6 needs an offset of 12.
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instanceCount > 1 && GetGraphicsCaps().hasInstancing;
    // The base vertex calls are used only for a nonzero base, so the common case does not depend
    // on those entry points. Where the capability is missing, the base is not applied by this
    // method.
    if (baseVertex != 0 && GLCaps().hasBaseVertex)
    {
        if (instanced)
            TAVIX_GL_CHECK(glDrawElementsInstancedBaseVertex(primitive, indexCount, GL_UNSIGNED_SHORT, indices, instanceCount, baseVertex));
        else
            TAVIX_GL_CHECK(glDrawElementsBaseVertex(primitive, indexCount, GL_UNSIGNED_SHORT, indices, baseVertex));
        return;
    }
    if (instanced)
        TAVIX_GL_CHECK(glDrawElementsInstanced(primitive, indexCount, GL_UNSIGNED_SHORT, indices, instanceCount));
    else
        TAVIX_GL_CHECK(glDrawElements(primitive, indexCount, GL_UNSIGNED_SHORT, indices));
}

void GLESApiLayer::DrawArraysIndirect(int topology, uint32_t buffer, uintptr_t byteOffset)
{
    // GL reads the draw arguments from the buffer bound to this target, and byteOffset is a
    // position inside it. DrawElementsIndirect shares the same record, so switching between the
    // two with one buffer binds once.
    if (!stateCacheValid || boundBuffers[5] != buffer)
    {
        boundBuffers[5] = buffer;
        TAVIX_GL_CHECK(glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer));
    }
    TAVIX_GL_CHECK(glDrawArraysIndirect(Primitive(*this, topology), reinterpret_cast<const void*>(byteOffset)));
}

void GLESApiLayer::DrawElementsIndirect(int topology, uint32_t buffer, uintptr_t byteOffset)
{
    if (!stateCacheValid || boundBuffers[5] != buffer)
    {
        boundBuffers[5] = buffer;
        TAVIX_GL_CHECK(glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer));
    }
    TAVIX_GL_CHECK(glDrawElementsIndirect(Primitive(*this, topology), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset)));
}

void GLESApiLayer::DrawTransformFeedback(int topology, int vertexCount)
{
    // The mode given here has to agree with the draw inside, and both come from Primitive. The
    // instance count of 1 keeps DrawArrays on its plain call.
    TAVIX_GL_CHECK(glBeginTransformFeedback(Primitive(*this, topology)));
    DrawArrays(topology, 0, vertexCount, 1);
    TAVIX_GL_CHECK(glEndTransformFeedback());
}

void GLESApiLayer::DispatchComputeIndirect(uint32_t buffer, uintptr_t byteOffset)
{
    // Dispatch arguments have a binding target of their own, so they use record 4 and leave the
    // draw indirect record alone.
    if (!stateCacheValid || boundBuffers[4] != buffer)
    {
        boundBuffers[4] = buffer;
        TAVIX_GL_CHECK(glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer));
    }
    TAVIX_GL_CHECK(glDispatchComputeIndirect(static_cast<GLintptr>(byteOffset)));
}

void GLESApiLayer::Clear(GLbitfield bits, const float color[4], float depth, int stencil, bool alphaOnly)
{
    if (bits == 0)
        return;
    // glClear obeys the color mask, which is how the clear is limited to alpha. Afterwards the
    // mask is set to all channels and not to its earlier value, so a caller that uses another mask
    // must set it again.
    if (alphaOnly)
        TAVIX_GL_CHECK(glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE));
    // color is read only when the color bit is set, so a depth or stencil clear does not need a
    // valid array.
    if ((bits & GL_COLOR_BUFFER_BIT) != 0)
        TAVIX_GL_CHECK(glClearColor(color[0], color[1], color[2], color[3]));
    if ((bits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // OpenGL ES has only the float form, and older desktop versions only the double one.
        if (GLCaps().hasClearDepthf)
            TAVIX_GL_CHECK(glClearDepthf(depth));
        else
            TAVIX_GL_CHECK(glClearDepth(static_cast<double>(depth)));
    }
    if ((bits & GL_STENCIL_BUFFER_BIT) != 0)
        TAVIX_GL_CHECK(glClearStencil(stencil));
    TAVIX_GL_CHECK(glClear(bits));
    if (alphaOnly)
        TAVIX_GL_CHECK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
}

void GLESApiLayer::Submit(int kind)
{
    // 0 hands the queued commands to the driver, 1 also waits until they have finished, and other
    // kinds do nothing.
    if (kind == 0)
        TAVIX_GL_CHECK(glFlush());
    else if (kind == 1)
        TAVIX_GL_CHECK(glFinish());
}

bool GLESApiLayer::SetContext(GLContextID handle)
{
    // Refusing the "no context" value keeps the previous handle, so objects made later are still
    // stamped with a real context.
    if (handle == kGLNoContext)
        return false;
    context = handle;
    return true;
}

// Binds without comparing, and only keeps the record current. Targets other than
// GL_READ_FRAMEBUFFER, plain GL_FRAMEBUFFER included, are filed as the draw framebuffer.
void GLESApiLayer::BindFramebufferRaw(GLenum target, GLContextObject framebuffer)
{
    (target == GL_READ_FRAMEBUFFER ? readFramebuffer : drawFramebuffer) = framebuffer;
    TAVIX_GL_CHECK(glBindFramebuffer(target, framebuffer.name));
}

// --- the full reset ---

void GLESApiLayer::ResetState(ContextRegistryGLES* registry)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    const int level = caps.glesContextLevel;

    // The reset may run on another context or thread than the last one, so both are read again
    // before anything is stamped or bound.
    SetContext(GetCurrentGLESContextOrSentinel());
    ownerThread = pthread_self();
    // Must come before the setter calls below: with the cache off, each Disable and Enable reaches
    // GL even though the records were just set to 0.
    stateCacheValid = false;
    enabledCaps = 0;
    // The stencil record is compared even while the cache is invalid; GL's stencil state is about to be
    // reset, so the cached record must go too or the next SetStencilState of it would be skipped.
    stencilState = nullptr;
    stencilRef = -1;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    // The enum exists only with the matching support, so it is touched only where the capability
    // says so.
    if (g.canToggleFramebufferSRGB)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (IsDesktopGLLevel(level) && caps.hasMultiSample)
        Enable(kGLCapMultisample);
    if (g.hasSeamlessCubemap)
        Enable(kGLCapSeamlessCubemap); // reaches GL only at desktop levels: ES cube maps are always seamless

    TAVIX_GL_CHECK(glDepthMask(GL_FALSE));
    // Depth testing ends up on, but with GL_ALWAYS and writes masked off: each fragment passes and
    // the depth buffer is left unchanged until a depth state is set.
    Enable(kGLCapDepthTest);
    TAVIX_GL_CHECK(glDepthFunc(GL_ALWAYS));
    TAVIX_GL_CHECK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    TAVIX_GL_CHECK(glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO));
    TAVIX_GL_CHECK(glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD));
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        TAVIX_GL_CHECK(glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF));
        TAVIX_GL_CHECK(glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP));
    }
    TAVIX_GL_CHECK(glStencilMask(0xFF));

    SetCullMode(2);
    // Clockwise triangles count as front faces, so the culling set just above removes the
    // counter-clockwise ones.
    TAVIX_GL_CHECK(glFrontFace(GL_CW));
    if (g.hasPolygonMode)
        SetWireframe(false);

    // The driver may offer more units than the record arrays have room for, or fewer. The smaller
    // number bounds the loops here.
    const int units = caps.maxTextureUnits < kGLMaxTextureUnits ? caps.maxTextureUnits : kGLMaxTextureUnits;
    // All records are marked unknown, including those of units past the limit, so none of them can
    // match a later request by accident. The loop below then records 0 for the units it really
    // clears.
    for (uint32_t& sampler : samplerBindings)
        sampler = kGLInvalidBinding;
    if (g.hasSamplerObjects)
    {
        for (int i = 0; i < units; ++i)
            BindSampler(i, 0);
    }

    // The records are set to unknown and not to 0, because some targets are not bound below on
    // contexts that lack them. The first bind of each target then reaches GL, even a bind of 0.
    for (int i = 0; i < kGLBoundBufferTargets; ++i)
        boundBuffers[i] = kGLInvalidBinding;
    TAVIX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    TAVIX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    if (caps.hasDrawIndirect)
        TAVIX_GL_CHECK(glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0));
    if (g.hasCopyBufferTargets)
    {
        TAVIX_GL_CHECK(glBindBuffer(GL_COPY_READ_BUFFER, 0));
        TAVIX_GL_CHECK(glBindBuffer(GL_COPY_WRITE_BUFFER, 0));
    }

    const auto resetIndexed = [&](int base, int count, int limit, GLenum target) {
        // Clamped to the room in boundBuffers, so a driver with more binding points than the table
        // has cannot write into the next target's records.
        const int n = count < limit ? count : limit;
        for (int i = 0; i < n; ++i)
        {
            boundBuffers[base + i] = kGLInvalidBinding;
            TAVIX_GL_CHECK(glBindBufferBase(target, static_cast<GLuint>(i), 0));
        }
    };
    if (g.hasUniformBuffers)
        resetIndexed(kGLUniformBindingBase, caps.maxUniformBufferBindings, kGLMaxUniformBindings, GL_UNIFORM_BUFFER);
    // No GL call is made for this one; marking it unknown makes the next SetPatchVertices send its
    // count.
    patchVertices = kGLInvalidBinding;
    if (caps.hasTransformFeedbackSkinning)
        resetIndexed(kGLTransformFeedbackBindingBase, caps.maxTransformFeedbackBuffers, kGLMaxTransformFeedbackBindings,
                     GL_TRANSFORM_FEEDBACK_BUFFER);
    if (caps.hasComputeShaders)
    {
        resetIndexed(kGLStorageBindingBase, caps.maxShaderStorageBufferBindings, kGLMaxStorageBindings, GL_SHADER_STORAGE_BUFFER);
        resetIndexed(kGLAtomicBindingBase, caps.maxAtomicCounterBufferBindings, kGLMaxAtomicBindings, GL_ATOMIC_COUNTER_BUFFER);
        TAVIX_GL_CHECK(glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0));
    }

    currentProgram = currentProgramIsTessellation = 0;
    TAVIX_GL_CHECK(glUseProgram(0));

    activeTextureUnit = kGLInvalidBinding;
    // Runs downwards so that unit 0 is the active one at the end. With 16 units it goes from 15 to
    // 0, and the cache being off makes each bind reach GL although the record already says 0.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        textureNames[unit] = 0;
        BindTextureOnUnit(unit, 0, 2);
    }

    // ES 2.0 has no row length setting without an extension, so it is left out there.
    if (IsDesktopGLLevel(level) || IsGLES3Level(level))
        TAVIX_GL_CHECK(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    TAVIX_GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    // Rows are taken as tightly packed. With GL's default of 4, a row of 3 RGB pixels would be
    // read as 12 bytes and not as 9.
    TAVIX_GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));

    // Marked as unknown first, so the records hold no framebuffer of an earlier context. The two
    // binds below write the real values.
    drawFramebuffer = readFramebuffer = GLContextObject{kGLInvalidBinding, kGLNoContext};
    const GLContextObject defaultFramebuffer =
        registry != nullptr ? registry->GetCurrentDefaultFramebuffer() : GLContextObject{0, context};
    BindFramebufferRaw(g.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER, defaultFramebuffer);
    if (g.hasSeparateReadDrawFramebuffers)
        BindFramebufferRaw(GL_READ_FRAMEBUFFER, GLContextObject{0, context});

    // Without a registry the default is name 0, meaning no vertex array object.
    defaultVertexArray = registry != nullptr ? registry->GetCurrentVertexArray() : GLContextObject{0, kGLNoContext};
    if (g.hasVertexArrayObjects)
    {
        boundVertexArray = GLContextObject{kGLInvalidBinding, kGLNoContext};
        // Has to come before the attribute loop below, since enabled flags and pointers belong to
        // the vertex array that is bound at the time.
        BindVertexArray(defaultVertexArray);
    }

    const int attribs = caps.maxVertexAttribs;
    // Calls GL directly because DisableVertexAttrib ignores indices past kGLMaxVertexAttribs,
    // while the driver's limit may be higher.
    for (int i = 0; i < attribs; ++i)
        TAVIX_GL_CHECK(glDisableVertexAttribArray(static_cast<GLuint>(i)));
    // VertexAttribPointer compares these records even with the cache off, so they have to be
    // emptied here. Otherwise an attribute just disabled would be taken as enabled and its layout
    // call skipped.
    enabledVertexAttribs = 0;
    for (VertexAttrib& attrib : vertexAttribs)
        attrib = VertexAttrib{};

    // Stays last: the setters above reach GL only because this was false, and from here on records
    // and driver agree.
    stateCacheValid = true;
}
