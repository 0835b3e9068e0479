// Framebuffer objects live in one context only, so the layer names them by (GL name, context) and never
// binds or deletes another context's object under a name that may mean something else here.
#include <cstdio>
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// GL_SCALED_RESOLVE_NICEST_EXT
constexpr GLenum kScaledResolveNicest = 0x90BB;

// Name 0 is the default framebuffer and counts as native in every context. Any other name is
// foreign unless it was generated in the context that is current now: (5, A) is foreign while B is
// current, even if B has its own 5.
bool IsForeign(const GLESApiLayer& api, FramebufferHandleGLES framebuffer)
{
    return framebuffer.name != 0 && framebuffer.context != api.context;
}

// The default case also covers status 0, which GL returns when the check itself fails.
const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case 0x8CD9: return "INCOMPLETE_DIMENSIONS";
    case 0x8CDA: return "INCOMPLETE_FORMATS";
    case 0x8CDB: return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC: return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default: return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    switch (type)
    {
    case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
    case GL_TEXTURE: return "GL_TEXTURE";
    default: return "GL_NONE";
    }
}
} // namespace

// Stamps the name with the current context, which is what IsForeign later compares. If GL fails to
// generate a name, the handle carries 0 and so reads as the default framebuffer.
FramebufferHandleGLES GLESApiLayer::GenFramebuffer()
{
    GLuint name = 0;
    TAVIX_GL_CHECK(glGenFramebuffers(1, &name));
    return FramebufferHandleGLES{name, context};
}

// Binding 1 is the read side; any other value is the draw side. Two handles with name 0 count as
// equal whatever their contexts, so going from one default framebuffer to another issues no call.
void GLESApiLayer::BindFramebuffer(int binding, FramebufferHandleGLES framebuffer)
{
    FramebufferHandleGLES& cached = binding == 1 ? readFramebuffer : drawFramebuffer;
    if ((framebuffer.name == 0 && cached.name == 0) || framebuffer == cached)
        return;
    const GLenum target = translator->GetFramebufferTarget(binding == 1 ? 1 : 0);
    // GL_FRAMEBUFFER binds both sides at once, so both cached handles must move together; updating
    // one would leave the other describing a binding GL no longer has.
    if (target == GL_FRAMEBUFFER)
        drawFramebuffer = readFramebuffer = framebuffer;
    else
        cached = framebuffer;
    // A foreign handle is sent as kGLInvalidBinding, so this context's own object with the same
    // number is not bound by mistake.
    TAVIX_GL_CHECK(glBindFramebuffer(target, IsForeign(*this, framebuffer) ? kGLInvalidBinding : framebuffer.name));
}

// Replacement is the handle the cache shows for each side that had the deleted framebuffer bound.
// The caller's handle ends as kGLNoFramebuffer, which makes a repeated call do nothing.
void GLESApiLayer::DeleteFramebuffer(FramebufferHandleGLES& framebuffer, FramebufferHandleGLES replacement)
{
    if (framebuffer.name == 0 || framebuffer == kGLNoFramebuffer)
        return;
    // A framebuffer cannot stand in for itself, or the cache would go on naming an object that is
    // about to disappear.
    if (replacement == framebuffer)
        replacement = FramebufferHandleGLES{0, kGLNoContext};
    if (drawFramebuffer == framebuffer)
        drawFramebuffer = replacement;
    if (readFramebuffer == framebuffer)
        readFramebuffer = replacement;
    // GL falls back to framebuffer 0 for a deleted bound object, and so does the replacement (0, none).
    const GLuint name = IsForeign(*this, framebuffer) ? kGLInvalidBinding : framebuffer.name;
    // GL silently ignores names that are not in use. Passing kGLInvalidBinding for a foreign
    // handle therefore spares the object that has the same number in this context.
    TAVIX_GL_CHECK(glDeleteFramebuffers(1, &name));
    framebuffer = kGLNoFramebuffer;
}

