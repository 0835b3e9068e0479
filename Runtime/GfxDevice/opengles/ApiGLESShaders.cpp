/*
 * Takes GLSL text through compiling, linking and deletion, and keeps the cached current program in
 * step. The create and link calls do not look at the outcome; CheckShader and CheckProgram ask for
 * it, log the driver's message and delete a failed object. A graphics program goes through
 * CreateShader, CheckShader, CreateProgram, LinkProgram and CheckProgram in that order, while a
 * compute program is linked as it is created. Deletion overwrites the caller's id with a marker
 * that the delete calls and CreateProgram skip.
 */
#include <vector>
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const char* StageName(int stage)
{
    static const char* const kNames[6] = {"vertex shader", "tessellation control shader", "tessellation evaluation shader",
                                          "geometry shader", "fragment shader", "compute shader"};
    return stage >= 0 && stage < 6 ? kNames[stage] : "unknown shader";
}

constexpr uint32_t kDeletedName = 0xFFFFFFFFu;
} // namespace

// The null length array means source must end in a zero byte. GL copies the text, so the caller
// may free it on return. Status is left to CheckShader, since asking for it can make the driver
// wait for the compile.
uint32_t GLESApiLayer::CreateShader(int stage, const char* source)
{
    const GLuint shader = TAVIX_GL_CHECK(glCreateShader(GetGLShaderStage(stage)));
    TAVIX_GL_CHECK(glShaderSource(shader, 1, &source, nullptr));
    TAVIX_GL_CHECK(glCompileShader(shader));
    return shader;
}

bool GLESApiLayer::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    TAVIX_GL_CHECK(glGetShaderiv(shader, GL_COMPILE_STATUS, &status));
    if (status == 1)
        return true;
    GLint logLength = 0;
    TAVIX_GL_CHECK(glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength));
    if (logLength != 0)
    {
        // The zeroed extra byte keeps the text terminated whatever the driver writes: a length of
        // 120 gives 121 chars.
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        TAVIX_GL_CHECK(glGetShaderInfoLog(shader, logLength, nullptr, log.data()));
        GLint sourceLength = 0;
        TAVIX_GL_CHECK(glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength));
        if (sourceLength > 0)
        {
            // The text is read back from GL because only the shader id is at hand here, and the
            // stage is likewise recovered from GL's type.
            std::vector<char> source(static_cast<size_t>(sourceLength) + 1, '\0');
            TAVIX_GL_CHECK(glGetShaderSource(shader, sourceLength, nullptr, source.data()));
            GLint type = 0;
            TAVIX_GL_CHECK(glGetShaderiv(shader, GL_SHADER_TYPE, &type));
            const int stage = GetShaderStageFromGL(static_cast<uint32_t>(type));
            ConsolePrintf("-------- Shader compilation failed\n");
            ConsolePrintLongText(source.data(), -1);
            ConsolePrintf("-------- failed compiling:\n%s\n", StageName(stage));
        }
        ConsolePrintf("%s\n", log.data());
    }
    else
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    DeleteShader(shader);
    return false;
}

// A shader still attached to a program is only flagged by GL and lives on until the program lets
// go of it, so deleting right after a link is fine.
void GLESApiLayer::DeleteShader(uint32_t& shader)
{
    if (shader != 0 && shader != kDeletedName)
        TAVIX_GL_CHECK(glDeleteShader(shader));
    shader = kDeletedName;
}

// Attaches but does not link, which leaves the caller room to bind attribute locations first.
// Absent stages are passed as 0, and a shader that failed CheckShader is skipped in the same way.
uint32_t GLESApiLayer::CreateProgram(uint32_t vertex, uint32_t control, uint32_t evaluation, uint32_t geometry, uint32_t fragment)
{
    const GLuint program = TAVIX_GL_CHECK(glCreateProgram());
    if (program == 0)
        return 0;
    // The hint takes effect at the next link, so it has to be set before LinkProgram.
    if (GetGraphicsCaps().gles.setProgramBinaryHint && glProgramParameteri != nullptr)
        TAVIX_GL_CHECK(glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1));
    for (uint32_t shader : {vertex, control, evaluation, geometry, fragment})
    {
        if (shader != 0 && shader != kDeletedName)
            TAVIX_GL_CHECK(glAttachShader(program, shader));
    }
    return program;
}

// No ids are filtered here as they are in CreateProgram, so compute must be a live shader. The
// link result still has to be read with CheckProgram.
uint32_t GLESApiLayer::CreateComputeProgram(uint32_t compute)
{
    const GLuint program = TAVIX_GL_CHECK(glCreateProgram());
    TAVIX_GL_CHECK(glAttachShader(program, compute));
    TAVIX_GL_CHECK(glLinkProgram(program));
    return program;
}

void GLESApiLayer::LinkProgram(uint32_t program)
{
    TAVIX_GL_CHECK(glLinkProgram(program));
}

bool GLESApiLayer::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    TAVIX_GL_CHECK(glGetProgramiv(program, GL_LINK_STATUS, &status));
    if (status == 1)
        return true;
    GLint logLength = 0;
    TAVIX_GL_CHECK(glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength));
    if (logLength != 0)
    {
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        TAVIX_GL_CHECK(glGetProgramInfoLog(program, logLength, nullptr, log.data()));
        ErrorString(Format("-------- GLSL link error: %s\n\n", log.data()));
    }
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

void GLESApiLayer::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kDeletedName)
        return;
    // GL keeps a program alive while it is current, so it is released first. Clearing the cached
    // name also matters because GL may give the same number to a later program.
    if (currentProgram == program)
    {
        currentProgram = 0;
        currentProgramIsTessellation = 0;
        TAVIX_GL_CHECK(glUseProgram(0));
    }
    TAVIX_GL_CHECK(glDeleteProgram(program));
    program = kDeletedName;
}
