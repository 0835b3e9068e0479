#include "Runtime/Materials/GraphicsCaps.h"

#include "Runtime/Objects/EngineCallbackTable.h"

namespace
{
GraphicsCaps s_GraphicsCaps;
constexpr int kMinShaderLevel = 30;
constexpr int kMinVideoMemoryMB = 450;
}

GraphicsCaps& GetGraphicsCaps()
{
    return s_GraphicsCaps;
}

void FinishGraphicsCaps(GraphicsCaps& caps)
{
    const bool enoughMemory = caps.videoMemoryMB == 0 || caps.videoMemoryMB >= kMinVideoMemoryMB;
    caps.meetsGpuRequirements = caps.shaderLevel >= kMinShaderLevel && caps.hasRequiredFeatures && enoughMemory;
    EngineCallbackTable::Instance().graphicsCapsReadyCallbacks().Invoke();
}

void ReleaseGraphicsCapsState()
{
}