// Binds the framebuffer for drawing, asks GL, then binds the previous one again, so the caller's
// draw binding survives. The description is written only on failure and only if a string was
// passed; on success it keeps its old contents.
bool GLESApiLayer::CheckFramebufferStatus(FramebufferHandleGLES framebuffer, std::string* description)
{
    const FramebufferHandleGLES previous = drawFramebuffer;
    BindFramebuffer(0, framebuffer);
    const GLenum status = TAVIX_GL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status != GL_FRAMEBUFFER_COMPLETE && description != nullptr)
    {
        char line[160];
        std::snprintf(line, sizeof(line), "Framebuffer fail: %s\nDetailed description:\n", FramebufferStatusName(status));
        *description = line;
        const auto describe = [&](GLenum attachment, const char* format, int index) {
            GLint type = GL_NONE, object = 0;
            TAVIX_GL_CHECK(glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type));
            // The object name is queried only once a type is known. Otherwise object stays 0 and
            // the attachment is left out of the text.
            if (type != GL_NONE)
                TAVIX_GL_CHECK(glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &object));
            if (object == 0)
                return;
            // Colour formats take an index as their first argument, while depth and stencil
            // formats do not. An index of -1 selects the shorter argument list, so format and
            // index have to be chosen together.
            if (index >= 0)
                std::snprintf(line, sizeof(line), format, index, AttachmentTypeName(type), object);
            else
                std::snprintf(line, sizeof(line), format, AttachmentTypeName(type), object);
            *description += line;
        };
        if (glGetFramebufferAttachmentParameteriv != nullptr)
        {
            for (int i = 0; i < GetGraphicsCaps().maxRenderTargets; ++i)
                describe(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), "GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", i);
            describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT Type:%s Value:%d\n", -1);
            describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT Type:%s Value:%d\n", -1);
        }
    }
    BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// Copies a rectangle between framebuffers, resolving samples and scaling where needed, and puts
// back both bindings, the source's read buffer and the sRGB switch. The intermediate is used only
// when a multisampled source changes size and the driver cannot do both in one blit; it must then
// cover the source rectangle.
void GLESApiLayer::BlitFramebuffer(FramebufferHandleGLES source, int readBuffer, FramebufferHandleGLES destination,
                                   FramebufferHandleGLES intermediate, int sx, int sy, int sw, int sh, int dx, int dy,
                                   int dw, int dh, int maskKind)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;

    // 1. Is the source multisampled?
    const FramebufferHandleGLES previousDraw = drawFramebuffer, previousRead = readFramebuffer;
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there briefly just to be
    // measured.
    BindFramebuffer(0, source);
    GLint samples = 0;
    TAVIX_GL_CHECK(glGetIntegerv(GL_SAMPLES, &samples));
    const bool multisampled = samples > 1;

    const bool sameSize = sw == dw && sh == dh;
    // Equal sizes copy texel for texel. A size change filters linearly for a single-sampled source
    // and uses the scaled resolve filter for a multisampled one.
    const GLenum filter = sameSize ? GL_NEAREST : !multisampled ? GL_LINEAR : kScaledResolveNicest;
    const GLbitfield mask = GetGLClearMask(maskKind);

    const bool hasColor = maskKind == 0 || maskKind == 3;
    // The enabledCaps bit is part of the test so that sRGB is switched back on at the end only if
    // it was on at the start.
    const bool srgbOff = caps.hasSRGBReadWrite && g.srgbBlitWorkaround && hasColor && (enabledCaps & (1u << kGLCapFramebufferSRGB)) != 0;
    if (srgbOff)
        Disable(kGLCapFramebufferSRGB);

    // 4. The read buffer is state of the source object: set it there and put it back afterwards.
    GLint previousReadBuffer = GL_BACK;
    BindFramebuffer(1, source);
    // A readBuffer of 1 leaves the source's read buffer untouched. For the default framebuffer,
    // kind 2 replaces whatever the caller asked for.
    if (readBuffer != 1)
    {
        TAVIX_GL_CHECK(glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer));
        TAVIX_GL_CHECK(glReadBuffer(GetGLReadBuffer(source.name == 0 ? 2 : readBuffer)));
    }

    if (sameSize || !multisampled || g.hasScaledMultisampleBlit)
    {
        BindFramebuffer(0, destination);
        // GL wants corners rather than sizes: sx 10 with sw 100 becomes 10 to 110.
        TAVIX_GL_CHECK(glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, filter));
    }
    else
    {
        // 6. Resolve at the source size first, then scale.
        BindFramebuffer(0, intermediate);
        // A multisample resolve needs equal rectangles, so the source coordinates serve for both
        // sides here. Going from 1280x720 to 640x360, the intermediate first receives 1280x720,
        // and the second blit halves it with linear filtering.
        TAVIX_GL_CHECK(glBlitFramebuffer(sx, sy, sx + sw, sy + sh, sx, sy, sx + sw, sy + sh, mask, GL_NEAREST));
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        TAVIX_GL_CHECK(glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, GL_LINEAR));
    }

    if (readBuffer != 1)
    {
        // The two-step path leaves the intermediate on the read side, and glReadBuffer changes
        // whichever object is bound there, so the source has to return first.
        BindFramebuffer(1, source);
        TAVIX_GL_CHECK(glReadBuffer(static_cast<GLenum>(previousReadBuffer)));
    }
    BindFramebuffer(1, previousRead);
    BindFramebuffer(0, previousDraw);
    if (srgbOff)
        Enable(kGLCapFramebufferSRGB);
}

