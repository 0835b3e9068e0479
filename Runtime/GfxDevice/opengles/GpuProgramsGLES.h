#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"

class GfxDeviceGLES;
class GLESApiLayer;
struct DeviceStateGLES;

// The stage texts of one combined GLSL source: the "#ifdef VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN" and
// "HULL" blocks, each with the shared text outside the blocks in front (the last three only when their
// block holds more than two characters), trimmed of blanks, tabs and line breaks.
struct GlslStageTexts
{
    core::string vertex, fragment, geometry, domain, hull;
};
void SplitGlslStages(const char* source, size_t length, GlslStageTexts& out);

// The fragment text as compiled on the OpenGL ES levels: a default float precision after the
// "#version"/"#extension" header when the text declares none; the Adreno define when asked.
core::string PatchGlslFragmentText(const core::string& text, int contextLevel, bool highpFloat, bool adreno);
core::string ApplyAdrenoPatch(const core::string& text);

// What reflection makes of one active uniform's name, array size and GL type: the parameter name with
// the "hlslcc_mtx<c>x<r>" and "hlslcc_zcmp" prefixes and the "[0]" of arrays removed, the array size
// (0: not an array), the type (a matrix type for vec4-array matrices). False for names the engine
// does not take ("gl_" names, array elements other than the first: error set to the message).
struct ReflectedUniformName
{
    core::string name;
    int arraySize = 0;
    uint32_t glType = 0;
    bool vec4ArrayMatrix = false;
    bool unsupportedArray = false;
};
bool ParseReflectedUniformName(const char* name, int arraySize, uint32_t glType, ReflectedUniformName& out);

// The attribute location of every input name the vertex text mentions: one location per channel, the
// channels in order (0, 1, 2 ... for the channels present), so that draws feed each channel's stream
// at its location. Returns the channel mask; locations of channels beyond maxAttribs are not bound.
struct GlslAttributeBinding
{
    const char* name;
    int location;
};
uint32_t ComputeGlslAttributeBindings(const core::string& vertexText, int maxAttribs, GlslAttributeBinding* out,
                                      int* outCount, bool* tooMany);

// Fills the layout from a linked GL program (bound): uniform blocks, values, samplers; with compute,
// images, storage blocks and their "<name>_counter" atomic counters.
void ReflectProgramGLES(GLESApiLayer& api, uint32_t program, GpuProgramParamLayout& layout);

// Binds a GL program for the device (marks the built-in matrices dirty).
void SetProgramState(DeviceStateGLES& state, uint32_t program, bool isTessellation, int patchVertices);

// The GPU program of the GLES device: one linked GL program built from a combined GLSL text, with its
// layout filled by reflection and a shadow copy of the uniform values last sent.
class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(int programType, const char* source, size_t length, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    virtual GlslGpuProgramGLES* GetGLESProgram() { return this; }

    uint32_t GetGLProgram() const { return m_Program; }
    // Stages 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    bool HasStage(int stage) const { return stage >= 0 && stage < 6 && m_StageFlags[stage] != 0; }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int GetPatchVertices() const { return m_PatchVertices; }
    UniformValueCache& GetUniformCache() { return m_UniformCache; }

    // Binds the program and applies a parameter block written by the layout.
    void ApplyParameters(GfxDeviceGLES& device, const GpuProgramParamLayout& layout, const uint8_t* stream);

private:
    bool CompileAndLink(GLESApiLayer& api, const GlslStageTexts& texts, uint32_t& channelMask);
    void Reflect(GLESApiLayer& api, GpuProgramParamLayout& layout);
    const uint8_t* ApplyValueList(GLESApiLayer& api, DeviceStateGLES& state, const dynamic_array<ValueParameter>& params,
                                  uint32_t cacheBase, int constantBufferEntry, const uint8_t* position);

    UniformValueCache m_UniformCache;
    dynamic_array<uint8_t> m_Scratch;
    uint32_t m_Shaders[6] = {};
    uint8_t m_StageFlags[6] = {};
    uint32_t m_Program = 0;
    int32_t m_GeometryInputTopology = 0;
    int32_t m_PatchVertices = 0;
};
