/*
 * Loads shaders from text descriptions and draws with them on the GLES device. A description goes
 * through the source builder, is serialized to memory and is read back into a new object, so tests
 * work on the loaded form and not on the builder's. The load helpers are free functions and also
 * serve tests that have no device. MaterialsGLESTest sets up the device state and the error
 * shader, and owns whatever passes through Keep until TearDown. DrawWith then takes a material and
 * a mesh, such as the one from MakeQuad, and issues one draw.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

// GLSL texts of the test shaders.
namespace MaterialTestPrograms
{
// Both stages share one text and are picked by the VERTEX and FRAGMENT defines. The output is
// constant magenta, so a draw with it needs no material property.
inline const char* const kError = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0, 0.0, 1.0, 1.0); }\n#endif\n";
inline const char* const kColor = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nout lowp vec4 c;\nvoid main(){ c = _Color; }\n#endif\n";
// Samples with the mesh's uvs as they are, without the texture's scale and offset, and multiplies
// by _Color. With the white defaults of both properties the output is white.
inline const char* const kTexture = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin mediump vec2 in_TEXCOORD0;\n"
                                    "uniform highp mat4 glstate_matrix_mvp;\nout mediump vec2 uv;\n"
                                    "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }\n#endif\n"
                                    "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Color;\n"
                                    "in mediump vec2 uv;\nout lowp vec4 c;\nvoid main(){ c = texture(_MainTex, uv) * _Color; }\n#endif\n";
// Green without keywords, red with RED_ON.
inline const char* const kKeyword = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                    "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                    "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){\n#ifdef RED_ON\n c = vec4(1.0, 0.0, 0.0, 1.0);\n#else\n"
                                    " c = vec4(0.0, 1.0, 0.0, 1.0);\n#endif\n}\n#endif\n";
// The BROKEN variant does not compile on the GLES device: it uses doubles, which GLSL ES lacks. The
// Metal layer's language has them, so the builder (which proves each Metal text) still takes it.
inline const char* const kBrokenVariant = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                          "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                          "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){\n#ifdef BROKEN\n double d = 1.0;\n c = vec4(float(d));\n#else\n"
                                          " c = vec4(0.0, 0.0, 1.0, 1.0);\n#endif\n}\n#endif\n";
// Takes its colour from the mesh's vertex colours, so it needs a COLOR0 stream and no material
// property.
inline const char* const kVertexColor = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\n"
                                        "uniform highp mat4 glstate_matrix_mvp;\nout lowp vec4 color;\n"
                                        "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; color = in_COLOR0; }\n#endif\n"
                                        "#ifdef FRAGMENT\nin lowp vec4 color;\nout lowp vec4 c;\nvoid main(){ c = color; }\n#endif\n";
} // namespace MaterialTestPrograms

// A shader description of one sub-shader with one pass drawing the program, no culling.
inline std::string OnePassShader(const std::string& name, const std::string& properties, const std::string& program,
                                 const std::string& passExtra = "")
{
    // The pieces are pasted in without escaping. properties holds comma-separated objects without
    // the outer brackets, and an empty string gives an empty list. passExtra follows the program
    // value directly, so it must begin with a comma when it is not empty.
    return "{\"name\": \"" + name + "\", \"properties\": [" + properties +
           "], \"subShaders\": [{\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, "
           "\"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0}, \"program\": \"" +
           program + "\"" + passExtra + "}]}]}";
}

inline const char* const kColorProperty = "{\"name\": \"_Color\", \"type\": \"Color\", \"default\": [1, 1, 1, 1]}";
inline const char* const kTextureProperty = "{\"name\": \"_MainTex\", \"type\": \"Texture\", \"default\": \"white\"}";

// A built description as the player gets it: written, read back into a new object and built after load.
inline Shader* LoadBuiltTestShader(ShaderSourceBuildResult& result)
{
    // This object only plays the builder's part. It takes the parsed form and the chunks out of
    // result, which is spent afterwards.
    Shader* built = NewObject<Shader>();
    // The name has to be read before the next line moves parsedForm away.
    built->SetName(result.parsedForm->m_Name.c_str());
    built->SetParsedForm(std::move(result.parsedForm));
    built->SetBuilderProgramChunks(std::move(result.chunks));
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        built->VirtualTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    // Gone before anything is read back, so the loaded shader can get its contents only from the
    // bytes.
    DestroyAndFreeObject(built);
    Shader* shader = NewObject<Shader>();
    {
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::Shader);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        shader->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    // The threaded load step runs before OnAfterLoad, here simply one after the other on the same
    // thread.
    shader->OnAfterLoadThreaded();
    shader->OnAfterLoad(3);
    // The caller owns the shader and has to destroy it or pass it to Keep.
    return shader;
}

// A shader built from its description and loaded as the player does. programs: file name -> GLSL
// text. Null when the description fails.
inline Shader* LoadTestShader(const std::string& description, const std::map<std::string, std::string>& programs)
{
    ShaderSourceBuildResult result;
    core::string error;
    // Stands in for the file system: a name missing from the map returns false, as an unreadable
    // file would. programs is captured by reference, so the reader must not outlive this call.
    const ShaderSourceFileReader readFile = [&programs](const core::string& name, core::string& text) {
        auto found = programs.find(core::ToStd(name));
        if (found == programs.end())
            return false;
        text = core::ToCore(found->second);
        return true;
    };
    if (!BuildShaderFromSource(core::ToCore(description), readFile, result, error))
    {
        // Marks the test as failed with the builder's message but lets it go on, so callers still
        // have to check for null.
        ADD_FAILURE() << error.c_str();
        return nullptr;
    }
    return LoadBuiltTestShader(result);
}

// The GLES device with the shared pass context and a magenta error shader, and the objects a test
// makes destroyed after it.
class MaterialsGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // Without a device the rest of SetUp is skipped, which leaves m_ErrorShader null; TearDown
        // allows for that.
        ASSERT_NE(Start(), nullptr);
        CreateSharedPassContext();
        // With all three matrices at identity, mesh positions are clip coordinates. In the 64x64
        // viewport, -0.5 lands on pixel edge 16 and 0.5 on 48, so MakeQuad covers the middle 32x32
        // pixels.
        Device().SetWorldMatrix(Matrix4x4f::identity);
        Device().SetViewMatrix(Matrix4x4f::identity);
        Device().SetProjectionMatrix(Matrix4x4f::identity);
        Device().SetViewport(RectInt{0, 0, 64, 64});
        // Keep also puts it in m_Objects, so TearDown has to skip it there and destroy it
        // separately.
        m_ErrorShader = Keep(LoadTestShader(OnePassShader("Hidden/TestError", "", "e.glsl"), {{"e.glsl", MaterialTestPrograms::kError}}));
        Shader::SetErrorShader(m_ErrorShader);
    }
    void TearDown() override
    {
        Shader::UpdateAllActiveSubShaders();
        // Newest first, so that a material goes before the shader or texture that was made ahead
        // of it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (*it != m_ErrorShader)
                DestroyAndFreeObject(*it);
        }
        // The error shader outlives every other kept object, and its runtime form is released just
        // before the shader itself is destroyed.
        Shader::ReleaseErrorRuntimeForm();
        if (m_ErrorShader != nullptr)
            DestroyAndFreeObject(m_ErrorShader);
        // Clears the static pointer, so the next test does not find the destroyed shader.
        Shader::SetErrorShader(nullptr);
        m_Objects.clear();
        DestroySharedPassContext();
        // The base fixture came up first in SetUp and so goes down last.
        GfxDeviceGLESTest::TearDown();
    }

    // Returns its argument, so a creating call can be wrapped in place. Null passes through
    // without being stored. Each object may be kept only once, as TearDown destroys every entry.
    template <class T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

    // A quad over the middle of the viewport (x, y in -0.5..0.5), uvs 0..1, indices (0 1 2, 0 2 3).
    Mesh* MakeQuad(bool withUVs = true)
    {
        Mesh* mesh = Keep(NewObject<Mesh>());
        // Counter-clockwise from the lower left. The two triangles share the diagonal from corner
        // 0 to corner 2.
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
        // EXPECT and not ASSERT, because gtest's fatal checks can be used only in functions that
        // return void.
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        if (withUVs)
        {
            // Two floats for each of the four corners in the same order, so corner 2 at (0.5, 0.5)
            // gets uv (1, 1).
            const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            EXPECT_TRUE(mesh->SetUVs(0, uvs, 2, 4));
        }
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
        // The vertices, uvs and indices must all be set before the upload for the draw to use
        // them.
        mesh->UploadToGfxDevice();
        return mesh;
    }

    // Clear to blue, SetPass, the mesh's streams and range, DrawBuffers.
    void DrawWith(Material& material, Mesh& mesh)
    {
        // Pixels outside the mesh keep this blue, so a test can tell them from what the pass has
        // drawn.
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // The result points to the mask of vertex channels the pass reads. The same mask selects
        // the mesh's streams and fills the channel assigns, so the two agree.
        const int32_t* channels = material.SetPass(0, *g_SharedPassContext);
        // A fatal check leaves only DrawWith; the calling test goes on unless it looks for the
        // failure itself.
        ASSERT_NE(channels, nullptr);
        MeshBuffers buffers;
        ASSERT_TRUE(mesh.GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false));
        const DrawBuffersRange range = mesh.GetSubMeshDrawRange(0, false);
        ChannelAssigns assigns;
        assigns.channelMask = static_cast<uint32_t>(*channels);
        Device().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                             assigns);
    }

    Shader* m_ErrorShader = nullptr;
    std::vector<Object*> m_Objects;
};
