/*
 * Loads bundles from files on disk and checks what a load registers, what a refused load reports
 * and what unloading takes away again. Tests go either through LoadAssetBundleFromFile or, when
 * they need the error, through the fixture's Load, which steps an operation by hand. Results are
 * then looked up in the bundle manager, the archive file system, the open serialized files and the
 * scene manager. All of these are shared between tests, so each loaded bundle has to be unloaded
 * before its test ends.
 */
#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/AssetBundles/BundleTestSupport.h"

namespace
{
class AssetBundleLoad : public BundleTest
{
protected:
    // Loads through an operation so the test can read its error.
    AssetBundle* Load(const core::string& path, uint32_t crc, int32_t* code, std::string* message, bool checks = true)
    {
        AssetBundleLoadFromAsyncOperation* operation = TAVIX_NEW(AssetBundleLoadFromAsyncOperation, MemoryLabel::File, path);
        operation->SetExpectedCrc(crc);
        // The checks have to be switched off before the main-thread step, which finishes the load.
        if (!checks)
            operation->DisableCompatibilityChecks();
        // Zero means success, 1 becomes a read failure and other values mean the file is no
        // bundle. No text is passed with the code; the operation supplies the message that the
        // tests compare.
        const int opened = operation->OpenAndVerify(path, 0);
        if (opened != 0)
            operation->SetError(opened == 1 ? kAssetBundleLoadReadFailed : kAssetBundleLoadNotABundle, nullptr);
        // Runs after a failed open as well: this step completes the operation and logs its error.
        operation->RunMainThreadStep();
        EXPECT_TRUE(operation->IsDone());
        *code = operation->GetErrorCode();
        *message = operation->GetErrorMessage().c_str();
        AssetBundle* bundle = operation->GetAssetBundle();
        // Both references go only after code, message and bundle have been taken out. The bundle
        // outlives the operation and belongs to the caller, who must unload it.
        operation->Release();
        operation->Release();
        return bundle;
    }
};
} // namespace

TEST(GetBundleDirectory, MountPointFollowsTheFirstNodeName)
{
    EXPECT_EQ(GetBundleDirectory("CAB-0a1b"), "CAB-0a1b/");
    EXPECT_EQ(GetBundleDirectory("CustomAssetBundle-7"), "CustomAssetBundle-7/");
    EXPECT_EQ(GetBundleDirectory("BuildPlayer-Level1.sharedAssets"), "BuildPlayer-Level1/");
    EXPECT_EQ(GetBundleDirectory("cab-lower"), "");
    EXPECT_EQ(GetBundleDirectory("other"), "");
}

TEST_F(AssetBundleLoad, BundleFromAFileLoadsRegistersServesAssetsAndUnloads)
{
    BundleSpec spec;
    spec.dependencies = {"elsewhere"}; // without any, the expansion follows nothing
    const BuiltBundle built = Build(spec);
    AssetBundle* bundle = LoadAssetBundleFromFile(built.path, built.crc);
    ASSERT_NE(bundle, nullptr);
    // Read now, because the bundle object is gone when the ID is looked up after unloading.
    const int32_t bundleID = bundle->GetInstanceID();
    EXPECT_STREQ(bundle->GetAssetBundleName(), "bundle");
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), bundle);
    // The path is the archive root, the mount directory CAB-test/ and then the node of the same
    // name.
    EXPECT_TRUE(Manager().IsFileOpen("archive:/CAB-test/CAB-test"));
    ASSERT_EQ(bundle->GetContainer().size(), 3u);

    // Asset 0 needs assets 1 and 2: the expansion follows its preload range.
    const int32_t first = bundle->GetContainer()[0].second.asset.GetInstanceID();
    // This check has to come before NameOf, which brings the assets in.
    EXPECT_EQ(FindRegisteredObject(first), nullptr) << "assets load on demand";
    dynamic_array<int32_t> ids(MemoryLabel::Test);
    ids.push_back(first);
    // The list is both input and output: it goes in with asset 0 alone and comes back with three
    // IDs.
    GetAssetBundleManager()->ExpandRequestList(bundleID, ids);
    ASSERT_EQ(ids.size(), 3u);
    std::vector<std::string> names;
    for (int32_t id : ids)
        names.push_back(NameOf(id));
    EXPECT_EQ(names, (std::vector<std::string>{"asset0", "asset1", "asset2"})) << "in storage order";

    // Passing true also destroys the objects loaded from the bundle, which is why the first asset
    // is looked up again below.
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(FindRegisteredObject(bundleID), nullptr);
    EXPECT_EQ(FindRegisteredObject(first), nullptr) << "its loaded objects went with it";
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), nullptr);
    EXPECT_FALSE(Manager().IsFileOpen("archive:/CAB-test/CAB-test"));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());

    // The same files load again once the first copy is gone.
    AssetBundle* again = LoadAssetBundleFromFile(built.path, 0);
    ASSERT_NE(again, nullptr);
    UnloadAssetBundle(again, false);
}

