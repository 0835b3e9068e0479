#pragma once

// A compiled GPU program of one stage, made by the device (CreateGpuProgram, under
// MemoryLabel::GfxDevice) and destroyed by it (DestroyGpuProgram). The program kinds and their
// parameter layouts arrive with GPU program creation.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
};
