/*
 * Builds the built-in resources file from a JSON list, with a set of generated objects added on
 * top. Each object is made in memory and joins one vector together with its local id; the listed
 * shaders, images and sprites go in first, then the font, the primitive and light-volume meshes
 * and the spot cookie. The order matters, since a sprite looks up its texture and the font its
 * shader among the objects made so far. The vector owns what it holds until the writer is done,
 * and every way out after it exists destroys its contents.
 */
#include "Tools/ContentBuilder/ContentBuiltinResources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Cameras/DeferredLightMeshes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PrimitiveGameObjects.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuiltinFont.h"
#include "Tools/ContentBuilder/ContentImages.h"
#include "Tools/ContentBuilder/ContentShaders.h"

namespace
{
constexpr const char* kBuiltinFontShaderName = "Font.shader";
constexpr int kBuiltinImageWrapMode = 1; // clamp
// The soft spot cookie: a disc over the whole texture (the spot's cone), in alpha, full out to this
// share of its radius and fading smoothly to nothing at its rim.
constexpr int kSoftSpotCookieSize = 64;
constexpr float kSoftSpotCookieFullRadius = 0.5f;

// Frees every object and empties the vector, so that no pointer to a freed object stays behind.
// Clearing the vector alone would not free them.
void DestroyBuilt(std::vector<ContentBuiltinObject>& built)
{
    for (ContentBuiltinObject& entry : built)
        DestroyAndFreeObject(entry.object);
    built.clear();
}

// A PNG beside the list as a texture of the engine's own (clamped: it is drawn whole, never tiled).
Texture2D* BuildBuiltinImage(const std::string& path, const char* name, std::string& error)
{
    // On success the caller owns the texture; on failure it is destroyed here and null comes back,
    // with error left to LoadContentImage.
    Texture2D* texture = NewObject<Texture2D>();
    texture->SetWrapMode(kBuiltinImageWrapMode);
    if (!LoadContentImage(path, *texture, error))
    {
        DestroyAndFreeObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    return texture;
}

// Sees only objects made so far. The first entry with the id decides: null comes back when no
// entry has it and also when the object there is not a texture, such as a shader.
Texture2D* FindBuiltTexture(const std::vector<ContentBuiltinObject>& built, int64_t localID)
{
    for (const ContentBuiltinObject& entry : built)
    {
        if (entry.localIdentifier == localID)
            return DynamicObjectCast<Texture2D>(entry.object);
    }
    return nullptr;
}

// The whole texture as a sprite, pivot at its centre.
Sprite* BuildWholeTextureSprite(Texture2D& texture, const char* name)
{
    Sprite* sprite = NewObject<Sprite>();
    sprite->SetName(name);
    sprite->SetRect(Rectf(0.0f, 0.0f, static_cast<float>(texture.GetDataWidth()), static_cast<float>(texture.GetDataHeight())));
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    sprite->GetRenderData().texture = PPtr<Texture2D>(&texture);
    CompleteContentSprite(*sprite);
    return sprite;
}

// The meshes of the script API's primitives, under the names the primitive code asks the resources for.
bool AddPrimitiveMeshes(std::vector<ContentBuiltinObject>& built, std::string& error)
{
    // Relies on the type codes from kPrimitiveSphere to kPrimitiveQuad being consecutive, since
    // each value between them is built too.
    for (int32_t type = kPrimitiveSphere; type <= kPrimitiveQuad; ++type)
    {
        const char* resourceName = GetPrimitiveMeshResourceName(type);
        const int64_t localID = GetBuiltinResourceLocalIdentifier(resourceName, "Mesh");
        Mesh* mesh = NewObject<Mesh>();
        // A local id of 0 counts as a name the catalogue does not have. The mesh is made before
        // the test, so one branch frees it for either failure.
        if (localID == 0 || !BuildPrimitiveMesh(*mesh, GetPrimitiveName(type)))
        {
            DestroyAndFreeObject(mesh);
            error = std::string("the built-in mesh '") + resourceName + "' cannot be built";
            return false;
        }
        // The id comes from the resource name, but the mesh itself carries the primitive's name;
        // the light volumes below carry their resource name.
        mesh->SetName(GetPrimitiveName(type));
        built.push_back(ContentBuiltinObject{localID, mesh});
    }
    // The deferred loops' light volumes.
    for (const DeferredLightMeshSource& source : kDeferredLightMeshSources)
    {
        const int64_t localID = GetBuiltinResourceLocalIdentifier(source.resourceName, "Mesh");
        Mesh* mesh = NewObject<Mesh>();
        if (localID == 0 || !BuildPrimitiveMesh(*mesh, source.primitiveShape))
        {
            DestroyAndFreeObject(mesh);
            error = std::string("the built-in mesh '") + source.resourceName + "' cannot be built";
            return false;
        }
        mesh->SetName(source.resourceName);
        built.push_back(ContentBuiltinObject{localID, mesh});
    }
    return true;
}

// The texel's alpha at distance r from the centre, in units of the disc's radius.
uint8_t SoftSpotCookieAlpha(float r)
{
    // At r = 0.75, t is 0.25 / 0.5 = 0.5 and the curve gives 0.5 * 0.5 * 2 = 0.5, so 127.5 rounds
    // to 128. Up to r = 0.5 the clamp holds t at 1, giving 255. The texture's corners lie at r of
    // about 1.39, where the clamp keeps t at 0 instead of letting it go negative.
    const float t = std::clamp((1.0f - r) / (1.0f - kSoftSpotCookieFullRadius), 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(t * t * (3.0f - 2.0f * t) * 255.0f));
}

// The spot lights' default cookie, mipmapped and clamped so that nothing lies beyond the rim.
bool AddSoftSpotCookie(std::vector<ContentBuiltinObject>& built, std::string& error)
{
    const int64_t localID = GetBuiltinResourceLocalIdentifier(kSoftSpotCookieName, "Texture2D");
    Texture2D* cookie = NewObject<Texture2D>();
    uint8_t* texels = nullptr;
    // texels stays null for a missing id, a failed InitTexture or a level without data, so the one
    // test below covers all three.
    if (localID != 0 && cookie->InitTexture(kSoftSpotCookieSize, kSoftSpotCookieSize, kTexFormatAlpha8))
        texels = cookie->GetWritableLevelData(0, 0);
    if (texels == nullptr)
    {
        DestroyAndFreeObject(cookie);
        error = std::string("the built-in texture '") + kSoftSpotCookieName + "' cannot be built";
        return false;
    }
    constexpr float kHalf = 0.5f * kSoftSpotCookieSize;
    // Distances are taken from texel centres, hence the 0.5: columns 31 and 32 lie at -0.5 and 0.5
    // from the middle, which keeps the disc symmetric.
    for (int y = 0; y < kSoftSpotCookieSize; ++y)
        for (int x = 0; x < kSoftSpotCookieSize; ++x)
            texels[y * kSoftSpotCookieSize + x] = SoftSpotCookieAlpha(std::hypot(x + 0.5f - kHalf, y + 0.5f - kHalf) / kHalf);
    cookie->RebuildMipMap();
    cookie->SetWrapMode(kBuiltinImageWrapMode);
    cookie->SetName(kSoftSpotCookieName);
    built.push_back(ContentBuiltinObject{localID, cookie});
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
    // The order of the tests matters: root["resources"] may only be read once root is known to be
    // an object that has the member.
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
        // The first source that fits wins, in the order shader, image, sprite. A member of the
        // wrong kind counts as absent, so a numeric "shader" without another source ends as "names
        // no source".
        if (entry.HasMember("shader") && entry["shader"].IsString())
        {
            std::vector<core::string> named;
            Shader* shader = BuildContentShader((std::filesystem::path(folder) / entry["shader"].GetString()).string(), named, error);
            // A shader that names others is refused, since nothing here resolves such names. That
            // case still has a live shader to free, while for a null one error is left to
            // BuildContentShader.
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
            // shaders may be null. Entries are added as the shaders are built, so after a later
            // failure the caller's vector keeps those added before it.
            if (shaders != nullptr)
                shaders->push_back(ContentShaderEntry{shader->GetName(), BuiltinResourceManager::kResourcePath, localID});
        }
        else if (entry.HasMember("image") && entry["image"].IsString())
        {
            Texture2D* texture = BuildBuiltinImage((std::filesystem::path(folder) / entry["image"].GetString()).string(),
                                                   entry["name"].GetString(), error);
            if (texture == nullptr)
            {
                DestroyBuilt(built);
                return false;
            }
            built.push_back(ContentBuiltinObject{localID, texture});
        }
        else if (entry.HasMember("sprite") && entry["sprite"].IsInt64())
        {
            Texture2D* texture = FindBuiltTexture(built, entry["sprite"].GetInt64());
            if (texture == nullptr)
            {
                error = listPath.string() + ": sprite '" + entry["name"].GetString() + "' names no image listed before it";
                DestroyBuilt(built);
                return false;
            }
            built.push_back(ContentBuiltinObject{localID, BuildWholeTextureSprite(*texture, entry["name"].GetString())});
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
    // The font shader is recognised by its catalogue id, not by the name in the list, and an
    // object of another type under that id leaves fontShader null.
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
    // The first step that fails ends the chain. What the earlier steps appended is in built
    // already, so DestroyBuilt frees it along with the listed objects.
    if (!CreateBuiltinFontObjects(built, error, kBuiltinFontSourceFile, fontShader) || !AddPrimitiveMeshes(built, error) ||
        !AddSoftSpotCookie(built, error))
    {
        DestroyBuilt(built);
        return false;
    }
    SerializedFileWriter writer;
    for (const ContentBuiltinObject& entry : built)
        writer.AddObject(*entry.object, entry.localIdentifier);
    // The result is kept so that the objects can be freed after the write whether it worked or
    // not.
    const bool written = writer.WriteToFile(core::ToCore(outputPath));
    if (!written)
        error = "cannot write " + outputPath;
    DestroyBuilt(built);
    return written;
}