TEST_F(AssetBundleLoad, FailuresCarryTheirCodeAndMessageAndLeaveNothingMounted)
{
    const BuiltBundle good = Build(BundleSpec());
    BundleSpec noSerialized;
    noSerialized.nodeFlags = 0;
    // An intact archive that merely lacks serialized data, so opening works and the load fails
    // later than it does for the text file.
    const BuiltBundle plainNode = Build(noSerialized, "plain.tavix3d");
    WriteFile("text.txt", "this is not an archive at all");

    struct Case
    {
        const char* label;
        core::string path;
        uint32_t crc;
        int32_t code;
        std::string message;
    };
    char mismatch[256];
    // Flipping the lowest bit always gives a different checksum, for example 1e for 1f, and the
    // expected message shows both values.
    std::snprintf(mismatch, sizeof(mismatch), "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", good.crc ^ 1u,
                  good.crc, good.path.c_str());
    const Case cases[] = {
        {"crc mismatch", good.path, good.crc ^ 1u, kAssetBundleLoadInvalidCrc, mismatch},
        {"not an archive", CoreAt("text.txt"), 0, kAssetBundleLoadNotABundle, "The '" + At("text.txt") + "' file is not a valid AssetBundle."},
        {"no serialized file", plainNode.path, 0, kAssetBundleLoadNoSerializedData,
         "The AssetBundle '" + At("plain.tavix3d") + "' can't be loaded because it doesn't have serialized data."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new capture for each case keeps the count of one free of messages from earlier cases.
        LogCapture log;
        int32_t code = 0;
        std::string message;
        EXPECT_EQ(Load(c.path, c.crc, &code, &message), nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << "logged once at the end of the main-thread step";
        // A failed load has to take its mount and its open file back, or the next load would meet
        // leftovers.
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
        EXPECT_FALSE(Manager().IsFileOpen("archive:/CAB-test/CAB-test"));
    }
}

TEST_F(AssetBundleLoad, ASecondBundleWithTheSameFilesIsRefusedAndTheFirstStaysRegistered)
{
    const BuiltBundle built = Build(BundleSpec());
    AssetBundle* first = LoadAssetBundleFromFile(built.path, 0);
    ASSERT_NE(first, nullptr);
    LogCapture log;
    int32_t code = 0;
    std::string message;
    // Both loads want the same archive path. The refused one must therefore not close the file or
    // remove the name, since both belong to the first bundle.
    EXPECT_EQ(Load(built.path, 0, &code, &message), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadAlreadyLoaded);
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), first);
    EXPECT_TRUE(Manager().IsFileOpen("archive:/CAB-test/CAB-test"));
    UnloadAssetBundle(first, true);
}

