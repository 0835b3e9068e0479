/*
 * Holds the defaults, the stored layout and the load-time effects of the player settings record,
 * and answers questions about it for lower layers. A new object registers the query answers and
 * takes its defaults from Reset; Transfer then moves its fields to or from storage, and
 * OnAfterLoad repairs values before applying the cursor and stack-trace modes. Class start-up
 * registers alternative field names and a colour-space source, which clean-up removes again. The
 * query object and the colour-space source look the settings up at each call, so they follow
 * whichever object is loaded. The order, names and padding in the Transfer functions are the
 * stored format and must change together with the data.
 */
#include "Runtime/Player/PlayerSettings.h"

#include <atomic>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerSettingsQueries.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Installed as the active colour-space source. It looks the settings up afresh on each call, and
// kNoColorSpace tells the caller that none are loaded yet.
int ColorSpaceOfLoadedSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsFromSlotTable();
    return settings != nullptr ? settings->GetColorSpaceSetting() : kNoColorSpace;
}

void InitializePlayerSettingsClass()
{
    PlayerSettings::RegisterFieldRenames();
    SetActiveColorSpaceSource(&ColorSpaceOfLoadedSettings);
}

void CleanupPlayerSettingsClass()
{
    // Detaches the callback, so that nothing asks for the colour space through this class once it
    // is cleaned up.
    SetActiveColorSpaceSource(nullptr);
}

// The answers the layers below the player read, from whatever settings slot 0 holds at the call.
class LoadedPlayerSettingsQueries final : public PlayerSettingsQueries
{
public:
    // Without loaded settings the caller gets a default-constructed session, not an error.
    AudioSession GetAudioSession() const override
    {
        AudioSession session;
        if (const PlayerSettings* settings = GetPlayerSettingsFromSlotTable())
        {
            session.prepareForRecording = settings->prepareIOSForRecording;
            session.muteOtherAudioSources = settings->muteOtherAudioSources;
        }
        return session;
    }

    // Const for the query object only: it changes the loaded settings in memory. Without loaded
    // settings the request is dropped, and a later Reset or Transfer overwrites it.
    void EnableGraphicsJobs() const override
    {
        if (PlayerSettings* settings = GetPlayerSettingsFromSlotTable())
            settings->graphicsJobs = true;
    }

    // On false, out is left as the caller passed it, so the result has to be tested before the
    // four flags are read. This answer uses GetPlayerSettings, while the other two read the
    // slot-table copy.
    bool GetAutorotation(Autorotation& out) const override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        if (settings == nullptr)
            return false;
        out.portrait = settings->allowedAutorotateToPortrait;
        out.portraitUpsideDown = settings->allowedAutorotateToPortraitUpsideDown;
        out.landscapeRight = settings->allowedAutorotateToLandscapeRight;
        out.landscapeLeft = settings->allowedAutorotateToLandscapeLeft;
        return true;
    }
};

// Has static lifetime because the PlayerSettings constructor hands out its address, which has to
// stay valid after that settings object is gone. It holds no state of its own.
const LoadedPlayerSettingsQueries s_LoadedPlayerSettingsQueries;
} // namespace

TAVIX_IMPLEMENT_OBJECT(PlayerSettings, 129, .initialize = &InitializePlayerSettingsClass,
                       .postInitialize = &PlayerSettings::ApplyDefaultCursor, .cleanup = &CleanupPlayerSettingsClass)

namespace
{
// Null means that no cursor function is installed. Relaxed order is enough for the pointer itself,
// but it publishes no other data: whatever the function relies on must be made visible to the
// calling thread by other means.
std::atomic<DefaultCursorFunction> s_DefaultCursorFunction{nullptr};

// Strings take their characters, then padding to 4.
template <class TransferFunction>
void TransferString(TransferFunction& transfer, core::string& text, const char* name)
{
    transfer.Transfer(text, name);
    TransferAlign(transfer);
}

// An enumeration goes through a 32-bit "int".
template <class TransferFunction, class Enum>
void TransferEnum(TransferFunction& transfer, Enum& value, const char* name)
{
    // The value goes through a local in both directions: a read replaces it with the stored
    // number, and a write assigns the same value back. No range check is made, so an unknown
    // number is kept as it is.
    int32_t stored = static_cast<int32_t>(value);
    transfer.Transfer(stored, name);
    value = static_cast<Enum>(stored);
}

// The stack-trace array at exactly six entries; entries added are 1.
void ResizeStackTraceTypes(dynamic_array<int>& types)
{
    types.resize_initialized(PlayerSettings::kStackTraceTypeCount, kStackTraceScriptOnly, true);
}
} // namespace

// The four words are separate named fields, in the same order in which ToString prints them.
template <class TransferFunction>
void PlayerGUID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
}

