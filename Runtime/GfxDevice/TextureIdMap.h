#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Hash/IntegerHash.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The first id CreateTextureID hands out in a run.
constexpr TextureID kFirstTextureID = 11;

struct TextureIDHash
{
    size_t operator()(TextureID id) const { return JenkinsIntegerHash(id); }
};

// The back-end device's map from texture id to its own texture record. Not locked: only the thread
// that owns the back-end device uses it (the main thread in direct mode, the render thread behind a
// threaded client). The map never owns or frees a record; the back-end frees its records when it
// deletes the textures. Open addressing with the library's load factors: 32 buckets to begin with,
// growth above half full, shrinking (not below 32) once at most a fifth is in use after erasures.
class TextureIdMap
{
public:
    static constexpr TextureID kEmptyKey = 0xFFFFFFFFu;
    static constexpr TextureID kDeletedKey = 0xFFFFFFFEu;

    TextureIdMap();
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // The record of the id, or null (also for the two reserved keys).
    void* Lookup(TextureID id) const
    {
        if (id >= kDeletedKey)
            return nullptr;
        const Map::const_iterator it = m_Map.find(id);
        return it != m_Map.end() ? it->second : nullptr;
    }
    template <class T>
    T* LookupAs(TextureID id) const
    {
        return static_cast<T*>(Lookup(id));
    }
    // Inserts the id or replaces its record. The reserved keys are refused (false).
    bool Insert(TextureID id, void* record);
    // Whether an entry was removed.
    bool Erase(TextureID id);

    size_t Size() const { return m_Map.size(); }
    size_t BucketCount() const { return m_Map.bucket_count(); }

private:
    using Map = google::dense_hash_map<TextureID, void*, TextureIDHash, std::equal_to<TextureID>,
                                       DenseHashAllocator<std::pair<const TextureID, void*>>>;
    Map m_Map;
};

// The process-wide map: made by device creation once the device is installed, freed by device
// destruction; null outside.
TextureIdMap* GetTextureIdMap();
void CreateTextureIdMap();
void DestroyTextureIdMap();
