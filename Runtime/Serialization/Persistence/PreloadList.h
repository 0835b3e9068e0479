#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// A store of objects that knows what each of them needs loaded first (an asset bundle's preload
// table), and which other stores, by name, its objects depend on.
class PreloadEntrySource
{
public:
    virtual ~PreloadEntrySource() = default;
    // Appends the object's preload range to entries; false when this store does not hold the object.
    virtual bool AppendPreloadEntries(int32_t instanceID, dynamic_array<int32_t>& entries) const = 0;
    virtual const std::vector<core::string>& GetPreloadDependencies() const = 0;
};

// Finds a store by name (null: none). The asset-bundle registry installs it; none by default.
using PreloadSourceLookup = const PreloadEntrySource* (*)(const core::string& name);
void SetPreloadSourceLookup(PreloadSourceLookup lookup);
PreloadSourceLookup GetPreloadSourceLookup();

// Orders a preload list for loading: scripts first, then each file's objects in storage order.
// With dependencies, the list first grows to everything reachable through the stores' preload
// ranges, each id once; an id already live is kept but not followed. The walk keeps its own stack,
// so a long chain of stores costs heap, not thread stack (it runs on the loading thread).
void ExpandPreloadList(const PreloadEntrySource* source, const std::vector<core::string>& dependencies, dynamic_array<int32_t>& ids);
