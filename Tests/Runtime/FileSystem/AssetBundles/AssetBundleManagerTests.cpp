/*
 * Registers hand-made bundles with the global manager and checks lookups by bundle name, by scene
 * name and by path, and the expansion of preload lists. No archive is involved: Named and Scenes
 * create plain objects, and the tests fill their containers and tables directly. The manager
 * outlives each test, so the fixture remembers the bundles it made and takes them out again at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"

namespace
{
class AssetBundleRegistry : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (AssetBundle* bundle : m_Bundles)
        {
            // Unregistering comes before freeing, so the manager keeps no pointer to a dead
            // object. Some bundles were already unregistered by their test or never registered, so
            // the call has to accept those too.
            GetAssetBundleManager()->UnregisterBundle(bundle);
            DestroyAndFreeObject(bundle);
        }
    }
    AssetBundle* Named(const char* name)
    {
        AssetBundle* bundle = NewObject<AssetBundle>();
        bundle->SetName(name);
        bundle->SetAssetBundleName(name);
        // Recorded at once, so a bundle is freed even when its test stops early.
        m_Bundles.push_back(bundle);
        return bundle;
    }
    AssetBundle* Scenes(const char* name, std::initializer_list<const char*> paths)
    {
        AssetBundle* bundle = Named(name);
        // Has to be set before registration: it makes the manager index the container paths as
        // scenes and not the bundle's name.
        bundle->SetIsStreamedSceneAssetBundle(true);
        for (const char* path : paths)
            bundle->AddContainerEntry(path, AssetInfo());
        return bundle;
    }
    // The bundle and scene path found for a name, "-" when none.
    std::string Find(const char* sceneName)
    {
        // If a bundle were found without its path being filled in, the result would end in
        // "unchanged" and fail the comparison.
        core::string scenePath("unchanged");
        AssetBundleManager& manager = *GetAssetBundleManager();
        // The lookup runs under the manager's read lock, which is released whether or not a bundle
        // was found.
        manager.GetLock().ReadLock();
        AssetBundle* bundle = manager.FindSceneBundle(sceneName, scenePath);
        manager.GetLock().ReadUnlock();
        return bundle == nullptr ? std::string("-") : std::string(bundle->GetName()) + ":" + scenePath.c_str();
    }
    std::vector<AssetBundle*> m_Bundles;
};
} // namespace

TEST_F(AssetBundleRegistry, UnregisteringAReplacedBundleKeepsTheLiveBundleOfThatName)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    AssetBundle* older = Named("shared");
    AssetBundle* newer = Named("shared");
    AssetBundle* other = Named("another");
    manager.RegisterBundle(older);
    manager.RegisterBundle(other);
    manager.RegisterBundle(newer);
    EXPECT_EQ(manager.FindBundleByName("shared"), newer) << "the later registration takes the name";
    // The name now belongs to the newer bundle, so removal has to compare the bundle itself and
    // not just its name.
    manager.UnregisterBundle(older);
    EXPECT_EQ(manager.FindBundleByName("shared"), newer);
    manager.UnregisterBundle(newer);
    // The older bundle does not return once the newer one is gone.
    EXPECT_EQ(manager.FindBundleByName("shared"), nullptr);
    EXPECT_EQ(manager.FindBundleByName("another"), other);
    manager.UnregisterBundle(nullptr);
}

TEST_F(AssetBundleRegistry, ScenesResolveByNameAndByPathAndStayWithTheirFirstBundle)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    AssetBundle* first = Scenes("first", {"Assets/Scenes/Level1.tavix", "Assets/Scenes/Menu.tavix"});
    // The bundles clash in two ways: Level1 has the same full path in both, while Menu shares only
    // its bare name and lives in different folders.
    AssetBundle* second = Scenes("second", {"Assets/Scenes/Level1.tavix", "Assets/More/Menu.tavix"});
    manager.RegisterBundle(first);
    {
        LogCapture log;
        manager.RegisterBundle(second);
        EXPECT_EQ(log.CountContaining("Scene 'Assets/Scenes/Level1.tavix' from AssetBundle 'second' is already registered with another "
                                      "AssetBundle 'first'."),
                  1u);
    }
    EXPECT_EQ(manager.FindBundleByName("first"), nullptr) << "scene bundles are not registered by name";

    // Pairs of looked-up name and expected "bundle:path". "Scenes/Level1" is found after
    // completion to "Assets/Scenes/Level1.tavix", while the full path of the second Menu still
    // reaches its own bundle although the bare name belongs to the first.
    const std::pair<const char*, const char*> cases[] = {
        {"Level1", "first:Assets/Scenes/Level1.tavix"},
        {"level1", "-"}, // a bare name must match exactly
        {"Assets/Scenes/Level1.tavix", "first:Assets/Scenes/Level1.tavix"},
        {"Scenes/Level1", "first:Assets/Scenes/Level1.tavix"},
        {"assets/scenes/Level1.TAVIX", "-"}, // looked up unchanged
        {"Assets/More/Menu.tavix", "second:Assets/More/Menu.tavix"},
        {"Menu", "first:Assets/Scenes/Menu.tavix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.first), c.second) << c.first;

    manager.UnregisterBundle(first);
    // The second bundle lists this scene too, but its registration was refused earlier and is not
    // made up for now.
    EXPECT_EQ(Find("Level1"), "-");
    EXPECT_EQ(Find("Menu"), "-") << "a name is not handed over to another bundle";
    EXPECT_EQ(Find("Assets/More/Menu.tavix"), "second:Assets/More/Menu.tavix");
}

TEST_F(AssetBundleRegistry, KeysThatLookLikeTheMapsMarkersAreOrdinaryKeys)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    const char* marker = "/\\?%*:|\"<>";
    // An empty path and the odd string sit beside a normal scene, which must stay reachable
    // between them.
    AssetBundle* odd = Scenes("odd", {"", marker, "Assets/A.tavix"});
    AssetBundle* unnamed = Named("");
    manager.RegisterBundle(odd);
    manager.RegisterBundle(unnamed);
    EXPECT_EQ(manager.FindBundleByName(""), unnamed);
    EXPECT_EQ(Find("A"), "odd:Assets/A.tavix");
    EXPECT_EQ(Find(""), "odd:") << "the empty scene path and name are kept like any other";
    manager.UnregisterBundle(odd);
    EXPECT_EQ(Find("A"), "-");
    EXPECT_EQ(Find(""), "-");
}

TEST_F(AssetBundleRegistry, PreloadExpansionFollowsDependenciesOnlyWhenThereAreAny)
{
    AssetBundleManager& manager = *GetAssetBundleManager();
    // base offers 501 (needs 503) and 503 (needs 505); top offers 601 (needs 501, 601).
    AssetBundle* base = Named("base");
    // The table is 503, 505. Entry "a" covers index 0 and so needs 503; entry "b" covers index 1
    // and needs 505, with the size of 1 carried over from "a".
    for (int32_t id : {503, 505})
        base->GetPreloadTable().push_back(PPtr<Object>(id));
    AssetInfo info;
    info.asset = PPtr<Object>(501);
    info.preloadIndex = 0;
    info.preloadSize = 1;
    base->AddContainerEntry("a", info);
    info.asset = PPtr<Object>(503);
    info.preloadIndex = 1;
    base->AddContainerEntry("b", info);
    AssetBundle* top = Named("top");
    top->GetDependencies().push_back("base");
    // The range of "c" covers both slots, so 601 lists itself. The expansion has to cope with that
    // and still return it once.
    for (int32_t id : {501, 601})
        top->GetPreloadTable().push_back(PPtr<Object>(id));
    info.asset = PPtr<Object>(601);
    info.preloadIndex = 0;
    info.preloadSize = 2;
    top->AddContainerEntry("c", info);
    manager.RegisterBundle(base);
    manager.RegisterBundle(top);

    dynamic_array<int32_t> plain(MemoryLabel::Test);
    for (int32_t id : {601, 601})
        plain.push_back(id);
    // With no dependencies given the list comes back as it was; even the repeated 601 stays.
    manager.ExpandPreloadList(top, {}, plain);
    EXPECT_EQ(std::vector<int32_t>(plain.begin(), plain.end()), (std::vector<int32_t>{601, 601}));

    dynamic_array<int32_t> ids(MemoryLabel::Test);
    ids.push_back(601);
    // From 601 the expansion reaches 501, then 503 through "a" and 505 through "b", crossing from
    // top into base.
    manager.ExpandRequestList(top->GetInstanceID(), ids);
    std::vector<int32_t> sorted(ids.begin(), ids.end());
    // Sorted because this test checks which IDs are found, not their order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{501, 503, 505, 601}));

    LogCapture log;
    dynamic_array<int32_t> untouched(MemoryLabel::Test);
    untouched.push_back(601);
    // No bundle has ID 0, so the request list stays as it is and the problem is logged once.
    manager.ExpandRequestList(0, untouched);
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_EQ(log.CountContaining("Asset bundle was already unloaded."), 1u);
}
