#pragma once

#include <cstdint>
#include <vector>

#include "Scripts/EngineApi/Texture.h"

// Pooled temporaries of one effect frame. Each effect takes and releases them where its passes
// need them (the pool's reuse depends on that order); whatever is still lent when the helper goes
// out of scope (a frame left by an exception) is given back then. Requests can be recorded.
namespace Support
{
class EffectTemporaries
{
public:
    struct Request
    {
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t format;
        bool operator==(const Request&) const = default;
    };

    EffectTemporaries() = default;
    EffectTemporaries(const EffectTemporaries&) = delete;
    EffectTemporaries& operator=(const EffectTemporaries&) = delete;
    ~EffectTemporaries();

    // Null when the pool cannot give one: the caller must not draw into it (null is the screen).
    TavixEngine::RenderTexture* Take(int32_t width, int32_t height, int32_t depth, int32_t format);
    TavixEngine::RenderTexture* Take(int32_t width, int32_t height, int32_t depth)
    {
        return Take(width, height, depth, TavixEngine::RenderTexture::kDefaultFormat);
    }
    void Release(TavixEngine::RenderTexture* texture);
    size_t LentCount() const { return m_Lent.size(); }

    // The requests of every helper while recording is on (off in the player).
    static void SetRecording(bool on);
    static std::vector<Request>& Recorded();

    // A tiled GPU neither loads a texture about to be overwritten (discard) nor loses one drawn onto
    // additively (restore expected): the announcements go to the engine and, while recording, here.
    struct Announcement
    {
        bool restore; // false: discard
        TavixEngine::RenderTexture* texture;
        bool operator==(const Announcement&) const = default;
    };
    static void Discard(TavixEngine::RenderTexture* texture);
    static void ExpectRestore(TavixEngine::RenderTexture* texture);
    static std::vector<Announcement>& Announced();

private:
    std::vector<TavixEngine::RenderTexture*> m_Lent;
};
} // namespace Support
