/*
 * Builds the built-in resources file from its list and reads the stored images back by their fixed
 * ids. The tests for good content share a helper that builds and opens the file; they read each
 * object into a new instance of the matching type, check it and then release the file. Another
 * test writes small lists of its own to see that a bad sprite reference and a missing image stop
 * the build with a message that names the culprit. The light cookie is checked texel by texel,
 * since its shape matters as well as its presence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuiltinResources.h"

namespace
{
// The content's built-in resources built into the file at path and opened; null (with error) when
// either fails.
SerializedFile* BuildAndOpenBuiltinResources(const std::string& path, std::string& error)
{
    // The builder fills in the error for a failed build; a failed open gets its message here.
    if (!BuildBuiltinResources(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources", path, error))
        return nullptr;
    SerializedFile* file = CreateSerializedFile();
    // Open returns 0 on success. The caller then owns the file and must Release it; on failure it
    // is released here.
    if (file->Open(core::ToCore(path), nullptr, 4096, 4, 0) == 0)
        return file;
    file->Release();
    error = "cannot open " + path;
    return nullptr;
}
} // namespace

// The built-in images of the resources file: the engine logo as a texture and as a sprite over all
// of it, and the development watermark.
TEST(ContentBuiltinImages, TheSplashLogoAndTheWatermarkAreWrittenAtTheirIds)
{
    const std::string path = (std::filesystem::temp_directory_path() / "tavix-builtin-images-test").string();
    std::string error;
    SerializedFile* file = BuildAndOpenBuiltinResources(path, error);
    ASSERT_NE(file, nullptr) << error;
    bool converted = false;

    const struct
    {
        int64_t id;
        const char* name;
    } images[] = {{10403, "TavixSplash-cube.png"}, {10405, "TavixWaterMark-dev.png"}};
    int logoWidth = 0;
    for (const auto& image : images)
    {
        Texture2D* texture = NewObject<Texture2D>();
        file->ReadObject(image.id, 1, true, nullptr, &converted, *texture);
        EXPECT_STREQ(texture->GetName(), image.name);
        EXPECT_GT(texture->GetDataWidth(), 0) << image.name;
        EXPECT_GT(texture->GetDataHeight(), 0) << image.name;
        EXPECT_EQ(texture->GetWrapMode(), 1) << image.name << " is clamped: it is drawn whole";
        // The logo's width is kept for the sprite below, whose rectangle must span the whole
        // texture.
        if (image.id == 10403)
            logoWidth = texture->GetDataWidth();
        DestroyAndFreeObject(texture);
    }

    // The sprite is an object of its own, with its own id but the same name as the texture it
    // shows. For a logo 256 texels wide, both rectangles must be 256 wide.
    Sprite* logo = NewObject<Sprite>();
    file->ReadObject(10404, 1, true, nullptr, &converted, *logo);
    EXPECT_STREQ(logo->GetName(), "TavixSplash-cube.png");
    EXPECT_EQ(logo->GetRect().width, static_cast<float>(logoWidth)) << "the whole texture";
    EXPECT_EQ(logo->GetRenderData().textureRect.width, static_cast<float>(logoWidth));
    EXPECT_EQ(logo->GetPivot().x, 0.5f);
    DestroyAndFreeObject(logo);
    file->Release();
    std::filesystem::remove(path);
}

// Both lists are well-formed JSON with a fault in what they refer to: the first sprite points at
// an id that no entry defines, the second entry at an image file that does not exist.
TEST(ContentBuiltinImages, ASpriteNeedsAnImageListedBeforeIt)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavix-builtin-sprite-bad";
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream, which flushes the list to disk before the builder
        // reads it.
        std::ofstream list(folder / kBuiltinResourcesListFile);
        list << R"({"resources": [{"name": "Logo.png", "id": 10404, "sprite": 10403}]})";
    }
    std::string error;
    EXPECT_FALSE(BuildBuiltinResources(folder.string(), (folder / "out").string(), error));
    EXPECT_NE(error.find("sprite 'Logo.png' names no image listed before it"), std::string::npos) << error;
    {
        std::ofstream list(folder / kBuiltinResourcesListFile, std::ios::trunc);
        list << R"({"resources": [{"name": "Logo.png", "id": 10403, "image": "Missing.png"}]})";
    }
    EXPECT_FALSE(BuildBuiltinResources(folder.string(), (folder / "out").string(), error));
    // The first failure's list never mentions this file, so a message left over from it could not
    // satisfy the check.
    EXPECT_NE(error.find("Missing.png"), std::string::npos) << error;
    std::filesystem::remove_all(folder);
}

// The spot lights' default cookie "Soft.psd": a disc over the whole texture in alpha, full about its
// centre, fading without a rise to nothing at its rim and beyond (the corners); clamped, so that the
// cone's edge never samples the opposite side, and mipmapped.
TEST(ContentBuiltinImages, TheSoftSpotCookieIsAFadingDiscInAlpha)
{
    const std::string path = (std::filesystem::temp_directory_path() / "tavix-builtin-cookie-test").string();
    std::string error;
    SerializedFile* file = BuildAndOpenBuiltinResources(path, error);
    ASSERT_NE(file, nullptr) << error;
    bool converted = false;
    Texture2D* cookie = NewObject<Texture2D>();
    file->ReadObject(10001, 1, true, nullptr, &converted, *cookie);
    EXPECT_STREQ(cookie->GetName(), "Soft.psd");
    EXPECT_EQ(cookie->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(cookie->GetWrapMode(), 1);
    EXPECT_TRUE(cookie->HasMipMap());
    const int size = cookie->GetDataWidth();
    // Above 8, size / 8 is at least 1, so the second check near the centre looks at a different
    // texel from the first.
    ASSERT_GT(size, 8);
    ASSERT_EQ(cookie->GetDataHeight(), size);
    const uint8_t* texels = cookie->GetWritableLevelData(0, 0);
    ASSERT_NE(texels, nullptr);
    // Alpha8 holds one byte per texel, row after row: in a texture 64 wide, (3, 2) is byte 2 * 64
    // + 3 = 131.
    const auto at = [&](int x, int y) { return int(texels[y * size + x]); };
    const int centre = size / 2;
    EXPECT_EQ(at(centre, centre), 255);
    EXPECT_EQ(at(centre + size / 8, centre), 255) << "full about the centre";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{size - 1, 0}, std::pair{0, size - 1}, std::pair{size - 1, size - 1}})
        EXPECT_EQ(at(x, y), 0) << "corner " << x << ", " << y;
    // The middle of the left edge lies just inside the disc, so a value of 1 is accepted there,
    // while the corners lie outside it and must be 0.
    EXPECT_LE(at(0, centre), 1) << "next to nothing at the rim";
    int fading = 0;
    // Walks from the centre to the left edge and stops at column 1, so that x - 1 stays inside the
    // row.
    for (int x = centre; x > 0; --x)
    {
        EXPECT_LE(at(x - 1, centre), at(x, centre)) << "column " << x - 1;
        // With an even size the true centre lies between texels, at 31.5 for 64, so the mirror of
        // x is size - 1 - x. Column 20 of row 32 is then as far from the centre as row 43 of
        // column 32, and both must hold the same value.
        EXPECT_EQ(at(x, centre), at(centre, size - 1 - x)) << "round: the same along a column";
        fading += at(x, centre) > 0 && at(x, centre) < 255 ? 1 : 0;
    }
    // Partly transparent columns are counted along the half row; at size 64 there must be more
    // than 8 of them, which a hard-edged disc would not give.
    EXPECT_GT(fading, size / 8) << "a soft edge, not a cut";
    const uint8_t* halfSize = cookie->GetWritableLevelData(0, 1);
    ASSERT_NE(halfSize, nullptr);
    // Level 1 is half as wide, so its rows are size / 2 apart. For size 64 the index is 16 * 32 +
    // 16 = 528, the texel at (16, 16) of a 32 by 32 image.
    EXPECT_EQ(int(halfSize[(size / 4) * (size / 2) + size / 4]), 255) << "the smaller levels are made from the first";
    EXPECT_EQ(int(halfSize[0]), 0);
    DestroyAndFreeObject(cookie);
    file->Release();
    std::filesystem::remove(path);
}
