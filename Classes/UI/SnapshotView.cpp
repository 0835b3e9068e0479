/*
 * Captures the main display's last shown frame as RGBA pixels, kept in a view with the root view's
 * bounds and scale. CreateSnapshotView makes the view first and fills it through SetPixels when
 * there is an OpenGL ES surface and device to read from. Otherwise the caller gets the view
 * without pixels; a null result means the system is too old.
 */
#include "Classes/UI/SnapshotView.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <utility>

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Platform/Shell/ShellDeviceProfile.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr int kFirstSystemWithSnapshots = 8;
constexpr int kReadBinding = 1;
} // namespace

// Takes over the buffer without checking it: the caller supplies width * height * 4 bytes.
void SnapshotView::SetPixels(int width, int height, std::vector<uint8_t> pixels)
{
    m_PixelWidth = width;
    m_PixelHeight = height;
    m_Pixels = std::move(pixels);
}

std::unique_ptr<SnapshotView> CreateSnapshotView(const TavixRenderingView& rootView)
{
    ScopedGfxBackEndAccess backEndAccess;
    if (ShellGetDeviceProfile().systemMajorVersion < kFirstSystemWithSnapshots)
        return nullptr;
    auto snapshot = std::make_unique<SnapshotView>(rootView.GetBoundsWidth(), rootView.GetBoundsHeight());
    snapshot->SetContentScaleFactor(rootView.GetContentScaleFactor());
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    TavixDisplaySurfaceGLES* surface = main != nullptr ? main->GetSurfaceGLES() : nullptr;
    GfxDeviceGLES* device = IsGfxDevicePresent() ? dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) : nullptr;
    if (surface == nullptr || surface->systemFramebuffer == 0 || device == nullptr)
        return snapshot;
    // The screen's renderbuffer holds what was shown last; the read waits for the work still queued.
    ContextScopeGLES scope(surface);
    // The size comes from the surface, not from the view's bounds. 750 by 1334 pixels need 750 *
    // 1334 * 4 = 4002000 bytes.
    const int width = static_cast<int>(surface->systemWidth);
    const int height = static_cast<int>(surface->systemHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    PlayerBindFramebufferGLES(kReadBinding, surface->systemFramebuffer);
    device->GetApi().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    snapshot->SetPixels(width, height, std::move(pixels));
    return snapshot;
}
