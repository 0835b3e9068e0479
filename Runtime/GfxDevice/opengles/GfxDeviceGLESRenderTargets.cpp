// The GLES device's render-surface operations beyond binding: multisample and depth resolves, screen
// capture, read-back into images, copies of the framebuffer into textures and surface names.
#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/ImageView.h"

namespace
{
// Row index into the translator's format table. SurfaceRow reports it for a back buffer,
// ReadbackImage gives it to a surface whose row is still 0, and the read-pixels path of
// CopyFramebufferToTexture accepts just this destination row.
constexpr uint32_t kDefaultColorRow = 3; // RGBA8: what the back buffer reads as
// Added to a colour attachment index to name the read buffer of a blit: attachment 2 is passed as
// 5.
constexpr int kReadBufferAttachment0 = 3;
constexpr int kKeepReadBuffer = 1;

// Decides whether a copy can fill its destination: channels may be dropped, not invented. The
// order is partial, so {3, 0} and {0, 1} are each not AtLeast the other.
struct ChannelCounts
{
    int color = 0, alpha = 0;
    bool AtLeast(const ChannelCounts& other) const { return color >= other.color && alpha >= other.alpha; }
    bool IsZero() const { return color == 0 && alpha == 0; }
};

// Colour and alpha channels of a row's base format (depth rows have none).
ChannelCounts GetChannelCounts(GLESApiLayer& api, uint32_t row)
{
    const GLFormatDesc& desc = api.translator->GetFormatDesc(row);
    if ((desc.flags & (kGLFormatDepth | kGLFormatStencil)) != 0)
        return {};
    // Indexed by the row's swizzle pattern: pattern 7 gives no colour and one alpha channel. A
    // pattern of 9 or more counts as {0, 0}, which CopyFramebufferToTexture treats like a depth
    // row and does not copy directly between different rows on ES.
    static constexpr ChannelCounts kByPattern[9] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 0}, {3, 1}, {0, 1}, {3, 1}};
    return desc.swizzle < 9 ? kByPattern[desc.swizzle] : ChannelCounts{};
}

uint32_t SurfaceRow(const RenderSurfaceBase* surface)
{
    // The back buffer is tested first because its row is fixed here and not taken from the
    // surface. The const_cast serves AsGLES; nothing is written through it.
    return surface->backBuffer != 0 ? kDefaultColorRow : AsGLES(const_cast<RenderSurfaceBase*>(surface))->formatRow;
}

bool IsDepthSurface(GLESApiLayer& api, const RenderSurfaceBase* surface)
{
    // Either sign is enough: a surface created as colour still counts as depth when its row has a
    // depth format.
    return surface->colorSurface == 0 || (api.translator->GetFormatDesc(SurfaceRow(surface)).flags & kGLFormatDepth) != 0;
}

// Resolves and copies read their source now: a random write to the texture must be visible first.
void BarrierNow(DeviceStateGLES& state, TextureID texture, int kind)
{
    if (const GLESTexture* record = FindTextureGLES(texture))
        state.BarrierNow(kind, record->lastWrite);
}

bool ResolvesAtAll()
{
    // With multisampled render-to-texture the driver resolves by itself when the texture is used,
    // so an explicit resolve would have nothing to do.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMultiSample && !caps.gles.hasMultisampledRenderToTexture;
}

// Whether reading S needs a resolve first (D: the surface it goes to, when there is one).
bool NeedsResolve(GfxDeviceGLES& device, const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    if (source == nullptr || !ResolvesAtAll())
        return false;
    GLESApiLayer& api = device.GetApi();
    // With a destination and blits available the sample counts do not matter, just the kinds:
    // colour against depth gives true, two colour surfaces give false. Passing null as the
    // destination asks about the samples instead, as ReadbackImage and CopyFramebufferToTexture
    // do.
    if (destination != nullptr && GetGraphicsCaps().gles.hasBlitFramebuffer)
        return IsDepthSurface(api, source) != IsDepthSurface(api, destination);
    if (source->backBuffer != 0)
    {
        // GL answers this for the framebuffer bound at the moment, so the back buffer has to be
        // bound when this is asked. The start value of 0 makes a failed query read as "no
        // resolve".
        GLint samples = 0;
        TAVIX_GL_CHECK(api.glGetIntegerv(GL_SAMPLES, &samples));
        return samples > 0;
    }
    return source->samples > 1;
}

