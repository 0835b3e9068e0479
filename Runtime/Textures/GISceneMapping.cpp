/*
 * Holds the renderers, systems, atlases and terrain chunks of several scenes in flat arrays whose
 * elements name each other by index. A scene range marks the block of systems that belongs to one
 * scene. AddSceneMapping appends another mapping and shifts its indices past the existing
 * elements; RemoveSceneMapping cuts one range out and shifts the later indices back. Both finish
 * by rebuilding the sorted renderer index that FindRendererInformation searches. Lookups
 * bounds-check the stored indices they follow and answer null, -1, false or a default value on a
 * miss.
 */
#include "Runtime/Textures/GISceneMapping.h"

#include <algorithm>

namespace
{
// Stored indices come from files: rebasing wraps instead of overflowing, and every use is checked.
int32_t Rebased(int32_t value, int64_t delta)
{
    // Both operands are cut to 32 bits, so a negative delta subtracts modulo 2^32: 7 with delta -3
    // becomes 7 + 4294967293, which wraps to 4.
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

// Null for an index outside the array, so the -1 of a failed search can be passed straight in. The
// pointer leads into the array's own storage; do not keep it across a call that adds or removes
// elements.
template <class T>
const T* At(const dynamic_array<T>& array, int64_t index)
{
    return index >= 0 && static_cast<uint64_t>(index) < array.size() ? &array[static_cast<size_t>(index)] : nullptr;
}

// from must be a different array: resizing to would otherwise change the source while it is being
// copied. The begin iterator of to is taken after the resize because growth may move the storage.
template <class T>
void Append(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    if (from.empty())
        return;
    const size_t start = to.size();
    to.resize_uninitialized(start + from.size());
    std::copy(from.begin(), from.end(), to.begin() + start);
}

// The answer when no remaining atlas index has to move: -1 names no atlas and the shift is 0.
constexpr GIAtlasShift kNoAtlasShift{-1, 0};
} // namespace

// The position found is what RemoveSceneMapping takes, and -1 is refused there. Each removal moves
// later ranges down by one, so search again before the next one. With duplicate handles the first
// range wins.
int FindSceneRange(const dynamic_array<GISceneRange>& ranges, int32_t sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    }
    return -1;
}

GISceneMapping::GISceneMapping()
    : m_Renderers(MemoryLabel::Renderer), m_Systems(MemoryLabel::Renderer), m_Probesets(MemoryLabel::Renderer),
      m_SceneRanges(MemoryLabel::Renderer), m_SystemAtlases(MemoryLabel::Renderer), m_TerrainChunks(MemoryLabel::Renderer),
      m_RendererIndex(MemoryLabel::Renderer)
{
}

const GISystemInformation* GISceneMapping::SystemAt(int index) const
{
    return At(m_Systems, index);
}

const GIRendererInformation* GISceneMapping::RendererAt(int index) const
{
    return At(m_Renderers, index);
}

// The first of the system's rendererSize consecutive renderers, or null if either the system index
// or its stored renderer index is out of range.
const GIRendererInformation* GISceneMapping::GetRendererInformationForSystem(int systemIndex) const
{
    const GISystemInformation* system = SystemAt(systemIndex);
    return system != nullptr ? RendererAt(system->rendererIndex) : nullptr;
}

// Returns the stored count as it is; FindStoredIndexFault is where it gets compared with the
// renderer array.
int GISceneMapping::GetRendererCountForSystem(int systemIndex) const
{
    const GISystemInformation* system = SystemAt(systemIndex);
    return system != nullptr ? system->rendererSize : 0;
}

const GIRendererInformation* GISceneMapping::FindRendererInformation(int32_t renderer) const
{
    // The binary search depends on m_RendererIndex being sorted and matching m_Renderers, so any
    // change to the renderers must be followed by RebuildRendererIndex. lower_bound stops at the
    // first id not below the wanted one, hence the equality test after it.
    const auto found = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                                        [](const GIRendererIndexEntry& entry, int32_t id) { return entry.renderer < id; });
    if (found == m_RendererIndex.end() || found->renderer != renderer)
        return nullptr;
    return RendererAt(found->index);
}

