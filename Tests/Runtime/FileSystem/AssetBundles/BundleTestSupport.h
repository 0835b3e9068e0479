/*
 * Builds real bundle files for tests. BuildBundle creates live objects, serializes them, destroys
 * them again and passes the bytes to WriteBundleArchive, which wraps them in an archive on disk
 * and reads the file back. The returned BuiltBundle gives tests the path for loading from disk,
 * the raw bytes for feeding a stream or server, and the checksum to pass along. BundleTest adds
 * the persistent manager and the temporary folder that loading such a file needs.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

// What a test bundle holds: assets (game objects named "asset<i>" at local ids 10 + i) and, unless
// left out, the AssetBundle object at local id 1 offering "assets/a<i>.prefab" -> asset i.
// Asset 0 preloads assets 1 and 2; asset 1 preloads nothing.
struct BundleSpec
{
    std::string node = "CAB-test";
    std::string bundleName = "bundle";
    int assetCount = 3;
    bool withBundleObject = true;
    uint32_t runtimeCompatibility = 1;
    // When set, the container lists scenePaths with default AssetInfo values, and the preload
    // table and main asset stay unfilled, even though the game objects are still written.
    bool sceneBundle = false;
    std::vector<std::string> scenePaths;
    std::vector<std::string> dependencies;
    uint32_t nodeFlags = 4; // a serialized file
    int compression = kCompressionLz4;
};

struct BuiltBundle
{
    core::string path;
    std::vector<uint8_t> archive; // the file's bytes
    uint32_t crc = 0;             // of the uncompressed data
};

// The writer calls depend on their order: the block is closed before the node is added, and
// Finalize comes before the file is read back. The single node spans all the data, from offset 0
// to data.size(). A failed step is reported as a test failure but does not stop the function.
inline std::vector<uint8_t> WriteBundleArchive(const std::vector<uint8_t>& data, const BundleSpec& spec, const core::string& path)
{
    ArchiveStorageWriter writer;
    EXPECT_TRUE(writer.Open(path, true)); // information first, as a download needs it
    EXPECT_TRUE(writer.BeginBlock(false, spec.compression, 1, 4096));
    EXPECT_TRUE(writer.AddData(data.data(), data.size()));
    EXPECT_TRUE(writer.EndBlock(true));
    EXPECT_TRUE(writer.AddNode(core::string(spec.node.c_str()), spec.nodeFlags, 0, data.size()));
    EXPECT_TRUE(writer.Finalize(nullptr));
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline BuiltBundle BuildBundle(const BundleSpec& spec, const core::string& path)
{
    SerializedFileWriter writer;
    std::vector<Object*> created;
    std::vector<GameObject*> assets;
    for (int i = 0; i < spec.assetCount; ++i)
    {
        GameObject* asset = NewObject<GameObject>();
        asset->SetName(("asset" + std::to_string(i)).c_str());
        assets.push_back(asset);
        created.push_back(asset);
        // Local IDs start at 10, which leaves 1 free for the bundle object.
        writer.AddObject(*asset, 10 + i);
    }
    if (spec.withBundleObject)
    {
        AssetBundle* bundle = NewObject<AssetBundle>();
        created.push_back(bundle);
        bundle->SetName(spec.bundleName.c_str());
        bundle->SetAssetBundleName(spec.bundleName.c_str());
        bundle->SetRuntimeCompatibility(spec.runtimeCompatibility);
        bundle->SetIsStreamedSceneAssetBundle(spec.sceneBundle);
        for (const std::string& dependency : spec.dependencies)
            bundle->GetDependencies().push_back(dependency.c_str());
        if (spec.sceneBundle)
        {
            for (const std::string& scene : spec.scenePaths)
                bundle->AddContainerEntry(scene.c_str(), AssetInfo());
        }
        else
        {
            // Starts at 1 because asset 0 is the one that preloads the others. With three assets
            // the table holds assets 1 and 2.
            for (int i = 1; i < spec.assetCount; ++i)
                bundle->GetPreloadTable().push_back(PPtr<Object>(assets[static_cast<size_t>(i)]));
            for (int i = 0; i < spec.assetCount; ++i)
            {
                AssetInfo info;
                info.preloadIndex = 0;
                // With three assets, asset 0 gets the range from 0 with size 2, the whole table,
                // and the others get size 0. With a single asset the size is 0 too.
                info.preloadSize = i == 0 ? spec.assetCount - 1 : 0;
                info.asset = PPtr<Object>(assets[static_cast<size_t>(i)]);
                bundle->AddContainerEntry(("assets/a" + std::to_string(i) + ".prefab").c_str(), info);
            }
            // An assetCount of 0 leaves no first element to take, so the main asset stays unset.
            if (!assets.empty())
                bundle->GetMainAsset().asset = PPtr<Object>(assets[0]);
        }
        writer.AddObject(*bundle, 1);
    }
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    EXPECT_TRUE(writer.Write(bytes));
    // Destroying the originals after the write means that a test which later finds an asset alive
    // knows it came from the file.
    for (Object* object : created)
        DestroyAndFreeObject(object);
    BuiltBundle built;
    built.path = path;
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    // Taken over the serialized bytes before they are packed, so the value does not depend on
    // spec.compression.
    built.crc = Crc32End(Crc32Update(Crc32Begin(), data.data(), data.size()));
    built.archive = WriteBundleArchive(data, spec, path);
    return built;
}

// A fresh persistent manager and temporary folder per test.
class BundleTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CreatePersistentManager();
    }
    // Undoes SetUp in reverse: the manager goes before the folder whose files it may have been
    // using.
    void TearDown() override
    {
        DestroyPersistentManager();
        TempFolderTest::TearDown();
    }
    // Two calls with the default name write to the same path, so a test that needs two bundles at
    // once must name them.
    BuiltBundle Build(const BundleSpec& spec, const std::string& name = "bundle.tavix3d") { return BuildBundle(spec, CoreAt(name)); }
    PathNamePersistentManager& Manager() { return *GetPathNamePersistentManager(); }
    // Loads the object if it is not in memory yet, so this cannot be used to ask whether something
    // is already loaded. An object that can't be found gives an empty string.
    static std::string NameOf(int32_t instanceID)
    {
        Object* object = GetPathNamePersistentManager()->FindOrLoadObject(instanceID);
        return object != nullptr ? object->GetName() : std::string();
    }
};
