/*
 * Borrows render textures from the engine's pool and keeps a list of those still out, so that
 * Release and the destructor return each loan once. The recording switch and its two logs are
 * static and so shared by all helpers, whichever effect owns them.
 */
#include "Scripts/Support/ImageEffects/EffectTemporaries.h"

#include <algorithm>

using namespace Support;
using TavixEngine::RenderTexture;

namespace
{
bool s_Recording = false;
} // namespace

EffectTemporaries::~EffectTemporaries()
{
    // Newest first, as a frame that ran to its end would have released them.
    while (!m_Lent.empty())
    {
        RenderTexture* texture = m_Lent.back();
        m_Lent.pop_back();
        RenderTexture::ReleaseTemporary(texture);
    }
}

RenderTexture* EffectTemporaries::Take(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    // Logged before the pool is asked, so a request that fails is recorded too.
    if (s_Recording)
        Recorded().push_back(Request{width, height, depth, format});
    RenderTexture* texture = RenderTexture::GetTemporary(width, height, depth, format);
    if (!TavixEngine::Object::IsAlive(texture))
        return nullptr;
    m_Lent.push_back(texture);
    return texture;
}

void EffectTemporaries::Release(RenderTexture* texture)
{
    // Null, a texture from another helper or one already released is not in the list, and the call
    // does nothing.
    const auto found = std::find(m_Lent.begin(), m_Lent.end(), texture);
    if (found == m_Lent.end())
        return;
    m_Lent.erase(found);
    RenderTexture::ReleaseTemporary(texture);
}

void EffectTemporaries::SetRecording(bool on)
{
    s_Recording = on;
    // Switching off empties both logs, so read them first. Switching on keeps what they hold.
    if (!on)
    {
        Recorded().clear();
        Announced().clear();
    }
}

std::vector<EffectTemporaries::Request>& EffectTemporaries::Recorded()
{
    static std::vector<Request> s_Requests;
    return s_Requests;
}

void EffectTemporaries::Discard(RenderTexture* texture)
{
    // Logging comes on top of the engine call and does not replace it; the texture must not be
    // null.
    if (s_Recording)
        Announced().push_back(Announcement{false, texture});
    texture->DiscardContents();
}

void EffectTemporaries::ExpectRestore(RenderTexture* texture)
{
    if (s_Recording)
        Announced().push_back(Announcement{true, texture});
    texture->MarkRestoreExpected();
}

std::vector<EffectTemporaries::Announcement>& EffectTemporaries::Announced()
{
    static std::vector<Announcement> s_Announcements;
    return s_Announcements;
}