// Source and destination rectangles are identical, so BlitFramebuffer takes its direct path and
// the missing intermediate is never bound. Without blit support nothing is copied and the caller
// is not told.
void GLESApiLayer::BlitFramebufferSimple(FramebufferHandleGLES source, int readBuffer,
                                         FramebufferHandleGLES destination, int width, int height, int maskKind)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    BlitFramebuffer(source, readBuffer, destination, kGLNoFramebuffer, 0, 0, width, height, 0, 0, width, height, maskKind);
}

// Reports on the framebuffer bound at the time of the call. Sample and coverage fields keep their
// initial values when the caps lack the feature, because querying an unknown enum would raise a GL
// error.
FramebufferBitsGLES GLESApiLayer::GetFramebufferBits()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    FramebufferBitsGLES bits;
    TAVIX_GL_CHECK(glGetIntegerv(GL_RED_BITS, &bits.red));
    TAVIX_GL_CHECK(glGetIntegerv(GL_GREEN_BITS, &bits.green));
    TAVIX_GL_CHECK(glGetIntegerv(GL_BLUE_BITS, &bits.blue));
    TAVIX_GL_CHECK(glGetIntegerv(GL_ALPHA_BITS, &bits.alpha));
    TAVIX_GL_CHECK(glGetIntegerv(GL_DEPTH_BITS, &bits.depth));
    TAVIX_GL_CHECK(glGetIntegerv(GL_STENCIL_BITS, &bits.stencil));
    if (caps.hasMultiSample)
    {
        TAVIX_GL_CHECK(glGetIntegerv(GL_SAMPLES, &bits.samples));
        TAVIX_GL_CHECK(glGetIntegerv(GL_SAMPLE_BUFFERS, &bits.sampleBuffers));
    }
    if (caps.gles.hasNVCoverageSample)
    {
        TAVIX_GL_CHECK(glGetIntegerv(0x8ED4, &bits.coverageSamples));
        TAVIX_GL_CHECK(glGetIntegerv(0x8ED3, &bits.coverageBuffers));
    }
    return bits;
}

// A count of 0 or 1, or a device without multisampling, gives plain single-sampled storage. The
// renderbuffer binding is not cached, so it is returned to 0 rather than left on the new object.
uint32_t GLESApiLayer::CreateRenderbuffer(int samples, uint32_t formatRow, int width, int height)
{
    GLuint renderbuffer = 0;
    TAVIX_GL_CHECK(glGenRenderbuffers(1, &renderbuffer));
    TAVIX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
    const GLenum internalFormat = translator->GetFormatDesc(formatRow).internalFormat;
    if (samples > 1 && GetGraphicsCaps().hasMultiSample)
        TAVIX_GL_CHECK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height));
    else
        TAVIX_GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height));
    TAVIX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    return renderbuffer;
}

// Overwrites the caller's id with kGLInvalidBinding, so deleting twice reaches GL once.
void GLESApiLayer::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLInvalidBinding)
        return;
    TAVIX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    TAVIX_GL_CHECK(glDeleteRenderbuffers(1, &renderbuffer));
    renderbuffer = kGLInvalidBinding;
}
