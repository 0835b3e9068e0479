/*
 * Captures the main camera's picture with transparency and can save it as a PNG file.
 * CaptureWithAlpha renders the same view over black and over white, and MergeBlackAndWhite works
 * out each pixel's alpha and colour from the pair. SavePng adds encoding and writing, and reports
 * failures as an IOException. Two components use this from key presses: one saves a file, the
 * other keeps the texture and draws it on screen. Both wait for the end of the frame before they
 * capture.
 */
#include "Scripts/Support/Capture/ScreenGrab.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/SupportCoroutines.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::ScreenGrab, Support::kImage, Support::kNamespace, "ScreenGrab", kVortanTypeAttrPublic)
    VORTAN_METHOD(CaptureScreen, kVortanMethodAttrPublic);
    VORTAN_METHOD(CaptureWithAlpha, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadScreen, kVortanMethodAttrPublic);
    VORTAN_METHOD(Unpremultiply, kVortanMethodAttrPublic);
    VORTAN_METHOD(Alpha, kVortanMethodAttrPublic);
    VORTAN_METHOD(SavePng, kVortanMethodAttrPublic);
    VORTAN_METHOD(MergeBlackAndWhite, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::ScreenshotKey, Support::kImage, Support::kNamespace, "ScreenshotKey", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SaveAtEndOfFrame, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::SnapshotViewer, Support::kImage, Support::kNamespace, "SnapshotViewer", kVortanTypeAttrPublic)
    VORTAN_FIELD(snapshot, kVortanFieldAttrPrivate);
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastMousePosition, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CaptureAtEndOfFrame, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using Support::ScreenGrab;
using TavixEngine::Color;
using TavixEngine::Rect;
using TavixEngine::Texture2D;

namespace
{
Rect WholeScreen()
{
    return Rect(0.0f, 0.0f, static_cast<float>(TavixEngine::Screen::get_width()),
                static_cast<float>(TavixEngine::Screen::get_height()));
}

// Writes all bytes to a created or truncated file, closing it in every case; the reason of a failure,
// or empty.
std::string WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t length)
{
    // Truncation discards the old contents before the first write, so a later failure leaves a
    // partial file. The mode applies only when the file is created.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return "Could not open '" + path + "': " + std::strerror(errno);
    std::string failure;
    size_t written = 0;
    while (written < length)
    {
        // A write may accept fewer bytes than asked: of 1000 it may take 600, and the next pass
        // then offers the remaining 400.
        const ssize_t n = ::write(fd, bytes + written, length - written);
        // A signal interrupted the call before anything was written, so the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            failure = "Could not write '" + path + "': " + std::strerror(errno);
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Closing can report a write error of its own. It is recorded only if nothing failed earlier,
    // so the first reason is the one returned.
    if (::close(fd) != 0 && failure.empty())
        failure = "Could not close '" + path + "': " + std::strerror(errno);
    return failure;
}
} // namespace

// Over black a pixel shows its colour multiplied by its alpha, so dividing by alpha recovers the
// colour. Where Alpha yields 0.5, a red of 0.2 over black becomes 0.4.
Color ScreenGrab::Unpremultiply(Color onBlack, float whiteRed)
{
    const float alpha = Alpha(onBlack.r, whiteRed);
    return Color(onBlack.r / alpha, onBlack.g / alpha, onBlack.b / alpha, alpha);
}

// Reads from the render target that is current, so the caller has to set it first. The size is cut
// to whole pixels, and the new texture belongs to the caller, who must destroy it.
Texture2D* ScreenGrab::ReadScreen(Rect rect)
{
    auto* texture = VortanNew<Texture2D>(static_cast<int32_t>(rect.m_Width), static_cast<int32_t>(rect.m_Height),
                                         kCaptureFormat, false);
    texture->ReadPixels(rect, 0, 0);
    return texture;
}