// Follows renderer to system to hash; a miss at either step gives a default Hash128, not an error.
Hash128 GISceneMapping::GetInputSystemHashForRenderer(int32_t renderer) const
{
    const GIRendererInformation* info = FindRendererInformation(renderer);
    const GISystemInformation* system = info != nullptr ? SystemAt(info->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : Hash128{};
}

// Replaces the contents of out; element i belongs to system i.
void GISceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void GISceneMapping::GetProbeSetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

// Appends without checking. Ranges must be added in the order of their systems, because
// RemoveSceneMapping shifts every range that stands after the removed one.
void GISceneMapping::AddSceneRange(int32_t sceneHandle, int32_t firstSystem, int32_t systemCount)
{
    GISceneRange range{};
    range.sceneHandle = sceneHandle;
    range.firstSystem = firstSystem;
    range.systemCount = systemCount;
    m_SceneRanges.push_back(range);
}

// A terrain is recognised by the first renderer of its first system. The outputs stay untouched
// when nothing matches, and the two chunk counts may be null.
bool GISceneMapping::FindTerrainChunks(int32_t renderer, int& firstSystem, int* chunksX, int* chunksY) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const GIRendererInformation* first = GetRendererInformationForSystem(terrain.firstSystemId);
        if (first == nullptr || first->renderer != renderer)
            continue;
        firstSystem = terrain.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = terrain.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

bool GISceneMapping::GetTerrainChunkUVTransform(int32_t renderer, const Hash128& inputSystemHash, Vector4f& out) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const GIRendererInformation* first = GetRendererInformationForSystem(terrain.firstSystemId);
        if (first == nullptr || first->renderer != renderer)
            continue;
        // Widened to 64 bits so that the product of two stored counts cannot overflow. Counts of 0
        // or less are skipped because c and d are divisors below.
        const int64_t c = terrain.numChunksInX;
        const int64_t d = terrain.numChunksInY;
        if (c <= 0 || d <= 0)
            continue;
        // Only the chunks that exist are searched, however large the stored counts.
        const int64_t available = static_cast<int64_t>(m_Systems.size()) - terrain.firstSystemId;
        // first was not null, so firstSystemId is a valid system index and available is at least
        // 1.
        const int64_t count = std::min(c * d, available);
        for (int64_t j = 0; j < count; ++j)
        {
            if (!(m_Systems[static_cast<size_t>(terrain.firstSystemId + j)].inputSystemHash == inputSystemHash))
                continue;
            const float fc = static_cast<float>(c);
            const float fd = static_cast<float>(d);
            // Chunks lie row by row, X first: with c = 4 and d = 2, chunk j = 5 is column 1 of row
            // 1, giving scale (0.25, 0.5) and offset (0.25, 0.5).
            out = Vector4f(1.0f / fc, 1.0f / fd, static_cast<float>(j % c) / fc, static_cast<float>(j / c) / fd);
            return true;
        }
    }
    return false;
}

// Matches only the hash of a terrain's first chunk; the hash of a later chunk returns false,
// unlike in GetTerrainChunkUVTransform, which searches all of them.
bool GISceneMapping::GetTerrainChunkCount(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const
{
    for (const GITerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const GISystemInformation* first = SystemAt(terrain.firstSystemId);
        if (first == nullptr || !(first->inputSystemHash == inputSystemHash))
            continue;
        chunksX = terrain.numChunksInX;
        chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// A linear search; if two systems share a hash, the lower index is returned.
int GISceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    }
    return -1;
}

const GISystemInformation* GISceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    return SystemAt(FindSystemIndex(inputSystemHash));
}

// Accepts null so that the result of FindSystem can be passed on without a test.
const GISystemAtlasInformation* GISceneMapping::GetAtlasForSystem(const GISystemInformation* system) const
{
    return system != nullptr ? At(m_SystemAtlases, system->atlasIndex) : nullptr;
}

