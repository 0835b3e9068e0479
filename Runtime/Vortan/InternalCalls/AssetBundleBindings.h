#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The request objects of asset bundle loading. Each managed request holds its native operation right
// after the object header: an AssetBundleLoadFromAsyncOperation behind "TavixEngine.AssetBundleCreateRequest",
// an AssetBundleLoadAssetOperation behind "TavixEngine.AssetBundleRequest". A null request or handle
// raises NullReferenceException "GetRef".
VORTAN_DECLARE_INTERNAL_CALL(AssetBundleCreateRequest_get_assetBundle, "TavixEngine.AssetBundleCreateRequest::get_assetBundle()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AssetBundleCreateRequest_DisableCompatibilityChecks,
                             "TavixEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AssetBundleRequest_get_asset, "TavixEngine.AssetBundleRequest::get_asset()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AssetBundleRequest_get_allAssets, "TavixEngine.AssetBundleRequest::get_allAssets()",
                             ScriptingArray*(ScriptingObject* self))