core::string PlayerGUID::ToString() const
{
    // Each 32-bit word is padded with zeros to 8 hex digits, giving 32 in all without separators.
    // Words 1, 2, 3 and 0xabc print as 00000001000000020000000300000abc.
    return Format("%08x%08x%08x%08x", data[0], data[1], data[2], data[3]);
}

// The padding belongs to each logo, so every element of the logo array begins aligned.
template <class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration");
    TransferAlign(transfer);
}

// The stored order differs from the array order: elements 1 to 4 come first and element 0, the
// catch-all, comes last. Code that indexes ratios has to follow the array order.
template <class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratios[1], "4:3");
    transfer.Transfer(ratios[2], "5:4");
    transfer.Transfer(ratios[3], "16:10");
    transfer.Transfer(ratios[4], "16:9");
    transfer.Transfer(ratios[0], "Others");
    TransferAlign(transfer);
}

// Called by PlayerSettings::Reset, because the splash screen values are a member struct with
// defaults of their own.
void SplashScreenSettings::Reset()
{
    // Byte values scaled to the 0..1 range: 34 / 255 is about 0.133, 44 / 255 about 0.173 and 54 /
    // 255 about 0.212, with full alpha.
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_ShowTavixSplashScreen = true;
    m_ShowTavixSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = kAnimationBuiltinZoom;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    // The whole texture: origin 0, 0 and size 1, 1, to match the aspect of 1 above.
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}

// PlayerSettings::Transfer calls this directly instead of passing the struct as a named field, so
// these fields lie flat among those of the settings record. Their names must therefore not collide
// with names used there.
template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    TransferColorValue(transfer, m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowTavixSplashScreen, "m_ShowTavixSplashScreen");
    transfer.Transfer(m_ShowTavixSplashLogo, "m_ShowTavixSplashLogo");
    TransferAlign(transfer);
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    TransferEnum(transfer, m_SplashScreenAnimation, "m_SplashScreenAnimation");
    TransferEnum(transfer, m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    TransferEnum(transfer, m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    TransferAlign(transfer);
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    TransferRectValue(transfer, m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    TransferRectValue(transfer, m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // Negative aspects are never kept, whichever way the record travels.
    if (m_SplashScreenBackgroundLandscapeAspect < 0.0f)
        m_SplashScreenBackgroundLandscapeAspect = 0.0f;
    // Only values below zero are raised: a stored -0.5 becomes 0, while 0 and 1.7 stay.
    if (m_SplashScreenBackgroundPortraitAspect < 0.0f)
        m_SplashScreenBackgroundPortraitAspect = 0.0f;
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

// Reset runs here so that the fields it covers have defined values before a Transfer fills them.
// Being called from the constructor, it is this class's version that runs.
PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Settings can reach slot 0 only once one is made: from then on the lower layers may ask.
    SetPlayerSettingsQueries(&s_LoadedPlayerSettingsQueries);
    Reset();
}

// Gives the listed fields their defaults. Fields not listed, such as productGUID, companyName and
// preloadedAssets, keep what they held, so calling this on a filled object does not empty it
// completely.
void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    // Auto-rotation works together with the four allowed-orientation flags below, which all start
    // true.
    defaultScreenOrientation = kSettingAutoRotation;
    targetDevice = 2;
    useOnDemandResources = false;
    // The shell's accelerometer query answers 0 while no settings are loaded, so this default also
    // differs from "not loaded".
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    // Must lie in 0..1; CheckConsistency pulls anything else to the nearer end.
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Filled to full length here, so that the array can be indexed by log type before any data was
    // read.
    ResizeStackTraceTypes(m_StackTraceTypes);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    gpuSkinning = false;
    // The stored choice only; EnableGraphicsJobs may turn it on later for the loaded object.
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    // Kept away from 0, which Transfer turns into 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneVortanLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroInputSource = kMetroInputSourceCoreWindow;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    protectGraphicsMemory = false;
    cloudEnabled = false;
}

// Repairs values that stored data can bring in. A colour space of -3 becomes 0 and one of 5
// becomes 1; an in-range value is untouched.
void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    // OnAfterLoad indexes this array up to kStackTraceTypeCount without a bounds test, so a
    // shorter or longer stored array has to be brought to that length first.
    if (m_StackTraceTypes.size() != static_cast<size_t>(kStackTraceTypeCount))
        ResizeStackTraceTypes(m_StackTraceTypes);
}

// CheckConsistency comes before the settings are applied, because the loop below relies on the
// array length it enforces.
void PlayerSettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    CheckConsistency();
    // The mode is compared as a whole value, not as bits, so any other mode leaves the cursor
    // alone. The cursor also needs a graphics device at this moment.
    if ((modeFlags == kAfterLoadFromDisk || modeFlags == kAfterLoadThreaded) && IsGfxDevicePresent())
        ApplyCursor();
    // Runs for every load mode, with or without a device, so the loaded choices replace the modes
    // set before.
    for (int logType = 0; logType < kStackTraceTypeCount; ++logType)
        SetStackTraceMode(logType, m_StackTraceTypes[static_cast<size_t>(logType)]);
}

