#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

// The list of objects a file loads ahead of its own. Its stored form arrives with the scene loading
// code; until then the list is filled in memory.
class PreloadData : public NamedObject
{
    TAVIX_DECLARE_OBJECT(PreloadData, NamedObject)

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }
    const dynamic_array<PPtr<Object>>& GetAssets() const { return m_Assets; }

private:
    dynamic_array<PPtr<Object>> m_Assets{MemoryLabel::DynamicArray};
};

// Resizes instanceIDs to the length of the asset list and copies the assets' instance ids.
void CopyPreloadAssets(const PreloadData& preloadData, dynamic_array<int>& instanceIDs);
