/*
 * Builds small content folders whose JSON names PNG files, then checks what the build refuses and
 * what the written objects hold once loaded. The fixture makes a fresh temporary folder for each
 * test with one good and one broken PNG. Tests write a level, build it into "Out" and, when the
 * build succeeds, load objects from there through a persistent manager they create themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kWidth = 4;
constexpr int kHeight = 2;

// A 4 x 2 PNG: the bottom row opaque red, the top row half-transparent blue.
void WriteTwoRowPng(const fs::path& path)
{
    uint8_t pixels[kWidth * kHeight * 4];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // Rows are stored from y 0 upwards with four bytes a pixel, so x 3, y 1 starts at byte
            // (1 * 4 + 3) * 4 = 28.
            uint8_t* p = pixels + (y * kWidth + x) * 4;
            p[0] = y == 0 ? 255 : 0;
            p[1] = 0;
            p[2] = y == 0 ? 0 : 255;
            p[3] = y == 0 ? 255 : 128;
        }
    dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
    // ASSERT_TRUE needs a function returning void. A failure here leaves this helper but not the
    // SetUp that called it.
    ASSERT_TRUE(WritePNG(pixels, kWidth, kHeight, kWidth * 4, 4, png));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class ContentImagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running at the same time out of each other's
        // folders.
        m_Folder = fs::temp_directory_path() / ("tavix-content-images-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Data");
        fs::create_directories(m_Folder / "Textures");
        WriteTwoRowPng(m_Folder / "Textures" / "rows.png");
        // The eight signature bytes are correct and the rest is not PNG data, so this file is
        // refused with a different message from a file that lacks the signature.
        std::ofstream(m_Folder / "Textures" / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    bool Build(const std::string& level, std::string& error)
    {
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before the build reads it. A second call in one test replaces the earlier level.
        std::ofstream(m_Folder / "Data" / "level0.json") << level;
        return BuildContentDataFolder(m_Folder.string(), (m_Folder / "Out").string(), true, error);
    }
    template <class T>
    T* Loaded(int64_t localID)
    {
        // A persistent manager must exist before this is called, and the local ID is the "id"
        // given in the level's JSON.
        const std::string path = (m_Folder / "Out" / "level0").string();
        return DynamicObjectCast<T>(InstanceIDToObject(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localID)));
    }

    fs::path m_Folder;
};
} // namespace

// A generated source names its PNG from the generated folder, wherever the content folder lies; the
// same name from the content's own Data is not found there.
TEST_F(ContentImagesTest, AGeneratedFilesPngIsReadFromTheGeneratedFolder)
{
    const fs::path generated = m_Folder / "Generated";
    fs::create_directories(generated / "Pictures");
    // The picture is moved, not copied, so from here on it exists in the generated folder alone.
    fs::rename(m_Folder / "Textures" / "rows.png", generated / "Pictures" / "rows.png");
    std::ofstream(generated / "level0.json") << R"({"objects": [{"id": 1, "class": "Texture2D", "image": "Pictures/rows.png"}]})";
    std::string error;
    // A PNG that cannot be read stops the build: its success is the image found.
    EXPECT_TRUE(BuildContentDataFolder(m_Folder.string(), (m_Folder / "Out").string(), true, error, {}, generated.string())) << error;

    // With the generated level gone, the same JSON is written to Data and built without a
    // generated folder, so "Pictures/rows.png" has nowhere to be found.
    fs::remove(generated / "level0.json");
    EXPECT_FALSE(Build(R"({"objects": [{"id": 1, "class": "Texture2D", "image": "Pictures/rows.png"}]})", error));
    EXPECT_NE(error.find("rows.png: the image cannot be read"), std::string::npos) << error;
}

TEST_F(ContentImagesTest, ATexturesPngAndASpriteOnItAreWrittenAndLoadWithTheirPixelsAndRectangles)
{
    std::string error;
    ASSERT_TRUE(Build(R"({"objects": [
        {"id": 1, "class": "Texture2D", "image": "Textures/rows.png", "fields": {"m_Name": "rows", "m_TextureSettings": {"m_WrapMode": 1}}},
        {"id": 2, "class": "Sprite", "fields": {"m_Name": "top", "m_Rect": {"x": 1, "y": 1, "width": 2, "height": 1},
            "m_Border": {"x": 1, "y": 0, "z": 0, "w": 0}, "m_Pivot": {"x": 0.5, "y": 0.5}, "m_PixelsToUnits": 32,
            "m_RD": {"texture": {"ref": 1}}}}]})",
                      error))
        << error;
    CreatePersistentManager();
    auto* sprite = Loaded<Sprite>(2);
    ASSERT_NE(sprite, nullptr);
    // The sprite refers to the texture as {"ref": 1}, so resolving it also proves that the
    // reference between two objects of one file was written correctly.
    Texture2D* texture = sprite->GetRenderData().ResolveTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), kWidth);
    EXPECT_EQ(texture->GetDataHeight(), kHeight);
    EXPECT_EQ(texture->GetWrapMode(), 1) << "the fields' settings survive the image";
    EXPECT_TRUE(texture->IsReadable());
    const ColorRGBAf bottom = texture->GetPixel(0, 0, 0);
    EXPECT_FLOAT_EQ(bottom.r, 1.0f) << "row 0 is the image's bottom row";
    EXPECT_FLOAT_EQ(bottom.a, 1.0f);
    // Column 3 of row 1 lies in the top row, written as blue with alpha byte 128, which reads back
    // as 128 / 255, about 0.502.
    const ColorRGBAf top = texture->GetPixel(0, 3, 1);
    EXPECT_FLOAT_EQ(top.b, 1.0f);
    EXPECT_NEAR(top.a, 128.0f / 255.0f, 1e-6f);

    EXPECT_EQ(sprite->GetRenderData().textureRect.x, 1.0f) << "the texture rectangle is the rect";
    EXPECT_EQ(sprite->GetRenderData().textureRect.width, 2.0f);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 32.0f);
    EXPECT_EQ(sprite->GetBorder().x, 1.0f);
    // The rectangle starts at x 1 of a texture 4 wide, giving 1 / 4 = 0.25, and ends at y 1 + 1 of
    // a texture 2 high, giving 2 / 2 = 1.
    const Vector4f outer = sprite->GetOuterUV();
    EXPECT_FLOAT_EQ(outer.x, 0.25f);
    EXPECT_FLOAT_EQ(outer.w, 1.0f);
    DestroyAndFreeObject(sprite);
    DestroyAndFreeObject(texture);
    DestroyPersistentManager();
}

TEST_F(ContentImagesTest, AnImageThatIsMissingBrokenOrOnTheWrongClassStopsTheBuild)
{
    struct Case
    {
        const char* entry;
        const char* named;
    };
    // The level file itself serves as the image that is no PNG, since Build has just written it
    // and it can be read. The Material case names the good picture, so the class is its one fault.
    const Case cases[] = {
        {R"({"id": 1, "class": "Texture2D", "image": "Textures/absent.png"})", "absent.png: the image cannot be read"},
        {R"({"id": 1, "class": "Texture2D", "image": "Textures/broken.png"})", "broken.png: the PNG"},
        {R"({"id": 1, "class": "Texture2D", "image": "Data/level0.json"})", "not a PNG image"},
        {R"({"id": 1, "class": "Material", "image": "Textures/rows.png"})", "\"image\" names the PNG source file"},
        {R"({"id": 1, "class": "Texture2D", "image": 3})", "\"image\" names the PNG source file"},
    };
    for (const Case& entry : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(std::string(R"({"objects": [)") + entry.entry + "]}", error)) << entry.entry;
        EXPECT_NE(error.find(entry.named), std::string::npos) << error;
        // The message has to name the source file as well as the reason.
        EXPECT_NE(error.find("level0.json"), std::string::npos) << error;
    }
}
