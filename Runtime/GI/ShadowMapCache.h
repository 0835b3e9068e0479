#pragma once

// The shadow maps one camera made during its current render, by light instance id, so that every pass
// that needs a light's map (base and additional passes, a second eye) finds the same one. The camera
// empties it after each render. Main thread.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class RenderTexture;

struct CachedShadowMap
{
    RenderTexture* shadowMap = nullptr; // from the temporary pool
    Matrix4x4f worldToShadow[4];
    float splitDistances[5] = {};
    Vector4f splitSpheres[4];
    float lightShadowFade = 0.0f;
    // What the receiving passes need beyond the stored values: light type, cascade count, strength.
    int32_t lightType = 1;
    int32_t cascadeCount = 1;
    float strength = 1.0f;
    bool useSplitSpheres = false; // stable fit: the cascade is chosen by split sphere
    Vector4f lightPositionRange;  // point lights: position and 1 / range
    // A directional light's map after collection: shadowMap is then the screen-space mask, sampled by
    // screen position (SHADOWS_SCREEN), and the cascaded map is back in the pool.
    bool screenSpaceMask = false;
};

class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ~ShadowMapCache() { Release(); }
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    const CachedShadowMap* Find(int32_t lightInstanceID) const;
    // For swapping an entry's map for its screen-space mask; the entry keeps owning what it holds.
    CachedShadowMap* Find(int32_t lightInstanceID);
    // Adds the entry unless the light has one; then the offered map goes back to the pool (it would
    // otherwise be lost) and the kept entry answers. Null shadow maps are never stored.
    const CachedShadowMap* Insert(const CachedShadowMap& shadow, int32_t lightInstanceID);
    // Every stored map back to the temporary pool, in light-id order; the cache is empty afterwards.
    void Release();
    size_t GetCount() const { return m_Entries.size(); }

private:
    std::map<int32_t, CachedShadowMap> m_Entries;
};

ShadowMapCache* CreateShadowMapCache();
void DestroyShadowMapCache(ShadowMapCache* cache);
