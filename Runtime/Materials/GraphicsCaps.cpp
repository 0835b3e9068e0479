/*
 * Holds the process's graphics capability record and draws verdicts from it: whether the GPU meets
 * the minimum, whether the deferred path can run, and why a project cannot start.
 * FinishGraphicsCaps must run after the raw fields are filled, because it computes its flags from
 * their values at that moment and then runs the ready callbacks. The requirements check reads the
 * raw fields, not those flags, and returns an empty string when nothing stands in the way.
 */
#include "Runtime/Materials/GraphicsCaps.h"

#include <unistd.h>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Objects/EngineCallbackTable.h"

namespace
{
GraphicsCaps s_GraphicsCaps;
constexpr int kMinShaderLevel = 30;
constexpr int kMinVideoMemoryMB = 450;
constexpr int kMinDeferredShaderLevel = 30;
constexpr uint64_t kMinDeferredPhysicalMemoryMB = 450;
constexpr int kDepthRenderTextureFormat = 1;
constexpr int kNullRenderer = 4;

std::string ToStd(const core::string& text)
{
    return std::string(text.data(), text.size());
}
} // namespace

GraphicsCaps::GraphicsCaps()
{
    // Formats 7 and 9 and all random-write formats start out as supported, before anything else
    // writes to the record.
    renderTextureFormatSupported[7] = true;
    renderTextureFormatSupported[9] = true;
    for (bool& supported : randomWriteFormatSupported)
        supported = true;
}

GraphicsCaps& GetGraphicsCaps()
{
    return s_GraphicsCaps;
}

uint64_t GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, and 0 then stands for an unknown size. Widening before the
    // multiplication keeps the byte count from overflowing a 32-bit long: 1048576 pages of 4096
    // bytes give 4096 MB.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024u * 1024u);
}

void GraphicsCaps::InitializeRenderingPathSupport(uint64_t physicalMemoryMB)
{
    // An unknown size passes rather than ruling the path out; a known 449 MB fails and 450 passes.
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kMinDeferredPhysicalMemoryMB;
    deferredPathSupported =
        shaderLevel >= kMinDeferredShaderLevel && renderTextureFormatSupported[kDepthRenderTextureFormat] && enoughMemory;
    legacyDeferredPathSupported = false;
}

void GraphicsCaps::ReleaseStrings()
{
    for (std::string* text : {&rendererName, &vendorName, &versionText, &apiVersionText, &driverText})
    {
        // clear alone may keep the string's buffer; shrink_to_fit asks for it to be given back.
        text->clear();
        text->shrink_to_fit();
    }
}

void FinishGraphicsCaps(GraphicsCaps& caps)
{
    const bool enoughMemory = caps.videoMemoryMB == 0 || caps.videoMemoryMB >= kMinVideoMemoryMB;
    caps.meetsGpuRequirements = caps.shaderLevel >= kMinShaderLevel && caps.hasRequiredFeatures && enoughMemory;
    caps.InitializeRenderingPathSupport(GetPhysicalMemoryMB());
    // Runs last so that the callbacks see the derived flags.
    EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Invoke();
}

void ReleaseGraphicsCapsState()
{
    GetGraphicsCaps().ReleaseStrings();
}

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps, int renderer, int colorSpace)
{
    const char* gpu = caps.rendererName.c_str();
    if (!caps.hasSRGBReadWrite && renderer != kNullRenderer && colorSpace == kLinearColorSpace)
        return ToStd(Format("Your GPU (%s) or driver doesn't support linear rendering", gpu));
    const int major = caps.glMajorVersion;
    const int minor = caps.glMinorVersion;
    // Packs the version into one number: 3.1 becomes 31 and passes the ES 3.1 test of above 30,
    // while 3.0 becomes 30 and fails it.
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
            if (version == 0)
                return ToStd(Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu));
            if (version > 29)
                return std::string();
            return ToStd(Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                gpu, major, minor));
        default:
            return std::string();
        }
    }
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return ToStd(Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                            major, minor));
    return std::string();
}

std::string GetGraphicsRequirementsError(const GraphicsCaps& caps)
{
    // Without a device the null renderer is assumed, which exempts the caps from the linear
    // rendering test.
    const int renderer = IsGfxDevicePresent() ? GetRealGfxDeviceNoCheck().GetRenderer() : kNullRenderer;
    return GetGraphicsRequirementsError(caps, renderer, GetActiveColorSpace());
}
