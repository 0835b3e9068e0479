#include "Runtime/Particles/ParticleRenderValues.h"

#include <algorithm>

#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// Whole groups of four, the padding slots copied as the storage holds them.
template <class T>
void CopyChannel(const dynamic_array<T>& from, dynamic_array<T>& to, int count, int padded)
{
    to.resize_uninitialized(static_cast<size_t>(padded));
    std::copy(from.begin(), from.begin() + count, to.begin());
    const T last = count > 0 ? from[static_cast<size_t>(count - 1)] : T();
    std::fill(to.begin() + count, to.end(), last);
}
} // namespace

void EvaluateParticleRenderValues(const ParticleRenderModules& modules, const ParticleStorage& storage, ParticleRenderScratch& scratch)
{
    const int count = storage.Count();
    const int padded = RoundUpToParticleGroup(count);
    CopyChannel(storage.color, scratch.colors, count, padded);
    CopyChannel(storage.sizeX, scratch.sizeX, count, padded);
    if (storage.size3D)
    {
        CopyChannel(storage.sizeY, scratch.sizeY, count, padded);
        CopyChannel(storage.sizeZ, scratch.sizeZ, count, padded);
    }
    if (modules.color != nullptr && modules.color->enabled)
        modules.color->ApplyToColors(storage, scratch.colors.data());
    if (modules.colorBySpeed != nullptr && modules.colorBySpeed->enabled)
        modules.colorBySpeed->ApplyToColors(storage, scratch.colors.data());
    float* const sizes[3] = {scratch.sizeX.data(), storage.size3D ? scratch.sizeY.data() : nullptr, storage.size3D ? scratch.sizeZ.data() : nullptr};
    if (modules.size != nullptr && modules.size->enabled)
        modules.size->ApplyToSizes(storage, sizes);
    if (modules.sizeBySpeed != nullptr && modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->ApplyToSizes(storage, sizes);
    if (scratch.wantsSheetFrames && modules.uv != nullptr && modules.uv->enabled)
    {
        scratch.sheetFrames.resize_initialized(static_cast<size_t>(padded), 0.0f, true);
        modules.uv->ComputeFrames(storage, scratch.sheetFrames.data());
    }
}
