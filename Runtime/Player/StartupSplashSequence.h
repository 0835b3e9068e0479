#pragma once

// The engine's start-up splash sequence (not the shell's launch screen, Classes/UI/SplashScreen, which
// shows the launch image until the first scene is up): once graphics are up, an optional engine logo,
// then the project's logos of the player settings, each for at least 2 seconds, then a 0.5-second
// closing phase. The shell's input step holds its first-frame input set-up until it is over. Time is
// GetTimeSinceStartup, so a replay's virtual clock drives it frame for frame. Main thread.
#include <cstdint>

#include "Runtime/Objects/PPtr.h"

class Sprite;
struct SplashScreenSettings;

enum SplashPhase : int
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashClosing = 2,
    kSplashDone = 3,
};

// The sequence's state; the process-wide one behind the functions below reads the player settings,
// the built-in engine logo and the clock. Tests drive an instance with their own.
class StartupSplashSequence
{
public:
    static constexpr double kMinimumLogoSeconds = 2.0;
    static constexpr double kClosingSeconds = 0.5;

    // Starts showing: the engine logo sprite (null when the built-in resources lack it: no logo is
    // shown then and closing follows at the first update), logo 0 or, without one, the engine logo
    // alone when the settings ask for it.
    void Begin(const SplashScreenSettings& settings, Sprite* engineLogo, double now);
    // Starts the sequence first when it has not; then moves on when the phase's time is up.
    void Update(const SplashScreenSettings& settings, Sprite* engineLogo, double now);
    // Before the start: done when the settings turn the splash off, else started (a sequence nobody
    // began would hold the input forever). Then updated, and done in the last phase.
    bool IsDone(const SplashScreenSettings& settings, Sprite* engineLogo, double now);

    SplashPhase GetPhase() const { return m_Phase; }
    double GetPhaseStart() const { return m_PhaseStart; }
    double GetPhaseDuration() const { return m_PhaseDuration; }
    int GetLogoIndex() const { return m_LogoIndex; }
    // The logo on show in phase 1 (the engine logo or a project's); null otherwise.
    Sprite* GetCurrentLogo() const;
    bool IsShowingEngineLogo() const { return m_ShowingEngineLogo; }

    // At least the minimum; a negative or non-finite duration (a corrupt setting) takes the minimum.
    static double LogoSeconds(float duration);

private:
    // Logo index or the first after it whose sprite resolves; false when none is left.
    bool SelectLogo(const SplashScreenSettings& settings, int index);
    void SelectEngineLogo(float duration);

    SplashPhase m_Phase = kSplashNotStarted;
    double m_PhaseStart = 0.0;
    double m_PhaseDuration = 0.0;
    int m_LogoIndex = 0;
    // Held by id: an unloaded sprite is never reached through a stale pointer.
    PPtr<Sprite> m_EngineLogo;
    PPtr<Sprite> m_CurrentLogo;
    bool m_ShowingEngineLogo = false;
};

// The built-in sprite the sequence shows as the engine logo.
constexpr const char* kSplashEngineLogoName = "TavixSplash-cube.png";

// The player's sequence, on the player settings, the built-in engine logo and GetTimeSinceStartup.
// Enabled: the player settings' "m_ShowTavixSplashScreen" (false without player settings).
bool IsSplashScreenEnabled();
void BeginSplashScreen();
void UpdateSplashScreen();
bool IsSplashScreenDone();
const StartupSplashSequence& GetStartupSplashSequence();
