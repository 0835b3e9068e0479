/*
 * Keeps one screenshot request until the end of a frame, then turns it into pixels on the main
 * thread and into a PNG on a writer thread. RequestScreenshot fills the two pending globals and
 * installs the hooks; CapturePendingScreenshot reads the pixels into a CaptureJob, clears the
 * request and starts the writer. The job carries everything the writer needs, so the pending
 * globals are touched by the main thread only. The spare image is the one piece of state both
 * threads share, and its mutex guards it.
 */
#include "Runtime/Player/ScreenCapture.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kMaxAnisotropy = 16;

// The pending request: a heap copy of the path (system free) and the factor.
char* s_PendingPath = nullptr;
// Stored as given and meaningful only while a path is pending; the capture turns values below 2
// into 1.
int32_t s_PendingSuperSize = 0;

// The work for one writer run. The main thread owns it until the writer has started; from then on
// WriteCapture deletes it.
struct CaptureJob
{
    explicit CaptureJob(const char* filePath) : path(filePath) {}
    core::string path;
    OwnedImage image;
};

// StartWriter joins it before each reuse, so two captures are never encoded at once.
Thread s_WriterThread;
// The last capture's pixels, handed back by the writer: the next capture of the same size reads into
// them instead of faulting in fresh pages inside the frame. Freed by JoinScreenshotThread.
Mutex s_SpareMutex;
OwnedImage s_SpareImage;

// Reuses the spare pixels only when both sides match; a spare of another size stays until a writer
// replaces it. If the last writer is still busy, its image has not come back yet and a new one is
// allocated. Reused pixels still show the previous capture, so the caller has to overwrite them
// all.
OwnedImage TakeImage(int width, int height)
{
    {
        Mutex::AutoLock lock(s_SpareMutex);
        if (s_SpareImage.HasData() && s_SpareImage.GetWidth() == width && s_SpareImage.GetHeight() == height)
            return std::move(s_SpareImage);
    }
    return OwnedImage(width, height, kTexFormatRGBA32);
}

// Works without a request too, since free ignores null. Clearing the path is what makes
// IsScreenshotPending false.
void DropRequest()
{
    std::free(s_PendingPath);
    s_PendingPath = nullptr;
    s_PendingSuperSize = 0;
}

// Thread entry; it owns the job passed in. A failure is only logged, because the request was
// consumed before the thread started and nothing retries it.
void* WriteCapture(void* userData)
{
    CaptureJob* job = static_cast<CaptureJob*>(userData);
    {
        // Scoped, so that the encoded bytes are freed before the pixels are handed back.
        dynamic_array<uint8_t> bytes(MemoryLabel::Texture);
        if (!EncodeCapturedImage(job->image, bytes))
        {
            ErrorString(Format("Failed to store screen shot to %s: the image could not be encoded as PNG", job->path.c_str()));
        }
        else
        {
            // Cleared so that an error left by an earlier call is not reported; if it is still 0
            // after a failure, the general text is used.
            errno = 0;
            if (!WriteBytesToFile(bytes.data(), bytes.size(), job->path))
            {
                // Copied before the message is built, since resolving the path may change errno.
                const int reason = errno;
                ErrorString(Format("Failed to store screen shot to %s: %s", ResolveFileSystemPath(job->path).c_str(),
                                   reason != 0 ? std::strerror(reason) : "the file could not be written"));
            }
        }
    }
    {
        // The pixels go back even after a failed encode or write: only the buffer matters to the
        // next capture.
        Mutex::AutoLock lock(s_SpareMutex);
        s_SpareImage = std::move(job->image);
    }
    TAVIX_DELETE(job, MemoryLabel::Texture);
    return nullptr;
}

// Takes ownership of the job. The join blocks the main thread until the previous writer is done;
// WriteCapture looks at no quit flag, so the earlier file is finished and not cut short.
void StartWriter(CaptureJob* job)
{
    s_WriterThread.Join(true);
    s_WriterThread.SetName("Screenshot writer");
    if (!s_WriterThread.Run(&WriteCapture, job))
    {
        // The thread did not start, so the job is still owned here.
        ErrorString("Failed to store screen shot");
        TAVIX_DELETE(job, MemoryLabel::Texture);
    }
}

// Held by id, because frames are rendered between saving and restoring; a camera that is gone by
// then is skipped.
struct RememberedCamera
{
    int32_t instanceID;
    Rectf viewport;
};

struct RememberedTexture
{
    int32_t instanceID;
    float mipBias;
};

