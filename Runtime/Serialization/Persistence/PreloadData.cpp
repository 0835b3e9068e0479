#include "Runtime/Serialization/Persistence/PreloadData.h"

TAVIX_IMPLEMENT_OBJECT(PreloadData, 150)

void CopyPreloadAssets(const PreloadData& preloadData, dynamic_array<int>& instanceIDs)
{
    const dynamic_array<PPtr<Object>>& assets = preloadData.GetAssets();
    instanceIDs.resize_uninitialized(assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
        instanceIDs[i] = assets[i].GetInstanceID();
}
