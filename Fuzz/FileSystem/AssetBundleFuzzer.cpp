// The asset bundle object read from arbitrary bytes, then registered with the bundle registry and its
// preload lists expanded as an asset request and a scene load would. The first byte picks the reader:
//   bits 0-1: 0 = stream reader, 1 = byte-swapping reader, 2 and 3 = converting reader over the
//             class's own type tree (3: the data in the other byte order);
//   bit 2:    0 = the rest of the input is the data; 1 = a stored sample with the rest XORed over it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"

namespace
{
TypeTree* g_Tree = nullptr;
dynamic_array<uint8_t>* g_Sample = nullptr;

// A bundle with chained preload ranges and itself among its dependencies, so lookups by name find it.
void MakeSample()
{
    AssetBundle* bundle = NewObject<AssetBundle>();
    bundle->SetName("sample");
    bundle->SetAssetBundleName("sample");
    bundle->GetDependencies() = {"sample", "missing"};
    for (int32_t id : {12, 14, 16, 12})
        bundle->GetPreloadTable().push_back(PPtr<Object>(id));
    for (int32_t i = 0; i < 4; ++i)
    {
        AssetInfo info;
        info.preloadIndex = i;
        info.preloadSize = 4 - i;
        info.asset = PPtr<Object>(10 + 2 * i);
        bundle->AddContainerEntry(i == 3 ? "Assets/Scenes/Level.tavix" : "assets/a" + core::string(1, static_cast<char>('0' + i)), info);
    }
    bundle->GetMainAsset().asset = PPtr<Object>(10);
    g_Tree = new TypeTree(MemoryLabel::Test);
    g_Sample = new dynamic_array<uint8_t>(MemoryLabel::Test);
    GenerateTypeTree(*bundle, *g_Tree, 0);
    WriteObjectToBuffer(*bundle, *g_Sample, 0);
    DestroyAndFreeObject(bundle);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterDefaultConversions();
    MakeSample();
    if (const char* folder = FuzzSeedFolder())
    {
        for (uint8_t mode : {0, 2})
            WriteFuzzSeedWithMode(folder, mode == 0 ? "bundle-stream" : "bundle-converting", mode, g_Sample->data(),
                                  g_Sample->size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 4) != 0)
    {
        bytes.assign(g_Sample->begin(), g_Sample->end());
        for (size_t i = 1; i < size; ++i)
            bytes[(i - 1) % bytes.size()] ^= data[i];
    }
    else
    {
        bytes.assign(data + 1, data + size);
    }

    AssetBundle* bundle = NewObject<AssetBundle>();
    switch (mode & 3)
    {
        case 0: FuzzReadStream<StreamReader>(*bundle, bytes); break;
        case 1: FuzzReadStream<SwappingStreamReader>(*bundle, bytes); break;
        default: FuzzReadConverting(*bundle, *g_Tree, bytes, (mode & 3) == 3); break;
    }

    AssetBundleManager& manager = *GetAssetBundleManager();
    manager.RegisterBundle(bundle);
    std::vector<core::string> scenes;
    bundle->CollectScenePaths(scenes);
    core::string scenePath;
    manager.GetLock().ReadLock();
    for (const core::string& scene : scenes)
        manager.FindSceneBundle(SceneNameFromPath(scene), scenePath);
    manager.GetLock().ReadUnlock();

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    for (const auto& entry : bundle->GetContainer())
        ids.push_back(entry.second.asset.GetInstanceID());
    ids.push_back(bundle->GetMainAsset().asset.GetInstanceID());
    dynamic_array<int32_t> request(ids);
    manager.ExpandRequestList(bundle->GetInstanceID(), request);
    manager.ExpandPreloadList(nullptr, bundle->GetDependencies(), ids);
    dynamic_array<int32_t> table(MemoryLabel::Test);
    for (const PPtr<Object>& reference : bundle->GetPreloadTable())
        bundle->AppendPreloadEntries(reference.GetInstanceID(), table);

    manager.UnregisterBundle(bundle);
    DestroyAndFreeObject(bundle);
    return 0;
}
