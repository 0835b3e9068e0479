#pragma once

#include "Runtime/Foundation/Containers/String.h"

// Process-wide state of the current frame, shared by the player loop, the shell's player interface
// and the per-frame hooks of other modules. Plain globals: main thread only.

enum PlayerPauseState : int
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

// The world play state copied at the start of the current frame; false before the first frame.
bool GetPlayStateAtFrameStart();
// The player loop copies the play state (GetGlobalPlayStateFlag) here when a frame starts.
void CapturePlayStateAtFrameStart();
// Whether this frame renders; true until told otherwise.
bool IsRenderingFrame();
void SetRenderingFrame(bool rendering);
// The script-requested frame rate; -1 (unset) for the whole run: nothing here writes it.
int GetTargetFrameRate();
// kPlayerRunning or kPlayerPaused. Setting it changes nothing else: the side effects of a pause
// change belong to the caller.
int GetPlayerPauseState();
void SetPlayerPauseState(int state);

// What the player answers about its platform: always the phone player, never the host it runs on.
constexpr int kRuntimePlatformIPhonePlayer = 8;
constexpr int kOperatingSystemFamilyOther = 0;
int GetRuntimePlatform();
int GetOperatingSystemFamily();
// "iPhonePlayer".
core::string GetPlayerPlatformName();
// The two sensor bits of the hardware report; both present on the phone.
bool HasSensorCapability1();
bool HasSensorCapability2();
// The two-letter ISO 639-1 code of a system-language value 0..39; the empty string for any other
// value (negative ones included, and the values for the Chinese script variants and unknown).
core::string SystemLanguageToISOCode(int systemLanguage);
