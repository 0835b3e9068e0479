/*
 * Serializes a preload list and hands its asset ids to code that sees just a plain Object.
 * Constructing a PreloadData installs ReadPreloadList as the object model's reader, which checks
 * the type and leaves the copying to CopyPreloadAssets.
 */
#include "Runtime/Serialization/Persistence/PreloadData.h"

#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(PreloadData, 150)

namespace
{
bool ReadPreloadList(const Object& object, dynamic_array<int>& instanceIDs)
{
    const PreloadData* preloadData = DynamicObjectCast<PreloadData>(&object);
    // A failed cast leaves instanceIDs untouched, so false is distinct from true with an empty
    // list.
    if (preloadData == nullptr)
        return false;
    CopyPreloadAssets(*preloadData, instanceIDs);
    return true;
}
} // namespace

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // An object can be a preload list only once one is made: from then on the object model may read it.
    SetPreloadListReader(&ReadPreloadList);
}

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The remapper pass visits object references alone; dependency names hold none, so they are
    // skipped.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (PPtr<Object>& asset : m_Assets)
            transfer.Transfer(asset, "data");
    }
    else
    {
        TransferArrayOf(transfer, m_Assets, "m_Assets", "vector", [](TransferFunction& t, PPtr<Object>& asset) { t.Transfer(asset, "data"); });
        TransferStringArray(transfer, m_Dependencies, "m_Dependencies");
    }
}

TAVIX_IMPLEMENT_TRANSFER(PreloadData)

void CopyPreloadAssets(const PreloadData& preloadData, dynamic_array<int>& instanceIDs)
{
    const dynamic_array<PPtr<Object>>& assets = preloadData.GetAssets();
    // Elements are left unset by this resize; the loop then writes every one.
    instanceIDs.resize_uninitialized(assets.size());
    for (size_t i = 0; i < assets.size(); ++i)
        instanceIDs[i] = assets[i].GetInstanceID();
}