// Resolves S into D's framebuffer over D's size; the bound framebuffer is bound again afterwards.
void Resolve(GfxDeviceGLES& device, RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!ResolvesAtAll())
        return;
    GLESApiLayer& api = device.GetApi();
    FramebufferStateGLES* framebuffers = device.GetContextRecord();
    if (framebuffers == nullptr)
        return;
    // A target change may still be waiting. It is applied before the setup and the bound
    // framebuffer are read, so that both describe the same target.
    framebuffers->ApplyPendingBind();

    // The attachment of the current target that is S; a surface outside it is read from its own framebuffer.
    const GfxRenderTargetSetup& bound = framebuffers->GetBoundSetup();
    const RenderSurfaceGLES* s = AsGLES(source);
    int attachment = -1;
    // Stops at the first match. Two surface objects also match when they share storage: the same
    // renderbuffer if S has one, otherwise the same texture id.
    for (int i = 0; i < bound.colorCount && i < kMaxRenderTargets && attachment < 0; ++i)
    {
        const RenderSurfaceGLES* c = AsGLES(bound.color[i]);
        if (c != nullptr && (c == s || (s->renderbuffer != 0 ? c->renderbuffer == s->renderbuffer : c->textureID == s->textureID)))
            attachment = i;
    }
    const FramebufferHandleGLES boundFramebuffer = api.GetBoundFramebuffer(0);
    // A source that is part of the current target is read through the framebuffer already bound,
    // at its own attachment. Any other source is read from a framebuffer made for it, where it
    // sits at attachment 0; that is why a result of -1 is raised to 0 for the blit.
    const FramebufferHandleGLES from = attachment >= 0 ? boundFramebuffer : framebuffers->GetFramebufferForColor(AsGLES(source));
    const FramebufferHandleGLES to = framebuffers->GetFramebufferForColor(AsGLES(destination));
    // ES 2.0 has no core framebuffer blit. Apple's extension resolves the whole read framebuffer
    // into the draw framebuffer without taking rectangles, so both bindings must be in place
    // before the call.
    if (GetGraphicsCaps().glesContextLevel == kGLESContextES20 && source->samples > 1 &&
        api.glResolveMultisampleFramebufferAPPLE != nullptr)
    {
        const FramebufferHandleGLES read = api.GetBoundFramebuffer(1);
        api.BindFramebuffer(1, from);
        api.BindFramebuffer(0, to);
        TAVIX_GL_CHECK(api.glResolveMultisampleFramebufferAPPLE());
        // This path moved the read binding itself and puts it back here; the draw binding is
        // restored below for both paths.
        api.BindFramebuffer(1, read);
    }
    else
        api.BlitFramebuffer(from, kReadBufferAttachment0 + std::max(attachment, 0), to, kGLNoFramebuffer, 0, 0, destination->width,
                            destination->height, 0, 0, destination->width, destination->height, 0);
    api.BindFramebuffer(0, boundFramebuffer);
}