// The tile's sub-pixel shift of the camera's implicit projection.
void OffsetProjection(Camera& camera, int column, int row, int superSize)
{
    // Starting from the implicit matrix for each tile keeps the shifts from adding up.
    camera.ResetProjectionMatrix();
    const Rectf pixels = camera.GetPixelRect();
    Matrix4x4f projection = camera.GetProjectionMatrix();
    const float n = static_cast<float>(superSize);
    // Clip space is 2 wide, so dividing by half the width turns pixels into clip units. With
    // superSize 2, columns 0 and 1 shift by -0.5 and 0 pixels; at a width of 200 that is -0.005
    // and 0.
    const float x = (static_cast<float>(column) / n - 0.5f) / (pixels.width / 2.0f);
    const float y = (static_cast<float>(row) / n - 0.5f) / (pixels.height / 2.0f);
    if (camera.GetOrthographic())
    {
        projection[12] -= x;
        projection[13] -= y;
    }
    else
    {
        // These elements multiply the view-space z, and w is -z, so adding here moves the image by
        // -x after the divide, the same direction as the subtraction in the orthographic case.
        projection[8] += x;
        projection[9] += y;
    }
    camera.SetProjectionMatrix(projection);
}

// Changes texture settings, anisotropy limits and camera projections for the time of the tiles. A
// failed read-back therefore leaves the loops through the captured flag and does not return, so
// that step 4 still restores everything.
bool CaptureSuperSize(GfxDevice& device, const RectInt& rect, int superSize, OwnedImage& result)
{
    OwnedImage tile(rect.width, rect.height, kTexFormatRGBA32);
    // The one early return; nothing has been changed yet.
    if (!result.HasData() || !tile.HasData())
        return false;
    const bool srgbWrite = device.GetSRGBWrite();

    // 1. The on-screen cameras and their viewports.
    dynamic_array<RememberedCamera> cameras(MemoryLabel::TempAlloc);
    if (CameraRegistry* registry = GetCameraRegistry())
    {
        for (const PPtr<Camera>& reference : registry->GetDisplayCameras())
        {
            if (Camera* camera = reference)
                cameras.push_back(RememberedCamera{camera->GetInstanceID(), camera->GetNormalizedViewportRect()});
        }
    }
    // 2. Sharper mip levels for the larger image, every texture's bias remembered.
    dynamic_array<Object*> objects(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), objects, false);
    dynamic_array<RememberedTexture> textures(MemoryLabel::TempAlloc);
    // One unit of bias is one mip level: superSize 2 gives a shift of 2, superSize 4 a shift of 3.
    const float biasShift = 1.0f + std::log2(static_cast<float>(superSize));
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        GLTextureSettings settings = texture->GetSettings();
        // Recorded before the shift, and also for textures that are not shifted; step 4 writes the
        // same value back to those.
        textures.push_back(RememberedTexture{texture->GetInstanceID(), settings.m_MipBias});
        if (texture->HasMipMap() && texture->GetDimension() == kTexDim2D)
        {
            settings.m_MipBias -= biasShift;
            texture->SetSettingsNoApply(settings);
        }
        texture->ApplySettings();
    }
    int anisoMinimum = 0, anisoMaximum = 0;
    GetGlobalAnisoLimits(anisoMinimum, anisoMaximum);
    SetGlobalAnisoLimits(kMaxAnisotropy, kMaxAnisotropy);

    // 3. One render per tile, interleaved.
    bool captured = true;
    const size_t width = static_cast<size_t>(rect.width);
    const size_t stride = static_cast<size_t>(superSize);
    for (int row = 0; row < superSize && captured; ++row)
    {
        for (int column = 0; column < superSize && captured; ++column)
        {
            for (const RememberedCamera& remembered : cameras)
            {
                // Looked up again for each tile, since the render of the tile before may have
                // removed a camera.
                if (Camera* camera = dynamic_cast<Camera*>(FindRegisteredObject(remembered.instanceID)))
                    OffsetProjection(*camera, column, row, superSize);
            }
            PlayerRenderDisplay(0);
            // The tile is in the display's own target, which may be multisampled: the read-back
            // resolves it.
            ImageReference tileTarget(tile);
            captured = device.ReadbackImage(tileTarget, rect.x, rect.y, rect.width, rect.height, 0, 0);
            if (!captured)
                break;
            const uint32_t* source = reinterpret_cast<const uint32_t*>(tile.GetData());
            uint32_t* target = reinterpret_cast<uint32_t*>(result.GetData());
            const size_t resultWidth = width * stride;
            for (size_t y = 0; y < static_cast<size_t>(rect.height); ++y)
            {
                // Pixel (x, y) of a tile lands at (x * superSize + column, y * superSize + row),
                // so the tiles together write each result pixel once. With superSize 2 and width
                // 100, pixel (3, 5) of the tile at column 1, row 0 goes to x 7, y 10, which is
                // index 10 * 200 + 7 = 2007.
                uint32_t* targetRow = target + (y * stride + static_cast<size_t>(row)) * resultWidth + static_cast<size_t>(column);
                const uint32_t* sourceRow = source + y * width;
                for (size_t x = 0; x < width; ++x)
                    targetRow[x * stride] = sourceRow[x];
            }
        }
    }

    // 4. Everything as it was.
    SetGlobalAnisoLimits(anisoMinimum, anisoMaximum);
    for (const RememberedTexture& remembered : textures)
    {
        if (Texture* texture = dynamic_cast<Texture*>(FindRegisteredObject(remembered.instanceID)))
        {
            // Read afresh and only the bias is put back, so other settings changed during the
            // renders are kept.
            GLTextureSettings settings = texture->GetSettings();
            settings.m_MipBias = remembered.mipBias;
            texture->SetSettingsNoApply(settings);
            texture->ApplySettings();
        }
    }
    for (const RememberedCamera& remembered : cameras)
    {
        if (Camera* camera = dynamic_cast<Camera*>(FindRegisteredObject(remembered.instanceID)))
        {
            camera->SetNormalizedViewportRect(remembered.viewport);
            // Drops the shifted matrix left by the last tile.
            camera->ResetProjectionMatrix();
        }
    }
    device.SetSRGBWrite(srgbWrite);
    return captured;
}

