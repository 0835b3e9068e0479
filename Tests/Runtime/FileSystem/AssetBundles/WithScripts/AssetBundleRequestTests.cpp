/*
 * Runs the script-facing getters for bundle and asset requests against real bundles. A test
 * creates a native operation, wraps it in a script object through m_Ptr and calls the internal
 * functions a script would reach. Two paths lead to a result: the preload manager works off its
 * queue in CompleteAll, or a getter is asked first and finishes the work on the spot. The tests
 * also follow lifetime, since a finished request keeps its objects from being swept until it is
 * released, and each test releases its own operations.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Runtime/Vortan/InternalCalls/AssetBundleBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/AssetBundles/BundleTestSupport.h"
#include "Tests/Runtime/FileSystem/AssetBundles/WithScripts/RequestTestClasses.h"

using namespace RequestTests;

namespace
{
// Looks the ID up among registered objects without loading anything, unlike BundleTest::NameOf,
// which would load the object and spoil the answer. The lookup is made with object creation
// locked.
bool IsLoaded(int32_t instanceID)
{
    LockObjectCreation();
    const bool loaded = FindRegisteredObject(instanceID) != nullptr;
    UnlockObjectCreation();
    return loaded;
}

std::vector<std::string> NamesOf(ScriptingArray* array)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
        names.push_back(ScriptingObjectToNative(ScriptingArrayGetRef(array, i))->GetName());
    return names;
}

// Checks that the exception is a null reference and returns its message as UTF-8 for the caller to
// compare.
std::string NullMessage(const VortanManagedException& thrown)
{
    EXPECT_EQ(thrown.Object()->m_VortanClass, System::NullReferenceException::StaticClass());
    return ScriptingStringToUtf8(thrown.Object()->get_Message()).c_str();
}

class AssetBundleRequests : public BundleTest
{
protected:
    // Queued operations may still refer to the bundle, so they are run to the end first. Then the
    // bundle goes, then the preload manager, and last the persistent manager and folder of the
    // base class.
    void TearDown() override
    {
        GetPreloadManager().CompleteAll();
        // A test that unloads the bundle itself must set m_Bundle to null, or it would be unloaded
        // a second time here.
        if (m_Bundle != nullptr)
            UnloadAssetBundle(m_Bundle, true);
        DestroyPreloadManager();
        BundleTest::TearDown();
    }

    // A loaded bundle whose assets are not loaded yet: asset 0 preloads assets 1 and 2.
    AssetBundle* LoadBundle()
    {
        BundleSpec spec;
        spec.dependencies = {"elsewhere"}; // without any, the expansion follows no preload range
        const BuiltBundle built = Build(spec);
        m_Bundle = LoadAssetBundleFromFile(built.path, built.crc);
        EXPECT_NE(m_Bundle, nullptr);
        return m_Bundle;
    }
    // The container is sorted by path, so index 0 is "assets/a0.prefab" and the index equals the
    // asset's number. That holds up to ten assets; "a10" would sort before "a2".
    int32_t AssetID(int index) const { return m_Bundle->GetContainer()[static_cast<size_t>(index)].second.asset.GetInstanceID(); }

    // The wrapper holds a bare pointer, and the tests still release the operation themselves. A
    // null operation is allowed and gives a wrapper without a handle.
    static Request* Wrap(AsyncOperation* operation)
    {
        Request* request = VortanNew<Request>();
        request->m_Ptr = operation;
        return request;
    }

    AssetBundle* m_Bundle = nullptr;
};
} // namespace

TEST_F(AssetBundleRequests, QueuedRequestLoadsItsAssetsWithTheirPreloadsAndStaysPendingUntilReleased)
{
    ASSERT_NE(LoadBundle(), nullptr);
    // Taken from the container's references, which can be read without loading the assets; the
    // loop below relies on that.
    const int32_t ids[] = {AssetID(0), AssetID(1), AssetID(2)};
    for (int32_t id : ids)
        EXPECT_FALSE(IsLoaded(id));

    AssetBundleLoadAssetOperation* request = CreateAssetBundleRequest(*m_Bundle, "assets/a0.prefab", GameObjectApi::StaticClass());
    // One path was asked for, so one entry is selected, even though its preloads will bring in two
    // more objects.
    ASSERT_EQ(request->GetSelectedEntries().size(), 1u);
    dynamic_array<int32_t> kept(MemoryLabel::Test);
    GetAssetBundleManager()->CollectPendingRequestObjects(kept);
    EXPECT_TRUE(kept.empty()); // not done yet

    GetPreloadManager().CompleteAll();
    EXPECT_TRUE(request->IsDone());
    for (int32_t id : ids)
        EXPECT_TRUE(IsLoaded(id)) << id;
    // The asset itself and its two preloads make three.
    EXPECT_EQ(request->GetNeededObjects().size(), 3u);
    GetAssetBundleManager()->CollectPendingRequestObjects(kept);
    std::vector<int32_t> expected(std::begin(ids), std::end(ids));
    // The manager's list is compared as it comes, so it must be in ascending order of ID; only the
    // expected list is sorted here.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(kept.begin(), kept.end()), expected);

    Request* wrapper = Wrap(request);
    ScriptingObject* asset = VortanCallInternal<AssetBundleRequest_get_asset>(wrapper);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(asset), ids[0]);

    // The release ends the request's hold, so the next collection must find nothing.
    request->Release();
    kept.clear();
    GetAssetBundleManager()->CollectPendingRequestObjects(kept);
    EXPECT_TRUE(kept.empty());
}

TEST_F(AssetBundleRequests, TheUnusedAssetSweepKeepsWhatAHeldRequestLoaded)
{
    ASSERT_NE(LoadBundle(), nullptr);
    const int32_t ids[] = {AssetID(0), AssetID(1), AssetID(2)};
    AssetBundleLoadAssetOperation* request = CreateAssetBundleRequest(*m_Bundle, "assets/a0.prefab", TavixEngine::Object::StaticClass());
    GetPreloadManager().CompleteAll();
    // A loaded bundle keeps its assets anyway; unloaded without its objects, only the request does.
    UnloadAssetBundle(m_Bundle, false);
    // Cleared so that TearDown does not unload the bundle again.
    m_Bundle = nullptr;
    // The bundle is gone and the test holds no other reference, so all three assets survive
    // through the request alone, the two preloaded ones included. The same sweep after the release
    // removes them.
    UnloadUnusedAssets(false);
    for (int32_t id : ids)
        EXPECT_TRUE(IsLoaded(id)) << id;
    request->Release();
    UnloadUnusedAssets(false);
    for (int32_t id : ids)
        EXPECT_FALSE(IsLoaded(id)) << id;
}

TEST_F(AssetBundleRequests, ResultsAskedBeforeTheQueueRanCompleteTheRequestAtOnce)
{
    ASSERT_NE(LoadBundle(), nullptr);
    AssetBundleLoadAssetOperation* request = CreateAssetBundleRequest(*m_Bundle, "assets/a0.prefab", TavixEngine::Object::StaticClass());
    ASSERT_FALSE(request->IsDone()); // the loading thread starts on the next main-thread step
    Request* wrapper = Wrap(request);

    // The queue has not run, so the getter has to load the asset and its preload range itself
    // before it can return.
    ScriptingObject* asset = VortanCallInternal<AssetBundleRequest_get_asset>(wrapper);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(asset), AssetID(0));
    EXPECT_TRUE(IsLoaded(AssetID(1))); // its preload range came along
    EXPECT_TRUE(IsLoaded(AssetID(2)));

    GetPreloadManager().CompleteAll(); // the queued load still runs and finds everything loaded
    EXPECT_TRUE(request->IsDone());
    // Asking again after the queued load must still give the same object, not a second copy of it.
    EXPECT_EQ(GetInstanceIDFromScriptingObject(VortanCallInternal<AssetBundleRequest_get_asset>(wrapper)), AssetID(0));
    request->Release();
}

TEST_F(AssetBundleRequests, ResultsKeepContainerOrderAndTheRequestedClass)
{
    ASSERT_NE(LoadBundle(), nullptr);
    struct Case
    {
        const char* path;
        ScriptingClass* klass;
        std::vector<std::string> names;
    };
    // The first three cases differ in the class alone: a base class and the assets' own class
    // match all three, an unrelated one matches none. "ASSETS/A1.Prefab" shows that letter case in
    // a path is ignored, and an unknown path gives an empty result rather than an error.
    const Case cases[] = {
        {"", TavixEngine::Object::StaticClass(), {"asset0", "asset1", "asset2"}},
        {"", GameObjectApi::StaticClass(), {"asset0", "asset1", "asset2"}},
        {"", Unrelated::StaticClass(), {}},
        {"ASSETS/A1.Prefab", GameObjectApi::StaticClass(), {"asset1"}},
        {"assets/missing.prefab", TavixEngine::Object::StaticClass(), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " as " + ScriptingClassGetName(c.klass));
        AssetBundleLoadAssetOperation* request = CreateAssetBundleRequest(*m_Bundle, c.path, c.klass);
        Request* wrapper = Wrap(request);
        ScriptingArray* all = VortanCallInternal<AssetBundleRequest_get_allAssets>(wrapper);
        ASSERT_NE(all, nullptr);
        // The array's element type stays the general object class whatever class was asked for,
        // also when the array is empty.
        EXPECT_EQ(ScriptingObjectGetClass(reinterpret_cast<ScriptingObject*>(all)),
                  ScriptingArrayClassGet(TavixEngine::Object::StaticClass(), 1));
        EXPECT_EQ(NamesOf(all), c.names);
        ScriptingObject* first = VortanCallInternal<AssetBundleRequest_get_asset>(wrapper);
        // With no match the single getter returns null, whereas the array getter returns an empty
        // array. The null check in the other branch turns a missing asset into a failed comparison
        // instead of a crash.
        if (c.names.empty())
            EXPECT_EQ(first, nullptr);
        else
            EXPECT_EQ(first != nullptr ? ScriptingObjectToNative(first)->GetName() : std::string(), c.names[0]);
        request->Release();
    }
}

TEST_F(AssetBundleRequests, RequestOnAnUnloadedBundleWarnsAndFindsNothing)
{
    ASSERT_NE(LoadBundle(), nullptr);
    // Created while the bundle is still loaded, then left in the queue so that it outlives the
    // bundle.
    AssetBundleLoadAssetOperation* request = CreateAssetBundleRequest(*m_Bundle, "", TavixEngine::Object::StaticClass());
    UnloadAssetBundle(m_Bundle, true);
    m_Bundle = nullptr;
    // Capture starts after the unload, so the one warning counted below comes from the getter.
    LogCapture log;
    ScriptingArray* all = VortanCallInternal<AssetBundleRequest_get_allAssets>(Wrap(request));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ScriptingArrayLength(all), 0u);
    EXPECT_EQ(log.CountContaining("Asset bundle was already unloaded."), 1u);
    request->Release();
}

TEST_F(AssetBundleRequests, CreateRequestGivesTheBundleOnceLoadedOrNullAfterAFailure)
{
    BundleSpec spec;
    const BuiltBundle built = Build(spec);
    {
        AssetBundleLoadFromAsyncOperation* operation = LoadAssetBundleFromFileAsync(built.path, built.crc);
        EXPECT_FALSE(operation->IsDone());
        // The operation was not done a line earlier and is done after this call, so the getter
        // itself completes the load.
        ScriptingObject* bundle = VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(Wrap(operation));
        ASSERT_NE(bundle, nullptr);
        EXPECT_TRUE(operation->IsDone());
        m_Bundle = static_cast<AssetBundle*>(ScriptingObjectToNative(bundle));
        EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), m_Bundle);
        operation->Release();
    }
    // Unloaded here so that the failure cases below start with no bundle of that name present.
    UnloadAssetBundle(m_Bundle, true);
    m_Bundle = nullptr;

    LogCapture log;
    // Flipping the lowest bit gives a checksum that is certain to differ from the right one.
    AssetBundleLoadFromAsyncOperation* wrongCrc = LoadAssetBundleFromFileAsync(built.path, built.crc ^ 1u);
    EXPECT_TRUE(wrongCrc->IsDone()); // failed while opening
    EXPECT_EQ(VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(Wrap(wrongCrc)), nullptr);
    GetPreloadManager().CompleteAll(); // the queue's main-thread step reports the error once
    EXPECT_EQ(log.CountContaining("CRC Mismatch. Provided"), 1u);
    wrongCrc->Release();

    AssetBundleLoadFromAsyncOperation* missing = LoadAssetBundleFromFileAsync(CoreAt("absent.tavix3d"), 0);
    // A missing file ends in null as well; the getter does not raise an exception for it.
    EXPECT_EQ(VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(Wrap(missing)), nullptr);
    missing->Release();
}

TEST_F(AssetBundleRequests, CompatibilityChecksCanBeSwitchedOffFromScripts)
{
    BundleSpec spec;
    // The builder's default is 1, which loads in the other tests; 0 is what makes this bundle
    // refused.
    spec.runtimeCompatibility = 0;
    const BuiltBundle built = Build(spec);
    LogCapture log;
    AssetBundleLoadFromAsyncOperation* refused = LoadAssetBundleFromFileAsync(built.path, 0);
    EXPECT_EQ(VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(Wrap(refused)), nullptr);
    // The text must appear once, even though the null result alone would already tell the script
    // that loading failed.
    EXPECT_EQ(log.CountContaining("is not compatible with this newer version"), 1u);
    refused->Release();

    AssetBundleLoadFromAsyncOperation* accepted = LoadAssetBundleFromFileAsync(built.path, 0);
    Request* wrapper = Wrap(accepted);
    // Must come before the getter, because the getter completes the load and the check is made on
    // the way. The same file that was refused above is then accepted.
    VortanCallInternal<AssetBundleCreateRequest_DisableCompatibilityChecks>(wrapper);
    ScriptingObject* bundle = VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(wrapper);
    ASSERT_NE(bundle, nullptr);
    m_Bundle = static_cast<AssetBundle*>(ScriptingObjectToNative(bundle));
    accepted->Release();
}

TEST_F(AssetBundleRequests, DownloadedBundleIsLoadedByTheWaitingScriptOnlyOnce)
{
    BundleSpec spec;
    const BuiltBundle built = Build(spec);
    // Made directly and fed by hand, so the test plays the part of the download and no server is
    // needed; the address serves as a name.
    auto* operation = TAVIX_NEW(AssetBundleLoadFromStreamAsyncOperation, MemoryLabel::File, core::string("http://127.0.0.1/b"));
    operation->SetExpectedCrc(built.crc);
    // The whole archive goes in as one piece, and FinishData then marks the end of the data.
    ASSERT_TRUE(operation->FeedData(built.archive.data(), built.archive.size()));
    ASSERT_TRUE(operation->FinishData());
    // Having all the bytes is not enough to be done: the bundle object still has to be loaded,
    // either by a waiting getter or by the main-thread step.
    EXPECT_FALSE(operation->IsDone());

    ScriptingObject* bundle = VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(Wrap(operation));
    ASSERT_NE(bundle, nullptr);
    m_Bundle = static_cast<AssetBundle*>(ScriptingObjectToNative(bundle));
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The download's own frame step comes later and finds the work done.
    EXPECT_TRUE(operation->RunMainThreadStep());
    EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), m_Bundle);
    // An operation made this way is released twice here, while those from the create and load
    // functions get one release in the other tests.
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleRequests, NullRequestOrHandleRaisesGetRef)
{
    ASSERT_NE(LoadBundle(), nullptr);
    AssetBundleLoadAssetOperation* assetRequest = CreateAssetBundleRequest(*m_Bundle, "", TavixEngine::Object::StaticClass());
    Request* empty = Wrap(nullptr);
    // The handle is not null but belongs to another kind of operation, so the bundle getter has to
    // check the kind before it uses the pointer.
    Request* wrongKind = Wrap(assetRequest); // an asset request is no bundle load
    // Takes any callable and expects the exception message "GetRef". The failure line after the
    // call is reached if nothing was thrown.
    const auto expectGetRef = [](auto&& call) {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const VortanManagedException& thrown)
        {
            EXPECT_EQ(NullMessage(thrown), "GetRef");
        }
    };
    // The cast gives the null a type, so that the internal call receives a null script object as
    // its request.
    expectGetRef([] { VortanCallInternal<AssetBundleRequest_get_asset>(static_cast<ScriptingObject*>(nullptr)); });
    expectGetRef([&] { VortanCallInternal<AssetBundleRequest_get_allAssets>(empty); });
    expectGetRef([&] { VortanCallInternal<AssetBundleCreateRequest_get_assetBundle>(wrongKind); });
    expectGetRef([&] { VortanCallInternal<AssetBundleCreateRequest_DisableCompatibilityChecks>(empty); });
    // The request was never completed in this test, so its queued work is left for the CompleteAll
    // in TearDown.
    assetRequest->Release();
}
