#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Kernels for the Metal device's compute tests, and the capability the device leaves off turned on for
// as long as a test needs it.
namespace metal_test
{
class ScopedComputeCaps
{
public:
    ScopedComputeCaps() : m_Saved(GetGraphicsCaps().hasComputeShaders) { GetGraphicsCaps().hasComputeShaders = true; }
    ~ScopedComputeCaps() { GetGraphicsCaps().hasComputeShaders = m_Saved; }
    ScopedComputeCaps(const ScopedComputeCaps&) = delete;
    ScopedComputeCaps& operator=(const ScopedComputeCaps&) = delete;

private:
    bool m_Saved;
};

// Compute program data: the source, then the thread-group size as three little-endian u32.
inline std::vector<uint8_t> KernelData(const std::string& source, uint32_t x, uint32_t y = 1, uint32_t z = 1)
{
    std::vector<uint8_t> data(source.begin(), source.end());
    for (uint32_t size : {x, y, z})
        for (int byte = 0; byte < 4; ++byte)
            data.push_back(static_cast<uint8_t>(size >> (8 * byte)));
    return data;
}

// The resources of a dispatch that only writes the one target (which must outlive the update).
inline ComputeResourceBindings WritingOnly(const ComputeRandomWriteBinding& write)
{
    ComputeResourceBindings bindings;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    return bindings;
}

// values[i] = i * scale + bias for each thread; scale and bias from constant buffer 0.
const char* const kAffineKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std140, set = 0, binding = 0) readonly buffer Params { uint scale; uint bias; };
layout(std430, set = 0, binding = 1) buffer Results { uint values[]; };
void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * scale + bias; }
#endif
)";

// Writes the arguments of an indirect draw of one triangle: 3 vertices, 1 instance.
const char* const kDrawArgumentsKernel = R"(#version 450
#ifdef COMPUTE
layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;
layout(std430, set = 0, binding = 0) buffer Arguments { uint words[4]; };
void main() { words[0] = 3u; words[1] = 1u; words[2] = 0u; words[3] = 0u; }
#endif
)";
} // namespace metal_test
