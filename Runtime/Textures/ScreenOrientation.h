#pragma once

// The screen's orientations as the screen manager, the views and scripts number them.
enum ScreenOrientation : int
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// The player settings store the start orientation in an order of their own; mapped only through
// ScreenOrientationFromSetting.
enum DefaultOrientationSetting : int
{
    kSettingPortrait = 0,
    kSettingPortraitUpsideDown = 1,
    kSettingLandscapeRight = 2,
    kSettingLandscapeLeft = 3,
    kSettingAutoRotation = 4,
};

// kScreenOrientationUnknown for a value outside the settings' range.
constexpr ScreenOrientation ScreenOrientationFromSetting(int setting)
{
    switch (setting)
    {
    case kSettingPortrait: return kPortrait;
    case kSettingPortraitUpsideDown: return kPortraitUpsideDown;
    case kSettingLandscapeRight: return kLandscapeRight;
    case kSettingLandscapeLeft: return kLandscapeLeft;
    case kSettingAutoRotation: return kAutoRotation;
    default: return kScreenOrientationUnknown;
    }
}

constexpr bool IsFixedScreenOrientation(int orientation)
{
    return orientation >= kPortrait && orientation <= kLandscapeRight;
}

constexpr bool IsPortraitOrientation(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

constexpr bool IsLandscapeOrientation(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}

// The orientation's bit in the screen manager's enabled-orientation mask.
constexpr int ScreenOrientationMask(ScreenOrientation orientation)
{
    return 1 << (orientation - 1);
}
