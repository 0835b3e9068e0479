#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Transform.h"

namespace Support
{
// The capture's texts: where the screenshot goes (relative to the working directory), the caption
// of a shown snapshot and the two help lines.
inline constexpr char kScreenshotPath[] = "screenshot.png";
inline constexpr char kSnapshotCaption[] = "Snapshot with transparency";
inline constexpr char kSnapshotHelpCapture[] = "Press C to capture a snapshot";
inline constexpr char kSnapshotHelpDiscard[] = "Press S to discard it";

// The main camera's picture with a real alpha channel: rendered over black and over white, a pixel
// that follows the background is transparent, one that stays is opaque.
class ScreenGrab : public System::Object
{
    VORTAN_CLASS(ScreenGrab, System::Object)

public:
    // Four 8-bit channels, alpha first in memory.
    static constexpr int32_t kCaptureFormat = 5;
    static constexpr int32_t kSolidColourClear = 2;
    static constexpr int32_t kCaptureDepthBits = 24;

    static TavixEngine::Texture2D* CaptureScreen();
    // A new readable texture of the rectangle, owned by the caller. Without a main camera,
    // NullReferenceException.
    static TavixEngine::Texture2D* CaptureWithAlpha(TavixEngine::Rect rect);
    // The current render target's pixels in the rectangle, into a new texture at (0, 0).
    static TavixEngine::Texture2D* ReadScreen(TavixEngine::Rect rect);
    // The colour over black divided by the alpha that black and white differ by (red decides).
    static TavixEngine::Color Unpremultiply(TavixEngine::Color onBlack, float whiteRed);
    static float Alpha(float onBlack, float onWhite) { return onBlack + 1.0f - onWhite; }
    // Captures and writes the PNG, creating or overwriting the file; the file is closed and the
    // texture destroyed in every case, then a failure (IOException) passes on.
    static void SavePng(System::String* path);
    // The pixel rule over whole arrays: every pixel of onWhite that is not exactly (0, 0, 0, 0) on
    // black becomes the unpremultiplied black one.
    static void MergeBlackAndWhite(System::ArrayOf<TavixEngine::Color>* onBlack, System::ArrayOf<TavixEngine::Color>* onWhite,
                                   int32_t width, int32_t height);
};

// The letter c saves a screenshot file once the frame is complete.
class ScreenshotKey : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ScreenshotKey, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kCaptureKey = 99; // c

    void Update();
    VortanCoroutine SaveAtEndOfFrame();
};

// c captures a snapshot shown over the scene, s discards it, and the mouse turns the target.
class SnapshotViewer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SnapshotViewer, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kCaptureKey = 99; // c
    static constexpr int32_t kDiscardKey = 115; // s
    static constexpr float kDegreesPerPixel = 0.15f;
    static constexpr float kMargin = 0.1f; // of the screen on each side of the shown snapshot
    static constexpr float kShownShare = 0.8f;

    void Start();
    void Update();
    void OnGUI();
    VortanCoroutine CaptureAtEndOfFrame();

    TavixEngine::Texture2D* snapshot = nullptr;
    TavixEngine::Transform* target = nullptr;
    TavixEngine::Vector3 lastMousePosition = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);
};
} // namespace Support