TEST_F(AssetBundleLoad, BundlesThatMayNotFitThisRuntimeAreRefusedUnlessChecksAreOff)
{
    // Kept as a format string; the %s is filled with the path of each built bundle in the loop.
    const std::string newer =
        "The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Tavix runtime. Rebuild the "
        "AssetBundle to fix this error.";
    // The two specs reach the same refusal differently: one has no bundle object in its file, the
    // other has one with compatibility 0. Once loaded, both report 0.
    BundleSpec withoutObject;
    withoutObject.withBundleObject = false;
    BundleSpec old;
    old.runtimeCompatibility = 0;
    for (const BundleSpec& spec : {withoutObject, old})
    {
        const BuiltBundle built = Build(spec);
        LogCapture log;
        int32_t code = 0;
        std::string message;
        EXPECT_EQ(Load(built.path, 0, &code, &message), nullptr);
        EXPECT_EQ(code, kAssetBundleLoadIncompatible);
        char expected[512];
        std::snprintf(expected, sizeof(expected), newer.c_str(), built.path.c_str());
        EXPECT_EQ(message, expected);
        EXPECT_FALSE(Manager().IsFileOpen("archive:/CAB-test/CAB-test")) << "the refused bundle was unloaded";

        // The same file is loaded again with the checks off. This works only because the refused
        // attempt left nothing registered or mounted; otherwise it would fail as already loaded.
        AssetBundle* loaded = Load(built.path, 0, &code, &message, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(loaded->GetRuntimeCompatibility(), 0u);
        UnloadAssetBundle(loaded, true);
    }
}

TEST_F(AssetBundleLoad, UnloadingTwiceReportsTheMissingArchive)
{
    const BuiltBundle built = Build(BundleSpec());
    AssetBundle* bundle = LoadAssetBundleFromFile(built.path, 0);
    ASSERT_NE(bundle, nullptr);
    ArchiveStorageReader* reader = bundle->GetArchiveReader();
    // Taking the reader away puts the bundle in the state of one whose archive is gone. The
    // pointer is kept, as nothing else here could give it back.
    bundle->SetArchiveReader(nullptr);
    LogCapture log;
    UnloadAssetBundle(bundle, false);
    EXPECT_EQ(log.CountContaining("Resource file has already been unloaded."), 1u);
    EXPECT_NE(FindRegisteredObject(bundle->GetInstanceID()), nullptr) << "the bundle object stays";
    // With the reader back in place the second call can do the real unload and leave nothing for
    // the next test.
    bundle->SetArchiveReader(reader);
    UnloadAssetBundle(bundle, false);
}

TEST_F(AssetBundleLoad, SceneBundlesGiveTheArchivePathOfTheirScenes)
{
    BundleSpec spec;
    // Only the shared assets node is packed, and the mount point comes from its name without the
    // extension.
    spec.node = "BuildPlayer-Level1.sharedAssets";
    spec.sceneBundle = true;
    spec.scenePaths = {"Assets/Scenes/Level1.tavix"};
    const BuiltBundle built = Build(spec);
    AssetBundle* bundle = LoadAssetBundleFromFile(built.path, 0);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), nullptr);
    core::string scenePath;
    core::string filePath;
    // A bare name, a path without the Assets/ folder and extension, and the full path must all
    // lead to the same scene.
    for (const char* name : {"Level1", "Scenes/Level1", "Assets/Scenes/Level1.tavix"})
    {
        ASSERT_TRUE(GetAssetBundleManager()->GetSceneFilePath(name, scenePath, filePath)) << name;
        EXPECT_EQ(scenePath, "Assets/Scenes/Level1.tavix");
        // The level path is derived from the bundle's name. It is given even though this bundle
        // holds no such node.
        EXPECT_EQ(filePath, "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    }
    EXPECT_TRUE(Manager().IsFileOpen("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets"));
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(GetAssetBundleManager()->GetSceneFilePath("Level1", scenePath, filePath));
}

TEST_F(AssetBundleLoad, SceneNamesResolveToABundleOnlyWhenItHoldsTheLevelFile)
{
    // The build has its own scene called Level1, so the name is ambiguous and the result shows
    // whether the bundle or the build won.
    BuildSettings* settings = NewObject<BuildSettings>();
    settings->scenes.push_back("Assets/Build/Level1.tavix");
    settings->levels.push_back("level0");
    SetManagerBySlot(kBuildSettingsSlot, settings);
    // Created only when there is none yet, so a scene manager that already exists is used as it
    // is.
    if (GetRuntimeSceneManager() == nullptr)
        CreateRuntimeSceneManager();
    struct Case
    {
        const char* node;
        const char* sceneName;
        const char* scenePath; // null: not resolved
        const char* levelPath;
    };
    const Case cases[] = {
        // The bundle lists the scene but lacks its level file: the build scene of that name is found.
        {"BuildPlayer-Level1.sharedAssets", "Level1", "Assets/Build/Level1.tavix", "level0"},
        {"BuildPlayer-Level1", "Level1", "Assets/Scenes/Level1.tavix", "archive:/BuildPlayer-Level1/BuildPlayer-Level1"},
        // A bundle entry with an empty name never makes an empty name loadable.
        {"BuildPlayer-", "", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        BundleSpec spec;
        spec.node = c.node;
        spec.sceneBundle = true;
        // The second path has nothing before its extension, so its scene name is empty. That is
        // the entry the last case tries to reach.
        spec.scenePaths = {"Assets/Scenes/Level1.tavix", "Assets/Scenes/.tavix"};
        // The temporary from Build lives until the end of this statement, long enough for the path
        // to be used by the load.
        AssetBundle* bundle = LoadAssetBundleFromFile(Build(spec).path, 0);
        ASSERT_NE(bundle, nullptr);
        SceneFileInfo info;
        const bool resolved = GetRuntimeSceneManager()->ResolveSceneFiles(c.sceneName, -1, info);
        EXPECT_EQ(resolved, c.scenePath != nullptr);
        if (resolved)
        {
            EXPECT_EQ(info.scenePath, c.scenePath);
            EXPECT_EQ(info.levelPath, c.levelPath);
        }
        UnloadAssetBundle(bundle, true);
    }
    // The slot is cleared before the object is freed, so the manager table never points at a
    // destroyed BuildSettings.
    SetManagerBySlot(kBuildSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);
}
