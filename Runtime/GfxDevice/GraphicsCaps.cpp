/*
 * Holds the one capability record of the process and derives verdicts from the raw values in it.
 * The constructor sets defaults, the back-end overwrites them, and FinishGraphicsCaps must run
 * after that, because its flags are computed once from the fields as they stand.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <unistd.h>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

namespace
{
GraphicsCaps s_GraphicsCaps;
constexpr int kMinShaderLevel = 30;
constexpr int kMinVideoMemoryMB = 450;
constexpr int kMinDeferredShaderLevel = 30;
constexpr uint64_t kMinDeferredPhysicalMemoryMB = 450;
constexpr int kDepthRenderTextureFormat = 1;
} // namespace

GraphicsCaps::GraphicsCaps()
{
    renderTextureFormatSupported[7] = true;
    renderTextureFormatSupported[9] = true;
    for (bool& supported : randomWriteFormatSupported)
        supported = true;
    // One sample always works.
    for (uint32_t& mask : supportedMSAASampleCountMask)
        mask = 1u << 1;
    for (uint32_t& mask : supportedMSAASampleCountMaskSRGB)
        mask = 1u << 1;
    // A target without depth takes whatever its colour takes.
    supportedDepthMSAASampleCountMask[0] = ~0u;
    supportedDepthMSAASampleCountMask[1] = 1u << 1;
    supportedDepthMSAASampleCountMask[2] = 1u << 1;
}

GraphicsCaps& GetGraphicsCaps()
{
    return s_GraphicsCaps;
}

uint64_t GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which the casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widening before the multiplication avoids overflow where long has 32 bits: 1048576 pages of
    // 4096 bytes give 4096 MB.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024u * 1024u);
}

void GraphicsCaps::InitializeRenderingPathSupport(uint64_t physicalMemoryMB)
{
    const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kMinDeferredPhysicalMemoryMB;
    deferredPathSupported =
        shaderLevel >= kMinDeferredShaderLevel && renderTextureFormatSupported[kDepthRenderTextureFormat] && enoughMemory;
    legacyDeferredPathSupported = false;
}

void GraphicsCaps::ReleaseStrings()
{
    // Pointers let the loop change the members themselves; a list of strings would hold copies.
    for (std::string* text : {&rendererName, &vendorName, &versionText, &apiVersionText, &driverText})
    {
        text->clear();
        // clear() alone keeps the capacity allocated.
        text->shrink_to_fit();
    }
}

void FinishGraphicsCaps(GraphicsCaps& caps)
{
    // Tests video memory, while the deferred path tests physical memory, so the two verdicts can
    // differ.
    const bool enoughMemory = caps.videoMemoryMB == 0 || caps.videoMemoryMB >= kMinVideoMemoryMB;
    caps.meetsGpuRequirements = caps.shaderLevel >= kMinShaderLevel && caps.hasRequiredFeatures && enoughMemory;
    caps.InitializeRenderingPathSupport(GetPhysicalMemoryMB());
    // Runs last so that callbacks see the derived flags.
    EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Invoke();
}

void ReleaseGraphicsCapsState()
{
    GetGraphicsCaps().ReleaseStrings();
}
