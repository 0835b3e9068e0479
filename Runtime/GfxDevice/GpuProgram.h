#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class GpuProgramParamLayout;

// Kinds a program reports (the device accepts only its own kind).
enum GpuProgramKind : int32_t
{
    kGpuProgramKindNone = -1,
    kGpuProgramKindGLSL = 6, // one program of the vertex and fragment stages
};
// Pass stages a program may sit in (0 is never stored).
constexpr int kGpuProgramStageVertex = 1;
constexpr int kGpuProgramStageFragment = 2;

// A compiled GPU program of one stage, made by the device (CreateGpuProgram, under
// MemoryLabel::GfxDevice) and destroyed by it (DestroyGpuProgram). A program that failed to build
// stays alive but unsupported; the shader then treats its variant as unavailable.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t GetKind() const { return m_Kind; }
    // Clean-up paths pass programs through this; it answers its argument.
    static GpuProgram* Self(GpuProgram* program) { return program; }

protected:
    int32_t m_Kind = kGpuProgramKindNone;
    uint8_t m_NotSupported = 0;
    uint8_t m_SecondFlag = 0;
    int32_t m_Reserved = 1;
    int32_t m_BackEndSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// What program creation fills besides the program: the parameter layout, the vertex-channel mask the
// program reads (bit per channel) and the shader name used in messages (null: "<unknown>").
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    // Made on first request, owned by the output until taken.
    GpuProgramParamLayout& CreateParams();
    uint32_t& CreateChannelMask();
    GpuProgramParamLayout* GetParams() const { return m_Params; }
    const uint32_t* GetChannelMask() const { return m_ChannelMask; }
    // Hands the layout to the caller (it then deletes it with MemoryLabel::GfxDevice).
    GpuProgramParamLayout* TakeParams();

    const char* shaderName = nullptr;

private:
    GpuProgramParamLayout* m_Params = nullptr;
    uint32_t* m_ChannelMask = nullptr;
};

// Program creation by type for the device's renderer (the body of CreateGpuProgram): GLSL types 2-8
// become GLES programs on GLES renderers when the caps list the type; other platforms' types and type
// 25 give null silently; unknown types log an error and give null.
GpuProgram* CreateGpuProgramOfType(int rendererKind, int programType, const core::string& source,
                                   CreateGpuProgramOutput& output);
// The shader runtime's variant destructor; a device's DestroySubProgram runs it once the device no
// longer uses the variant (defined with the variants, in Runtime/Materials).
namespace ShadeForm
{
class SubProgram;
}
void DeleteShadeFormSubProgram(ShadeForm::SubProgram* subProgram);

// For the shader loader: whether the current device cannot run programs of the type.
bool IsGpuProgramTypeUnsupported(int programType);
