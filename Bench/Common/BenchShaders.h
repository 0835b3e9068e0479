#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// A shader built from its description with its program files read by readFile, then written and read
// back into a new object as the content builder and the player do (the programs live in the blob).
// Null when the description fails to build.
inline Shader* BenchLoadShader(const std::string& description, const ShaderSourceFileReader& readFile)
{
    ShaderSourceBuildResult result;
    core::string error;
    if (!BuildShaderFromSource(core::ToCore(description), readFile, result, error))
        return nullptr;
    Shader* built = NewObject<Shader>();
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
    DestroyAndFreeObject(built);
    Shader* shader = NewObject<Shader>();
    MemoryCacheReader source(bytes);
    StreamReader reader(0, MemoryLabel::Shader);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    shader->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    shader->OnAfterLoadThreaded();
    shader->OnAfterLoad(3);
    return shader;
}

// The same with every program file reading as program.
inline Shader* BenchLoadShader(const std::string& description, const char* program)
{
    return BenchLoadShader(description, [program](const core::string&, core::string& text) {
        text = program;
        return true;
    });
}

#ifdef TAVIX_CONTENT_DIR
// A file of the content's shader folder; empty when there is none.
inline std::string BenchReadContentShaderFile(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A content shader by file name (without ".shader") with its program files and what they include.
inline Shader* BenchLoadContentShader(const std::string& name)
{
    return BenchLoadShader(BenchReadContentShaderFile(name + ".shader"), [](const core::string& file, core::string& text) {
        text = core::ToCore(BenchReadContentShaderFile(core::ToStd(file)));
        return !text.empty();
    });
}
#endif
