/*
 * Explains in words why a GPU cannot run the project, testing linear rendering first and then the
 * version that the renderer and context level demand. The first failed test decides the message,
 * and an empty string means that none failed. The short overload supplies the current renderer and
 * colour space.
 */
#include "Runtime/Materials/GraphicsRequirements.h"

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
std::string ToStd(const core::string& text)
{
    return std::string(text.data(), text.size());
}
} // namespace

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps, int renderer, int colorSpace)
{
    const char* gpu = caps.rendererName.c_str();
    // The null renderer is exempt, and so is a project in another colour space, whatever
    // hasSRGBReadWrite says.
    if (!caps.hasSRGBReadWrite && renderer != kGfxRendererNull && colorSpace == kLinearColorSpace)
        return ToStd(Format("Your GPU (%s) or driver doesn't support linear rendering", gpu));
    const int major = caps.glMajorVersion;
    const int minor = caps.glMinorVersion;
    const int version = 10 * major + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        switch (caps.glesContextLevel)
        {
        case kGLESContextES31:
        case kGLESContextES31AEP:
            if (version > 30)
                return std::string();
            return ToStd(Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                gpu, major, minor));
        case kGLESContextES20:
            if (version > 19)
                return std::string();
            return ToStd(Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                gpu, major, minor));
        case kGLESContextES30:
            // A version of 0.0 gets its own message, since the general one would report support
            // for "OpenGL 0.0".
            if (version == 0)
                return ToStd(Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu));
            if (version > 29)
                return std::string();
            return ToStd(Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                gpu, major, minor));
        // A context level without a case imposes no minimum version.
        default:
            return std::string();
        }
    }
    // 3.1 packs to 31 and is refused; 3.2 packs to 32 and passes.
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return ToStd(Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                            major, minor));
    return std::string();
}

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps)
{
    // The device is asked only when one is present; otherwise the null kind is passed, which
    // switches the linear test off.
    const int renderer = IsGfxDevicePresent() ? GetRealGfxDeviceNoCheck().GetRenderer() : kGfxRendererNull;
    return GetGraphicsRequirementsError(caps, renderer, GetActiveColorSpace());
}
