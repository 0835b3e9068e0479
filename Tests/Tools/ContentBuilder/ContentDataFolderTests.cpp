/*
 * Builds content folders from JSON sources and checks the files that come out: by name on disk, by
 * searching their bytes, or by loading objects back through a persistent manager. The fixture's
 * Build writes the sources into a scratch folder and runs the builder on it, while tests of the
 * bundled content hand the builder that folder directly. Tests that load objects follow one order:
 * build, create the persistent manager, look objects up by path and local id, destroy them,
 * destroy the manager. Refusal tests check the message and that no output file was left. One test
 * runs the command-line tool as a process of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Tests/Tools/ContentBuilder/ContentTestScripts.h"
#include "Tools/ContentBuilder/ContentBuiltinResources.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"
#include "Tools/ContentBuilder/ContentObjects.h"
#include "Tools/ContentBuilder/ContentShaders.h"

// Registers the script class under the image, namespace and name that the script assets below
// spell out; the builder finds a class by these three texts. Helper is registered as well, so that
// a class can be found and still be refused for its base class.
VORTAN_CLASS_BEGIN(ContentTests::Spinner, ContentTests::kImage, "ContentTests", "Spinner", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    // Registered like the others, so a source may name it. That makes "m_Turns": "many" fail as a
    // wrong value, while "m_Sped" fails as an unknown field.
    VORTAN_FIELD(m_Turns, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Steps, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ContentTests::Helper, ContentTests::kImage, "ContentTests", "Helper", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
namespace fs = std::filesystem;

// Holds the scratch folder and no persistent manager. A test that reads its output back creates
// one after the build and must destroy it before it ends.
class ContentDataFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before use because a process id can return, and files of an older run would then
        // be built along with the new ones.
        m_Folder = fs::temp_directory_path() / ("tavix-content-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Data");
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // Keys are the names of the output files: "sharedassets0.assets" is written as
    // "sharedassets0.assets.json" and built to the key itself. Data is emptied first, so a call
    // sees just its own sources. Out is left alone; a test that builds more than once and checks
    // for missing files has to remove it between calls. Other folders beside Data, such as
    // Shaders, stay as the test set them up.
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

// Resolver for fields that are expected to hold no reference: one that turns up makes the read
// fail with this text instead of passing as 0.
int32_t NoReferences(const JsonValue&, std::string& error)
{
    error = "no references here";
    return 0;
}
} // namespace

TEST_F(ContentDataFolderTest, LooseOrPackedTheFilesComeOutInOneFormOnly)
{
    // References come in two forms here. {"ref": 2} means an object of the same file, and with
    // "file" it means an object of the named one. Object 3 uses the second form, which is what
    // puts the shared file into the external list of the level.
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
    // The bytes are searched as they are: the file name is stored in them as plain text, so no
    // reader is needed.
    const std::string bytes((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("sharedassets0.assets"), std::string::npos);

    // The second build goes to the same Out, where the loose files of the first still lie. This is
    // what lets the check below show that packing removes them.
    ASSERT_TRUE(Build(sources, false, error)) << error;
    EXPECT_TRUE(fs::exists(m_Folder / "Out" / kContentDataArchiveName));
    EXPECT_FALSE(fs::exists(m_Folder / "Out" / "level0")) << "packing removes the loose files";
}

// The level tool's folder joins the content's sources: a file of its own is added, one of the
// content's names takes that file's place.
TEST_F(ContentDataFolderTest, AGeneratedFolderAddsFilesAndReplacesTheContentsOfTheSameName)
{
    // Makes a small valid level whose object name serves as a mark. Found in the output bytes, it
    // tells which source the file was built from.
    const auto object = [](const char* name) {
        return std::string(R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Name": ")") + name +
               R"(", "m_Component": [{"component": {"ref": 2}}]}}, {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}}]})";
    };
    // Written directly, since the helper Build passes no generated folder. level0 exists in both
    // folders, level1 just in the content and level2 just in the generated folder, which covers
    // the three ways a name can occur.
    std::ofstream(m_Folder / "Data" / "level0.json") << object("FromContent");
    std::ofstream(m_Folder / "Data" / "level1.json") << object("KeptFromContent");
    fs::create_directories(m_Folder / "Generated");
    std::ofstream(m_Folder / "Generated" / "level0.json") << object("FromGenerated");
    std::ofstream(m_Folder / "Generated" / "level2.json") << object("AddedByGenerated");
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(m_Folder.string(), (m_Folder / "Out").string(), true, error, {}, (m_Folder / "Generated").string()))
        << error;
    const auto bytesOf = [&](const char* file) {
        std::ifstream in(m_Folder / "Out" / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_NE(bytesOf("level0").find("FromGenerated"), std::string::npos);
    // The name from the content must be gone: the generated file replaces the whole source and is
    // not merged with it.
    EXPECT_EQ(bytesOf("level0").find("FromContent"), std::string::npos);
    EXPECT_NE(bytesOf("level1").find("KeptFromContent"), std::string::npos);
    EXPECT_NE(bytesOf("level2").find("AddedByGenerated"), std::string::npos);
    // A generated folder that is named but does not exist is an error, not the same as giving
    // none.
    EXPECT_FALSE(BuildContentDataFolder(m_Folder.string(), (m_Folder / "Out").string(), true, error, {}, (m_Folder / "Missing").string()));
    // rfind with position 0 matches only at the start, so the message has to begin with this text.
    EXPECT_EQ(error.rfind("cannot list " + (m_Folder / "Missing").string(), 0), 0u) << error;
}

// A built-in resource is named by its catalogue name and class; the level's file then refers to
// the player's built-in resources file, where the player registers those objects.
TEST_F(ContentDataFolderTest, ABuiltinReferenceNamesThePlayersBuiltinResourcesFile)
{
    // The two levels differ in the resource name alone, so the refusal of the second comes from
    // the name and not from the rest of the text.
    const auto level = [](const char* name) {
        return std::string(R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Name": "Cube", "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
            {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
            {"id": 3, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 1}, "m_Mesh": {"builtin": ")") +
               name + R"(", "class": "Mesh"}}}]})";
    };
    std::string error;
    ASSERT_TRUE(Build({{"level0", level("Cube.fbx")}}, true, error)) << error;
    std::ifstream in(m_Folder / "Out" / "level0", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This name must match exactly, spaces included, because the player looks the file up by it.
    EXPECT_NE(bytes.find("Library/tavix default resources"), std::string::npos);
    EXPECT_FALSE(Build({{"level0", level("Pyramid.fbx")}}, true, error));
    EXPECT_NE(error.find("m_Mesh: no built-in Mesh \"Pyramid.fbx\""), std::string::npos) << error;
}

TEST_F(ContentDataFolderTest, BadSourcesAreRefusedWithTheFileObjectAndField)
{
    // A single level source and a fragment of the message it must cause.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The number after "object" has two meanings. While the class is not known it is the place in
    // the array, so the first object with id 1 is reported as object 0. Once the objects exist it
    // is the id, so the same object is reported as object 1 when a field is wrong. Ids start at 1
    // and must be unique within the file.
    const Case cases[] = {
        {"{\"objects\": 3}", "needs an \"objects\" array"},
        {"{\"objects\": [", "not JSON"},
        {R"({"objects": [{"id": 1, "class": "NoSuchClass"}]})", "level0.json object 0: no class \"NoSuchClass\""},
        {R"({"objects": [{"id": 1, "class": "Behaviour"}]})", "no class \"Behaviour\" that the builder can create"},
        {R"({"objects": [{"id": 0, "class": "GameObject"}]})", "\"id\" must be 1 or more"},
        {R"({"objects": [{"class": "GameObject"}]})", "needs \"id\""},
        {R"({"objects": [{"id": 1, "class": "GameObject"}, {"id": 1, "class": "Transform"}]})", "id 1 is used twice"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": {"ref": 9}}}]})",
         "level0.json object 1: m_GameObject: no object 9 in level0"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": {"ref": 1, "file": "other"}}}]})",
         "no object 1 in other"},
        {R"({"objects": [{"id": 1, "class": "Transform", "fields": {"m_GameObject": 5}}]})", "m_GameObject: needs a reference"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Nmae": "A"}}]})", "no field \"m_Nmae\" in GameObject"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": "front"}}]})", "m_Layer: needs a number"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Layer": 1.5}}]})", "m_Layer: needs a whole number"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "fields": {"m_Component": 1}}]})", "m_Component: needs an object"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "muscleClip": {}}]})", "\"muscleClip\" says how an AnimationClip is baked"},
        {R"({"objects": [{"id": 1, "class": "AnimationClip", "muscleClip": {"dense": 1}, "fields": {"m_FloatCurves": []}}]})",
         "level0.json object 1: muscleClip: \"dense\" is not one of dense, loopTime, loopBlend (true or false) or cycleOffset"},
        {R"({"objects": [{"id": 1, "class": "GameObject", "controller": {}}]})", "\"controller\" describes the constant of an AnimatorController"},
        {R"({"objects": [{"id": 1, "class": "AnimatorController", "fields": {"m_Controller": {}}, "controller": {}}]})",
         "\"controller\" takes the place of the stored \"m_Controller\""},
        {R"({"objects": [{"id": 1, "class": "AnimatorController", "controller": {"layers": [{"name": "L", "stateMachine":
            {"states": [{"name": "A", "motion": {"clip": {"ref": 5}}}]}}]}}]})",
         "level0.json object 1: controller layer \"L\" state \"A\" motion clip: no object 5 in level0"},
    };
    for (const Case& c : cases)
    {
        // The file check below needs an empty start, because the helper does not clear Out itself.
        fs::remove_all(m_Folder / "Out");
        std::string error;
        EXPECT_FALSE(Build({{"level0", c.text}}, true, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        // A refused source must not leave a file behind, not even a partial one that the player
        // could try to load.
        EXPECT_FALSE(fs::exists(m_Folder / "Out" / "level0")) << c.text;
    }
}

TEST(ContentObjects, FieldsTakeTheirValuesAndTheRestKeepTheirs)
{
    BuildSettings* build = NewObject<BuildSettings>();
    // Set to a known value, so the last check can tell a field that was left alone from one that
    // was reset during the read.
    build->isDebugBuild = false;
    // The fields sit one level down under "f", because the reader is asked for a member and hands
    // back the value to read from.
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

namespace
{
// The content's script manager opens the engine image and, unless told otherwise, the test scripts'.
std::string ManagersSource(const char* assemblies = R"(["TavixEngine.dll", "ContentTests.dll"])")
{
    // The list decides which script classes can be found: with "ContentTests.dll" left out,
    // Spinner is unknown to the builder even though it is registered in this program.
    return std::string(R"({"objects": [{"id": 6, "class": "VortanManager", "fields": {"m_AssemblyNames": )") + assemblies + "}}]}";
}

// A script asset of the test image; the behaviour comes first in the file, so its script is read after it.
std::string ScriptLevel(const char* behaviourFields, const char* className = "Spinner", const char* assembly = "ContentTests.dll")
{
    // Id 1 is the behaviour, 2 its script asset and 3 a plain game object, which the refusal test
    // uses as a script of the wrong kind. behaviourFields is inserted as it is and must be a
    // complete JSON object. The class name is used for both m_Name and m_ClassName.
    return std::string(R"({"objects": [{"id": 1, "class": "VortanBehaviour", "fields": )") + behaviourFields +
           R"(}, {"id": 2, "class": "VortanScript", "fields": {"m_Name": ")" + className + R"(", "m_ClassName": ")" +
           className + R"(", "m_Namespace": "ContentTests", "m_AssemblyName": ")" + assembly +
           R"("}}, {"id": 3, "class": "GameObject", "fields": {"m_Name": "Board"}}]})";
}
} // namespace

TEST_F(ContentDataFolderTest, ScriptBehavioursAreWrittenWithTheirScriptFields)
{
    std::string error;
    // The managers' source is part of the build because it lists the images; the level alone does
    // not say where script classes are looked up beyond the assembly name.
    ASSERT_TRUE(Build({{"globalgamemanagers", ManagersSource()},
                       {"level0", ScriptLevel(R"({"m_Script": {"ref": 2}, "m_Speed": 4.25, "m_Label": "quick", "m_Steps": [3, 1, 2]})")}},
                      true, error))
        << error;
    VortanManager* manager = GetVortanManager();
    ASSERT_NE(manager, nullptr) << "the content's script manager gives the slot back";
    EXPECT_NE(manager->FindClass(ContentTests::kImage, "ContentTests", "Spinner"), nullptr);

    // Read back as the player reads it: the script asset first, then its behaviour.
    CreatePersistentManager();
    const std::string path = (m_Folder / "Out" / "level0").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    // Local ids are the ids of the JSON source, so 2 is the script asset and 1 the behaviour that
    // refers to it.
    Object* script = InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 2));
    auto* behaviour = DynamicObjectCast<VortanBehaviour>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 1)));
    ASSERT_NE(script, nullptr);
    ASSERT_NE(behaviour, nullptr);
    // The cast is not checked. It holds because script 2 names Spinner; another class name in the
    // source would have to change the type here as well.
    auto* spinner = reinterpret_cast<ContentTests::Spinner*>(behaviour->GetInstance());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->m_Speed, 4.25f);
    EXPECT_EQ(spinner->m_Turns, 7) << "a script field the source does not name keeps its constructor's value";
    EXPECT_EQ(std::string(ScriptingStringToUtf8(spinner->m_Label).c_str()), "quick") << "a text of any length, then the fields after it";
    ASSERT_NE(spinner->m_Steps, nullptr);
    ASSERT_EQ(spinner->m_Steps->Length(), 3);
    // The first and last elements show that the array keeps the order of the source and is not
    // sorted.
    EXPECT_EQ(spinner->m_Steps->Data()[0], 3);
    EXPECT_EQ(spinner->m_Steps->Data()[2], 2);
    // The behaviour goes before the script it refers to, and both go before the persistent manager
    // they were loaded through.
    DestroyAndFreeObject(behaviour);
    DestroyAndFreeObject(script);
    DestroyPersistentManager();
}

TEST_F(ContentDataFolderTest, AScriptBehaviourWhoseClassTheBuilderCannotMakeIsRefused)
{
    // Needs a text for the managers as well, since one of the refusals comes from the image list
    // and not from the level.
    struct Case
    {
        std::string managers;
        std::string level;
        const char* error;
    };
    // Ghost is missing from an image that is listed, while Spinner exists in an image that is not;
    // both end in the same message. Helper is found but has the wrong base class. The next three
    // break the script reference itself: absent, pointing to a game object, pointing to nothing.
    // The last two get as far as the script's fields and fail on an unknown name and on a value of
    // the wrong kind.
    const Case cases[] = {
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 2}})", "Ghost"),
         "level0.json object 1: script class \"ContentTests.Ghost\" of \"ContentTests.dll\" is not known to the builder"},
        {ManagersSource(R"(["TavixEngine.dll"])"), ScriptLevel(R"({"m_Script": {"ref": 2}})"),
         "script class \"ContentTests.Spinner\" of \"ContentTests.dll\" is not known to the builder"},
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 2}})", "Helper"),
         "The class named 'ContentTests.Helper' is not derived from VortanBehaviour or ScriptableObject!"},
        {ManagersSource(), ScriptLevel(R"({"m_Enabled": 1})"), "level0.json object 1: a script behaviour needs \"m_Script\""},
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 3}})"), "m_Script: the object is no VortanScript"},
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 9}})"), "m_Script: no object 9 in level0"},
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 2}, "m_Sped": 2})"), "no field \"m_Sped\" in VortanBehaviour"},
        {ManagersSource(), ScriptLevel(R"({"m_Script": {"ref": 2}, "m_Turns": "many"})"), "m_Turns: needs a number"},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(m_Folder / "Out");
        std::string error;
        EXPECT_FALSE(Build({{"globalgamemanagers", c.managers}, {"level0", c.level}}, true, error)) << c.level;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.level << " -> " << error;
        EXPECT_FALSE(fs::exists(m_Folder / "Out" / "level0")) << c.level;
        // A refused build must leave a script manager in place too, as the next case and later
        // tests in this process need one.
        EXPECT_NE(GetVortanManager(), nullptr);
    }
}

TEST_F(ContentDataFolderTest, TheToolExitsWithOneNamingTheFileAndTheClassItDoesNotKnow)
{
    fs::create_directories(m_Folder / "Shaders");
    std::ofstream(m_Folder / "Data" / "globalgamemanagers.json") << ManagersSource(R"(["TavixEngine.dll", "Game.dll"])");
    std::ofstream(m_Folder / "Data" / "level0.json") << R"({"objects": [
        {"id": 1, "class": "VortanScript", "fields": {"m_ClassName": "Rotator", "m_Namespace": "Game", "m_AssemblyName": "Game.dll"}},
        {"id": 2, "class": "VortanBehaviour", "fields": {"m_Script": {"ref": 1}, "m_Speed": 2}}]})";
    // Standard error is joined to standard output, since the pipe carries just the latter and the
    // message has to be caught on either.
    const std::string command = std::string(TAVIX_CONTENT_TOOL) + " --content " + m_Folder.string() + " --out " +
                                (m_Folder / "Out").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the tool closes its end. Closing the pipe while the tool still writes could end
    // it by a signal, and the check for a normal exit would then fail for the wrong reason.
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    const int status = pclose(pipe);
    // The exit code means something only after a normal exit, so this has to be established before
    // WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    // The behaviour stands at array place 1 and has id 2; the message names the id.
    EXPECT_NE(output.find("tavix-content: level0.json object 2: script class \"Game.Rotator\" of \"Game.dll\" is not known to the builder"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(m_Folder / "Out" / kContentDataArchiveName));
}

TEST_F(ContentDataFolderTest, TheBundledLevelsCameraIsWrittenWithItsFields)
{
    // Read as text and handed to the helper, which writes it into the scratch Data folder. That
    // way the level is built with the shared assets alone and without the other bundled sources.
    std::ifstream source(std::string(TAVIX_CONTENT_DIR) + "/Data/level0.json");
    const std::string level((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    // A stream on a wrong path yields an empty text and no error, so a missing level is caught
    // here and not as a puzzling build failure later.
    ASSERT_FALSE(level.empty());
    std::ifstream sharedSource(std::string(TAVIX_CONTENT_DIR) + "/Data/sharedassets0.assets.json");
    const std::string shared((std::istreambuf_iterator<char>(sharedSource)), std::istreambuf_iterator<char>());
    // The level's audio clip names its sound source, its meshes and materials live in the shared
    // assets, the materials name the content's shaders.
    fs::copy(std::string(TAVIX_CONTENT_DIR) + "/Sounds", m_Folder / "Sounds", fs::copy_options::recursive);
    fs::copy(std::string(TAVIX_CONTENT_DIR) + "/Shaders", m_Folder / "Shaders", fs::copy_options::recursive);
    std::string error;
    ASSERT_TRUE(Build({{"level0", level}, {"sharedassets0.assets", shared}}, true, error)) << error;

    // Read back as the player reads it; the camera is object 3 of the level.
    CreatePersistentManager();
    const std::string path = (m_Folder / "Out" / "level0").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    // The id is tied to the bundled level source. Renumbering its objects means changing it here,
    // and the same goes for the camera values below.
    auto* camera = DynamicObjectCast<Camera>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 3)));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClearFlags(), unsigned(Camera::kClearSolidColor));
    EXPECT_EQ(camera->GetFar(), 100.0f);
    EXPECT_EQ(camera->GetFieldOfView(), 50.0f);
    EXPECT_EQ(camera->GetDepth(), -1.0f);
    // Compared with a tolerance because 0.22 has no exact float, unlike 100, 50 and -1 above.
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().b, 0.22f);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(camera->IsValidToRender());
    // The game object came in with its components; they go together.
    GameObject* gameObject = camera->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    EXPECT_STREQ(gameObject->GetName(), "Main Camera");
    // Destroying the game object takes the camera with it, so the camera pointer must not be used
    // after this line.
    DestroyObjectChecked(gameObject, true);
    DestroyPersistentManager();
}

// The bundled level's board and tile carry box colliders with their sizes from the sources.
TEST_F(ContentDataFolderTest, TheBundledLevelCarriesBoxColliders)
{
    std::string error;
    // Builds the bundled folder in place and sends the output to the scratch folder, so the
    // content itself is not written to. The helper Build is no use here, as it builds from the
    // scratch Data folder.
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (m_Folder / "Out").string(), true, error)) << error;
    CreatePersistentManager();
    const std::string path = (m_Folder / "Out" / "level0").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    // 8 and 9 are the ids of the two colliders themselves, not of the game objects that own them.
    auto* board = DynamicObjectCast<BoxCollider>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 8)));
    auto* tile = DynamicObjectCast<BoxCollider>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 9)));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(board->GetSize(), Vector3f(4, 0.1f, 4));
    // In its own space the board reaches from -0.6 to -0.5 in height: the centre is at -0.55 and
    // half of the 0.1 thickness is 0.05.
    EXPECT_EQ(board->GetCenter(), Vector3f(0, -0.55f, 0));
    EXPECT_EQ(tile->GetSize(), Vector3f(1, 1, 1));
    EXPECT_TRUE(tile->GetEnabled());
    // Loaded objects outlive the persistent manager; the next one hands out the same ids again.
    const int32_t owners[] = {board->GetGameObjectPtr() != nullptr ? board->GetGameObjectPtr()->GetInstanceID() : 0,
                              tile->GetGameObjectPtr() != nullptr ? tile->GetGameObjectPtr()->GetInstanceID() : 0};
    // Ids are kept here instead of pointers, because the first destruction could leave a pointer
    // to the second object dangling. An owner of 0 means that the collider had none.
    for (int32_t owner : owners) // one may be below the other: look each up again
    {
        if (auto* gameObject = owner != 0 ? DynamicObjectCast<GameObject>(InstanceIDToObject(owner)) : nullptr)
            DestroyObjectChecked(gameObject, true);
    }
    DestroyPersistentManager();
}

// A mesh collider's own fields are written and read back (no mesh: meshes are not content sources).
TEST_F(ContentDataFolderTest, MeshCollidersAreWrittenWithTheirFields)
{
    // The transform is part of the source although the test is about the collider: the game object
    // lists both as components, and each refers back to it.
    const std::map<std::string, std::string> sources = {
        {"level0", R"({"objects": [{"id": 8100, "class": "GameObject", "fields": {"m_Name": "Hull", "m_Component": [{"component": {"ref": 8101}}, {"component": {"ref": 8102}}]}},
                                  {"id": 8101, "class": "Transform", "fields": {"m_GameObject": {"ref": 8100}}},
                                  {"id": 8102, "class": "MeshCollider", "fields": {"m_GameObject": {"ref": 8100}, "m_Convex": true, "m_InflateMesh": true, "m_SkinWidth": 0.2}}]})"},
    };
    std::string error;
    ASSERT_TRUE(Build(sources, true, error)) << error;
    CreatePersistentManager();
    const std::string path = (m_Folder / "Out" / "level0").string();
    auto* collider = DynamicObjectCast<MeshCollider>(
        InstanceIDToObject(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), 8102)));
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_TRUE(collider->GetInflateMesh());
    EXPECT_FLOAT_EQ(collider->GetSkinWidth(), 0.2f);
    // The source names no mesh, and an empty reference reads back as id 0.
    EXPECT_EQ(collider->GetSharedMeshID(), 0);
    // Reached through the collider, so no second lookup is needed. The collider goes with its game
    // object and is not freed separately.
    if (GameObject* gameObject = collider->GetGameObjectPtr())
        DestroyObjectChecked(gameObject, true);
    DestroyPersistentManager();
}

// A synchronised cube in a scene and the manager's prefab table naming a prefab with two views.
TEST_F(ContentDataFolderTest, NetworkViewsAndThePrefabTableAreWritten)
{
    // Three files that depend on each other. The level has a view that watches the transform
    // beside it, "prefabs" holds a game object with two views, and the manager's table refers to
    // that game object across files. The table is written as a list of "first" and "second" pairs,
    // and the key as its four numbers, "data[0]" to "data[3]".
    const std::map<std::string, std::string> sources = {
        {"level0", R"({"objects": [{"id": 8200, "class": "GameObject", "fields": {"m_Name": "Cube", "m_Component": [{"component": {"ref": 8201}}, {"component": {"ref": 8202}}]}},
                                  {"id": 8201, "class": "Transform", "fields": {"m_GameObject": {"ref": 8200}}},
                                  {"id": 8202, "class": "NetworkView", "fields": {"m_GameObject": {"ref": 8200}, "m_Enabled": true, "m_StateSynchronization": 2,
                                                                              "m_Observed": {"ref": 8201}, "m_ViewID": {"m_ID": 1, "m_Type": 1}}}]})"},
        {"prefabs", R"({"objects": [{"id": 8300, "class": "GameObject", "fields": {"m_Name": "Ship", "m_Component": [{"component": {"ref": 8301}}, {"component": {"ref": 8302}}, {"component": {"ref": 8303}}]}},
                                   {"id": 8301, "class": "Transform", "fields": {"m_GameObject": {"ref": 8300}}},
                                   {"id": 8302, "class": "NetworkView", "fields": {"m_GameObject": {"ref": 8300}, "m_Observed": {"ref": 8301}}},
                                   {"id": 8303, "class": "NetworkView", "fields": {"m_GameObject": {"ref": 8300}, "m_StateSynchronization": 0}}]})"},
        {"globalgamemanagers", R"({"objects": [{"id": 14, "class": "NetworkManager", "fields": {"m_Sendrate": 20,
                                  "m_AssetToPrefab": [{"first": {"data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4}, "second": {"ref": 8300, "file": "prefabs"}}]}}]})"},
    };
    std::string error;
    ASSERT_TRUE(Build(sources, true, error)) << error;
    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    const std::string level = (m_Folder / "Out" / "level0").string();
    auto* view = DynamicObjectCast<NetworkView>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(level.c_str(), 8202)));
    ASSERT_NE(view, nullptr);
    // The source says 2, which must read back as the unreliable mode.
    EXPECT_EQ(view->GetStateSynchronization(), StateSyncUnreliable);
    // The source gives the id as m_ID 1 with m_Type 1, and this must equal the scene id that the
    // runtime makes from 0 and 1.
    EXPECT_EQ(view->GetViewID(), NetworkViewID::Scene(0, 1));
    ASSERT_NE(view->GetObserved(), nullptr);
    // The view observes transform 8201, which sits on the same game object, so both must lead to
    // the same owner. This shows the reference was joined to the loaded object.
    EXPECT_EQ(view->GetObserved()->GetGameObjectPtr(), view->GetGameObjectPtr());

    const std::string managers = (m_Folder / "Out" / "globalgamemanagers").string();
    auto* manager = DynamicObjectCast<NetworkManager>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(managers.c_str(), 14)));
    ASSERT_NE(manager, nullptr);
    EXPECT_FLOAT_EQ(manager->GetSendRate(), 20.0f);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    // The names are bound to the entry inside the manager's table, so they are valid only until
    // the manager is freed at the end.
    const auto& [asset, prefab] = *manager->GetAssetToPrefab().begin();
    EXPECT_EQ(asset, (GUID{{1, 2, 3, 4}}));
    // The reference names the prefab in its own file; loaded from there it holds its two views.
    SerializedObjectLocation location;
    // Turns the reference back into a place in a file. The local id must still be the one the
    // prefab source uses, which shows that the reference was not renumbered on its way through the
    // managers' file.
    ASSERT_TRUE(persistence.InstanceIDToLocation(prefab.GetInstanceID(), location));
    EXPECT_EQ(location.localID, 8300);
    const std::string prefabs = (m_Folder / "Out" / "prefabs").string();
    auto* ship = DynamicObjectCast<GameObject>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(prefabs.c_str(), 8300)));
    ASSERT_NE(ship, nullptr);
    // The transform and the two views. The second view observes nothing and must be kept all the
    // same.
    EXPECT_EQ(ship->GetComponentCount(), 3);
    EXPECT_STREQ(ship->GetName(), "Ship");
    // The game objects take their transforms and views with them. The manager is no component of
    // theirs and is freed by itself.
    for (GameObject* gameObject : {view->GetGameObjectPtr(), ship})
        DestroyObjectChecked(gameObject, true);
    DestroyAndFreeObject(manager);
    DestroyPersistentManager();
}

TEST_F(ContentDataFolderTest, TheBundledLevelCarriesItsRenderSettings)
{
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (m_Folder / "Out").string(), true, error)) << error;
    CreatePersistentManager();
    const std::string path = (m_Folder / "Out" / "level0").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    auto* settings =
        DynamicObjectCast<RenderSettings>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 13)));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_AmbientMode, RenderSettings::kAmbientFlat);
    EXPECT_FLOAT_EQ(settings->GetAmbientSkyColor().g, 0.33f);
    EXPECT_FLOAT_EQ(settings->m_FogDensity, 0.01f) << "fields the source leaves out keep their reset values";
    DestroyAndFreeObject(settings);
    DestroyPersistentManager();
}

// The script mapper of the global managers lists every shader the builder writes, with references
// into the files that hold them.
TEST_F(ContentDataFolderTest, TheScriptMapperListsEveryBuiltShader)
{
    // Filled by the build of the built-in resources and then passed to the content build: the
    // mapper is made from this list, not from a search through files.
    std::vector<ContentShaderEntry> shaders;
    std::string error;
    const std::string builtins = (m_Folder / "builtins").string();
    ASSERT_TRUE(BuildBuiltinResources(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources", builtins, error, &shaders)) << error;
    // A made-up game shader. No file with it is built here, and none is needed: the mapper stores
    // a reference made of path and local id, and the test compares ids without loading the shader.
    shaders.push_back(ContentShaderEntry{"Tests/Game", kContentShadersFileName, 1});
    // The list of names and places was what the step was for, so the resources file itself can go.
    fs::remove(builtins);
    // The total depends on the bundled resources; adding or removing a built-in shader there means
    // changing this number.
    ASSERT_EQ(shaders.size(), 12u); // eleven built-in shaders and the game's

    // The source gives the mapper no fields at all, so what it lists can only come from the shader
    // list handed to the build.
    const std::string managers = R"({"objects": [{"id": 5, "class": "ScriptMapper"}]})";
    fs::remove_all(m_Folder / "Data");
    fs::create_directories(m_Folder / "Data");
    std::ofstream(m_Folder / "Data" / "globalgamemanagers.json") << managers;
    // A folder of its own: files read by earlier tests under the same path may still be cached.
    ASSERT_TRUE(BuildContentDataFolder(m_Folder.string(), (m_Folder / "MapperOut").string(), true, error, shaders)) << error;

    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    const std::string path = (m_Folder / "MapperOut" / "globalgamemanagers").string();
    auto* mapper = DynamicObjectCast<ScriptMapper>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 5)));
    ASSERT_NE(mapper, nullptr);
    const NameToObjectMap& map = mapper->GetShaders();
    // An equal count together with the lookups in the loop means that the mapper has each shader
    // of the list and no others.
    EXPECT_EQ(map.m_ObjectToName.size(), shaders.size());
    for (const ContentShaderEntry& shader : shaders)
    {
        const auto found = map.m_NameToObject.find(shader.name);
        ASSERT_NE(found, map.m_NameToObject.end()) << shader.name.c_str();
        // Asking the same manager for the same path and local id gives the same instance id, so
        // equal ids mean that the mapper points to the right object in the right file.
        EXPECT_EQ(found->second, persistence.InstanceIDForPathAndLocalID(shader.path.c_str(), shader.localID)) << shader.name.c_str();
    }
    // The loop compares the mapper with the list and would not notice a shader missing from both.
    // These three names pin some that the list itself must contain.
    EXPECT_NE(map.m_NameToObject.find(core::string("Standard")), map.m_NameToObject.end());
    EXPECT_NE(map.m_NameToObject.find(core::string("UI/Default")), map.m_NameToObject.end());
    EXPECT_NE(map.m_NameToObject.find(core::string("Hidden/Internal-GUITextureClip")), map.m_NameToObject.end());
    DestroyObjectChecked(mapper, true);
    DestroyPersistentManager();
}

// The graphics settings of the bundled game name the content's screen-space shadow collector as their
// built-in screen-space shadows shader.
TEST_F(ContentDataFolderTest, TheGraphicsSettingsNameTheShadowCollector)
{
    std::string error;
    std::vector<ContentShaderEntry> shaders;
    ASSERT_TRUE(ListContentShaders(std::string(TAVIX_CONTENT_DIR) + "/Shaders", kContentShadersFileName, shaders, error)) << error;
    // Searched by name because the place in the list can shift when a shader is added to the
    // folder.
    const auto collector = std::find_if(shaders.begin(), shaders.end(), [](const ContentShaderEntry& entry) {
        return entry.name == "Hidden/Internal-ScreenSpaceShadows";
    });
    ASSERT_NE(collector, shaders.end());
    // The same list goes into the build and into the comparison below, so the settings must refer
    // to the shader by the path and id that the list gives it.
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (m_Folder / "ShadowsOut").string(), true, error, shaders)) << error;
    CreatePersistentManager();
    const std::string path = (m_Folder / "ShadowsOut" / "globalgamemanagers").string();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    auto* settings =
        DynamicObjectCast<GraphicsSettings>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), 7)));
    ASSERT_NE(settings, nullptr);
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows);
    EXPECT_EQ(entry.m_Mode, 1);
    // The source names the shader by text, while the stored setting holds a reference. It must
    // lead to the collector's entry in the content's shader file, not to a built-in shader.
    EXPECT_EQ(entry.m_Shader.GetInstanceID(),
              persistence.InstanceIDForPathAndLocalID(collector->path.c_str(), collector->localID));
    DestroyAndFreeObject(settings);
    DestroyPersistentManager();
}
