/*
 * Follows GLSL source on its way to a running program: split into stages, patched, its uniform
 * names and attribute locations worked out, then compiled, linked, reflected into a parameter
 * layout and fed from property sheets. The first four tests work on strings alone and need no
 * device. The others use the fixture's MakeProgram to build a real program and Bind to make it
 * current with a sheet's values, then read the outcome from GL, the layout or the captured log.
 * The last ones cover failed compiles and links, and the destruction of a program in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexAttributesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

TEST(GlslStageSplitting, StagesGetTheSharedTextAndShortBlocksAreAbsent)
{
    const char* source = "#version 300 es\nuniform vec4 shared;\n#ifdef VERTEX\nvoid main(){}\n#endif\n"
                         "#ifdef FRAGMENT\nout vec4 c;\n#endif\n#ifdef HULL\n\n#endif\n";
    GlslStageTexts texts;
    SplitGlslStages(source, std::strlen(source), texts);
    // The shared text keeps its last newline and the block starts with the one after its #ifdef,
    // which gives the empty line in between; the newline before #endif is dropped.
    EXPECT_EQ(texts.vertex, "#version 300 es\nuniform vec4 shared;\n\nvoid main(){}");
    EXPECT_EQ(texts.fragment, "#version 300 es\nuniform vec4 shared;\n\nout vec4 c;");
    EXPECT_TRUE(texts.hull.empty()) << "a block of two characters is no stage";
    EXPECT_TRUE(texts.geometry.empty()) << "no block, however long the shared text";
    EXPECT_TRUE(texts.domain.empty());
}

TEST(GlslStageSplitting, FragmentPrecisionAndAdrenoPatches)
{
    const core::string text = "#version 300 es\n#extension GL_EXT_x : enable\nout vec4 c;";
    // ES fragment shaders have no default float precision, so a float output would not compile
    // without this line. It must follow #version, which has to come first, and #extension, which
    // has to precede other code. The third argument chooses highp or mediump.
    EXPECT_EQ(PatchGlslFragmentText(text, kGLESContextES30, true, false),
              "#version 300 es\n#extension GL_EXT_x : enable\nprecision highp float;\nout vec4 c;");
    // Both searches must give offset 45: the new line begins exactly where the first declaration
    // stood, and the text before it is unchanged in length.
    EXPECT_EQ(PatchGlslFragmentText(text, kGLESContextES30, false, false).find("precision mediump float;\nout"),
              text.find("out"));
    const core::string declared = "#version 300 es\nprecision mediump float;\nout vec4 c;";
    EXPECT_EQ(PatchGlslFragmentText(declared, kGLESContextES30, true, false), declared) << "no second precision line";
    EXPECT_EQ(PatchGlslFragmentText(text, kGLESContextGL32, true, false), text) << "desktop levels need none";
    // The define goes on the second line because #version must stay ahead of it.
    EXPECT_EQ(ApplyAdrenoPatch("#version 300 es\nvoid main(){}"), "#version 300 es\n#define TAVIX_ADRENO_ES3 1\nvoid main(){}");
}

TEST(GlslReflection, UniformNames)
{
    // A uniform as GL reports it (name, size, type), followed by what the parser should make of
    // it. An arraySize of 0 means no array, and the last three fields go unread when the name is
    // not taken.
    struct Case
    {
        const char* name;
        int size;
        uint32_t type;
        bool taken;
        const char* parsed;
        int arraySize;
        uint32_t parsedType;
    };
    // GL reports an array once, under its [0] name, so another index is refused, as are gl_
    // built-ins and a name with nothing before the bracket. Matrices behind an hlslcc_mtx prefix
    // arrive as vec4 arrays and are counted back: 8 vectors in _Bones at 4 per matrix make an
    // array of 2, while 4 for tavix_MatrixV or 3 for _Rot make a single matrix, so arraySize is 0.
    const Case cases[] = {
        {"_Color", 1, GL_FLOAT_VEC4, true, "_Color", 0, GL_FLOAT_VEC4},
        {"_Lights[0]", 4, GL_FLOAT_VEC4, true, "_Lights", 4, GL_FLOAT_VEC4},
        {"_Lights[1]", 1, GL_FLOAT_VEC4, false, "", 0, 0},
        {"gl_DepthRange.near", 1, GL_FLOAT, false, "", 0, 0},
        {"hlslcc_mtx4x4tavix_MatrixV[0]", 4, GL_FLOAT_VEC4, true, "tavix_MatrixV", 0, GL_FLOAT_MAT4},
        {"hlslcc_mtx4x4_Bones[0]", 8, GL_FLOAT_VEC4, true, "_Bones", 2, GL_FLOAT_MAT4},
        {"hlslcc_mtx3x3_Rot[0]", 3, GL_FLOAT_VEC4, true, "_Rot", 0, GL_FLOAT_MAT3},
        {"hlslcc_zcmp_ShadowMap", 1, GL_SAMPLER_2D_SHADOW, true, "_ShadowMap", 0, GL_SAMPLER_2D_SHADOW},
        {"[0]", 2, GL_FLOAT, false, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        ReflectedUniformName out;
        EXPECT_EQ(ParseReflectedUniformName(c.name, c.size, c.type, out), c.taken) << c.name;
        if (!c.taken)
            continue;
        EXPECT_EQ(out.name, c.parsed) << c.name;
        EXPECT_EQ(out.arraySize, c.arraySize) << c.name;
        EXPECT_EQ(out.glType, c.parsedType) << c.name;
    }
    ReflectedUniformName out;
    EXPECT_FALSE(ParseReflectedUniformName("_Lights[1]", 1, GL_FLOAT_VEC4, out));
    // Apart from being refused, a non-zero index raises this flag, which the table above does not
    // look at.
    EXPECT_TRUE(out.unsupportedArray);
}

TEST(GlslAttributeBinding, OneLocationPerChannelWhateverTheNames)
{
    // The mask has one bit per vertex channel found in the text. A location of -1 means the name
    // must not be bound at all.
    struct Case
    {
        const char* text;
        uint32_t mask;
        std::vector<std::pair<std::string, int>> locations;
    };
    // Locations are packed in channel order, whatever the gaps: mask 0b1011 has bits 0, 1 and 3,
    // and in_TEXCOORD0 on bit 3 gets location 2, the next free one. in_TANGENT0, alone on bit 7,
    // gets location 0.
    const Case cases[] = {
        // Two names of channel 0 share its location; the normal keeps location 1.
        {"in vec4 _glesVertex; in vec4 in_POSITION0; in vec3 in_NORMAL0;", 0b11u,
         {{"_glesVertex", 0}, {"in_POSITION0", 0}, {"_glesNormal", -1}, {"in_NORMAL0", 1}}},
        {"in vec4 in_POSITION0; in vec3 in_NORMAL0; in vec2 in_TEXCOORD0;", 0b1011u,
         {{"in_POSITION0", 0}, {"in_NORMAL0", 1}, {"in_TEXCOORD0", 2}}},
        {"in vec4 in_TANGENT0;", 0x80u, {{"in_TANGENT0", 0}}},
    };
    for (const Case& c : cases)
    {
        GlslAttributeBinding bindings[kGLESVertexAttributeNameCount];
        int count = 0;
        // Starts as true so that the check below proves the function clears it.
        bool tooMany = true;
        EXPECT_EQ(ComputeGlslAttributeBindings(c.text, 15, bindings, &count, &tooMany), c.mask) << c.text;
        EXPECT_FALSE(tooMany);
        for (const auto& [name, location] : c.locations)
        {
            // Stays -1 when no binding carries the name, which is what _glesNormal expects, as the
            // text does not mention it.
            int found = -1;
            for (int i = 0; i < count; ++i)
                found = name == bindings[i].name ? bindings[i].location : found;
            EXPECT_EQ(found, location) << c.text << " " << name;
        }
    }
    GlslAttributeBinding bindings[kGLESVertexAttributeNameCount];
    int count = 0;
    bool tooMany = false;
    // With room for only two locations the third name is dropped: the mask stays 0b11, two
    // bindings are written and the flag is raised. The names stand here without declarations, so
    // their mere presence in the text is enough.
    EXPECT_EQ(ComputeGlslAttributeBindings("in_POSITION0 in_NORMAL0 in_COLOR0", 2, bindings, &count, &tooMany), 0b11u);
    EXPECT_TRUE(tooMany);
    EXPECT_EQ(count, 2);
}

using GpuProgramsGLES = ProgramGLESTest;

TEST_F(GpuProgramsGLES, ReflectionFillsTheLayout)
{
    // Each uniform contributes to the output, because GL lists only active ones and the linker may
    // remove those that have no effect.
    TestProgramGLES& p = MakeProgram(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 glstate_matrix_mvp;
uniform mat3 _Rot;
uniform vec3 _Offsets[2];
uniform float _Scale;
uniform int _Mode;
out vec4 v;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v = vec4(_Rot * (_Offsets[0] + _Offsets[1]) * _Scale, float(_Mode)); }
#endif
#ifdef FRAGMENT
in vec4 v;
uniform sampler2D _MainTex;
uniform samplerCube _Cube;
out vec4 fragColor;
void main() { fragColor = v * texture(_MainTex, v.xy) + texture(_Cube, v.xyz); }
#endif
)");
    ASSERT_TRUE(p.program->IsSupported());
    const GpuProgramParamLayout& layout = *p.layout();
    // _Scale and _Mode are the two scalars, the _Offsets array counts as one vector whatever its
    // length, and _Rot is the matrix. glstate_matrix_mvp is not counted, since it goes into a
    // built-in slot.
    EXPECT_EQ(layout.m_ScalarCount, 2);
    EXPECT_EQ(layout.m_VectorCount, 1);
    EXPECT_EQ(layout.m_MatrixCount, 1);
    ASSERT_EQ(layout.m_TextureParams.size(), 2u);
    EXPECT_GE(layout.m_BuiltinMatrices[0].index, 0) << "the MVP went into its slot";
    bool sawArray = false;
    for (const ValueParameter& v : layout.m_ValueParams)
    {
        // Looked up by name id, because the order in which GL lists uniforms is not fixed.
        if (v.nameID == ShaderPropertyID("_Offsets").index)
        {
            sawArray = true;
            EXPECT_EQ(v.arraySize, 2);
            EXPECT_EQ(v.columnCount, 3);
        }
        if (v.nameID == ShaderPropertyID("_Mode").index)
        {
            EXPECT_EQ(v.dataType, kShaderParamInt);
        }
    }
    EXPECT_TRUE(sawArray);
    int dims[2] = {layout.m_TextureParams[0].dimension, layout.m_TextureParams[1].dimension};
    // Sorted for the same reason: either sampler may come first. 2 belongs to the sampler2D and 4
    // to the samplerCube.
    std::sort(dims, dims + 2);
    EXPECT_EQ(dims[0], 2);
    EXPECT_EQ(dims[1], 4);
    EXPECT_TRUE(Device().IsShaderActive(1) == false) << "not bound yet";
}

TEST_F(GpuProgramsGLES, ArraysOfVec3AndIntsReachGLAndTheShadowSkipsRepeats)
{
    TestProgramGLES& p = MakeProgram(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec3 _Offsets[3];
uniform vec4 _Tint;
uniform int _Mode;
out vec4 fragColor;
void main() { fragColor = vec4(_Offsets[0] + _Offsets[1] + _Offsets[2], float(_Mode)) * _Tint; }
#endif
)");
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    // The sheet stores four floats per element, but a vec3 array is uploaded with three. The 99s
    // expose a missed repack: copied as it stands, element 2 would start at the seventh float and
    // read 6, 99, 7 where 7, 8, 9 belongs.
    const Vector4f offsets[3] = {Vector4f(1, 2, 3, 99), Vector4f(4, 5, 6, 99), Vector4f(7, 8, 9, 99)};
    sheet.SetArrayProperty(ShaderPropertyID("_Offsets"), kShaderPropVector, offsets, sizeof(Vector4f), 3);
    sheet.SetVector(ShaderPropertyID("_Tint"), Vector4f(1, 1, 1, 1), 0);
    // Set as a float although the shader declares an int, so the upload has to convert it; GL must
    // report 3 below.
    sheet.SetFloat(ShaderPropertyID("_Mode"), 0, 3.0f);
    Bind(p, sheet);
    EXPECT_TRUE(Device().IsShaderActive(1));
    EXPECT_TRUE(NoGLError());

    using GetUniformfv = void (*)(GLuint, GLint, GLfloat*);
    const auto getUniform = reinterpret_cast<GetUniformfv>(ResolveGLFunction("glGetUniformfv"));
    ASSERT_NE(getUniform, nullptr);
    const GLuint gl = p.glsl()->GetGLProgram();
    float third[4] = {};
    getUniform(gl, Api().glGetUniformLocation(gl, "_Offsets[2]"), third);
    EXPECT_EQ(third[0], 7.0f) << "elements repacked from 16 bytes to 12";
    EXPECT_EQ(third[2], 9.0f);
    GLint mode = 0;
    Api().glGetUniformiv(gl, Api().glGetUniformLocation(gl, "_Mode"), &mode);
    EXPECT_EQ(mode, 3);

    // The same float4 again: no GL call; a new value: one.
    static int calls = 0;
    static decltype(GLESApiLayer::glUniform4fv) real = nullptr;
    // The counter and the saved pointer are static because the replacement has to be a plain
    // function pointer, and a lambda with captures does not convert to one. Both are assigned
    // afresh here, as statics would keep their values if the test ran again in the same process.
    real = Api().glUniform4fv;
    calls = 0;
    Api().glUniform4fv = [](GLint location, GLsizei count, const GLfloat* values) {
        ++calls;
        real(location, count, values);
    };
    Bind(p, sheet);
    // _Tint is the program's only vec4, so it alone can reach glUniform4fv; _Offsets and _Mode go
    // through other entry points and do not disturb the count.
    EXPECT_EQ(calls, 0);
    sheet.SetVector(ShaderPropertyID("_Tint"), Vector4f(0.5f, 1, 1, 1), 0);
    Bind(p, sheet);
    EXPECT_EQ(calls, 1);
    // Put back so that later calls through the layer go straight to GL again.
    Api().glUniform4fv = real;
}

TEST_F(GpuProgramsGLES, ApplyShaderPropertiesWritesOnlyTheSheetsValues)
{
    TestProgramGLES& p = MakeProgram(kSolidColorProgram);
    ShaderPropertySheet empty(MemoryLabel::Shader);
    // Makes the program current without giving _Color a value, so the colour read back later can
    // only come from ApplyShaderProperties.
    Bind(p, empty);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1), 0);
    // There is no second Bind: the values go to the program already in use. 0.75 is exact in
    // binary, so the comparison below needs no tolerance.
    Device().ApplyShaderProperties(sheet);
    using GetUniformfv = void (*)(GLuint, GLint, GLfloat*);
    const auto getUniform = reinterpret_cast<GetUniformfv>(ResolveGLFunction("glGetUniformfv"));
    const GLuint gl = p.glsl()->GetGLProgram();
    float color[4] = {};
    getUniform(gl, Api().glGetUniformLocation(gl, "_Color"), color);
    EXPECT_EQ(color[2], 0.75f);
}

TEST_F(GpuProgramsGLES, CompileAndLinkFailuresLeaveTheProgramUnsupported)
{
    {
        ConsoleCapture console;
        LogCapture log;
        // `nope` is undeclared, so the vertex stage fails while the fragment stage is valid.
        TestProgramGLES& p = MakeProgram("#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = nope; }\n#endif\n"
                                         "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
                                         "Broken/Vertex");
        // A failed compile still yields a program object, so callers have to ask IsSupported and
        // cannot rely on null.
        ASSERT_NE(p.program, nullptr);
        EXPECT_FALSE(p.program->IsSupported());
        const std::string text = console.Text();
        EXPECT_NE(text.find("-------- Shader compilation failed"), std::string::npos);
        EXPECT_NE(text.find("-------- failed compiling:\nvertex shader"), std::string::npos);
        EXPECT_NE(text.find("Note: Creation of internal variant of shader 'Broken/Vertex' failed."), std::string::npos);
    }
    {
        ConsoleCapture console;
        LogCapture log;
        // The fragment stage reads a varying the vertex stage never writes: compiles, fails to link.
        TestProgramGLES& p = MakeProgram("#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                                         "#ifdef FRAGMENT\nin vec3 missing;\nout vec4 c;\nvoid main() { c = vec4(missing, 1.0); }\n#endif\n");
        EXPECT_FALSE(p.program->IsSupported());
        EXPECT_EQ(log.CountContaining("-------- GLSL link error:"), 1u);
        // Both stages compiled, but after the failed link no GL program is kept and the name reads
        // 0.
        EXPECT_EQ(p.glsl()->GetGLProgram(), 0u);
    }
    // Nothing to compile: no GL objects, and the program says it cannot draw.
    for (const char* source : {"", " \n\t\r\n  "})
    {
        // A new capture for each source, so the warning must appear exactly once per program.
        // Whitespace alone counts as empty, just like no text at all.
        ConsoleCapture console;
        TestProgramGLES& empty = MakeProgram(source, "Empty/Source");
        ASSERT_NE(empty.program, nullptr);
        EXPECT_FALSE(empty.program->IsSupported()) << "[" << source << "]";
        EXPECT_EQ(empty.glsl()->GetGLProgram(), 0u);
        EXPECT_EQ(console.Count("Warning: Shader 'Empty/Source' has an empty program source, marking as unsupported.\n"), 1u)
            << console.Text();
    }
}

TEST_F(GpuProgramsGLES, CheckingTheBoundProgramsFailedLinkUnbindsIt)
{
    GLESApiLayer& api = Api();
    // The first argument is the stage, 0 for vertex and 4 for fragment. CreateProgram takes 0 for
    // each stage that is absent, which is why two shaders are attached below.
    uint32_t vertex = api.CreateShader(0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    uint32_t fragment = api.CreateShader(4, "#version 300 es\nprecision mediump float;\nin vec3 missing;\nout vec4 c;\nvoid main() { c = vec4(missing, 1.0); }\n");
    ASSERT_TRUE(api.CheckShader(vertex));
    ASSERT_TRUE(api.CheckShader(fragment));
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    GLint attached = 0;
    // Confirms that both stages really are attached, so the link fails over the unwritten varying
    // and not over a missing shader.
    api.glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
    api.LinkProgram(program);
    api.UseProgram(program, false); // GL refuses an unlinked program, the cache records it all the same
    LogCapture log;
    // The handle is passed by reference and overwritten with 0xFFFFFFFF on failure. As this
    // program was also recorded as current, the record has to return to 0; GL may hand out the
    // same name again, and a stale record could make a new program look bound already.
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_EQ(api.currentProgram, 0u);
    EXPECT_EQ(program, 0xFFFFFFFFu);
    // The shaders are still the caller's to delete after the failed link; DeleteShader overwrites
    // the handle in the same way.
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    EXPECT_EQ(vertex, 0xFFFFFFFFu);
    // Reads the error left by using an unlinked program, so that it does not turn up in a later
    // error check.
    static_cast<void>(api.glGetError()); // the refused use
}

TEST_F(GpuProgramsGLES, DestroyingTheCurrentProgramClearsIt)
{
    TestProgramGLES& p = MakeProgram(kSolidColorProgram);
    Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
    // Shows that the program was current to begin with; without this the null check after the
    // destruction could pass for the wrong reason.
    ASSERT_EQ(Device().GetCurrentProgram(), p.glsl());
    Device().DestroyGpuProgram(p.program);
    // Cleared so that nothing reaching the program through p touches it after its destruction.
    p.program = nullptr;
    EXPECT_EQ(Device().GetCurrentProgram(), nullptr);
    EXPECT_FALSE(Device().IsShaderActive(1));
}
