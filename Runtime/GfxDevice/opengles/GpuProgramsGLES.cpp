/*
 * Turns GLSL source into linked GL programs and feeds them their parameters. The constructor
 * splits the source by stage, patches, compiles and links it, makes the program current and
 * reflects its uniforms, blocks, textures and buffers into a parameter layout. ApplyParameters
 * later walks a byte stream written against that layout, so the order of parameters in the layout
 * is a contract between both sides. Plain uniforms go through a per-program shadow copy that drops
 * repeated uploads, while block members go to the constant buffer set. The device methods at the
 * end keep the current program and layout in the device state and start these walks.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VertexAttributesGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// A carriage return is not in this set, so Trim leaves one at the end of a text in place.
constexpr const char* kTrimmed = " \n\t";
// Must differ from the other negative entries: ApplyValueList takes those as a constant buffer
// that the set does not hold and skips its values, while this one sends them to plain uniforms.
constexpr int kTopLevelEntry = -2; // values of the top level, not of a constant buffer

core::string Trim(const core::string& text)
{
    // A text made up of nothing but these characters gives an empty string. CompileAndLink relies
    // on that, since an empty stage text means that the stage is absent.
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == core::string::npos)
        return core::string();
    const size_t last = text.find_last_not_of(kTrimmed);
    return text.substr(first, last - first + 1);
}

// Where the "#version"/"#extension" header of a stage text ends.
size_t HeaderEnd(const core::string& text)
{
    size_t at = 0;
    for (;;)
    {
        // Blank space is skipped before each directive and also after the last one, so the result
        // is the start of the first line that is not a header. For "#version 300 es\nvoid main()"
        // it is 16, the position of "void". A comment line ends the header, even with another
        // directive below it.
        while (at < text.size() && std::strchr(" \t\r\n\v\f", text[at]) != nullptr)
            ++at;
        if (text.compare(at, 4, "#ext") != 0 && text.compare(at, 4, "#ver") != 0)
            return at;
        const size_t lineEnd = text.find('\n', at);
        if (lineEnd == core::string::npos)
            return text.size();
        at = lineEnd + 1;
    }
}

const char* ShaderNameOf(const CreateGpuProgramOutput& output)
{
    // The name goes to a "%s" format, where a null pointer would be undefined behaviour.
    return output.shaderName != nullptr ? output.shaderName : "<unknown>";
}

bool IsMatrixType(uint32_t type)
{
    switch (type)
    {
    case GL_FLOAT_MAT2: case GL_FLOAT_MAT3: case GL_FLOAT_MAT4:
    case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT2x4: case GL_FLOAT_MAT3x2:
    case GL_FLOAT_MAT3x4: case GL_FLOAT_MAT4x2: case GL_FLOAT_MAT4x3:
        return true;
    default:
        return false;
    }
}

// Columns and rows of a GL matrix type (GL_FLOAT_MATcxr: c columns, r rows).
void MatrixShape(uint32_t type, int& columns, int& rows)
{
    switch (type)
    {
    case GL_FLOAT_MAT2: columns = 2; rows = 2; return;
    case GL_FLOAT_MAT3: columns = 3; rows = 3; return;
    case GL_FLOAT_MAT4: columns = 4; rows = 4; return;
    case GL_FLOAT_MAT2x3: columns = 2; rows = 3; return;
    case GL_FLOAT_MAT2x4: columns = 2; rows = 4; return;
    case GL_FLOAT_MAT3x2: columns = 3; rows = 2; return;
    case GL_FLOAT_MAT3x4: columns = 3; rows = 4; return;
    case GL_FLOAT_MAT4x2: columns = 4; rows = 2; return;
    case GL_FLOAT_MAT4x3: columns = 4; rows = 3; return;
    default: columns = rows = 0; return;
    }
}

// Inverse of MatrixShape. Both arguments must lie in 2 to 4, because they index the table without
// a check; ParseReflectedUniformName tests them first. Four columns and three rows read
// kTypes[2][1], which is GL_FLOAT_MAT4x3.
uint32_t MatrixTypeOf(int columns, int rows)
{
    static const uint32_t kTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                          {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                          {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    return kTypes[columns - 2][rows - 2];
}

// Texture dimension of a sampler type, 0 for types the engine does not bind.
int SamplerDimension(uint32_t type)
{
    switch (type)
    {
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
        return 2;
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D:
        return 3;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return 4;
    case GL_SAMPLER_2D_ARRAY:
        return 5;
    case 0x9009: // GL_SAMPLER_CUBE_MAP_ARRAY
        return 6;
    default:
        return 0;
    }
}

bool IsImageType(uint32_t type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return true;
    default: return false;
    }
}

// Wider than SamplerDimension: the shadow and integer 2D array samplers count as samplers although
// their dimension is 0. AddValueOrTextureParam recognises them here and then leaves without giving
// them a texture unit.
bool IsSamplerType(uint32_t type)
{
    return SamplerDimension(type) != 0 || type == GL_SAMPLER_2D_ARRAY_SHADOW || type == GL_INT_SAMPLER_2D_ARRAY || type == GL_UNSIGNED_INT_SAMPLER_2D_ARRAY;
}

// Value parameters by type: data type and column count; false for types that are not plain values.
bool ValueTypeOf(uint32_t type, int& dataType, int& columns)
{
    switch (type)
    {
    case GL_FLOAT: dataType = kShaderParamFloat; columns = 1; return true;
    case GL_FLOAT_VEC2: dataType = kShaderParamFloat; columns = 2; return true;
    case GL_FLOAT_VEC3: dataType = kShaderParamFloat; columns = 3; return true;
    case GL_FLOAT_VEC4: dataType = kShaderParamFloat; columns = 4; return true;
    case GL_INT: dataType = kShaderParamInt; columns = 1; return true;
    case GL_INT_VEC2: dataType = kShaderParamInt; columns = 2; return true;
    case GL_INT_VEC3: dataType = kShaderParamInt; columns = 3; return true;
    case GL_INT_VEC4: dataType = kShaderParamInt; columns = 4; return true;
    case GL_BOOL: dataType = kShaderParamBool; columns = 1; return true;
    case GL_BOOL_VEC2: dataType = kShaderParamBool; columns = 2; return true;
    case GL_BOOL_VEC3: dataType = kShaderParamBool; columns = 3; return true;
    case GL_BOOL_VEC4: dataType = kShaderParamBool; columns = 4; return true;
    case GL_UNSIGNED_INT: dataType = kShaderParamUInt; columns = 1; return true;
    case GL_UNSIGNED_INT_VEC2: dataType = kShaderParamUInt; columns = 2; return true;
    case GL_UNSIGNED_INT_VEC3: dataType = kShaderParamUInt; columns = 3; return true;
    case GL_UNSIGNED_INT_VEC4: dataType = kShaderParamUInt; columns = 4; return true;
    // The outputs are left untouched on this path, so a caller must initialise them if it reads
    // them after a false result.
    default: return false;
    }
}

// Scratch memory for converted values: the stack below 2000 bytes, the heap above.
class ConversionBuffer
{
public:
    // A request of exactly 1999 bytes still fits the local array, and 2000 goes to the heap. The
    // memory is not cleared in either case, so a caller that leaves gaps between its values has to
    // zero it first.
    explicit ConversionBuffer(size_t bytes)
    {
        if (bytes > sizeof(m_Local))
            m_Heap = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    }
    ~ConversionBuffer()
    {
        if (m_Heap != nullptr)
            TAVIX_FREE(MemoryLabel::TempAlloc, m_Heap);
    }
    // The destructor frees m_Heap, so a copy would free the same block twice. Pointers from As()
    // are valid for as long as the buffer object lives.
    ConversionBuffer(const ConversionBuffer&) = delete;
    ConversionBuffer& operator=(const ConversionBuffer&) = delete;
    template <class T>
    T* As() { return reinterpret_cast<T*>(m_Heap != nullptr ? m_Heap : m_Local); }

private:
    // Callers view these bytes as floats or 32-bit integers, which a plain byte array would not be
    // aligned for.
    alignas(16) uint8_t m_Local[1999];
    uint8_t* m_Heap = nullptr;
};

void UploadMatrix(GLESApiLayer& api, ConstantBufferSetGLES& buffers, const ValueParameter& p, uint32_t count,
                  const float* data, int entry)
{
    // Such a matrix is declared in the shader as an array of vectors. GL rejects glUniformMatrix
    // calls on a vector uniform, so the same floats are sent as 3 or 4 vectors per matrix.
    const bool vec4Array = (p.flags & kParamFlagVec4Array) != 0;
    if (p.rowCount == 3 && p.columnCount == 3)
    {
        ConversionBuffer buffer(36u * count);
        float* packed = buffer.As<float>();
        for (uint32_t m = 0; m < count; ++m)
        {
            // Drops the fourth float of each column and the whole fourth column. For matrix 1,
            // column 2, the 12 bytes move from float 24 of the input to float 15 of the packed
            // copy.
            for (int column = 0; column < 3; ++column)
                std::memcpy(packed + m * 9 + column * 3, data + m * 16 + column * 4, 12);
        }
        if (entry >= 0)
        {
            buffers.SetBytes(entry, static_cast<uint32_t>(p.index), packed, 36u * count);
        }
        else if (vec4Array)
            TAVIX_GL_CHECK(api.glUniform3fv(p.index, static_cast<GLsizei>(3 * count), packed));
        else
            TAVIX_GL_CHECK(api.glUniformMatrix3fv(p.index, static_cast<GLsizei>(count), GL_FALSE, packed));
    }
    else if (p.rowCount == 4 && p.columnCount == 4)
    {
        if (entry >= 0)
            buffers.SetBytes(entry, static_cast<uint32_t>(p.index), data, 64u * count);
        else if (vec4Array)
            TAVIX_GL_CHECK(api.glUniform4fv(p.index, static_cast<GLsizei>(4 * count), data));
        else
            TAVIX_GL_CHECK(api.glUniformMatrix4fv(p.index, static_cast<GLsizei>(count), GL_FALSE, data));
    }
}
} // namespace

void SplitGlslStages(const char* source, size_t length, GlslStageTexts& out)
{
    const core::string text(source, length);
    // The two strings take turns as input and output, so that no call writes into the text it is
    // reading. After the fifth call, remainder holds what belongs to no stage, and this common
    // part goes in front of every stage that is present.
    core::string remainder, next;
    const core::string vertex = ExtractDefineBlocks("VERTEX", text, &remainder);
    const core::string fragment = ExtractDefineBlocks("FRAGMENT", remainder, &next);
    const core::string geometry = ExtractDefineBlocks("GEOMETRY", next, &remainder);
    const core::string domain = ExtractDefineBlocks("DOMAIN", remainder, &next);
    const core::string hull = ExtractDefineBlocks("HULL", next, &remainder);
    const core::string& common = remainder;
    out.vertex = Trim(common + vertex);
    out.fragment = Trim(common + fragment);
    // The optional stages are tested before the common text is added. Without the test, a shader
    // with no geometry block would get a geometry text made of common code alone, and
    // CompileAndLink would try to build that stage. A block of up to two characters, such as two
    // line breaks, counts as absent.
    out.geometry = geometry.size() > 2 ? Trim(common + geometry) : core::string();
    out.domain = domain.size() > 2 ? Trim(common + domain) : core::string();
    out.hull = hull.size() > 2 ? Trim(common + hull) : core::string();
}

core::string ApplyAdrenoPatch(const core::string& text)
{
    // GLSL wants #version ahead of everything but blanks and comments, and #extension ahead of
    // other code, so the define goes in right after that header and not at the top of the text.
    const size_t split = HeaderEnd(text);
    return text.substr(0, split) + "#define TAVIX_ADRENO_ES3 1\n" + text.substr(split);
}

core::string PatchGlslFragmentText(const core::string& text, int contextLevel, bool highpFloat, bool adreno)
{
    core::string result = text;
    // Fragment shaders in GLSL ES have no default precision for float, and a float declared
    // without one fails to compile. Desktop levels are left alone, and so is a text that already
    // holds either of the two statements.
    if (IsGLESLevel(contextLevel) && text.find("precision highp float") == core::string::npos &&
        text.find("precision mediump float") == core::string::npos)
    {
        const size_t split = HeaderEnd(text);
        result = text.substr(0, split) + (highpFloat ? "precision highp float" : "precision mediump float") + ";\n" +
                 text.substr(split);
    }
    // Runs on the result and looks for the header end again, so the define lands between the
    // header and any precision line added above.
    if (adreno)
        result = ApplyAdrenoPatch(result);
    return result;
}

// Turns the name GL reports into the name the engine uses, and corrects type and array size on the
// way. False means that no parameter is to be added; out.unsupportedArray then separates an array
// that deserves an error message from a name that is simply skipped, such as a built-in "gl_" one.
bool ParseReflectedUniformName(const char* rawName, int arraySize, uint32_t glType, ReflectedUniformName& out)
{
    out = ReflectedUniformName{};
    if (rawName == nullptr || std::strncmp(rawName, "gl_", 3) == 0)
        return false;
    core::string name = rawName;
    out.glType = glType;
    if (name.compare(0, 10, "hlslcc_mtx") == 0 && name.size() >= 13)
    {
        // The prefix is ten characters, followed by the column digit, a separator and the row
        // digit, and the real name starts at 13. A vec4 uniform "hlslcc_mtx4x4foo[0]" of size 4
        // becomes type GL_FLOAT_MAT4 with size 4 / 4 = 1. With size 8 it would be an array of two
        // matrices.
        const int columns = name[10] - '0', rows = name[12] - '0';
        if (columns >= 2 && columns <= 4 && rows >= 2 && rows <= 4)
        {
            out.glType = MatrixTypeOf(columns, rows);
            arraySize /= rows;
            out.vec4ArrayMatrix = true;
        }
        name.erase(0, 13);
        // A single matrix still carries the index of the vector array it was declared as. Taking
        // it off here keeps "foo[0]" with one matrix from being treated as an array below; it ends
        // up as "foo" with array size 0.
        if (arraySize == 1 && name.size() >= 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.erase(name.size() - 3);
    }
    bool endsWithIndex = false;
    const bool isArray = IsArrayParameterName(name.c_str(), static_cast<int>(name.size()), arraySize, &endsWithIndex);
    if (isArray || name.find('[') != core::string::npos)
    {
        if (!endsWithIndex)
        {
            out.name = name;
            out.unsupportedArray = true;
            return false;
        }
        // Removes the closing index, three characters long as in "[0]", so the parameter is found
        // by its bare name. An arraySize of 0 in the other branch marks a parameter that is not an
        // array.
        name.erase(name.size() - 3);
        out.arraySize = arraySize;
    }
    else
    {
        out.arraySize = 0;
        if (name.compare(0, 11, "hlslcc_zcmp") == 0)
            name.erase(0, 11);
    }
    out.name = name;
    return !out.name.empty();
}

// Gives the mentioned vertex inputs dense locations. The search is on plain text, so a name inside
// a comment or a longer identifier counts as well. The out array needs room for
// kGLESVertexAttributeNameCount entries, as two names of one channel produce two entries with the
// same location.
uint32_t ComputeGlslAttributeBindings(const core::string& vertexText, int maxAttribs, GlslAttributeBinding* out,
                                      int* outCount, bool* tooMany)
{
    bool mentioned[kGLESVertexAttributeNameCount] = {};
    uint32_t mask = 0;
    for (int i = 0; i < kGLESVertexAttributeNameCount; ++i)
    {
        if (vertexText.find(kGLESVertexAttributeNames[i].name) != core::string::npos)
        {
            mentioned[i] = true;
            mask |= 1u << kGLESVertexAttributeNames[i].channel;
        }
    }
    // One location per channel present, in channel order; every name of a channel shares it, so that
    // no stream reaches an input of another channel.
    int count = 0;
    uint32_t boundMask = 0;
    *tooMany = false;
    for (int i = 0; i < kGLESVertexAttributeNameCount; ++i)
    {
        if (!mentioned[i])
            continue;
        const int channel = kGLESVertexAttributeNames[i].channel;
        // The location is the number of lower channels in use. With channels 0, 1 and 3 mentioned
        // the mask is binary 1011; channel 3 keeps the bits below it, 0011, and gets location 2.
        const int location = __builtin_popcount(mask & ((1u << channel) - 1u));
        if (location >= maxAttribs)
        {
            *tooMany = true;
            break;
        }
        out[count++] = {kGLESVertexAttributeNames[i].name, location};
        // Collected apart from mask, so that the caller learns of the channels that really got a
        // location. Those cut off by maxAttribs stay out of the result.
        boundMask |= 1u << channel;
    }
    *outCount = count;
    return boundMask;
}

// Makes a program current and must run before any glUniform call, since those write to whichever
// program is current. Both the constructor and ApplyParameters go through it.
void SetProgramState(DeviceStateGLES& state, uint32_t program, bool isTessellation, int patchVertices)
{
    GLESApiLayer& api = *state.api;
    // The patch size is state of the GL context and not of the program, so it is set even when the
    // early return below finds the program already in use.
    if (isTessellation && GetGraphicsCaps().hasTessellation)
        api.SetPatchVertices(patchVertices);
    if (api.currentProgram == program && api.stateCacheValid)
        return; // its uniforms, the per-object matrices among them, are still in place
    api.UseProgram(program, isTessellation);
    // Uniform values belong to a program, so the matrices sent to the previous one are not in this
    // one. Marking all three dirty makes them due again.
    state.dirtyMatrices = kWorldMatrixDirty | kViewMatrixDirty | kProjectionMatrixDirty;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(int, const char* source, size_t length, CreateGpuProgramOutput& output)
    : m_Scratch(MemoryLabel::Shader)
{
    m_Kind = kGpuProgramKindGLSL;
    // Unsupported until the last line of the constructor clears it, so every early return leaves
    // an object that reports itself as not usable.
    m_NotSupported = 1;
    // Nothing to compile is no program: the variant must not pass for one that draws.
    if (source == nullptr || std::all_of(source, source + length, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
    {
        ConsolePrintf("Warning: Shader '%s' has an empty program source, marking as unsupported.\n", ShaderNameOf(output));
        return;
    }
    GLESApiLayer* api = gGLESApi;
    if (api == nullptr || gDeviceStateGLES == nullptr)
        return;

    GlslStageTexts texts;
    SplitGlslStages(source, length, texts);
    uint32_t& channelMask = output.CreateChannelMask();
    if (!CompileAndLink(*api, texts, channelMask))
    {
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", ShaderNameOf(output));
        return;
    }
    // Reflection assigns texture units with glUniform1i, which needs this program to be current.
    // The call therefore has to stay between the link and Reflect.
    SetProgramState(*gDeviceStateGLES, m_Program, m_StageFlags[4] != 0, m_PatchVertices);
    GpuProgramParamLayout& layout = output.CreateParams();
    Reflect(*api, layout);
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
        GetRealGfxDevice().UpdateConstantBuffer(cb.nameID, cb.size, nullptr);
    // Built from the finished layout, one slot for each value parameter by index. It must follow
    // Reflect, because ApplyValueList finds a shadow slot through the parameter's position in the
    // layout.
    BuildUniformValueCache(m_UniformCache, layout);
    // Reflection hands out one unit per texture parameter, so the size of the list is the number
    // of units needed. Using exactly the maximum is allowed. The linked program is kept on this
    // path and released by the destructor.
    if (static_cast<int>(layout.m_TextureParams.size()) > GetGraphicsCaps().maxTextureUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      ShaderNameOf(output));
        return;
    }
    m_NotSupported = 0;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GLESApiLayer* api = gGLESApi;
    if (api == nullptr)
        return;
    for (uint32_t& shader : m_Shaders)
    {
        // Slots are 0 for stages that were never created and for those that CheckShader rejected,
        // so a shader is not deleted a second time here.
        if (shader != 0)
            api->DeleteShader(shader);
    }
    api->DeleteProgram(m_Program);
}

// Two numberings meet here. m_Shaders and m_StageFlags use 1 vertex, 2 fragment, 3 geometry, 4
// hull and 5 domain, while CreateShader takes 0 vertex, 1 hull, 2 domain, 3 geometry and 4
// fragment. On false, the shaders already created stay in m_Shaders for the destructor.
bool GlslGpuProgramGLES::CompileAndLink(GLESApiLayer& api, const GlslStageTexts& texts, uint32_t& channelMask)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((!texts.geometry.empty() && !caps.hasGeometryShaders) ||
        ((!texts.hull.empty() || !texts.domain.empty()) && !caps.hasTessellation))
        return false;

    if (!caps.hasVertexTextures &&
        (texts.vertex.find("texture2D") != core::string::npos || texts.vertex.find("tex2D") != core::string::npos))
    {
        // Slot 1 stays 0 on this path, and the test below turns that into a failed build.
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
    }
    else
    {
        const core::string vertex = caps.gles.isAdreno ? ApplyAdrenoPatch(texts.vertex) : texts.vertex;
        m_Shaders[1] = api.CreateShader(0, vertex.c_str());
    }
    if (!texts.fragment.empty())
    {
        const core::string fragment =
            PatchGlslFragmentText(texts.fragment, caps.glesContextLevel, caps.gles.hasHighpFragmentFloat, caps.gles.isAdreno);
        m_Shaders[2] = api.CreateShader(4, fragment.c_str());
    }
    if (!texts.geometry.empty())
        m_Shaders[3] = api.CreateShader(3, texts.geometry.c_str());
    if (!texts.hull.empty())
        m_Shaders[4] = api.CreateShader(1, texts.hull.c_str());
    if (!texts.domain.empty())
        m_Shaders[5] = api.CreateShader(2, texts.domain.c_str());

    // A vertex shader is required. The loop goes on after a failure, so that every rejected handle
    // is cleared and each broken stage is checked, not just the first.
    bool compiled = m_Shaders[1] != 0;
    for (int i = 1; i < 6; ++i)
    {
        if (m_Shaders[i] != 0 && !api.CheckShader(m_Shaders[i]))
        {
            m_Shaders[i] = 0; // deleted by the check
            compiled = false;
        }
    }
    if (!compiled)
        return false;

    // Arguments follow the pipeline order: vertex, hull, domain, geometry, fragment. Absent stages
    // are passed as 0.
    m_Program = api.CreateProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
    if (m_Program == 0)
        return false;
    // glBindAttribLocation takes effect at the next link, so the bindings have to be made between
    // CreateProgram and LinkProgram.
    GlslAttributeBinding bindings[kGLESVertexAttributeNameCount];
    int bindingCount = 0;
    bool tooMany = false;
    channelMask |= ComputeGlslAttributeBindings(texts.vertex, caps.maxVertexAttribs, bindings, &bindingCount, &tooMany);
    for (int i = 0; i < bindingCount; ++i)
        TAVIX_GL_CHECK(api.glBindAttribLocation(m_Program, static_cast<GLuint>(bindings[i].location), bindings[i].name));
    if (tooMany)
        ErrorString(Format("Shader uses too many vertex attributes for this platform (max is %i)", caps.maxVertexAttribs));
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        // Zero is the mark for no program: ApplyParameters returns at once when it sees it.
        m_Program = 0;
        return false;
    }

    // Flags are written after a successful link and share the slot numbers of m_Shaders. Slot 4,
    // the hull stage, is the one that decides whether SetProgramState treats the program as
    // tessellated.
    m_StageFlags[1] = m_StageFlags[2] = 1;
    m_StageFlags[3] = texts.geometry.empty() ? 0 : 1;
    m_StageFlags[4] = texts.hull.empty() ? 0 : 1;
    m_StageFlags[5] = texts.domain.empty() ? 0 : 1;
    if (m_StageFlags[4] != 0)
    {
        // This query is valid on a linked program that has a hull stage. The answer is kept so
        // that SetProgramState can set the patch size without asking GL again.
        GLint vertices = 0;
        TAVIX_GL_CHECK(api.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices));
        m_PatchVertices = vertices;
    }
    if (m_StageFlags[3] != 0)
    {
        GLint type = 0;
        TAVIX_GL_CHECK(api.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type));
        switch (type)
        {
        case GL_POINTS: m_GeometryInputTopology = kPrimitivePoints; break;
        case GL_LINES: m_GeometryInputTopology = kPrimitiveLines; break;
        case GL_LINE_STRIP: m_GeometryInputTopology = kPrimitiveLineStrip; break;
        case GL_TRIANGLES: m_GeometryInputTopology = kPrimitiveTriangles; break;
        case GL_TRIANGLE_STRIP: m_GeometryInputTopology = kPrimitiveTriangleStrip; break;
        default:
            LogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0, TAVIX_LOG_FILE, __LINE__,
                       kLogModeError | kLogModeNoStackTrace, 0, 0, 0);
            // The link succeeded, so the program object still exists and has to be released here.
            // Zeroing the member keeps the destructor from passing on a name that is already
            // deleted.
            api.DeleteProgram(m_Program);
            m_Program = 0;
            return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::Reflect(GLESApiLayer& api, GpuProgramParamLayout& layout)
{
    ReflectProgramGLES(api, m_Program, layout);
}

namespace
{
// GL counts the terminating zero in the size it is given, so longer names are cut to 1023
// characters. The buffers have one spare byte beyond that.
constexpr GLsizei kMaxReflectedName = 1024;

// An atomic counter found through its uniform, kept until the storage block of the same name.
struct ReflectedCounter
{
    // The id of the name without its "_counter" suffix, which makes it directly comparable with
    // the id of a storage block's name.
    int32_t nameID;
    int binding;
    int offset;
};

// What one program's reflection keeps between its stages.
struct ProgramReflection
{
    // The references tie this object to one ReflectProgramGLES call; it must not outlive it.
    GLESApiLayer& api;
    const uint32_t program;
    GpuProgramParamLayout& layout;
    const bool uniformBuffers;
    const bool compute;
    // Indexed by GL's atomic counter buffer index, so each active buffer adds exactly one entry,
    // in query order.
    std::vector<int> counterBufferBindings;
    std::vector<ReflectedCounter> counters;
};

void ReflectUniformBlocks(ProgramReflection& r)
{
    GLESApiLayer& api = r.api;
    char name[kMaxReflectedName + 1];
    // Starts from an empty list because members refer to their block by number. Block i is
    // recorded with i and bound to binding point i, and ReflectUniform later passes GL's own block
    // index as the constant buffer of a member. This is why the blocks have to be reflected before
    // the uniforms.
    r.layout.m_ConstantBuffers.clear();
    GLint blocks = 0;
    TAVIX_GL_CHECK(api.glGetProgramiv(r.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks));
    FastPropertyName drawCallInfo;
    drawCallInfo.Init("TavixDrawCallInfo");
    for (GLint i = 0; i < blocks; ++i)
    {
        GLsizei length = 0;
        name[0] = '\0';
        TAVIX_GL_CHECK(api.glGetActiveUniformBlockName(r.program, static_cast<GLuint>(i), kMaxReflectedName, &length, name));
        GLint size = 0;
        TAVIX_GL_CHECK(api.glGetActiveUniformBlockiv(r.program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size));
        const int index = r.layout.AddConstantBuffer(name, size, i, kCBWrittenWithLayout);
        ConstantBufferParameter& cb = r.layout.m_ConstantBuffers[static_cast<size_t>(index)];
        // Blocks for instancing are recognised by name: one exact name, compared by its id, or
        // anything that starts with the 15 characters of "TavixInstancing".
        if (cb.nameID == drawCallInfo.index || std::strncmp(name, "TavixInstancing", 15) == 0)
            cb.bindingMode = kCBInstancing;
        TAVIX_GL_CHECK(api.glUniformBlockBinding(r.program, static_cast<GLuint>(i), static_cast<GLuint>(i)));
    }
}

void ReflectCounterBufferBindings(ProgramReflection& r)
{
    GLESApiLayer& api = r.api;
    GLint counterBuffers = 0;
    TAVIX_GL_CHECK(api.glGetProgramInterfaceiv(r.program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &counterBuffers));
    for (GLint i = 0; i < counterBuffers; ++i)
    {
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = -1;
        TAVIX_GL_CHECK(api.glGetProgramResourceiv(r.program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property, 1, nullptr,
                                                  &binding));
        r.counterBufferBindings.push_back(binding);
    }
}

// An atomic counter uniform: "<buffer name>_counter" counts for the storage block of that name.
void AddAtomicCounter(ProgramReflection& r, const char* name, GLint counterBuffer, GLint offset)
{
    const size_t nameLength = std::strlen(name);
    constexpr size_t kSuffix = 8; // "_counter"
    // A uniform "particles_counter" is kept under the id of "particles". The strict length test
    // drops a name that is nothing but the suffix, and the index test drops a counter whose buffer
    // is unknown. Dropped counters produce no parameter.
    if (nameLength > kSuffix && std::strcmp(name + nameLength - kSuffix, "_counter") == 0 && counterBuffer >= 0 &&
        static_cast<size_t>(counterBuffer) < r.counterBufferBindings.size())
    {
        const core::string base(name, nameLength - kSuffix);
        FastPropertyName counterName;
        counterName.Init(base.c_str());
        r.counters.push_back({counterName.index, r.counterBufferBindings[static_cast<size_t>(counterBuffer)], offset});
    }
}

// A plain uniform as a matrix, vector or texture parameter (the sampler given its unit here).
void AddValueOrTextureParam(ProgramReflection& r, const char* name, GLint size, GLenum type, GLint location, int constantBuffer)
{
    GpuProgramParamLayout& layout = r.layout;
    ReflectedUniformName parsed;
    if (!ParseReflectedUniformName(name, size, type, parsed))
    {
        if (parsed.unsupportedArray)
            ErrorString(Format("GLSL: unsupported array parameter '%s'", name));
        return;
    }
    const char* paramName = parsed.name.c_str();
    int dataType = 0, columns = 0;
    if (IsMatrixType(parsed.glType))
    {
        int rows = 0;
        MatrixShape(parsed.glType, columns, rows);
        layout.AddMatrixParam(paramName, location, parsed.arraySize, kShaderParamFloat, rows, columns, constantBuffer, nullptr,
                              parsed.vec4ArrayMatrix ? kParamFlagVec4Array : 0);
    }
    else if (ValueTypeOf(parsed.glType, dataType, columns))
    {
        layout.AddVectorParam(paramName, location, parsed.arraySize, dataType, columns, constantBuffer, nullptr);
    }
    else if (IsSamplerType(parsed.glType))
    {
        const int dimension = SamplerDimension(parsed.glType);
        if (dimension == 0)
            return;
        // Units are handed out in the order samplers are found: the first gets 0, the next 1. The
        // value is stored in the program itself, so it is set once here and does not have to be
        // repeated when the program is used.
        const int unit = static_cast<int>(layout.m_TextureParams.size());
        TAVIX_GL_CHECK(r.api.glUniform1i(location, unit));
        layout.AddTextureParam(paramName, unit, -1, dimension, nullptr);
    }
}

void ReflectUniform(ProgramReflection& r, GLuint index)
{
    GLESApiLayer& api = r.api;
    char name[kMaxReflectedName + 1];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    name[0] = '\0';
    TAVIX_GL_CHECK(api.glGetActiveUniform(r.program, index, kMaxReflectedName, &length, &size, &type, name));
    if (std::strncmp(name, "gl_", 3) == 0)
        return;
    GLint location = TAVIX_GL_CHECK(api.glGetUniformLocation(r.program, name));
    int constantBuffer = -1;
    // GL reports -1 for uniforms that live in a block and for atomic counters. The variable is
    // then reused for the offset: a member at byte 64 of block 1 leaves here with location 64 and
    // constantBuffer 1. A counter belongs to no uniform block, so its block index stays negative
    // and leads to the branch below.
    if (location == -1 && r.uniformBuffers)
    {
        TAVIX_GL_CHECK(api.glGetActiveUniformsiv(r.program, 1, &index, GL_UNIFORM_OFFSET, &location));
        TAVIX_GL_CHECK(api.glGetActiveUniformsiv(r.program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &constantBuffer));
        if (constantBuffer < 0 && r.compute)
        {
            // The counter's buffer index is a program-resource query (not one of the ES uniform queries).
            const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
            GLint counterBuffer = -1;
            TAVIX_GL_CHECK(api.glGetProgramResourceiv(r.program, GL_UNIFORM, index, 1, &property, 1, nullptr, &counterBuffer));
            if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
            {
                AddAtomicCounter(r, name, counterBuffer, location);
                return;
            }
        }
    }
    if (r.compute && IsImageType(type))
    {
        // The value of an image uniform is the image unit it was given in the shader, so it is
        // read from the program and not assigned as for samplers.
        GLint unit = 0;
        TAVIX_GL_CHECK(api.glGetUniformiv(r.program, location, &unit));
        ReflectedUniformName parsed;
        if (ParseReflectedUniformName(name, size, type, parsed))
            r.layout.AddUAVParam(parsed.name.c_str(), unit, 0, nullptr);
        return;
    }
    AddValueOrTextureParam(r, name, size, type, location, constantBuffer);
}

// Storage blocks by binding; a counter of the same name rides with its block, the others alone.
void ReflectStorageBlocks(ProgramReflection& r)
{
    GLESApiLayer& api = r.api;
    char name[kMaxReflectedName + 1];
    GLint blocks = 0;
    TAVIX_GL_CHECK(api.glGetProgramInterfaceiv(r.program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks));
    struct ReflectedBlock
    {
        core::string name;
        int binding;
        int counterBinding;
        int counterOffset;
    };
    std::vector<ReflectedBlock> storage;
    for (GLint i = 0; i < blocks; ++i)
    {
        GLsizei length = 0;
        name[0] = '\0';
        TAVIX_GL_CHECK(api.glGetProgramResourceName(r.program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kMaxReflectedName, &length,
                                                    name));
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        TAVIX_GL_CHECK(api.glGetProgramResourceiv(r.program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr,
                                                  &binding));
        ReflectedBlock block{core::string(name), binding, -1, -1};
        FastPropertyName blockName;
        blockName.Init(name);
        for (auto it = r.counters.begin(); it != r.counters.end(); ++it)
        {
            // Each counter is used by one block at most. Erasing it leaves in r.counters just
            // those without a block of their name, which the last loop adds with a buffer binding
            // of -1.
            if (it->nameID == blockName.index)
            {
                block.counterBinding = it->binding;
                block.counterOffset = it->offset;
                r.counters.erase(it);
                break;
            }
        }
        storage.push_back(std::move(block));
    }
    // Blocks enter the layout by rising binding: bindings 3 and 1 are added as 1, then 3. Equal
    // bindings keep the order GL listed them in. The position in m_BufferParams is what the buffer
    // records of a parameter stream refer to.
    std::stable_sort(storage.begin(), storage.end(), [](const ReflectedBlock& a, const ReflectedBlock& b) { return a.binding < b.binding; });
    for (const ReflectedBlock& block : storage)
        r.layout.AddBufferParam(block.name.c_str(), block.binding, nullptr, block.counterBinding, block.counterOffset);
    for (const ReflectedCounter& counter : r.counters)
        r.layout.AddBufferParam(FastPropertyName(counter.nameID).GetName(), -1, nullptr, counter.binding, counter.offset);
}
} // namespace

// The order of the steps matters: uniform blocks before uniforms, since members refer to blocks;
// counter buffers before uniforms, since counters look up their binding; storage blocks last,
// since they collect the counters. Needs the program to be current, because samplers are assigned
// their units on the way.
void ReflectProgramGLES(GLESApiLayer& api, uint32_t program, GpuProgramParamLayout& layout)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ProgramReflection r{api,
                        program,
                        layout,
                        caps.gles.hasUniformBuffers && api.glGetActiveUniformBlockiv != nullptr,
                        caps.hasComputeShaders && api.glGetProgramResourceiv != nullptr,
                        {},
                        {}};
    if (r.uniformBuffers)
        ReflectUniformBlocks(r);
    // Atomic counters are found through their uniforms, kept until the storage blocks of the same name.
    if (r.compute)
        ReflectCounterBufferBindings(r);
    GLint uniforms = 0;
    TAVIX_GL_CHECK(api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms));
    for (GLint i = 0; i < uniforms; ++i)
        ReflectUniform(r, static_cast<GLuint>(i));
    if (r.compute)
        ReflectStorageBlocks(r);
    // Sums up the value parameters, so it has to come after the last one is added.
    layout.ComputeValueBufferSize();
}

// Reads one list of values from the stream and returns the position behind its end mark, where the
// next list begins. Null means that the stream does not fit this layout: without the parameter the
// element size is unknown, so nothing after that point can be found.
const uint8_t* GlslGpuProgramGLES::ApplyValueList(GLESApiLayer& api, DeviceStateGLES& state,
                                                  const dynamic_array<ValueParameter>& params, uint32_t cacheBase,
                                                  int entry, const uint8_t* position)
{
    for (;;)
    {
        uint32_t header = 0;
        std::memcpy(&header, position, 4);
        position += 4;
        // The low half of a header is the parameter index and the high half the number of
        // elements. 0x00020005 means two elements for parameter 5, and with 16 bytes each the next
        // header starts 32 bytes after the data begins.
        const uint32_t index = header & 0xFFFFu;
        if (index == kParamListEnd)
            return position;
        const uint32_t streamCount = header >> 16;
        if (index >= params.size())
            return nullptr; // a block that does not belong to this layout
        const ValueParameter& p = params[index];
        const uint32_t elementSize = p.StreamElementSize();
        const uint8_t* data = position;
        // Advances by what the stream holds, not by the clamped count below. Otherwise a surplus
        // element would be read as the next header. It also comes before every continue, so
        // skipped values are stepped over correctly.
        position += static_cast<size_t>(elementSize) * streamCount;
        // Never more than the parameter holds: the shadow slot and GL both have room for that many.
        const uint32_t count = std::min(streamCount, p.Count());
        if (count == 0 || (entry != kTopLevelEntry && entry < 0))
            continue; // nothing to write, or a constant buffer the set does not hold
        const float* values = reinterpret_cast<const float*>(data);
        // Matrices bypass the shadow copy and are sent each time they appear in a stream.
        if (p.IsMatrix())
        {
            UploadMatrix(api, state.constantBuffers, p, count, values, entry == kTopLevelEntry ? -1 : entry);
            continue;
        }
        const bool isFloat = p.dataType == kShaderParamFloat;
        const uint32_t columns = p.columnCount;
        if (entry != kTopLevelEntry)
        {
            // Constant buffer: one element tight, arrays with a 16-byte stride.
            if (count == 1)
            {
                ConversionBuffer buffer(16);
                float* out = buffer.As<float>();
                for (uint32_t c = 0; c < columns; ++c)
                {
                    if (isFloat)
                        out[c] = values[c];
                    else
                    {
                        // Values travel as floats even for integer and bool parameters. The
                        // conversion cuts towards zero, so 2.7 becomes 2, and the bits of the
                        // integer are copied into the slot. A plain assignment would store the
                        // float pattern of 2, which the shader would read as a very different
                        // integer.
                        const int32_t v = static_cast<int32_t>(values[c]);
                        std::memcpy(&out[c], &v, 4);
                    }
                }
                state.constantBuffers.SetBytes(entry, static_cast<uint32_t>(p.index), out, 4 * columns);
            }
            else
            {
                ConversionBuffer buffer(16u * count);
                float* out = buffer.As<float>();
                // Elements with fewer than four columns leave gaps in their 16 bytes. Clearing
                // first means that zeros reach the constant buffer there and not leftover stack or
                // heap bytes.
                std::memset(out, 0, 16u * count);
                const uint32_t stride = elementSize / 4;
                for (uint32_t e = 0; e < count; ++e)
                {
                    for (uint32_t c = 0; c < columns; ++c)
                    {
                        const float v = values[e * stride + c];
                        // Input and output have different strides: the source steps by the
                        // stream's element size, the target by four floats. Element 1, column 2 is
                        // written to float 6, byte 24.
                        if (isFloat)
                            out[e * 4 + c] = v;
                        else
                        {
                            const int32_t iv = static_cast<int32_t>(v);
                            std::memcpy(&out[e * 4 + c], &iv, 4);
                        }
                    }
                }
                state.constantBuffers.SetBytes(entry, static_cast<uint32_t>(p.index), out, 16u * count);
            }
            continue;
        }

        // Plain uniform: skip the call when the shadow copy already holds these values.
        const uint32_t floats = elementSize / 4 * count;
        // Arrays above 16 four-column elements or 64 narrower ones are not shadowed and go to GL
        // every time.
        const uint32_t limit = columns == 4 ? 16u : 64u;
        const size_t slot = cacheBase + index;
        if (slot < m_UniformCache.offsets.size() && count <= limit)
        {
            float* shadow = m_UniformCache.values.data() + m_UniformCache.offsets[slot];
            // Compares bytes, including any padding in the stream elements. Values that are equal
            // but differ in bits, such as 0.0 and -0.0, cause one more upload, which does no harm.
            // The shadow belongs to the program, as GL's uniform values do, so it stays correct
            // when other programs are used in between.
            if (std::memcmp(shadow, values, floats * 4) == 0)
                continue;
            std::memcpy(shadow, values, floats * 4);
        }
        ConversionBuffer buffer(static_cast<size_t>(count) * columns * 4);
        if (isFloat)
        {
            const float* tight = values;
            // Elements of two or three columns sit four floats apart in the stream, while
            // glUniform2fv and glUniform3fv read them back to back. One and four columns are
            // already tight and are sent from the stream directly.
            if (columns == 2 || columns == 3)
            {
                float* packed = buffer.As<float>();
                for (uint32_t e = 0; e < count; ++e)
                    std::memcpy(packed + e * columns, values + e * 4, columns * 4);
                tight = packed;
            }
            const GLsizei n = static_cast<GLsizei>(count);
            switch (columns)
            {
            case 1: TAVIX_GL_CHECK(api.glUniform1fv(p.index, n, tight)); break;
            case 2: TAVIX_GL_CHECK(api.glUniform2fv(p.index, n, tight)); break;
            case 3: TAVIX_GL_CHECK(api.glUniform3fv(p.index, n, tight)); break;
            default: TAVIX_GL_CHECK(api.glUniform4fv(p.index, n, tight)); break;
            }
        }
        else
        {
            int32_t* ints = buffer.As<int32_t>();
            const uint32_t stride = elementSize / 4;
            for (uint32_t e = 0; e < count; ++e)
            {
                for (uint32_t c = 0; c < columns; ++c)
                    ints[e * columns + c] = static_cast<int32_t>(values[e * stride + c]);
            }
            const GLsizei n = static_cast<GLsizei>(count);
            switch (columns)
            {
            case 1: TAVIX_GL_CHECK(api.glUniform1iv(p.index, n, ints)); break;
            case 2: TAVIX_GL_CHECK(api.glUniform2iv(p.index, n, ints)); break;
            case 3: TAVIX_GL_CHECK(api.glUniform3iv(p.index, n, ints)); break;
            default: TAVIX_GL_CHECK(api.glUniform4iv(p.index, n, ints)); break;
            }
        }
    }
}

// The stream holds, in this order, the top-level values, one list for each constant buffer of the
// layout, the texture parameters and the buffer records. Nothing in it names the sections, so the
// layout has to be the one it was written for.
void GlslGpuProgramGLES::ApplyParameters(GfxDeviceGLES& device, const GpuProgramParamLayout& layout, const uint8_t* stream)
{
    if (m_Program == 0 || stream == nullptr)
        return;
    DeviceStateGLES& state = device.GetState();
    GLESApiLayer& api = device.GetApi();
    SetProgramState(state, m_Program, m_StageFlags[4] != 0, m_PatchVertices);
    state.constantBuffers.ResetBinds();
    const uint8_t* position = ApplyValueList(api, state, layout.m_ValueParams, 0, kTopLevelEntry, stream);
    uint32_t cacheBase = static_cast<uint32_t>(layout.m_ValueParams.size());
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
    {
        if (position == nullptr)
            return;
        // The result may be negative when the set has no such buffer. The list is still walked in
        // that case, because the next buffer's values start behind it.
        const int entry = state.constantBuffers.FindAndSetBind(cb.nameID, cb.bindIndex, static_cast<uint32_t>(cb.size));
        position = ApplyValueList(api, state, cb.params, cacheBase, entry, position);
        // Shadow slots are numbered across the whole layout: with 10 top-level parameters the
        // first buffer's parameters start at 10, and the second's after those. It must advance for
        // skipped buffers too.
        cacheBase += static_cast<uint32_t>(cb.params.size());
    }
    if (position == nullptr)
        return;
    position = ApplyTextureParamsFromBuffer(position, device, 0);
    // Buffer records (parameter index, buffer id) up to -1, each bound read-only at its binding.
    for (;;)
    {
        int32_t index = 0;
        std::memcpy(&index, position, 4);
        if (index == -1)
            break;
        uint32_t buffer = 0;
        std::memcpy(&buffer, position + 4, 4);
        // An index outside the layout binds nothing, but its record still takes up 8 bytes. The
        // end mark is a lone index of 4 bytes without a buffer id.
        if (index >= 0 && static_cast<size_t>(index) < layout.m_BufferParams.size())
            device.BindComputeBufferForRead(buffer, layout.m_BufferParams[static_cast<size_t>(index)].index);
        position += 8;
    }
}

// --- device operations on programs ---

GlslGpuProgramGLES* GfxDeviceGLES::GetCurrentProgram() const
{
    GpuProgram* program = m_State.currentProgram;
    // The kind is tested before the cast, since the state holds a pointer to the base class.
    // Callers get null both for no program and for one of another kind.
    return program != nullptr && program->GetKind() == kGpuProgramKindGLSL ? static_cast<GlslGpuProgramGLES*>(program) : nullptr;
}

GpuProgram* GfxDeviceGLES::CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output)
{
    return CreateGpuProgramOfType(GetRenderer(), programType, source, output);
}

void GfxDeviceGLES::SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const* layouts,
                                             const uint8_t* const* parameterBuffers)
{
    // One GL program carries every stage of the pass; the vertex stage's entry holds it.
    constexpr int kVertexStage = 1;
    GpuProgram* program = programs != nullptr ? programs[kVertexStage] : nullptr;
    const GpuProgramParamLayout* layout = layouts != nullptr ? layouts[kVertexStage] : nullptr;
    if (program == nullptr || program->GetKind() != kGpuProgramKindGLSL || layout == nullptr)
    {
        // Both pointers are cleared together, so ApplyShaderProperties and IsShaderActive see no
        // program until a usable one is set.
        m_State.currentProgram = nullptr;
        m_State.currentParams = nullptr;
        return;
    }
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    m_State.currentProgram = program;
    m_State.currentParams = layout;
    glsl->ApplyParameters(*this, *layout, parameterBuffers != nullptr ? parameterBuffers[kVertexStage] : nullptr);
    // The state borrows these from the layout and the program without owning them, so both objects
    // have to stay alive while they are current.
    m_State.programConstantBuffers = &layout->m_ConstantBuffers;
    m_State.uniformCache = &glsl->GetUniformCache();
}

void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    GlslGpuProgramGLES* program = GetCurrentProgram();
    if (properties.GetPropertyCount() == 0 || program == nullptr || m_State.currentParams == nullptr)
        return;
    // The buffer is a member so that its memory can be reused between calls. It must be emptied
    // first, because ApplyParameters reads from the start and would otherwise apply the previous
    // sheet's values.
    m_ParamByteStream.clear();
    m_State.currentParams->WriteValuesFromSheet(properties, m_ParamByteStream);
    program->ApplyParameters(*this, *m_State.currentParams, m_ParamByteStream.data());
}

bool GfxDeviceGLES::IsShaderActive(int stage)
{
    const GlslGpuProgramGLES* program = GetCurrentProgram();
    return program != nullptr && program->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The state must let go of the program before the base class destroys it, or GetCurrentProgram
    // would read a deleted object. Other programs leave the current one untouched.
    if (program != nullptr && program == m_State.currentProgram)
    {
        m_State.currentProgram = nullptr;
        m_State.currentParams = nullptr;
    }
    GfxDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, int size, const void* data)
{
    m_State.constantBuffers.Update(id, static_cast<uint32_t>(size), data);
}

void GfxDeviceGLES::SetShaderProgramName(GpuProgram* program, const char* name)
{
    // The kind test has to precede the cast below. Unsupported programs are passed over, which
    // covers those whose compile or link failed.
    if (program == nullptr || name == nullptr || !program->IsSupported() || program->GetKind() != kGpuProgramKindGLSL)
        return;
    const uint32_t gl = static_cast<GlslGpuProgramGLES*>(program)->GetGLProgram();
    if (gl != 0)
        SetObjectLabel(m_Api, 2, gl, -1, name);
}
