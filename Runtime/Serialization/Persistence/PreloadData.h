#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

// The list of objects a scene loads ahead of its own (local id 1 of its shared-assets file), and the
// asset bundles whose objects it needs.
class PreloadData : public NamedObject
{
    TAVIX_DECLARE_OBJECT(PreloadData, NamedObject)
    TAVIX_DECLARE_TRANSFER(PreloadData)

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode);

    dynamic_array<PPtr<Object>>& GetAssets() { return m_Assets; }
    const dynamic_array<PPtr<Object>>& GetAssets() const { return m_Assets; }
    std::vector<core::string>& GetDependencies() { return m_Dependencies; }
    const std::vector<core::string>& GetDependencies() const { return m_Dependencies; }

private:
    dynamic_array<PPtr<Object>> m_Assets{MemoryLabel::DynamicArray};
    std::vector<core::string> m_Dependencies;
};

// Resizes instanceIDs to the length of the asset list and copies the assets' instance ids.
void CopyPreloadAssets(const PreloadData& preloadData, dynamic_array<int>& instanceIDs);
