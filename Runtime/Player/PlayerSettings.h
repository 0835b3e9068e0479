#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/ScreenOrientation.h"

class Sprite;
class Texture2D;

// The product identifier: four 32-bit words "data[0]" .. "data[3]".
struct PlayerGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // 32 lowercase hex digits, word by word.
    core::string ToString() const;
};

// One logo of the engine-drawn splash screen and how long it shows.
struct SplashScreenLogo
{
    PPtr<Sprite> logo;
    float duration = 0.0f; // seconds

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Which screen aspect ratios the player supports, indexed 0 others, 1 4:3, 2 5:4, 3 16:10, 4 16:9.
struct AspectRatios
{
    bool ratios[5] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The engine-drawn splash screen's description, stored in place among the player settings' fields.
struct SplashScreenSettings
{
    enum Animation : int
    {
        kAnimationNone = 0,
        kAnimationBuiltinZoom = 1,
        kAnimationCustomZoom = 2,
    };

    // The defaults of every field but the logos.
    void Reset();
    bool GetShowSplashScreen() const { return m_ShowTavixSplashScreen; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBAf m_SplashScreenBackgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ShowTavixSplashScreen = true;
    bool m_ShowTavixSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    Animation m_SplashScreenAnimation = kAnimationBuiltinZoom;
    int m_SplashScreenLogoStyle = 1;
    int m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f; // never negative after a transfer
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf m_SplashScreenBackgroundPortraitUvs{0.0f, 0.0f, 0.0f, 0.0f};
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos{MemoryLabel::DynamicArray};
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
};

// The project's player options, stored in the global managers file (manager slot 0): identity
// strings, the screen and orientation defaults the shell applies at launch, rendering, audio and
// analytics switches, the stack-trace mode per log type, the default cursor, the splash screen and
// assets the record keeps referenced. Fields that serve other targets are kept and written back.
class PlayerSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(PlayerSettings)

public:
    static constexpr int kStackTraceTypeCount = 6;

    // Every field has its default (as Reset gives it) from construction on.
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    // The defaults, except the identity strings, the aspect ratios, the preloaded assets, the cloud
    // identifiers and the splash logos; stack-trace entries already present keep their values.
    void Reset() override;
    // Keeps the colour space in [0, 1] and the stack-trace array at six entries (added ones 1).
    void CheckConsistency() override;
    // The repairs of CheckConsistency (the load path runs only this), the default cursor when a
    // graphics device exists (modes 1 and 2), then the stack-trace mode of each log type.
    void OnAfterLoad(unsigned modeFlags) override;

    // Orientations 0-3 under automatic rotation; any other logs "orientation out of range".
    bool IsAutorotationAllowed(int orientation) const;
    int GetColorSpaceSetting() const { return m_ActiveColorSpace; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }

    // Class callbacks: the former field names for the converting reader; the default cursor after
    // the graphics start.
    static void RegisterFieldRenames();
    static void ApplyDefaultCursor();

    PlayerGUID productGUID;
    bool AndroidProfiler = false;
    int defaultScreenOrientation = kSettingAutoRotation; // a DefaultOrientationSetting
    int targetDevice = 2;
    bool useOnDemandResources = false;
    int accelerometerFrequency = 60;
    core::string companyName;
    core::string productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot{0.0f, 0.0f};
    SplashScreenSettings m_SplashScreen;
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int m_StereoRenderingPath = 0;
    int m_ActiveColorSpace = 0; // 0 gamma, 1 linear
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    dynamic_array<int> m_StackTraceTypes{MemoryLabel::DynamicArray}; // one mode per log type
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int tizenShowActivityIndicatorOnLoading = -1;
    int iosAppInBackgroundBehavior = 0;
    int displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool useMacAppStoreValidation = false;
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    bool allowFullscreenSwitch = true;
    int macFullscreenMode = 2; // 0 becomes 1 in every transfer
    int d3d9FullscreenMode = 1;
    int d3d11FullscreenMode = 1;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    bool uiUse16BitDepthBuffer = false;
    bool ignoreAlphaClear = false;
    int xboxOneResolution = 0;
    int xboxOneVortanLoggingLevel = 0;
    int xboxOneLoggingLevel = 1;
    int videoMemoryForVertexBuffers = 0;
    int psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int wiiUTVResolution = 0;
    int wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int wiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleIdentifier;
    core::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets{MemoryLabel::DynamicArray};
    enum MetroInputSource : int
    {
        kMetroInputSourceCoreWindow = 0,
    };
    MetroInputSource metroInputSource = kMetroInputSourceCoreWindow;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool xboxOneDisableKinectGpuReservation = false;
    bool protectGraphicsMemory = false;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled = false;

private:
    void ApplyCursor();
};

// Manager slot 0; null before the global managers are loaded.
PlayerSettings* GetPlayerSettings();
PlayerSettings* GetPlayerSettingsFromSlotTable();

// Where the default cursor goes (the input subsystem installs it); null: nowhere. The texture may be
// null, which leaves the cursor unchanged.
using DefaultCursorFunction = void (*)(Texture2D* texture, const Vector2f& hotspot);
DefaultCursorFunction SetDefaultCursorFunction(DefaultCursorFunction function);