// Writes the result over onWhite and only reads onBlack. Both arrays must hold at least width ×
// height pixels.
void ScreenGrab::MergeBlackAndWhite(System::ArrayOf<Color>* onBlack, System::ArrayOf<Color>* onWhite, int32_t width,
                                    int32_t height)
{
    const Color* black = VortanNotNull(onBlack)->Data();
    Color* white = VortanNotNull(onWhite)->Data();
    for (int32_t x = 0; x < width; ++x)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            // Pixels lie row by row: at width 100, x = 3 and y = 2 give 203. The cast comes before
            // the multiplication so that the product is computed in 64 bits.
            const int64_t i = static_cast<int64_t>(y) * width + x;
            const Color b = black[i];
            if (b.r != 0.0f || b.g != 0.0f || b.b != 0.0f || b.a != 0.0f)
                white[i] = Unpremultiply(b, white[i].r);
        }
    }
}

// Both renders happen within one call, with no frame between them, so differences between the
// pictures come from the background. The returned texture belongs to the caller.
Texture2D* ScreenGrab::CaptureWithAlpha(Rect rect)
{
    TavixEngine::Camera* camera = VortanNotNull(TavixEngine::Camera::get_main());
    // The clear flags and background colour are changed for the capture and put back at the end;
    // the camera goes on drawing the game afterwards.
    const TavixEngine::CameraClearFlags clear = camera->get_clearFlags();
    const Color background = camera->get_backgroundColor();
    // The background colour has to fill whatever the scene leaves uncovered, which is what the
    // comparison of the two pictures depends on.
    camera->set_clearFlags(static_cast<TavixEngine::CameraClearFlags>(kSolidColourClear));
    camera->set_backgroundColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The two pictures go to a render texture of the screen's size, made current for each read: explicit
    // renders into the display at the end of a player frame read back other pixels than they drew.
    TavixEngine::RenderTexture* target = TavixEngine::RenderTexture::GetTemporary(TavixEngine::Screen::get_width(),
                                                                                  TavixEngine::Screen::get_height(), kCaptureDepthBits);
    TavixEngine::RenderTexture* previousTarget = camera->get_targetTexture();
    camera->set_targetTexture(target);
    camera->Render();
    TavixEngine::RenderTexture::set_active(target);
    Texture2D* onBlack = ReadScreen(rect);
    camera->set_backgroundColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    camera->Render();
    TavixEngine::RenderTexture::set_active(target);
    Texture2D* onWhite = ReadScreen(rect);
    // The render texture is detached from both the active slot and the camera before it is
    // released, so neither keeps pointing at it.
    TavixEngine::RenderTexture::set_active(nullptr);
    camera->set_targetTexture(previousTarget);
    TavixEngine::RenderTexture::ReleaseTemporary(target);

    System::ArrayOf<Color>* white = onWhite->GetPixels();
    MergeBlackAndWhite(onBlack->GetPixels(), white, onWhite->get_width(), onWhite->get_height());
    // The white picture's texture is reused as the result, and Apply makes the changed pixels take
    // effect. The black picture is no longer needed and is destroyed.
    onWhite->SetPixels(white);
    onWhite->Apply(true, false);
    TavixEngine::Object::DestroyImmediate(onBlack, false);
    camera->set_backgroundColor(background);
    camera->set_clearFlags(clear);
    return onWhite;
}

Texture2D* ScreenGrab::CaptureScreen()
{
    return CaptureWithAlpha(WholeScreen());
}

// The path is checked and converted first, so a null path fails before a texture exists. An
// encoding or writing failure is kept as text and thrown only after the texture has been
// destroyed.
void ScreenGrab::SavePng(System::String* path)
{
    const std::string file = VortanNotNull(path)->ToUtf8();
    Texture2D* texture = CaptureScreen();
    std::string failure;
    try
    {
        System::ArrayOf<uint8_t>* png = texture->EncodeToPNG();
        if (png == nullptr)
            failure = "Could not encode the capture as PNG for '" + file + "'";
        else
            failure = WriteWholeFile(file, png->Data(), static_cast<size_t>(png->Length()));
    }
    catch (...)
    {
        // The texture is not freed on its own when an exception leaves this method, so it is
        // destroyed here before the exception goes on.
        TavixEngine::Object::DestroyImmediate(texture, false);
        throw;
    }
    TavixEngine::Object::DestroyImmediate(texture, false);
    if (!failure.empty())
        VortanThrow<System::IO::IOException>(failure.c_str());
}