// A single-sampled copy of S, bound for reading; the caller destroys it with DestroyResolvedCopy.
RenderSurfaceBase* MakeResolvedCopy(GfxDeviceGLES& device, RenderSurfaceBase* source)
{
    RenderSurfaceBase* copy = device.AllocRenderSurface(true);
    copy->textureID = device.CreateTextureID();
    copy->width = source->width;
    copy->height = source->height;
    copy->samples = 1;
    copy->depth = 1;
    copy->dim = 2;
    // Just the sRGB flag is carried over, so the copy's colour encoding matches the source while
    // its other flags stay off.
    copy->flags = source->flags & kSurfaceSRGB;
    // The storage must exist before Resolve can attach it. Using the source's row keeps the
    // resolve free of format changes; a back buffer yields row 3.
    CreateColorSurfaceGL(device.GetApi(), AsGLES(copy), SurfaceRow(source));
    Resolve(device, source, copy);
    // Done last because Resolve handles the read binding for itself. Callers save their own read
    // framebuffer before calling and bind it again when finished.
    device.GetApi().BindFramebuffer(1, device.GetContextRecord()->GetFramebufferForColor(AsGLES(copy)));
    return copy;
}

void DestroyResolvedCopy(GfxDeviceGLES& device, RenderSurfaceBase*& copy)
{
    // Null is accepted, so callers can end with this call whether or not a copy was needed. The GL
    // objects go before the record that names them, and the caller's pointer is cleared.
    if (copy == nullptr)
        return;
    device.DestroyRenderSurfacePlatform(copy);
    device.DeallocRenderSurface(copy);
    copy = nullptr;
}

int GetReadbackBytesPerPixel(TextureFormat format)
{
    // ReadbackImage just tests the result for 0, which makes this switch the list of image formats
    // it can fill.
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32: case kTexFormatARGB32: return 4;
    case kTexFormatRGB565: return 2;
    case kTexFormatRGBAHalf: return 8;
    case kTexFormatARGBFloat: case kTexFormatRGBAFloat: return 16;
    default: return 0;
    }
}
} // namespace

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLESTexture* texture = FindTextureGLES(destination->textureID);
    // The destination needs a live GL texture, and the source must keep its samples in a
    // renderbuffer; a source stored in a texture alone is refused here.
    if (texture == nullptr || texture->name == 0 || AsGLES(source)->renderbuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    BarrierNow(m_State, destination->textureID, kBarrierFramebuffer);
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ApplyPendingBind();
    Resolve(*this, source, destination);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle destination)
{
    // The source argument is ignored: depth comes from whatever framebuffer is bound for drawing
    // once the pending bind is applied.
    FramebufferStateGLES* framebuffers = GetContextRecord();
    if (destination == nullptr || framebuffers == nullptr || FindTextureGLES(destination->textureID) == nullptr)
        return;
    BarrierNow(m_State, destination->textureID, kBarrierFramebuffer);
    framebuffers->ApplyPendingBind();
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    constexpr int kDepthMask = 1;
    // Both rectangles have the destination's size and start at the origin, so depth values are
    // copied one to one without scaling.
    m_Api.BlitFramebuffer(m_Api.GetBoundFramebuffer(0), kKeepReadBuffer, framebuffers->GetFramebufferForDepth(AsGLES(destination)),
                          kGLNoFramebuffer, 0, 0, destination->width, destination->height, 0, 0, destination->width,
                          destination->height, kDepthMask);
    framebuffers->BindSetup(1);
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ApplyPendingBind();
    // glReadPixels reads from the read framebuffer, so the current draw target is bound there
    // first. It stays bound for reading after the call.
    m_Api.BindFramebuffer(1, m_Api.GetBoundFramebuffer(0));
    // The buffer must hold width * height * 4 bytes: 100 x 50 pixels need 20,000. Rows of 4-byte
    // pixels meet GL's default pack alignment, so no padding is added.
    TAVIX_GL_CHECK(m_Api.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    FramebufferStateGLES* framebuffers = GetContextRecord();
    if (framebuffers == nullptr)
        return false;
    framebuffers->ApplyPendingBind();
    const TextureFormat format = image.GetFormat();
    if (GetReadbackBytesPerPixel(format) == 0 || !image.HasData())
        return false;
    // Pixels land inside the image only: the rectangle is clipped to it.
    width = std::min(width, image.GetWidth() - destX);
    // For example, 100 pixels at destX 200 in an image 256 wide become 56. The source origin does
    // not move, so the clipped part is the far end of the rectangle.
    height = std::min(height, image.GetHeight() - destY);
    // A negative destination is refused, not clipped: subtracting it above would have allowed a
    // size larger than the image. A destination past the far edge ends up with a size of 0 or
    // less.
    if (destX < 0 || destY < 0 || width <= 0 || height <= 0)
        return false;

    const FramebufferHandleGLES previousRead = m_Api.GetBoundFramebuffer(1);
    m_Api.BindFramebuffer(1, m_Api.GetBoundFramebuffer(0));
    RenderSurfaceBase* source = GetActiveRenderColorSurface(0);
    // Gives the surface a valid row before SurfaceRow is used to create the resolved copy and to
    // choose between float and byte reads. The change stays on the surface after this call.
    if (source != nullptr && source->backBuffer == 0 && AsGLES(source)->formatRow == 0)
        AsGLES(source)->formatRow = kDefaultColorRow;
    // glReadPixels cannot read a multisampled framebuffer. When a copy is made it replaces the
    // draw target as the read framebuffer, and the reads below need no further switch.
    RenderSurfaceBase* copy = NeedsResolve(*this, source, nullptr) ? MakeResolvedCopy(*this, source) : nullptr;

    // 2.-4. Float targets read as floats, the others as RGBA8; straight into the image when it has that layout.
    const bool floatSource = source != nullptr && IsFloatFormat(SurfaceRow(source));
    // GL writes the rows back to back, so the image's rows must be exactly as long as the read.
    // Reading 64 pixels into an image 256 wide (1024 bytes per row, not 256) goes through the
    // scratch image.
    const bool direct = !floatSource && format == kTexFormatRGBA32 && image.GetRowBytes() == width * 4;
    if (direct)
        TAVIX_GL_CHECK(m_Api.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.GetRowPtr(destY) + destX * 4));
    else
    {
        OwnedImage read(width, height, floatSource ? kTexFormatRGBAFloat : kTexFormatRGBA32);
        TAVIX_GL_CHECK(m_Api.glReadPixels(left, bottom, width, height, GL_RGBA, floatSource ? GL_FLOAT : GL_UNSIGNED_BYTE, read.GetData()));
        // The view limits the blit to the destination rectangle, and the blit converts to the
        // image's own format, for example from RGBA8 to RGB565.
        ImageView target = image.GetSubView(destX, destY, width, height);
        target.Blit(read, kImageBlitCopy);
    }

    DestroyResolvedCopy(*this, copy);
    // Comes after the copy is destroyed, so the caller's read framebuffer is what remains bound
    // whatever the destruction did to the binding.
    m_Api.BindFramebuffer(1, previousRead);
    return true;
}