bool PendingHook()
{
    return IsScreenshotPending();
}
} // namespace

// Runs on the writer thread when WriteCapture calls it. If the RGB copy cannot be allocated it
// returns false and leaves out untouched.
bool EncodeCapturedImage(const ImageView& rgba, dynamic_array<uint8_t>& out)
{
    // The file keeps no alpha.
    OwnedImage rgb(rgba.GetWidth(), rgba.GetHeight(), kTexFormatRGB24);
    if (!rgb.HasData())
        return false;
    rgb.Blit(rgba, kImageBlitCopy);
    return EncodeImageToPNG(rgb, out);
}

void InstallScreenshotHooks()
{
    PlayerScreenshotHooks hooks;
    hooks.pending = &PendingHook;
    hooks.capture = &CapturePendingScreenshot;
    SetPlayerScreenshotHooks(hooks);
}

bool RequestScreenshot(const char* path, int32_t superSize)
{
    if (path == nullptr || path[0] == '\0')
    {
        ErrorString("A screen shot needs a file path");
        return false;
    }
    const size_t length = std::strlen(path);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, path, length + 1);
    // Only once the new copy exists, so a failed allocation leaves the earlier request standing.
    DropRequest();
    s_PendingPath = copy;
    s_PendingSuperSize = superSize;
    InstallScreenshotHooks();
    return true;
}

bool IsScreenshotPending()
{
    return s_PendingPath != nullptr;
}

// Each exit past the first check drops the request; otherwise the pending hook would keep
// reporting it frame after frame.
void CapturePendingScreenshot()
{
    if (s_PendingPath == nullptr)
        return;
    if (!IsGfxDevicePresent())
    {
        ErrorString("Failed to capture screen shot");
        DropRequest();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const ScreenManager& screen = GetScreenManager();
    const RectInt rect = RectfToRectInt(Rectf(0.0f, 0.0f, static_cast<float>(screen.GetWidth()), static_cast<float>(screen.GetHeight())));
    const int superSize = s_PendingSuperSize < 2 ? 1 : s_PendingSuperSize;

    // The PNG writer takes edges up to the texture limit; a larger result (or one whose byte count
    // overflows) is refused before anything is allocated.
    const int64_t resultWidth = static_cast<int64_t>(rect.width) * superSize;
    // Multiplied in 64 bits, so that a huge factor cannot wrap into the allowed range: 2000 *
    // 2000000 is 4000000000, too large for a 32-bit int but refused correctly here.
    const int64_t resultHeight = static_cast<int64_t>(rect.height) * superSize;
    if (rect.width <= 0 || rect.height <= 0 || resultWidth > Texture2D::kMaxTextureSize || resultHeight > Texture2D::kMaxTextureSize)
    {
        ErrorString(Format("Screen shot of %lld x %lld pixels refused: a side is empty or larger than %d pixels",
                           static_cast<long long>(resultWidth), static_cast<long long>(resultHeight), Texture2D::kMaxTextureSize));
        DropRequest();
        return;
    }

    CaptureJob* job = TAVIX_NEW(CaptureJob, MemoryLabel::Texture, s_PendingPath);
    job->image = TakeImage(static_cast<int>(resultWidth), static_cast<int>(resultHeight));
    bool captured = job->image.HasData();
    // A plain capture reads the frame already rendered straight into the job's image, with no
    // second render.
    if (captured && superSize == 1)
        captured = device.CaptureScreenshot(rect.x, rect.y, rect.width, rect.height, job->image.GetData());
    else if (captured)
        captured = CaptureSuperSize(device, rect, superSize, job->image);
    if (!captured)
    {
        ErrorString("Failed to capture screen shot");
        TAVIX_DELETE(job, MemoryLabel::Texture);
        DropRequest();
        return;
    }
    // The job has its own copy of the path, so the pending one can be freed before the writer
    // starts.
    DropRequest();
    StartWriter(job);
}

void WaitForScreenshotWriter()
{
    s_WriterThread.Join(false);
}

void JoinScreenshotThread()
{
    DropRequest();
    s_WriterThread.Join(true);
    Mutex::AutoLock lock(s_SpareMutex);
    // Freed after the join, because the writer stores its image here as one of its last steps.
    s_SpareImage = OwnedImage();
}
