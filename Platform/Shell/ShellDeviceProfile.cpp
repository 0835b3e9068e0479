/*
 * Settles which screen and idiom the shell runs as. A profile stored through ShellSetDeviceProfile
 * wins outright; otherwise one is built on each call, first from the device model, then from the
 * main screen. A built profile is not kept, so a later change of model or screen shows in the next
 * answer.
 */
#include "Platform/Shell/ShellDeviceProfile.h"

#include <cstring>
#include <optional>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellScreens.h"

namespace
{
std::optional<ShellDeviceProfile> s_Profile;

struct ScreenOfGeneration
{
    int generation;
    double width;
    double height;
    double scale;
};

// Phone generations by screen: the 3.5-inch ones, the 4-inch ones, the 4.7-inch and 5.5-inch ones.
constexpr ScreenOfGeneration kPhoneScreens[] = {
    {3, 320, 480, 1}, {8, 320, 480, 2},  {11, 320, 480, 2}, {13, 320, 568, 2}, {17, 320, 568, 2}, {18, 320, 568, 2},
    {29, 320, 568, 2}, {21, 375, 667, 2}, {25, 375, 667, 2}, {31, 375, 667, 2}, {22, 414, 736, 3}, {26, 414, 736, 3},
    {32, 414, 736, 3},
};
// The first tablet generation has a scale-1 screen; every later one of this table is a retina one.
constexpr int kFirstTabletGeneration = 10;
constexpr double kTabletWidthPoints = 768.0;
constexpr double kTabletHeightPoints = 1024.0;
} // namespace

// The profile is written only on the paths that return true, so after false the caller's own
// values still stand.
bool DeviceProfileForModel(const char* model, ShellDeviceProfile& profile)
{
    if (model == nullptr)
        return false;
    const int generation = DeviceGenerationForModel(model);
    if (std::strncmp(model, "iPad", 4) == 0)
    {
        profile.idiom = kUserInterfaceIdiomPad;
        profile.widthPoints = kTabletWidthPoints;
        profile.heightPoints = kTabletHeightPoints;
        // Every tablet number but 10 gets scale 2, also one the generation table does not know:
        // 1536 x 2048 pixels.
        profile.scale = generation == kFirstTabletGeneration ? 1.0 : 2.0;
        return true;
    }
    for (const ScreenOfGeneration& screen : kPhoneScreens)
    {
        if (screen.generation != generation)
            continue;
        profile.idiom = kUserInterfaceIdiomPhone;
        profile.widthPoints = screen.width;
        profile.heightPoints = screen.height;
        profile.scale = screen.scale;
        return true;
    }
    return false;
}

ShellDeviceProfile ShellGetDeviceProfile()
{
    if (s_Profile)
        return *s_Profile;
    ShellDeviceProfile profile;
    profile.systemMajorVersion = kShellDefaultSystemMajorVersion;
    if (DeviceProfileForModel(ShellDeviceModel(), profile))
        return profile;
    // Without a main screen either, the struct's defaults remain: a phone of 0 x 0 points at scale
    // 1.
    if (const ShellScreen* main = ShellGetMainScreen())
    {
        profile.widthPoints = main->width;
        profile.heightPoints = main->height;
        profile.scale = main->scale;
    }
    return profile;
}

void ShellSetDeviceProfile(const ShellDeviceProfile* profile)
{
    if (profile != nullptr)
        s_Profile = *profile;
    else
        s_Profile.reset();
}
