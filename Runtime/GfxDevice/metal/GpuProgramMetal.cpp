/*
 * Turns shader source into Metal functions and keeps one function per program, together with its
 * stage and vertex input indices. CreateGpuProgramMetal unpacks a data block, makes a program that
 * starts out unsupported and hands it the source to compile. The compile step goes through
 * NewMetalLibraryFromSource, looks up the entry point and stores the function through SetFunction,
 * which holds the program's reference. Failure shows in m_NotSupported and the console, so callers
 * still receive a program object.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
constexpr size_t kSourceOffsetBytes = 4;
// A line of 1500 characters prints its first 1023 and the rest is dropped; the next line still
// starts after the newline.
constexpr size_t kMaxPrintedLine = 1023;
} // namespace

GpuProgramMetal::GpuProgramMetal(MTLFunction* function, std::string name, const int8_t (&attributeIndex)[kMetalVertexChannels],
                                 int32_t vertexBufferBase)
    : m_Name(std::move(name)), m_VertexBufferBase(vertexBufferBase)
{
    m_Kind = kGpuProgramKindMetal;
    // A null function has no type to ask, so it counts as vertex stage here and is marked
    // unsupported below.
    m_Stage = function != nullptr && function->functionType() == MTLFunctionType::Fragment ? kMetalStageFragment : kMetalStageVertex;
    SetFunction(function);
    m_NotSupported = function == nullptr ? 1 : 0;
    std::memcpy(m_AttributeIndex, attributeIndex, sizeof(m_AttributeIndex));
}

GpuProgramMetal::GpuProgramMetal(int stage) : m_Stage(stage), m_VertexBufferBase(kMetalChunkVertexBufferBase)
{
    m_Kind = kGpuProgramKindMetal;
    m_NotSupported = 1;
    // Vertex programs map channel c to input c, so channel 3 reads input 3; fragment programs read
    // no vertex channels and get -1 throughout.
    for (int channel = 0; channel < kMetalVertexChannels; ++channel)
        m_AttributeIndex[channel] = stage == kMetalStageVertex ? static_cast<int8_t>(channel) : int8_t{-1};
}

GpuProgramMetal::~GpuProgramMetal()
{
    SetFunction(nullptr);
}

// Retains the new function before releasing the old one, so passing the function already held
// cannot free it in between. Null just drops the reference, which is how the destructor uses it.
void GpuProgramMetal::SetFunction(MTLFunction* function)
{
    if (function != nullptr)
        function->retain();
    if (m_Function != nullptr)
        m_Function->release();
    m_Function = function;
}

void PrintMetalShaderSource(const char* source, size_t length)
{
    size_t start = 0;
    while (start < length)
    {
        // The search is bounded by the length, so the source needs no terminating zero.
        const char* end = static_cast<const char*>(std::memchr(source + start, '\n', length - start));
        const size_t lineEnd = end != nullptr ? static_cast<size_t>(end - source) : length;
        const size_t shown = std::min(lineEnd - start, kMaxPrintedLine);
        ConsolePrintf("%.*s\n", static_cast<int>(shown), source + start);
        // Steps past the newline. Without one, start becomes length + 1 and the loop ends; "a\n"
        // prints one line, with no empty line after it.
        start = lineEnd + 1;
    }
}

MTLRef<MTLLibrary> NewMetalLibraryFromSource(MTLDevice& device, const char* source, size_t sourceLength)
{
    MTLError error;
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::adopt(device.newLibraryWithSource(std::string(source, sourceLength), &error));
    // A message can come with a usable library, as warnings do. It is printed too, and the library
    // is still returned.
    if (!library || !error.localizedDescription.empty())
    {
        ConsolePrintf("%s\n%s\n\n", error.localizedDescription.empty() ? "<unknown>" : error.localizedDescription.c_str(),
                      error.localizedFailureReason.c_str());
        PrintMetalShaderSource(source, sourceLength);
    }
    return library;
}

bool GpuProgramMetal::CreateFromShadeFormSource(MTLDevice& device, const char* entryPoint, const char* source, size_t sourceLength)
{
    if (MetalShaderDebugLogging)
    {
        ConsolePrintf("CreateFromShadeFormSource %p\n", static_cast<void*>(this));
        PrintMetalShaderSource(source, sourceLength);
    }
    // Set before compiling, so that each early return leaves the program unsupported; it is
    // cleared once a function is in place.
    m_NotSupported = 1;
    MTLRef<MTLLibrary> library = NewMetalLibraryFromSource(device, source, sourceLength);
    if (!library)
        return false;
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::adopt(library->newFunctionWithName(entryPoint));
    // SetFunction takes its own reference, because the local one ends with this call. A missing
    // entry point passes null and so drops a function set earlier.
    SetFunction(function.get());
    if (!function)
    {
        ConsolePrintf("Metal: Failed to get shader entry point '%s'\n", entryPoint);
        return false;
    }
    m_NotSupported = 0;
    return true;
}

GpuProgramMetal* CreateGpuProgramMetal(MTLDevice& device, int programType, const uint8_t* data, size_t size)
{
    // Any type other than the vertex one is treated as fragment.
    const int stage = programType == kGpuProgramTypeMetalVertex ? kMetalStageVertex : kMetalStageFragment;
    GpuProgramMetal* program = TAVIX_NEW(GpuProgramMetal, MemoryLabel::GfxDevice, stage);
    if (data == nullptr || size < kSourceOffsetBytes)
        return program;
    // Assembled byte by byte, so neither the data's alignment nor the host's byte order matters:
    // bytes 16, 1, 0, 0 give 272.
    const uint32_t sourceOffset = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                  (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    // The offset must lie inside the data and past the name's first byte; the name ends at its zero or
    // at the source, whichever comes first.
    if (sourceOffset >= size || sourceOffset <= kSourceOffsetBytes)
        return program;
    const char* name = reinterpret_cast<const char*>(data + kSourceOffsetBytes);
    const size_t nameLength = strnlen(name, sourceOffset - kSourceOffsetBytes);
    // The copy supplies the terminating zero when the name fills the whole gap: with offset 16 it
    // may take all 12 bytes from 4 to 15.
    const std::string entryPoint(name, nameLength);
    program->CreateFromShadeFormSource(device, entryPoint.c_str(), reinterpret_cast<const char*>(data + sourceOffset), size - sourceOffset);
    return program;
}