const GISystemAtlasInformation* GISceneMapping::FindAtlasForSystemHash(const Hash128& inputSystemHash) const
{
    return GetAtlasForSystem(FindSystem(inputSystemHash));
}

// Replaces all ranges with a single one covering every system. Without systems no range is left,
// not even an empty one.
void GISceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        AddSceneRange(sceneHandle, 0, static_cast<int32_t>(m_Systems.size()));
}

void GISceneMapping::AddSceneMapping(int32_t sceneHandle, const GISceneMapping& other)
{
    // Appending a mapping to itself would read arrays that are growing, so it goes through a copy;
    // the nested call then sees a different object and does not recurse again.
    if (&other == this)
    {
        const GISceneMapping copy(*this);
        AddSceneMapping(sceneHandle, copy);
        return;
    }
    // The sizes before appending serve twice: as the position of the first new element and as the
    // amount its indices shift.
    const size_t renderers = m_Renderers.size();
    const size_t systems = m_Systems.size();
    const size_t atlases = m_SystemAtlases.size();
    const size_t terrains = m_TerrainChunks.size();
    const int64_t r = static_cast<int64_t>(renderers);
    const int64_t s = static_cast<int64_t>(systems);
    const int64_t a = static_cast<int64_t>(atlases);

    // The whole of other becomes one range under sceneHandle, however many ranges it had itself.
    AddSceneRange(sceneHandle, static_cast<int32_t>(s), static_cast<int32_t>(other.m_Systems.size()));
    Append(m_Renderers, other.m_Renderers);
    Append(m_Systems, other.m_Systems);
    Append(m_SystemAtlases, other.m_SystemAtlases);
    Append(m_TerrainChunks, other.m_TerrainChunks);

    // Only the appended elements are shifted; the earlier ones already fit. With 10 systems
    // present, an incoming systemId of 2 becomes 12.
    for (size_t i = renderers; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = Rebased(m_Renderers[i].systemId, s);
    for (size_t i = systems; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex = Rebased(m_Systems[i].rendererIndex, r);
        m_Systems[i].atlasIndex = Rebased(m_Systems[i].atlasIndex, a);
    }
    for (size_t i = atlases; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = Rebased(m_SystemAtlases[i].firstSystemId, s);
    for (size_t i = terrains; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId = Rebased(m_TerrainChunks[i].firstSystemId, s);
    // Comes last because the index records final positions in m_Renderers.
    RebuildRendererIndex();
}

// Relies on the layout AddSceneMapping produces, where a scene's systems, renderers and atlases
// each form one contiguous block. The result tells the caller how the atlas indices behind the
// removed block moved.
GIAtlasShift GISceneMapping::RemoveSceneMapping(int rangeIndex)
{
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SceneRanges.size())
        return kNoAtlasShift;
    const GISceneRange range = m_SceneRanges[static_cast<size_t>(rangeIndex)];
    const int64_t first = range.firstSystem;
    const int64_t n = range.systemCount;
    const int64_t systemCount = static_cast<int64_t>(m_Systems.size());
    // A range that does not fit the systems is refused before anything is changed.
    if (first < 0 || n < 0 || first + n > systemCount)
        return kNoAtlasShift;
    const bool wasLastRange = static_cast<size_t>(rangeIndex) + 1 == m_SceneRanges.size();

    // The renderers and atlases the systems name, kept inside their arrays.
    const int64_t rendererCount = static_cast<int64_t>(m_Renderers.size());
    const int64_t atlasCount = static_cast<int64_t>(m_SystemAtlases.size());
    int64_t i = rendererCount;
    int64_t rendererEnd = rendererCount;
    // Starting values for the min and max below: any valid atlas index lowers fa and raises ea.
    int64_t fa = atlasCount;
    int64_t ea = 0;
    if (n > 0)
    {
        const GISystemInformation& firstSystem = m_Systems[static_cast<size_t>(first)];
        const GISystemInformation& lastSystem = m_Systems[static_cast<size_t>(first + n - 1)];
        // The renderer block runs from the first system's first renderer to the last system's last
        // one, so the systems must list their renderers in ascending order.
        i = std::clamp<int64_t>(firstSystem.rendererIndex, 0, rendererCount);
        // The sum is made in 64 bits because both parts are stored values. Using i as the lower
        // bound keeps the end from falling before the start.
        rendererEnd = std::clamp<int64_t>(int64_t(lastSystem.rendererIndex) + lastSystem.rendererSize, i, rendererCount);
        // Atlases can be shared or listed in any order within the scene, so every system is
        // visited to find the lowest and highest one.
        for (int64_t k = first; k < first + n; ++k)
        {
            const int64_t atlas = m_Systems[static_cast<size_t>(k)].atlasIndex;
            fa = std::min(fa, atlas);
            ea = std::max(ea, atlas + 1);
        }
        fa = std::clamp<int64_t>(fa, 0, atlasCount);
        ea = std::clamp<int64_t>(ea, fa, atlasCount);
    }
    else
    {
        // A range without systems erases no atlas and leaves the atlas loop below nothing to
        // shift; only the range itself goes away.
        fa = ea = atlasCount;
    }
    const int64_t g = rendererEnd - i;
    const int64_t atlasesErased = ea - fa;

    m_Renderers.erase(static_cast<size_t>(i), static_cast<size_t>(rendererEnd));
    m_Systems.erase(static_cast<size_t>(first), static_cast<size_t>(first + n));
    m_SceneRanges.erase(static_cast<size_t>(rangeIndex), static_cast<size_t>(rangeIndex) + 1);
    m_SystemAtlases.erase(static_cast<size_t>(fa), static_cast<size_t>(ea));

    // After the erase, position i holds the first renderer that stood behind the removed block.
    // Elements before it belong to earlier systems and keep their indices.
    for (size_t k = static_cast<size_t>(i); k < m_Renderers.size(); ++k)
        m_Renderers[k].systemId = Rebased(m_Renderers[k].systemId, -n);
    for (size_t k = static_cast<size_t>(first); k < m_Systems.size(); ++k)
    {
        // g renderers and atlasesErased atlases are gone in front of these systems: with 3 atlases
        // erased, a stored atlasIndex of 5 becomes 2.
        m_Systems[k].rendererIndex = Rebased(m_Systems[k].rendererIndex, -g);
        m_Systems[k].atlasIndex = Rebased(m_Systems[k].atlasIndex, -atlasesErased);
    }
    // The entry at rangeIndex is now the following scene, whose systems moved down by n.
    for (size_t k = static_cast<size_t>(rangeIndex); k < m_SceneRanges.size(); ++k)
        m_SceneRanges[k].firstSystem = Rebased(m_SceneRanges[k].firstSystem, -n);
    for (size_t k = static_cast<size_t>(fa); k < m_SystemAtlases.size(); ++k)
        m_SystemAtlases[k].firstSystemId = Rebased(m_SystemAtlases[k].firstSystemId, -n);

    // Compacts the terrains in place: those starting inside the removed systems are dropped, those
    // behind are shifted and those before stay as they are. kept never passes k, so no unread
    // entry is overwritten.
    size_t kept = 0;
    for (size_t k = 0; k < m_TerrainChunks.size(); ++k)
    {
        GITerrainChunksInformation terrain = m_TerrainChunks[k];
        if (terrain.firstSystemId >= first && terrain.firstSystemId < first + n)
            continue;
        if (terrain.firstSystemId >= first + n)
            terrain.firstSystemId = Rebased(terrain.firstSystemId, -n);
        m_TerrainChunks[kept++] = terrain;
    }
    m_TerrainChunks.resize_uninitialized(kept);

    RebuildRendererIndex();
    // Nothing follows the last range, so no surviving atlas index moved. wasLastRange had to be
    // taken before the erase shortened m_SceneRanges.
    if (wasLastRange || n == 0)
        return kNoAtlasShift;
    // Given in the old numbering: removing atlases 2 to 4 has fa = 2 and ea = 5 and returns {5,
    // -3}, so old index 5 is now 2.
    return GIAtlasShift{static_cast<int32_t>(ea), static_cast<int32_t>(fa - ea)};
}

void GISceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex[i] = GIRendererIndexEntry{m_Renderers[i].renderer, static_cast<int32_t>(i)};
    // Ordering equal ids by position puts the first listing in front, which is the one std::unique
    // keeps. Renderers 7, 3, 7 sort to (3,1), (7,0), (7,2) and end as (3,1), (7,0).
    std::sort(m_RendererIndex.begin(), m_RendererIndex.end(), [](const GIRendererIndexEntry& a, const GIRendererIndexEntry& b) {
        return a.renderer != b.renderer ? a.renderer < b.renderer : a.index < b.index;
    });
    // Unique keys: a renderer listed twice keeps its first listing.
    const auto last = std::unique(m_RendererIndex.begin(), m_RendererIndex.end(),
                                  [](const GIRendererIndexEntry& a, const GIRendererIndexEntry& b) { return a.renderer == b.renderer; });
    // std::unique only moves the kept entries forward; the leftover tail must be cut off or the
    // binary search would run into it.
    m_RendererIndex.resize_uninitialized(static_cast<size_t>(last - m_RendererIndex.begin()));
}

// Without renderer information the result is the identity transform, scale 1 and offset 0.
Vector4f GetDynamicLightmapST(const Vector4f* rendererLightmapST, const GIRendererInformation* info)
{
    if (info == nullptr)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    const Vector4f& st = info->dynamicLightmapSTInSystem;
    if (rendererLightmapST == nullptr)
        return st;
    const Vector4f& own = *rendererLightmapST;
    // Undoes the renderer's own transform and then applies st, for coordinates that already went
    // through own. In x, with st scale 0.5 and offset 0.25 and own scale 0.25 and offset 0.5, the
    // result is scale 2 and offset -0.75: input 1 becomes 0.75 through own, then 0.75 again, the
    // same as 1 x 0.5 + 0.25. Both scales of own must be nonzero.
    return Vector4f(st.x / own.x, st.y / own.y, st.z - own.z / own.x * st.x, st.w - own.w / own.y * st.y);
}

// Returns an empty string, not null, when all indices fit; otherwise the text for the first fault
// met.
const char* GISceneMapping::FindStoredIndexFault() const
{
    const int64_t systems = static_cast<int64_t>(m_Systems.size());
    const int64_t renderers = static_cast<int64_t>(m_Renderers.size());
    const int64_t atlases = static_cast<int64_t>(m_SystemAtlases.size());
    for (const GIRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || renderer.systemId >= systems)
            return "a renderer names a system outside the systems";
    }
    for (const GISystemInformation& system : m_Systems)
    {
        // A system with no renderers may point exactly one past the last renderer; the sum is
        // 64-bit so that large stored values cannot wrap into range.
        if (system.rendererIndex < 0 || system.rendererSize < 0 ||
            int64_t(system.rendererIndex) + int64_t(system.rendererSize) > renderers)
            return "a system names renderers outside the renderers";
        if (system.atlasIndex < 0 || system.atlasIndex >= atlases)
            return "a system names an atlas outside the atlases";
    }
    for (const GISystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || atlas.firstSystemId >= systems)
            return "an atlas names a system outside the systems";
    }
    for (const GITerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // The product of two non-negative 32-bit counts is below 2^62, so adding the first id
        // still fits in 64 bits.
        if (chunks.firstSystemId < 0 || chunks.numChunksInX < 0 || chunks.numChunksInY < 0 ||
            int64_t(chunks.firstSystemId) + int64_t(chunks.numChunksInX) * int64_t(chunks.numChunksInY) > systems)
            return "a terrain names systems outside the systems";
    }
    return "";
}

// The renderer index is emptied along with the arrays, since leftover entries would name positions
// that later hold other renderers.
void GISceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndex.clear();
}
