/*
 * Gives scripts the results of asset bundle requests: the loaded bundle of a create request, and
 * the first or all matching assets of an asset request. RequestReceiver turns the managed request
 * into its native operation and raises if it is missing or of the wrong kind. Both asset getters
 * share GetRequestResults, which finishes a pending request on the spot and filters its entries by
 * script class. Reading a result early can therefore stall the caller.
 */
#include "Runtime/Vortan/InternalCalls/AssetBundleBindings.h"

#include <cstring>

#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ScriptingObject.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// The handle is the operation's AsyncOperation base; one of another kind counts as no handle.
template <class Operation>
Operation& RequestReceiver(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    void* handle;
    std::memcpy(&handle, reinterpret_cast<const char*>(self) + kScriptingWrapperNativePointerOffset, sizeof(handle));
    // The void* has to become an AsyncOperation* first, since that is the type stored and
    // dynamic_cast needs a polymorphic start. A null handle stays null through the cast, so it
    // shares the raise below with an operation of another kind.
    auto* operation = dynamic_cast<Operation*>(static_cast<AsyncOperation*>(handle));
    if (operation == nullptr)
        RaiseNullException("GetRef");
    return *operation;
}

ScriptingObject* AssetBundleCreateRequest_get_assetBundle_Impl(ScriptingObject* self)
{
    // Blocks until the bundle is loaded or failed: meant for the main thread, where the step runs.
    AssetBundle* bundle = RequestReceiver<AssetBundleLoadFromAsyncOperation>(self).WaitForAssetBundle();
    return GetScriptingObjectForNative(bundle);
}

void AssetBundleCreateRequest_DisableCompatibilityChecks_Impl(ScriptingObject* self)
{
    RequestReceiver<AssetBundleLoadFromAsyncOperation>(self).DisableCompatibilityChecks();
}

// The selected assets whose script class is the requested one or derives from it (interfaces count),
// in container order; completes the request first when it is not done.
void GetRequestResults(AssetBundleLoadAssetOperation& request, dynamic_array<Object*>& out, bool firstOnly)
{
    out.clear();
    // Finishing the request first means the entries below are those of a completed load.
    if (!request.IsDone())
        request.CompleteRequestNow();
    ScriptingClass* const requested = request.GetRequestedClass();
    for (const auto& entry : request.GetSelectedEntries())
    {
        Object* object = entry.second.asset;
        if (object == nullptr)
            continue;
        ScriptingObject* wrapper = GetScriptingObjectForNative(object);
        // The class test needs the script object, so an asset without one is left out even if its
        // native type would fit. If only the second and third of three entries match, firstOnly
        // yields the second alone.
        if (wrapper == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), requested))
            continue;
        out.push_back(object);
        if (firstOnly)
            return;
    }
}

ScriptingObject* AssetBundleRequest_get_asset_Impl(ScriptingObject* self)
{
    AssetBundleLoadAssetOperation& request = RequestReceiver<AssetBundleLoadAssetOperation>(self);
    // Checked after the receiver, so a null request raises even when there is no manager, while a
    // valid one then gets null.
    if (GetAssetBundleManager() == nullptr)
        return nullptr;
    dynamic_array<Object*> found(MemoryLabel::TempAlloc);
    GetRequestResults(request, found, true);
    return found.empty() ? nullptr : GetScriptingObjectForNative(found[0]);
}

// Every result as a new script array of the engine's Object class.
ScriptingArray* AssetBundleRequest_get_allAssets_Impl(ScriptingObject* self)
{
    AssetBundleLoadAssetOperation& request = RequestReceiver<AssetBundleLoadAssetOperation>(self);
    if (GetAssetBundleManager() == nullptr)
        return nullptr;
    dynamic_array<Object*> found(MemoryLabel::TempAlloc);
    GetRequestResults(request, found, false);
    ScriptingClass* objectClass = ScriptingClassForNativeType(TypeOf<Object>());
    if (objectClass == nullptr)
        return nullptr;
    // The length is the number of matches, so a request that matched nothing gives an empty array,
    // not null.
    ScriptingArray* array = ScriptingArrayNew(objectClass, sizeof(ScriptingObject*), found.size());
    // The null test in the loop condition skips the filling when the array could not be created,
    // and null is returned.
    for (size_t i = 0; array != nullptr && i < found.size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingObjectForNative(found[i]));
    return array;
}
} // namespace

void RegisterAssetBundleBindings()
{
    RegisterInternalCall<AssetBundleCreateRequest_get_assetBundle>(&AssetBundleCreateRequest_get_assetBundle_Impl);
    RegisterInternalCall<AssetBundleCreateRequest_DisableCompatibilityChecks>(&AssetBundleCreateRequest_DisableCompatibilityChecks_Impl);
    RegisterInternalCall<AssetBundleRequest_get_asset>(&AssetBundleRequest_get_asset_Impl);
    RegisterInternalCall<AssetBundleRequest_get_allAssets>(&AssetBundleRequest_get_allAssets_Impl);
}
