#include "Runtime/GfxDevice/Batching/BatchRenderer.h"

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"

namespace
{
constexpr uint32_t kNodeFlagCompared = 1u << 1;
} // namespace

// 1. A run that compares node-flag bit 1 refuses a node that differs.
// 2. Same custom properties: yes. 3. No summary: no.
// 4. The remembered key answers from the stored match bit; 5. a new key is tested and remembered.
bool BatchRenderer::CanContinueBatch(BatchState& state, const RendererSnapshot& node, uint32_t nodeFlags)
{
    if ((state.flags & kBatchCompareNodeFlag) != 0 &&
        ((nodeFlags & kNodeFlagCompared) != 0) != ((state.flags & kBatchNodeFlagValue) != 0))
        return false;
    if (node.customPropertiesHash == state.customPropertiesHash)
        return true;
    if (state.summary == nullptr)
        return false;
    const uint32_t key = node.instancedPropertiesLayoutID;
    const bool matched = (state.flags & kBatchPropertiesMatch) != 0;
    if (key == state.propertyKey)
        return matched;
    state.propertyKey = key;
    bool test = true;
    if (key != 0)
        test = node.customProperties == nullptr || ShaderPassParamSummary::MatchesSheet(*state.summary, *node.customProperties);
    state.flags = static_cast<uint8_t>(test ? state.flags | kBatchPropertiesMatch : state.flags & ~kBatchPropertiesMatch);
    return matched && test;
}