void PlayerSettings::ApplyCursor()
{
    // The conversion happens before the function is looked up, so the texture is resolved even
    // when no cursor function is installed.
    Texture2D* texture = defaultCursor; // may load the texture
    // Loaded once into a local, so the test and the call use the same pointer even if
    // SetDefaultCursorFunction swaps it in between.
    if (DefaultCursorFunction apply = s_DefaultCursorFunction.load(std::memory_order_relaxed))
        apply(texture, cursorHotspot);
}

// Codes count from 0 here, while the shell's codes in PlayerInterface.h count from 1, and
// landscape right (2) comes before landscape left (3), the other way round from the shell. Passing
// a shell code straight in would ask about the wrong side. Anything outside 0..3 logs an error and
// answers false.
bool PlayerSettings::IsAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0:
        return allowedAutorotateToPortrait;
    case 1:
        return allowedAutorotateToPortraitUpsideDown;
    case 2:
        return allowedAutorotateToLandscapeRight;
    case 3:
        return allowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

// Each line maps a stored name to the name that Transfer uses for the field. The last argument has
// to match the string in Transfer exactly, so renaming a field there means changing it here too.
void PlayerSettings::RegisterFieldRenames()
{
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
    // This alternative name contains spaces; it is a stored key and not a C++ identifier.
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
}

// Runs as the class's post-initialize step without an instance, so it fetches the loaded settings
// itself and does nothing if there are none.
void PlayerSettings::ApplyDefaultCursor()
{
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyCursor();
}

// One body serves every transfer direction. A format that reads by position depends on this exact
// sequence: moving a field or dropping a TransferAlign shifts everything after it. The padding
// figures below assume one byte per stored bool.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Stated ahead of the fields it describes. No field below is made conditional on it.
    TransferClassVersion(transfer, 10);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // One bool since the last aligned position, so 3 bytes of padding follow before the next
    // 32-bit value.
    TransferAlign(transfer);
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    TransferAlign(transfer);
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    TransferAlign(transfer);
    TransferString(transfer, companyName, "companyName");
    TransferString(transfer, productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    TransferVector2Value(transfer, cursorHotspot, "cursorHotspot");
    // Not a nested record: the splash screen's fields are placed directly at this point in the
    // sequence.
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    TransferAlign(transfer);
    // Transferred at whatever length it has. A wrong length is corrected afterwards by
    // CheckConsistency, not here.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    // Eight bools precede this, from iosAllowHTTPDownload on, so no padding is needed now. A ninth
    // one would add 3 bytes and move the rest of the record.
    TransferAlign(transfer);
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // The stored name differs from the member name and has to stay as it is for existing data to
    // be found.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    // Closes a run of 21 bools: 3 bytes of padding bring it to 24, and the full-screen modes start
    // aligned.
    TransferAlign(transfer);
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // 0 does not remain in memory after a transfer: it becomes 1, while other values, such as the
    // default 2, pass through.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    TransferAlign(transfer);
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    TransferAlign(transfer);
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    // Each of these single flags has its own padding and so takes 4 bytes. Joining them into one
    // run would change the layout.
    TransferAlign(transfer);
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    TransferAlign(transfer);
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    // Five bools and 3 bytes of padding, 8 in all.
    TransferAlign(transfer);
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneVortanLoggingLevel, "xboxOneVortanLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    TransferAlign(transfer);
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    // Six bools and 2 bytes of padding, again 8 in all.
    TransferAlign(transfer);
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    TransferString(transfer, bundleIdentifier, "bundleIdentifier");
    TransferString(transfer, bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    TransferEnum(transfer, metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    TransferAlign(transfer);
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    TransferAlign(transfer);
    TransferString(transfer, cloudProjectId, "cloudProjectId");
    TransferString(transfer, projectName, "projectName");
    TransferString(transfer, organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

TAVIX_IMPLEMENT_TRANSFER(PlayerSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    // Null when the slot does not hold player settings, for instance before the global managers
    // are loaded, so callers have to test the result.
    return DynamicObjectCast<PlayerSettings>(GetManagerBySlot(kPlayerSettingsSlot));
}

PlayerSettings* GetPlayerSettingsFromSlotTable()
{
    // The same lookup through the slot-table copy, with the same need for a null test. The
    // colour-space source and two of the query answers use it.
    return DynamicObjectCast<PlayerSettings>(GetManagerBySlotCopy(kPlayerSettingsSlot));
}

// Returns the function it replaces, so a caller can put that one back later. Passing null turns
// the cursor step off. Installing a function does not apply the cursor by itself; that waits for
// the next ApplyCursor.
DefaultCursorFunction SetDefaultCursorFunction(DefaultCursorFunction function)
{
    return s_DefaultCursorFunction.exchange(function, std::memory_order_relaxed);
}
