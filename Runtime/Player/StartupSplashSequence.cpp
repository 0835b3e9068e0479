/*
 * Runs the start-up logos as a state machine driven by the time passed in: not started, showing
 * logos, closing, done. Selecting a logo sets how long the phase lasts, and Update moves on by one
 * step once that time has passed. The free functions at the end drive one shared sequence with the
 * player settings, the built-in logo and the engine clock. Asking whether the splash is done also
 * updates it, so polling alone carries it to its end.
 */
#include "Runtime/Player/StartupSplashSequence.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
StartupSplashSequence g_Sequence;

// A logo is drawn from its sprite's texture: one without either is no logo at all.
Sprite* ResolveLogo(const PPtr<Sprite>& logo)
{
    Sprite* sprite = logo;
    if (sprite == nullptr || static_cast<Texture2D*>(sprite->GetRenderData().texture) == nullptr)
        return nullptr;
    return sprite;
}

// Points into the player settings object, so callers fetch it anew on each call rather than keep
// it.
const SplashScreenSettings* PlayerSplashSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? &settings->m_SplashScreen : nullptr;
}

// Null without a resource manager; Begin then takes its path without logos.
Sprite* FindEngineLogo()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? resources->GetResource<Sprite>(kSplashEngineLogoName) : nullptr;
}
} // namespace

double StartupSplashSequence::LogoSeconds(float duration)
{
    // Checked first because an infinite duration would hold the phase forever. So 0.5 gives 2.0,
    // 3.5 stays 3.5 and infinity gives 2.0.
    if (!std::isfinite(duration))
        return kMinimumLogoSeconds;
    return std::max(static_cast<double>(duration), kMinimumLogoSeconds);
}

Sprite* StartupSplashSequence::GetCurrentLogo() const
{
    return m_CurrentLogo;
}

void StartupSplashSequence::SelectEngineLogo(float duration)
{
    // m_LogoIndex stays as it is, so the next SelectLogo carries on from the same place in the
    // list.
    m_CurrentLogo = m_EngineLogo;
    m_ShowingEngineLogo = true;
    m_PhaseDuration = LogoSeconds(duration);
}

bool StartupSplashSequence::SelectLogo(const SplashScreenSettings& settings, int index)
{
    // Cleared before the search, so a search that finds nothing leaves no logo on show during
    // closing.
    m_CurrentLogo = PPtr<Sprite>();
    m_ShowingEngineLogo = false;
    const int count = static_cast<int>(settings.m_SplashScreenLogos.size());
    // The member itself is the loop counter, so Update can resume at the next index. With three
    // logos and the second unresolved, a search from 1 stops at 2, and the next one, from 3,
    // returns false.
    for (m_LogoIndex = index; m_LogoIndex < count; ++m_LogoIndex)
    {
        const SplashScreenLogo& logo = settings.m_SplashScreenLogos[static_cast<size_t>(m_LogoIndex)];
        // The id test keeps an empty list entry from matching an empty engine logo.
        if (m_EngineLogo.GetInstanceID() != 0 && logo.logo == m_EngineLogo)
        {
            SelectEngineLogo(logo.duration);
            return true;
        }
        // A logo that does not resolve is passed over rather than shown as nothing for its time.
        if (Sprite* sprite = ResolveLogo(logo.logo))
        {
            m_CurrentLogo = PPtr<Sprite>(sprite);
            m_PhaseDuration = LogoSeconds(logo.duration);
            return true;
        }
    }
    return false;
}

void StartupSplashSequence::Begin(const SplashScreenSettings& settings, Sprite* engineLogo, double now)
{
    m_Phase = kSplashShowingLogos;
    m_PhaseStart = now;
    // Stays 0 when no logo gets selected, so the first Update finds the time already up and goes
    // to closing.
    m_PhaseDuration = 0.0;
    m_CurrentLogo = PPtr<Sprite>();
    m_ShowingEngineLogo = false;
    m_EngineLogo = PPtr<Sprite>(engineLogo);
    if (engineLogo == nullptr)
    {
        // Incomplete built-in resources: no logo at all (the next one in line would be shown
        // otherwise, skipping the first).
        m_LogoIndex = static_cast<int>(settings.m_SplashScreenLogos.size());
        return;
    }
    // A duration of 0 becomes the 2-second minimum. The failed search left m_LogoIndex at the end
    // of the list, so closing follows this logo.
    if (!SelectLogo(settings, 0) && settings.m_ShowTavixSplashLogo)
        SelectEngineLogo(0.0f);
}

void StartupSplashSequence::Update(const SplashScreenSettings& settings, Sprite* engineLogo, double now)
{
    if (m_Phase == kSplashNotStarted)
        Begin(settings, engineLogo, now);
    // After a Begin just above, this returns if a logo was selected; with duration 0 it goes on to
    // closing in the same call.
    if (m_Phase == kSplashDone || now - m_PhaseStart < m_PhaseDuration)
        return;
    if (m_Phase == kSplashShowingLogos)
    {
        if (!SelectLogo(settings, m_LogoIndex + 1))
        {
            m_Phase = kSplashClosing;
            m_PhaseDuration = kClosingSeconds;
        }
    }
    else
    {
        m_Phase = kSplashDone;
    }
    // The next phase counts from now, not from when the last one should have ended. If logo 0
    // starts at 0 and the next update comes at 5.0, logo 1 still shows until 7.0.
    m_PhaseStart = now;
}

bool StartupSplashSequence::IsDone(const SplashScreenSettings& settings, Sprite* engineLogo, double now)
{
    // Leaves the sequence unstarted. Once Begin has run, this setting no longer matters here.
    if (m_Phase == kSplashNotStarted && !settings.m_ShowTavixSplashScreen)
        return true;
    Update(settings, engineLogo, now);
    return m_Phase == kSplashDone;
}

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = PlayerSplashSettings();
    return settings != nullptr && settings->m_ShowTavixSplashScreen;
}

void BeginSplashScreen()
{
    // Restarts from the first logo whatever the current phase.
    if (const SplashScreenSettings* settings = PlayerSplashSettings())
        g_Sequence.Begin(*settings, FindEngineLogo(), GetTimeSinceStartup());
}

void UpdateSplashScreen()
{
    const SplashScreenSettings* settings = PlayerSplashSettings();
    if (settings == nullptr)
        return;
    // The engine logo is looked up once, when the sequence starts.
    Sprite* engineLogo = g_Sequence.GetPhase() == kSplashNotStarted ? FindEngineLogo() : nullptr;
    // A null logo after the start does no harm, as Update passes it to Begin alone.
    g_Sequence.Update(*settings, engineLogo, GetTimeSinceStartup());
}

bool IsSplashScreenDone()
{
    const SplashScreenSettings* settings = PlayerSplashSettings();
    // Without settings no sequence can run, so a caller waiting on it is let through.
    if (settings == nullptr)
        return true;
    Sprite* engineLogo = g_Sequence.GetPhase() == kSplashNotStarted && settings->m_ShowTavixSplashScreen ? FindEngineLogo() : nullptr;
    return g_Sequence.IsDone(*settings, engineLogo, GetTimeSinceStartup());
}

const StartupSplashSequence& GetStartupSplashSequence()
{
    return g_Sequence;
}
