/*
 * Builds shaders from the ".shader" descriptions of a folder, links them to the shaders they name,
 * and writes them to one serialized file. Building runs in two passes: each description is
 * compiled in sorted path order, then names are resolved to pointers among the results. That order
 * also decides the local ids, so writing and listing agree on them. Shaders are held by raw
 * pointer, and the caller releases them with DestroyContentShaders.
 */
#include "Tools/ContentBuilder/ContentShaders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"

namespace
{
bool ReadTextFile(const std::filesystem::path& path, core::string& text)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    std::ostringstream contents;
    contents << stream.rdbuf();
    text = core::ToCore(contents.str());
    return true;
}
} // namespace

// The caller owns the returned shader. namedShaders is replaced only on success, and its names are
// still unresolved text that BuildContentShaders turns into dependencies.
Shader* BuildContentShader(const std::string& descriptionPath, std::vector<core::string>& namedShaders, std::string& error)
{
    const std::filesystem::path path(descriptionPath);
    core::string description;
    if (!ReadTextFile(path, description))
    {
        error = "cannot read " + path.string();
        return nullptr;
    }
    // Files the description asks for are looked up relative to its own folder, not the working
    // directory.
    const ShaderSourceFileReader readFile = [&path](const core::string& name, core::string& text) {
        return ReadTextFile(path.parent_path() / core::ToStd(name), text);
    };
    ShaderSourceBuildResult result;
    core::string message;
    if (!BuildShaderFromSource(description, readFile, result, message))
    {
        error = path.filename().string() + ": " + core::ToStd(message);
        return nullptr;
    }
    Shader* shader = NewObject<Shader>();
    // The name has to be taken before the next line moves the parsed form away.
    shader->SetName(result.parsedForm->m_Name.c_str());
    shader->SetParsedForm(std::move(result.parsedForm));
    shader->SetBuilderProgramChunks(std::move(result.chunks));
    namedShaders = std::move(result.namedShaders);
    return shader;
}

// Expects shaders to be empty on entry, as the second pass pairs shaders[i] with namedShaders[i].
// After a failure it still holds the shaders built so far, for the caller to destroy.
bool BuildContentShaders(const std::string& folder, std::vector<Shader*>& shaders, std::string& error)
{
    std::vector<std::filesystem::path> descriptions;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".shader")
            descriptions.push_back(entry.path());
    }
    if (code)
    {
        error = "cannot list the shader folder " + folder;
        return false;
    }
    // Directory iteration has no specified order; sorting keeps the local ids the same from run to
    // run.
    std::sort(descriptions.begin(), descriptions.end());

    std::vector<std::vector<core::string>> namedShaders;
    for (const std::filesystem::path& path : descriptions)
    {
        namedShaders.emplace_back();
        Shader* shader = BuildContentShader(path.string(), namedShaders.back(), error);
        if (shader == nullptr)
            return false;
        shaders.push_back(shader);
    }

    // Waits until every shader exists, because one may name another that sorts after it:
    // "a.shader" can depend on a shader from "b.shader".
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        for (const core::string& name : namedShaders[i])
        {
            auto found = std::find_if(shaders.begin(), shaders.end(),
                                      [&name](Shader* other) { return name == other->GetName(); });
            if (found == shaders.end())
            {
                error = std::string("shader '") + shaders[i]->GetName() + "' names shader '" + core::ToStd(name) +
                        "', which the content does not hold";
                return false;
            }
            shaders[i]->GetDependencies().push_back(PPtr<Shader>(*found));
        }
    }
    return true;
}

void DestroyContentShaders(std::vector<Shader*>& shaders)
{
    for (Shader* shader : shaders)
        DestroyAndFreeObject(shader);
    shaders.clear();
}

bool WriteContentShaders(const std::vector<Shader*>& shaders, const std::string& path, const std::string& storedPath,
                         std::vector<ContentShaderEntry>* listing)
{
    SerializedFileWriter writer;
    int64_t localID = 1;
    for (Shader* shader : shaders)
    {
        if (listing != nullptr)
            listing->push_back(ContentShaderEntry{shader->GetName(), storedPath, localID});
        // Ids count from 1 in vector order, so the third shader gets 3, matching its listing
        // entry.
        writer.AddObject(*shader, localID++);
    }
    return writer.WriteToFile(core::ToCore(path));
}

bool ListContentShaders(const std::string& folder, const std::string& storedPath, std::vector<ContentShaderEntry>& listing,
                        std::string& error)
{
    // Compiles the whole folder just to learn the names, then destroys the shaders. If the build
    // fails, those finished before the error are still listed and released, and the result is
    // false.
    std::vector<Shader*> shaders;
    const bool ok = BuildContentShaders(folder, shaders, error);
    // Local ids as WriteContentShaders gives them: in order, from 1.
    int64_t localID = 1;
    for (Shader* shader : shaders)
        listing.push_back(ContentShaderEntry{shader->GetName(), storedPath, localID++});
    DestroyContentShaders(shaders);
    return ok;
}
