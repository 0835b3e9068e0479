/*
 * Builds the built-in font as live objects and lists each one beside its identifier from the
 * built-in resource catalogue. The font file is read and the identifiers of font and texture are
 * looked up before any object is created, so a failure there leaves nothing to destroy. The
 * texture is made first because the font, and the material if a shader is given, both point to it.
 */
#include "Tools/ContentBuilder/ContentBuiltinFont.h"

#include <fstream>
#include <iterator>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr const char* kFontObjectName = "Arial";
constexpr int kBuiltinFontSize = 16;
// The dynamic texture's first size: loading then keeps the stored texture.
constexpr int kInitialTextureSize = 256;
} // namespace

bool CreateBuiltinFontObjects(std::vector<ContentBuiltinObject>& objects, std::string& error, const char* sourceFile,
                              Shader* fontShader)
{
    using TextRendering::Font;
    std::ifstream in(sourceFile, std::ios::binary);
    std::vector<char> data;
    if (in)
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened and one that is empty both end here, as data stays empty in
    // either case.
    if (data.empty())
    {
        error = std::string("cannot read the built-in font's data from ") + sourceFile;
        return false;
    }
    // The rows share one resource name and differ by class name; an identifier of 0 means that
    // there is no such row.
    const int64_t fontID = GetBuiltinResourceLocalIdentifier(TextRendering::kBuiltinFontName, "Font");
    const int64_t textureID = GetBuiltinResourceLocalIdentifier(TextRendering::kBuiltinFontName, "Texture2D");
    if (fontID == 0 || textureID == 0)
    {
        error = "the built-in resource catalogue has no rows for the built-in font";
        return false;
    }

    Texture2D* texture = NewObject<Texture2D>();
    texture->SetName(TextRendering::kBuiltinFontName);
    texture->InitTexture(kInitialTextureSize, kInitialTextureSize, kTexFormatAlpha8, 0);
    texture->SetIsReadable(false);

    Font* font = NewObject<Font>();
    // Reset comes before the setters, so that it cannot undo the values they store.
    font->Reset();
    font->SetName(kFontObjectName);
    font->SetFontSize(kBuiltinFontSize);
    font->SetTexture(PPtr<Texture>(texture));
    TextRendering::FontImpl& impl = font->Impl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames.push_back(core::string(kFontObjectName));
    // The bytes are copied into the font, as data is gone when this function returns.
    impl.m_FontData.assign(reinterpret_cast<const uint8_t*>(data.data()), reinterpret_cast<const uint8_t*>(data.data()) + data.size());

    objects.push_back(ContentBuiltinObject{fontID, font});
    objects.push_back(ContentBuiltinObject{textureID, texture});
    if (fontShader != nullptr)
    {
        // Looked up only when a shader is given, so callers without one do not depend on this row.
        const int64_t materialID = GetBuiltinResourceLocalIdentifier(TextRendering::kBuiltinFontName, "Material");
        if (materialID == 0)
        {
            error = "the built-in resource catalogue has no row for the built-in font's material";
            return false;
        }
        Material* material = Material::CreateMaterial(fontShader, 0);
        material->SetName(TextRendering::kBuiltinFontName);
        // Stored as a saved value, which a new material holds none of yet.
        const FastPropertyName mainTexture = ShaderPropertyID("_MainTex");
        // Indexing creates the saved entry; SetTexture then assigns the same texture through the
        // material itself.
        material->GetSavedProperties().m_TexEnvs[mainTexture].m_Texture = PPtr<Texture>(texture);
        material->SetTexture(mainTexture, texture);
        // Closes the link from the font to its material; without a shader the font is given none
        // here.
        font->SetMaterial(PPtr<Material>(material));
        objects.push_back(ContentBuiltinObject{materialID, material});
    }
    return true;
}
