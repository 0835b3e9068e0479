#pragma once

#include <cstdint>

class ShaderPassParamSummary;
struct RendererSnapshot;

// Bits of BatchState::flags.
enum BatchStateFlags : uint8_t
{
    kBatchCompareNodeFlag = 1 << 0, // nodes must agree with kBatchNodeFlagValue on node-flag bit 1
    kBatchNodeFlagValue = 1 << 1,
    kBatchPropertiesMatch = 1 << 2, // the remembered property key fits the pass's instance arrays
};

// What a run of nodes drawn together remembers: its flags, the property key of the last node whose
// sheet was tested, the pass's parameter summary (null: the pass cannot be drawn instanced) and the
// custom-property hash of the run's first node.
struct BatchState
{
    uint8_t flags = 0;
    uint32_t propertyKey = 0;
    const ShaderPassParamSummary* summary = nullptr;
    uint32_t customPropertiesHash = 0;
};

class BatchRenderer
{
public:
    // Whether node may join the run. A node whose property key differs from the remembered one has its
    // sheet tested against the summary once; the answer sticks to the key.
    static bool CanContinueBatch(BatchState& state, const RendererSnapshot& node, uint32_t nodeFlags);
};
