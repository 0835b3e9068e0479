/*
 * Tests the catalogue that maps a resource name plus a class to an object in the built-in
 * resources file. The fixture writes a small file holding a few of those objects and remaps the
 * catalogue's fixed path to it. A test then calls InitializeResources to fill the table and looks
 * entries up, first by instance ID and then as loaded objects. Failed lookups are checked through
 * the captured log.
 */
#include <gtest/gtest.h>

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"

using TextRendering::Font;

namespace
{
// The end of the error message for a failed lookup; the tests put "The resource " and the
// requested name in front of it.
constexpr const char* kMissingText = " could not be loaded from the resource file!";

// A built-in resources file written by the serialized-file writer, found through a path remap, and a
// catalogue of its own per test.
class BuiltinResources : public PersistentManagerFixture
{
protected:
    void SetUp() override
    {
        PersistentManagerFixture::SetUp();
        SerializedFileWriter writer;
        // Keeps the source objects until the file is written. They are destroyed right after, so
        // what the tests get back has been read from the file.
        dynamic_array<Object*> written(MemoryLabel::Test);
        const auto add = [&](Object* object, int64_t localID) {
            written.push_back(object);
            writer.AddObject(*object, localID);
        };
        // The second argument is the object's local ID in the file, which has to match the
        // catalogue's row. The material 10100, the font 10102 and the texture 10103 are the three
        // objects named "Arial.ttf".
        add(NewObject<Material>(), 10100);
        add(NewObject<Font>(), 10102);
        add(NewObject<Texture2D>(), 10103);
        add(NewObject<Texture2D>(), 10001);
        add(NewObject<Mesh>(), 10202);
        add(NewObject<Texture2D>(), 10403);
        add(NewObject<Sprite>(), 10404);
        const core::string path = CoreAt("tavix default resources");
        ASSERT_TRUE(writer.WriteToFile(path));
        for (Object* object : written)
            DestroyAndFreeObject(object);
        // From here on the catalogue's fixed path leads to the written file; the tests call
        // InitializeResources only after this.
        Manager().SetPathRemap(BuiltinResourceManager::kResourcePath, path);
    }
    void TearDown() override
    {
        // The loaded objects go while the persistent manager of the base fixture is still up.
        m_Catalogue.DestroyAllResources();
        PersistentManagerFixture::TearDown();
    }

    // Starts out empty and not loaded; a test decides when to initialize it.
    BuiltinResourceManager m_Catalogue{MemoryLabel::Test};
};
} // namespace

TEST_F(BuiltinResources, ANameAndItsExactClassFindTheirObject)
{
    m_Catalogue.InitializeResources();
    ASSERT_TRUE(m_Catalogue.IsLoaded());
    const int32_t fontID = m_Catalogue.GetResourceInstanceID(TypeOf<Font>(), "Arial.ttf");
    EXPECT_NE(fontID, 0);
    EXPECT_EQ(FindRegisteredObject(fontID), nullptr); // the id is known, nothing is loaded yet
    EXPECT_EQ(m_Catalogue.GetResourceInstanceID(TypeOf<Font>(), "Arial.ttf"), fontID);

    Font* font = m_Catalogue.GetResource<Font>("Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetInstanceID(), fontID);
    // One name can stand for several objects, and the class asked for picks among them.
    Material* material = m_Catalogue.GetResource<Material>("Arial.ttf");
    Texture2D* texture = m_Catalogue.GetResource<Texture2D>("Arial.ttf");
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    SerializedObjectLocation location;
    ASSERT_TRUE(Manager().InstanceIDToLocation(texture->GetInstanceID(), location));
    // The file holds three textures, so the local ID shows that the right one was taken.
    EXPECT_EQ(location.localID, 10103);

    Sprite* splash = m_Catalogue.GetResource<Sprite>("TavixSplash-cube.png");
    Texture2D* splashTexture = m_Catalogue.GetResource<Texture2D>("TavixSplash-cube.png");
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splashTexture, nullptr);
    // Sprite and texture share a name too; the casts to the common base make the two pointers
    // comparable.
    EXPECT_NE(static_cast<Object*>(splash), static_cast<Object*>(splashTexture));
    EXPECT_NE(m_Catalogue.GetResource<Mesh>("Cube.fbx"), nullptr);

    // The table is sorted: every row is below the next.
    const dynamic_array<BuiltinResourceEntry>& rows = m_Catalogue.GetEntries();
    // The exact count ties this test to the table: adding or removing a row means changing it
    // here.
    ASSERT_EQ(rows.size(), 65u); // with the two UI shaders, the four GUI shaders and the watermark
    // The comparison is strict, so two equal rows in a row would fail as well.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i - 1] < rows[i]) << rows[i].name;
}

TEST_F(BuiltinResources, MissesAreLoggedWithTheRequestedName)
{
    m_Catalogue.InitializeResources();
    // Capturing starts after the initialization, so only messages from the lookups are counted.
    LogCapture log;
    const struct
    {
        const TypeRecord* type;
        const char* name;
    } misses[] = {
        {TypeOf<Texture>(), "Soft.psd"},      // a base class of the row's class
        {TypeOf<Font>(), "arial.ttf"},        // names are case-sensitive
        {TypeOf<Material>(), "Font.mat"},     // no such row
        {TypeOf<Mesh>(), "New-Sphere.fbx"},   // a row whose object is not in the file
    };
    for (const auto& miss : misses)
    {
        SCOPED_TRACE(miss.name);
        EXPECT_EQ(m_Catalogue.GetResource(miss.type, miss.name), nullptr);
        // The names all differ, so one log can serve all cases and each message must appear
        // exactly once.
        EXPECT_EQ(log.CountContaining(std::string("The resource ") + miss.name + kMissingText, kLogTypeError), 1u);
    }
    EXPECT_EQ(m_Catalogue.GetResourceInstanceID(TypeOf<Texture>(), "Soft.psd"), 0);
}

TEST_F(BuiltinResources, BeforeRegistrationOnlySoftIsAskedForAndAfterDestructionNothingIsFound)
{
    LogCapture log;
    // Before the initialization this miss stays silent, whereas the request for "Soft.psd" below
    // does log its error.
    EXPECT_EQ(m_Catalogue.GetResource<Mesh>("Cube.fbx"), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(m_Catalogue.GetResource<Texture2D>("Soft.psd"), nullptr);
    EXPECT_EQ(log.CountContaining(std::string("The resource Soft.psd") + kMissingText), 1u);

    m_Catalogue.InitializeResources();
    Font* font = m_Catalogue.GetResource<Font>("Arial.ttf");
    ASSERT_NE(font, nullptr);
    // The ID is read now because the font pointer must not be used once the resources are
    // destroyed.
    const int32_t fontID = font->GetInstanceID();
    m_Catalogue.DestroyAllResources();
    EXPECT_EQ(FindRegisteredObject(fontID), nullptr);
    EXPECT_TRUE(m_Catalogue.GetEntries().empty());
    // The catalogue still counts as loaded although its table is empty, and the next miss is
    // logged, unlike the first one for "Cube.fbx".
    EXPECT_TRUE(m_Catalogue.IsLoaded());
    EXPECT_EQ(m_Catalogue.GetResource<Font>("Arial.ttf"), nullptr);
    EXPECT_EQ(log.CountContaining(std::string("The resource Arial.ttf") + kMissingText), 1u);
}
