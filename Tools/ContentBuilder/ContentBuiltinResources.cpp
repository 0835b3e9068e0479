#include "Tools/ContentBuilder/ContentBuiltinResources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PrimitiveGameObjects.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tools/ContentBuilder/ContentBuiltinFont.h"
#include "Tools/ContentBuilder/ContentShaders.h"

namespace
{
constexpr const char* kBuiltinFontShaderName = "Font.shader";

void DestroyBuilt(std::vector<ContentBuiltinObject>& built)
{
    for (ContentBuiltinObject& entry : built)
        DestroyAndFreeObject(entry.object);
    built.clear();
}

// The meshes of the script API's primitives, under the names the primitive code asks the resources for.
bool AddPrimitiveMeshes(std::vector<ContentBuiltinObject>& built, std::string& error)
{
    for (int32_t type = kPrimitiveSphere; type <= kPrimitiveQuad; ++type)
    {
        const char* resourceName = GetPrimitiveMeshResourceName(type);
        const int64_t localID = GetBuiltinResourceLocalIdentifier(resourceName, "Mesh");
        Mesh* mesh = NewObject<Mesh>();
        if (localID == 0 || !BuildPrimitiveMesh(*mesh, GetPrimitiveName(type)))
        {
            DestroyAndFreeObject(mesh);
            error = std::string("the built-in mesh '") + resourceName + "' cannot be built";
            return false;
        }
        mesh->SetName(GetPrimitiveName(type));
        built.push_back(ContentBuiltinObject{localID, mesh});
    }
    return true;
}
} // namespace

bool BuildBuiltinResources(const std::string& folder, const std::string& outputPath, std::string& error,
                           std::vector<ContentShaderEntry>* shaders)
{
    const std::filesystem::path listPath = std::filesystem::path(folder) / kBuiltinResourcesListFile;
    std::ifstream stream(listPath, std::ios::binary);
    if (!stream)
    {
        error = "cannot read " + listPath.string();
        return false;
    }
    std::ostringstream contents;
    contents << stream.rdbuf();
    const std::string text = contents.str();
    JsonDocument document;
    document.Parse(text.data(), text.size());
    const JsonValue& root = document;
    if (document.HasParseError() || !root.IsObject() || !root.HasMember("resources") || !root["resources"].IsArray())
    {
        error = listPath.string() + ": expected an object with a \"resources\" array";
        return false;
    }
    std::vector<ContentBuiltinObject> built;
    for (const JsonValue& entry : root["resources"].GetArray())
    {
        if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() || !entry.HasMember("id") ||
            !entry["id"].IsInt64())
        {
            error = listPath.string() + ": every resource needs a \"name\" and an integer \"id\"";
            DestroyBuilt(built);
            return false;
        }
        const int64_t localID = entry["id"].GetInt64();
        if (entry.HasMember("shader") && entry["shader"].IsString())
        {
            std::vector<core::string> named;
            Shader* shader = BuildContentShader((std::filesystem::path(folder) / entry["shader"].GetString()).string(), named, error);
            if (shader == nullptr || !named.empty())
            {
                if (shader != nullptr)
                {
                    error = std::string("built-in shader '") + shader->GetName() + "' may name no other shader";
                    DestroyAndFreeObject(shader);
                }
                DestroyBuilt(built);
                return false;
            }
            built.push_back(ContentBuiltinObject{localID, shader});
            if (shaders != nullptr)
                shaders->push_back(ContentShaderEntry{shader->GetName(), BuiltinResourceManager::kResourcePath, localID});
        }
        else
        {
            error = listPath.string() + ": resource '" + entry["name"].GetString() + "' names no source";
            DestroyBuilt(built);
            return false;
        }
    }
    // The built-in font comes from the font package, not from the list; its material from the list's
    // font shader.
    const int64_t fontShaderID = GetBuiltinResourceLocalIdentifier(kBuiltinFontShaderName, "Shader");
    Shader* fontShader = nullptr;
    for (const ContentBuiltinObject& entry : built)
    {
        if (entry.localIdentifier == fontShaderID)
            fontShader = dynamic_cast<Shader*>(entry.object);
    }
    if (fontShader == nullptr)
    {
        error = listPath.string() + ": the built-in font needs \"" + kBuiltinFontShaderName + "\" in the list";
        DestroyBuilt(built);
        return false;
    }
    if (!CreateBuiltinFontObjects(built, error, kBuiltinFontSourceFile, fontShader) || !AddPrimitiveMeshes(built, error))
    {
        DestroyBuilt(built);
        return false;
    }
    SerializedFileWriter writer;
    for (const ContentBuiltinObject& entry : built)
        writer.AddObject(*entry.object, entry.localIdentifier);
    const bool written = writer.WriteToFile(core::ToCore(outputPath));
    if (!written)
        error = "cannot write " + outputPath;
    DestroyBuilt(built);
    return written;
}
