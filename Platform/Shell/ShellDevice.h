#pragma once

// What the shell tells the engine about the device: its model and what follows from it (generation,
// screen density, stylus), the system's name and version, screen sleep, the advertising identity and
// the build's feature switches. Answers are worked out once and kept, as the phone's shell keeps them.
// Main thread.

// The device model: the kernel's machine name ("x86_64"), or the model set with ShellSetDeviceModel
// ("iPhone9,3"), so a run can pose as a given phone.
const char* ShellDeviceModel();
// Sets the model the device queries answer for (null: the machine name again) and forgets the
// generation and density worked out for the previous one. The process entry calls it before start-up.
void ShellSetDeviceModel(const char* model);
// The model's generation number (see DeviceGenerationForModel); a model that matches nothing gives 0,
// which is asked again on the next call.
int ShellDeviceGeneration();
// The screen density in dots per inch: the model's generation's, else (a model of no known phone)
// the main display's diagonal density from SDL while video is up; 0 when neither answers
// (headless).
float ShellScreenDPI();
// Generations 27 and 30 take a stylus.
bool ShellDeviceSupportsStylus();
// The model begins with "iPhone".
bool ShellIsIPhone();

constexpr int kDeviceGenerationUnknown = 0;
constexpr int kDeviceGenerationIPhoneUnknown = 10001;
constexpr int kDeviceGenerationIPadUnknown = 10002;
constexpr int kDeviceGenerationIPodUnknown = 10003;

// The generation table: exact models and family prefixes with their numbers, then the unknown member
// of each family, then kDeviceGenerationUnknown.
int DeviceGenerationForModel(const char* model);
float ScreenDPIForGeneration(int generation);

// Processors online (the cached system query; 1 when the system does not answer).
int ShellDeviceCPUCount();

// The kernel's name ("Linux") and release; null when the kernel does not answer (asked again then).
const char* ShellSystemName();
const char* ShellSystemVersion();

// Whether the screen may dim and sleep while the player runs: the system's screen saver when video is
// up (SDL), else a kept flag that the window applies once it opens (ShellApplyScreenSleep).
bool ShellIsScreenSleepAllowed();
void ShellSetScreenSleepAllowed(bool allowed);
void ShellApplyScreenSleep();

// There is no advertising service here: no identifier (null) and tracking off, unless a run poses as a
// device that has one (ShellSetAdvertisingIdentity; null: none again). Set it before anything asks.
const char* ShellAdvertisingIdentifier();
bool ShellAdvertisingTrackingEnabled();
void ShellSetAdvertisingIdentity(const char* identifier, bool trackingEnabled);

// The build's feature switches, cleared by ShellResetFeatureSwitches at the process entry; nothing
// sets them, so motion updates and stylus precision stay off.
extern bool g_ShellGyroscopeAndMotionEnabled;
extern bool g_ShellStylusPrecisionEnabled;
void ShellResetFeatureSwitches();
