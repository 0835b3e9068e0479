#pragma once

#include <cstdint>
#include <string>

#include "Platform/Metal/MetalTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

class MTLFunction;
class MTLLibrary;

class MTLDevice;

constexpr int32_t kGpuProgramKindMetal = 14;
constexpr int kMetalVertexChannels = 8;
// Program types of the Metal shader chunk.
constexpr int kGpuProgramTypeMetalVertex = 23;
constexpr int kGpuProgramTypeMetalFragment = 24;
constexpr int kMetalStageVertex = 1;
constexpr int kMetalStageFragment = 2;
// Programs from the shader chunk read vertex channel c at input location c, and their vertex streams
// follow the constant-buffer slots.
constexpr int32_t kMetalChunkVertexBufferBase = 8;
// The layer's fragment coordinates count rows from the top of the target, GLES's from the bottom. A chunk
// program that reads them takes this constant buffer at this fragment buffer index: (offset, scale) with
// y = offset + scale * the layer's y, which the device writes before each draw for the current target.
constexpr const char* kMetalFragCoordBlockName = "TavixFragCoord";
constexpr int kMetalFragCoordBufferIndex = 7;
constexpr int kMetalFragCoordBlockSize = 16;

// One stage's function and what the pipeline key and vertex descriptor read of it.
class GpuProgramMetal : public GpuProgram
{
public:
    // function: retained; attributeIndex: the function's input index per vertex channel, -1 when it
    // does not read the channel; vertexBufferBase: buffer arguments plus constant buffers.
    GpuProgramMetal(MTLFunction* function, std::string name, const int8_t (&attributeIndex)[kMetalVertexChannels],
                    int32_t vertexBufferBase);
    // A program of the stage without a function yet (unsupported until one is set).
    explicit GpuProgramMetal(int stage);
    ~GpuProgramMetal() override;

    MTLFunction* GetFunction() const { return m_Function; }
    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    int GetStage() const { return m_Stage; }
    int GetAttributeIndex(int channel) const { return m_AttributeIndex[channel]; }
    int32_t GetVertexBufferBase() const { return m_VertexBufferBase; }

    // Compiles the source and takes the named function; logs the compiler's error or the missing
    // entry point and leaves the program unsupported. False on failure.
    bool CreateFromShadeFormSource(MTLDevice& device, const char* entryPoint, const char* source, size_t sourceLength);

private:
    void SetFunction(MTLFunction* function);

    MTLFunction* m_Function = nullptr;
    std::string m_Name;
    int m_Stage = kMetalStageVertex;
    int8_t m_AttributeIndex[kMetalVertexChannels];
    int32_t m_VertexBufferBase = 0;
};

// The program for Metal program data (types 23 vertex, 24 fragment): a little-endian u32 source
// offset, the zero-terminated entry-point name from byte 4, the source from the offset to the end.
// Data whose offset does not lie inside it gives a program without a function. Made under the
// GfxDevice label.
GpuProgramMetal* CreateGpuProgramMetal(MTLDevice& device, int programType, const uint8_t* data, size_t size);
// Prints a source line by line (each line cut at 1023 characters), as compile errors show it.
void PrintMetalShaderSource(const char* source, size_t length);
// The library compiled from the source; the compiler's message and the source printed when it fails.
MTLRef<MTLLibrary> NewMetalLibraryFromSource(MTLDevice& device, const char* source, size_t sourceLength);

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