void Support::ScreenshotKey::Update()
{
    // The key-down test holds only in the frame of the press, so holding the key starts one
    // capture, not one per frame.
    if (TavixEngine::Input::GetKeyDownByCode(kCaptureKey))
        StartCoroutine_Auto(AsEnumerator(SaveAtEndOfFrame()));
}

VortanCoroutine Support::ScreenshotKey::SaveAtEndOfFrame()
{
    co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    // The path is the same for each press, so a new screenshot replaces the previous one.
    ScreenGrab::SavePng(System::String::New(kScreenshotPath));
}

void Support::SnapshotViewer::Start()
{
    // Gives Update a starting point; otherwise its first frame would turn the target by the
    // mouse's whole distance from the origin.
    lastMousePosition = TavixEngine::Input::get_mousePosition();
}

void Support::SnapshotViewer::Update()
{
    if (TavixEngine::Input::GetKeyDownByCode(kCaptureKey))
        StartCoroutine_Auto(AsEnumerator(CaptureAtEndOfFrame()));
    // Destroying the texture does not clear the field, so each use of snapshot tests IsAlive
    // first.
    if (TavixEngine::Input::GetKeyDownByCode(kDiscardKey) && TavixEngine::Object::IsAlive(snapshot))
        TavixEngine::Object::DestroyImmediate(snapshot, false);
    const TavixEngine::Vector3 mouse = TavixEngine::Input::get_mousePosition();
    // Only the movement since the last frame counts, so the target stands still while the mouse
    // does.
    VortanNotNull(target)->RotateEuler((mouse - lastMousePosition) * kDegreesPerPixel, TavixEngine::Space::Self);
    lastMousePosition = mouse;
}

VortanCoroutine Support::SnapshotViewer::CaptureAtEndOfFrame()
{
    const Rect rect = WholeScreen();
    // The field is about to be overwritten, and the old texture would then have no owner left to
    // destroy it. It goes before the wait, so it is no longer drawn in the meantime.
    if (TavixEngine::Object::IsAlive(snapshot))
        TavixEngine::Object::DestroyImmediate(snapshot, false);
    co_yield VortanNew<TavixEngine::WaitForEndOfFrame>();
    snapshot = ScreenGrab::CaptureWithAlpha(rect);
}

// Positions are shares of the current screen size, so the picture follows a change of resolution.
void Support::SnapshotViewer::OnGUI()
{
    const float width = static_cast<float>(TavixEngine::Screen::get_width());
    const float height = static_cast<float>(TavixEngine::Screen::get_height());
    if (TavixEngine::Object::IsAlive(snapshot))
    {
        const Rect shown(kMargin * width, kMargin * height, kShownShare * width, kShownShare * height);
        TavixEngine::GUI::DrawImage(shown, snapshot, TavixEngine::GUI::kScaleToFit, true);
        TavixEngine::GUI::set_color(Color(0.0f, 1.0f, 0.0f, 1.0f));
        TavixEngine::GUIAutoLayout::Label(System::String::New(kSnapshotCaption), nullptr);
    }
    // The colour stays in force until it is set again, so without this line the help texts would
    // turn green whenever a snapshot is shown.
    TavixEngine::GUI::set_color(Color(0.0f, 0.0f, 0.0f, 1.0f));
    TavixEngine::GUIAutoLayout::Label(System::String::New(kSnapshotHelpCapture), nullptr);
    TavixEngine::GUIAutoLayout::Label(System::String::New(kSnapshotHelpDiscard), nullptr);
}
