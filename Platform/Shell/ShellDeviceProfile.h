#pragma once

// What the launch screen needs to know of the device it runs as: the user-interface idiom, the main
// screen's size in points and scale, and the system's major version. Worked out from the device model
// (ShellDeviceModel: "iPhone9,3" runs as a 375 x 667 point phone at scale 2); a model without a known
// screen takes the main screen as it is. Tests set a profile of their own. Main thread.
struct ShellDeviceProfile
{
    // 0 phone, 1 tablet; answersIdiom false: the device does not answer it (taken as a phone).
    int idiom = 0;
    bool answersIdiom = true;
    double widthPoints = 0.0;
    double heightPoints = 0.0;
    double scale = 1.0;
    // The phone system this shell stands for (the launch-image names change with 7 and 8).
    int systemMajorVersion = 9;
};

constexpr int kUserInterfaceIdiomPhone = 0;
constexpr int kUserInterfaceIdiomPad = 1;
// The system version the shell reports when nothing else is set.
constexpr int kShellDefaultSystemMajorVersion = 9;

// The set profile, or the one of the device model and the main screen.
ShellDeviceProfile ShellGetDeviceProfile();
// null: back to the model's.
void ShellSetDeviceProfile(const ShellDeviceProfile* profile);
// The screen of a model's generation (points, scale) and its idiom; false for a model without a
// known screen.
bool DeviceProfileForModel(const char* model, ShellDeviceProfile& profile);