void GfxDeviceGLES::CopyFramebufferToTexture(RenderSurfaceHandle destination, RenderSurfaceHandle, int x, int y, int width,
                                             int height)
{
    if (destination == nullptr || destination->backBuffer != 0)
        return;
    FramebufferStateGLES* framebuffers = GetContextRecord();
    if (framebuffers == nullptr)
        return;
    framebuffers->ApplyPendingBind();
    // The second handle of the signature is ignored; the source is colour surface 0 of the current
    // target.
    RenderSurfaceBase* source = GetActiveRenderColorSurface(0);
    const GLESTexture* texture = FindTextureGLES(destination->textureID);
    if (source == nullptr || texture == nullptr || texture->name == 0 || width <= 0 || height <= 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();

    const FramebufferHandleGLES previousRead = m_Api.GetBoundFramebuffer(1);
    m_Api.BindFramebuffer(1, m_Api.GetBoundFramebuffer(0));

    // 2. A whole multisampled source of a compatible format resolves straight into the destination.
    RenderSurfaceBase* copy = nullptr;
    const uint32_t destinationRow = SurfaceRow(destination);
    if (NeedsResolve(*this, source, nullptr))
    {
        BarrierNow(m_State, destination->textureID, kBarrierFramebuffer);
        // Resolve works over the full destination from the origin, so a partial rectangle must go
        // through a single-sampled copy first.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        if (whole && (SurfaceRow(source) == destinationRow ||
                      GetChannelCounts(m_Api, SurfaceRow(source)).AtLeast(GetChannelCounts(m_Api, destinationRow))))
        {
            Resolve(*this, source, destination);
            m_Api.BindFramebuffer(1, previousRead);
            return;
        }
        // The copy is now the read framebuffer, so the copy, blit and read-pixels paths below take
        // their pixels from it.
        copy = MakeResolvedCopy(*this, source);
    }

    const TextureBinding binding{0, kSamplerKindNone, destination->textureID};
    // glCopyTexSubImage2D writes to the texture bound to the active unit, not to a named one, so
    // the destination is bound first.
    SetTextures(0, 1, &binding);
    BarrierNow(m_State, destination->textureID, kBarrierTextureUpdate);

    const RenderSurfaceBase* from = copy != nullptr ? copy : source;
    const uint32_t fs = SurfaceRow(from), fd = destinationRow;
    const bool sameKind = IsIntegerFormat(fs) == IsIntegerFormat(fd);
    const ChannelCounts cs = GetChannelCounts(m_Api, fs), cd = GetChannelCounts(m_Api, fd);
    // Equal rows can be copied directly. ES also demands that the source has all channels of the
    // destination: {3, 1} into {3, 0} passes, the reverse does not. Float formats are kept off
    // this path on ES unless the rows are equal, and integer and normalised formats do not mix on
    // any level.
    const bool copyable = fs == fd || (sameKind && (IsDesktopGLLevel(caps.glesContextLevel) ||
                                                     (!IsFloatFormat(fs) && !IsFloatFormat(fd) && !cs.IsZero() && !cd.IsZero() &&
                                                      cs.AtLeast(cd))));
    if (copyable)
        TAVIX_GL_CHECK(m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height));
    else if (caps.gles.hasBlitFramebuffer && sameKind)
        m_Api.BlitFramebuffer(m_Api.GetBoundFramebuffer(1), kKeepReadBuffer, GetContextRecord()->GetFramebufferForColor(AsGLES(destination)),
                              kGLNoFramebuffer, x, y, width, height, 0, 0, width, height, 0);
    else
    {
        // Last resort, a round trip through memory. It reads and uploads RGBA8, so other
        // destination rows end in the error below.
        BarrierNow(m_State, destination->textureID, kBarrierPixelBuffer);
        if (fd == kDefaultColorRow)
        {
            OwnedImage pixels(width, height, kTexFormatRGBA32);
            TAVIX_GL_CHECK(m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.GetData()));
            UploadTextureSubImageGLES(m_Api, texture->name, 2, fd, 0, 0, 0, 0, width, height, 1, 0, pixels.GetData());
        }
        else
        {
            char line[64];
            std::snprintf(line, sizeof(line), "Unsupported render texture format :%d", static_cast<int>(fd));
            ErrorString(line);
        }
    }

    m_Api.BindFramebuffer(1, previousRead);
    DestroyResolvedCopy(*this, copy);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    // A surface without storage has no GL object that could carry the label.
    if (surface == nullptr || name == nullptr || !GetGraphicsCaps().gles.hasDebugLabelEXT || IsNoStorageSurface(surface))
        return;
    constexpr int kLabelTexture = 7, kLabelRenderbuffer = 8;
    // A surface that has a texture is labelled through that texture, looked up by id; the
    // renderbuffer is named when there is no texture id.
    if (surface->textureID != kTextureIDNone)
    {
        if (const GLESTexture* texture = FindTextureGLES(surface->textureID))
            SetObjectLabel(m_Api, kLabelTexture, texture->name, -1, name);
    }
    else
        SetObjectLabel(m_Api, kLabelRenderbuffer, AsGLES(surface)->renderbuffer, -1, name);
}
