#pragma once

// The procedural output cache: one folder per material (named after its hash) in the caching
// manager's current cache, one file per output ("<stable UID>.cache": a 20-byte header and one LZ4
// block of every mip level). Loaded before and written after a computation of a material whose loading
// behaviour caches (4, 5); the procedural system reaches it through its cache hooks. Worker thread.
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

namespace ProceduralCache
{
constexpr uint32_t kMagic = 0xF0000D01u;
constexpr size_t kHeaderBytes = 20;

// The material's folder in the current cache (created when asked).
core::string GetFolderPath(const ProceduralMaterialData& item, bool create);
bool ReadOutput(const core::string& path, SubstanceResultMap& results, const SubstanceTextureRecord& record);
bool WriteOutput(const core::string& path, const SubstanceTextureRecord& record, const SubstanceKitTexture& texture);
bool LoadOutputs(const ProceduralMaterialData& item, SubstanceResultMap& results, std::set<uint32_t>& loaded);
void SaveOutputs(ProceduralMaterialData& item, const SubstanceResultMap& computed, const std::set<uint32_t>& loaded);
// Gives the procedural system these as its cache hooks.
void Install();
} // namespace ProceduralCache
