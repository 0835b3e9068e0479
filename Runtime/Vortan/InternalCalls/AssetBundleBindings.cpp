#include "Runtime/Vortan/InternalCalls/AssetBundleBindings.h"

#include <cstring>

#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Objects/ScriptingObject.h"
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

ScriptingObject* AssetBundleRequest_get_asset_Impl(ScriptingObject* self)
{
    AssetBundleLoadAssetOperation& request = RequestReceiver<AssetBundleLoadAssetOperation>(self);
    AssetBundleManager* manager = GetAssetBundleManager();
    return manager != nullptr ? manager->GetRequestAsset(request) : nullptr;
}

ScriptingArray* AssetBundleRequest_get_allAssets_Impl(ScriptingObject* self)
{
    AssetBundleLoadAssetOperation& request = RequestReceiver<AssetBundleLoadAssetOperation>(self);
    AssetBundleManager* manager = GetAssetBundleManager();
    return manager != nullptr ? manager->GetRequestAllAssets(request) : nullptr;
}
} // namespace

void RegisterAssetBundleBindings()
{
    RegisterInternalCall<AssetBundleCreateRequest_get_assetBundle>(&AssetBundleCreateRequest_get_assetBundle_Impl);
    RegisterInternalCall<AssetBundleCreateRequest_DisableCompatibilityChecks>(&AssetBundleCreateRequest_DisableCompatibilityChecks_Impl);
    RegisterInternalCall<AssetBundleRequest_get_asset>(&AssetBundleRequest_get_asset_Impl);
    RegisterInternalCall<AssetBundleRequest_get_allAssets>(&AssetBundleRequest_get_allAssets_Impl);
}
