#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <cstring>

#include "Platform/Metal/MetalPipelines.h"

GpuProgramMetal::GpuProgramMetal(MTLFunction* function, std::string name, const int8_t (&attributeIndex)[kMetalVertexChannels],
                                 int32_t vertexBufferBase)
    : m_Function(function), m_Name(std::move(name)), m_VertexBufferBase(vertexBufferBase)
{
    m_Kind = kGpuProgramKindMetal;
    m_NotSupported = function == nullptr ? 1 : 0;
    if (m_Function != nullptr)
        m_Function->retain();
    std::memcpy(m_AttributeIndex, attributeIndex, sizeof(m_AttributeIndex));
}

GpuProgramMetal::~GpuProgramMetal()
{
    if (m_Function != nullptr)
        m_Function->release();
}
