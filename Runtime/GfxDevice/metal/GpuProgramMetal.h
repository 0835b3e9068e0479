#pragma once

#include <cstdint>
#include <string>

#include "Platform/Metal/MetalTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

class MTLFunction;

constexpr int32_t kGpuProgramKindMetal = 14;
constexpr int kMetalVertexChannels = 8;

// One stage's function and what the pipeline key and vertex descriptor read of it. Made from a
// function here; the shader chunk that makes it from content comes with the GPU programs.
class GpuProgramMetal : public GpuProgram
{
public:
    // function: retained; attributeIndex: the function's input index per vertex channel, -1 when it
    // does not read the channel; vertexBufferBase: buffer arguments plus constant buffers.
    GpuProgramMetal(MTLFunction* function, std::string name, const int8_t (&attributeIndex)[kMetalVertexChannels],
                    int32_t vertexBufferBase);
    ~GpuProgramMetal() override;

    MTLFunction* GetFunction() const { return m_Function; }
    const std::string& GetName() const { return m_Name; }
    int GetAttributeIndex(int channel) const { return m_AttributeIndex[channel]; }
    int32_t GetVertexBufferBase() const { return m_VertexBufferBase; }

private:
    MTLFunction* m_Function;
    std::string m_Name;
    int8_t m_AttributeIndex[kMetalVertexChannels];
    int32_t m_VertexBufferBase;
};

// The draw's vertex layout: per channel its stream, offset, format code and dimension (0: the mesh
// lacks the channel and the default channel is read).
struct MetalVertexChannel
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    MetalVertexChannel channels[kMetalVertexChannels];
};
