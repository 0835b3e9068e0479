/*
 * Keeps the frame flags and the pause state in file-level variables behind getters and setters,
 * and answers the platform questions with constants. The play state is a copy, so a change made
 * during a frame shows here only after the next CapturePlayStateAtFrameStart.
 */
#include "Runtime/Objects/PlayerFrameState.h"

#include "Runtime/Objects/ManagerSlots.h"

namespace
{
bool s_PlayStateAtFrameStart = false;
bool s_RenderingFrame = true;
int s_TargetFrameRate = -1;
int s_PlayerPauseState = kPlayerRunning;

// The position in the table is the language value, so 10 gives "en". Inserting or swapping an
// entry changes the code of other values, and the assertion below notices only a changed count.
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
constexpr unsigned kLanguageCodeCount = sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]);
static_assert(kLanguageCodeCount == 40, "one code per system-language value 0..39");
} // namespace

bool GetPlayStateAtFrameStart()
{
    return s_PlayStateAtFrameStart;
}

void CapturePlayStateAtFrameStart()
{
    s_PlayStateAtFrameStart = GetGlobalPlayStateFlag();
}

bool IsRenderingFrame()
{
    return s_RenderingFrame;
}

void SetRenderingFrame(bool rendering)
{
    s_RenderingFrame = rendering;
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

int GetPlayerPauseState()
{
    return s_PlayerPauseState;
}

void SetPlayerPauseState(int state)
{
    s_PlayerPauseState = state;
}

int GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

int GetOperatingSystemFamily()
{
    return kOperatingSystemFamilyOther;
}

core::string GetPlayerPlatformName()
{
    return core::string("iPhonePlayer");
}

bool HasSensorCapability1()
{
    return true;
}

bool HasSensorCapability2()
{
    return true;
}

core::string SystemLanguageToISOCode(int systemLanguage)
{
    // The cast turns a negative value into a huge one, so a single comparison rejects both ends:
    // 39 gives "vi", while 40 and -1 give the empty string.
    const unsigned index = static_cast<unsigned>(systemLanguage);
    if (index >= kLanguageCodeCount)
        return core::string();
    return core::string(kLanguageCodes[index]);
}
