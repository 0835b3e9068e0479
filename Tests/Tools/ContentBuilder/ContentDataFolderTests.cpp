#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"
#include "Tools/ContentBuilder/ContentObjects.h"

namespace
{
namespace fs = std::filesystem;

class ContentDataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("tavix-content-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Data");
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    bool Build(const std::map<std::string, std::string>& sources, bool loose, std::string& error)
    {
        fs::remove_all(m_Folder / "Data");
        fs::create_directories(m_Folder / "Data");
        for (const auto& [name, text] : sources)
            std::ofstream(m_Folder / "Data" / (name + ".json")) << text;
        return BuildContentDataFolder(m_Folder.string(), (m_Folder / "Out").string(), loose, error);
    }

    fs::path m_Folder;
};

int32_t NoReferences(const JsonValue&, std::string& error)
{
    error = "no references here";
    return 0;
}
} // namespace

TEST_F(ContentDataFolderTest, LooseOrPackedTheFilesComeOutInOneFormOnly)
{
    const std::map<std::string, std::string> sources = {
        {"level0", R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Name": "A", "m_Component": [{"component": {"ref": 2}}]}},
                                  {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
                                  {"id": 3, "class": "GameObject", "fields": {"m_Name": "Shared", "m_Component": [{"component": {"ref": 1, "file": "sharedassets0.assets"}}]}}]})"},
        {"sharedassets0.assets", R"({"objects": [{"id": 1, "class": "Transform"}]})"},
    };
    std::string error;
    ASSERT_TRUE(Build(sources, true, error)) << error;
    EXPECT_TRUE(fs::exists(m_Folder / "Out" / "level0"));
    EXPECT_TRUE(fs::exists(m_Folder / "Out" / "sharedassets0.assets"));
    EXPECT_FALSE(fs::exists(m_Folder / "Out" / kContentDataArchiveName));
    // The other file is named in the level's external list exactly as the player looks it up.
    std::ifstream level(m_Folder / "Out" / "level0", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("sharedassets0.assets"), std::string::npos);

    ASSERT_TRUE(Build(sources, false, error)) << error;
    EXPECT_TRUE(fs::exists(m_Folder / "Out" / kContentDataArchiveName));
    EXPECT_FALSE(fs::exists(m_Folder / "Out" / "level0")) << "packing removes the loose files";
}

TEST_F(ContentDataFolderTest, BadSourcesAreRefusedWithTheFileObjectAndField)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"{\"objects\": 3}", "needs an \"objects\" array"},
        {"{\"objects\": [", "not JSON"},
        {R"({"objects": [{"id": 1, "class": "NoSuchClass"}]})", "level0 object 0: no class \"NoSuchClass\""},
        {R"({"objects": [{"id": 1, "class": "Behaviour"}]})", "no class \"Behaviour\" that the builder can create"},
        {R"({"objects": [{"id": 0, "class": "GameObject"}]})", "\"id\" must be 1 or more"},
        {R"({"objects": [{"class": "GameObject"}]})", "needs \"id\""},
        {R"({"objects": [{"id": 1, "class": "GameObject"}, {"id": 1, "class": "Transform"}]})", "id 1 is used twice"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": {"ref": 9}}}]})",
         "level0 object 1: m_GameObject: no object 9 in level0"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": {"ref": 1, "file": "other"}}}]})",
         "no object 1 in other"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": 5}}]})", "m_GameObject: needs a reference"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Nmae": "A"}}]})", "no field \"m_Nmae\" in GameObject"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": "front"}}]})", "m_Layer: needs a number"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": 1.5}}]})", "m_Layer: needs a whole number"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Component": 1}}]})", "m_Component: needs an object"},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(m_Folder / "Out");
        std::string error;
        EXPECT_FALSE(Build({{"level0", c.text}}, true, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        EXPECT_FALSE(fs::exists(m_Folder / "Out" / "level0")) << c.text;
    }
}

TEST(ContentObjects, FieldsTakeTheirValuesAndTheRestKeepTheirs)
{
    BuildSettings* build = NewObject<BuildSettings>();
    build->isDebugBuild = false;
    JsonTransferReader reader(R"({"f": {"scenes": ["Assets/A.tavix", "Assets/B.tavix"], "m_GraphicsAPIs": [11, 8], "m_Version": "5.5.0f2"}})");
    std::string error;
    ASSERT_TRUE(ReadContentFields(*build, *reader.GetMember("f"), &NoReferences, error)) << error;
    EXPECT_EQ(build->scenes, (std::vector<core::string>{"Assets/A.tavix", "Assets/B.tavix"}));
    ASSERT_EQ(build->m_GraphicsAPIs.size(), 2u);
    EXPECT_EQ(build->m_GraphicsAPIs[0], 11);
    EXPECT_EQ(build->m_Version, "5.5.0f2");
    EXPECT_FALSE(build->isDebugBuild) << "a field the source does not name keeps its value";
    DestroyAndFreeObject(build);
}
